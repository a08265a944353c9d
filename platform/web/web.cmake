# The page of the browser build, in <build>/web/: index.html, page.js
# (with the table of key codes ahead of it), and vantreel.js, the program
# as one script with its WebAssembly inside, so that the page opens from
# the disk (file://) as well as from a web server.

set_target_properties(vantreel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web SUFFIX .js)
target_link_options(vantreel PRIVATE
  # The key wait returns to the browser and resumes where it was.
  -sASYNCIFY
  -sSINGLE_FILE
  # One instance for each run: page.js starts a new one to run again.
  -sMODULARIZE -sEXPORT_NAME=createVantreel
  -sENVIRONMENT=web
  -sMALLOC=emmalloc
  # The design panel reads web_design's answer (web.cpp) as a string.
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  # Asyncify instruments each function that may be on the stack when the
  # key wait unwinds it, and so each one that makes an indirect call, as it
  # cannot see where that goes.  The functions of this list (a * ends a
  # name's start) never reach a key wait: the back end's writing and
  # drawing, the design panel's answer (web_design and its JSON), the C and
  # C++ libraries' formatting, allocation and type matching.  Left out, they leave the program a quarter smaller.  A name
  # that no longer matches only brings its instrumentation back (wasm-opt
  # warns of it); a function that could reach a key wait must not be here.
  -sASYNCIFY_REMOVE=@${CMAKE_CURRENT_LIST_DIR}/asyncify_remove.txt
)
set_property(TARGET vantreel APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/asyncify_remove.txt)

# page.js, the page's table of key codes, written from the terminal's
# (platform/key_codes.h), followed by the page's own script, by a program
# of its own that the build runs under Node.js.  (Not through
# CMAKE_CROSSCOMPILING_EMULATOR: Debian's emcmake gives it an option that
# newer Node.js refuses.)
find_program(VANTREEL_NODE NAMES node nodejs)
if(NOT VANTREEL_NODE)
  message(FATAL_ERROR "The page's build runs Node.js, which Emscripten needs too: none found")
endif()
add_executable(page_keys ${CMAKE_CURRENT_LIST_DIR}/page_keys.cpp)
target_include_directories(page_keys PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(page_keys PRIVATE vantreel_warnings)
# It writes into the build tree, not into Emscripten's memory; its
# WebAssembly is inside its script, which this Emscripten would otherwise
# load with Node.js's fetch, which takes no file names.
target_link_options(page_keys PRIVATE -sNODERAWFS -sENVIRONMENT=node -sSINGLE_FILE)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web/page.js
                   COMMAND ${VANTREEL_NODE} $<TARGET_FILE:page_keys> ${CMAKE_BINARY_DIR}/web/page.js
                           ${CMAKE_CURRENT_LIST_DIR}/page.js
                   DEPENDS page_keys ${CMAKE_CURRENT_LIST_DIR}/page.js
                   VERBATIM)
add_custom_target(page_js ALL DEPENDS ${CMAKE_BINARY_DIR}/web/page.js)

# Debian's emscripten looks for its JavaScript parser (acorn) among Debian's
# Node.js modules, which a Node.js installed from elsewhere does not search.
if(EXISTS /usr/share/nodejs/acorn)
  set_property(TARGET vantreel page_keys PROPERTY CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/index.html ${CMAKE_BINARY_DIR}/web/index.html COPYONLY)

# The design panel's code runs after the frame that shows a report, once:
# built for size rather than speed, it keeps the page smaller.
set_source_files_properties(app/calc_design.cpp app/calc_design_format.cpp app/calc_draw.cpp
                            app/calc_draw_format.cpp app/calc_json.cpp app/calc_design_json.cpp
                            TARGET_DIRECTORY vantreel_calc PROPERTIES COMPILE_OPTIONS -Oz)
