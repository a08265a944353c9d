# Debian's own forms of three documents, installed only into the .deb
# (component "debian", see CMakeLists.txt and cmake/cpack-generators.cmake):
#
#   share/man/man1/vantreel.1.gz      the manual pages, compressed
#   share/man/man1/vantreel-design.1.gz
#   share/doc/vantreel/changelog.gz   CHANGELOG.md in Debian's changelog format
#   share/doc/vantreel/copyright      LICENSE as a machine-readable copyright file
#
# Run at install time by install(SCRIPT); the install(CODE) before it sets
# VANTREEL_SOURCE_DIR, VANTREEL_WORK_DIR (a scratch folder in the build tree),
# VANTREEL_PACKAGE, VANTREEL_MAINTAINER, VANTREEL_GZIP, VANTREEL_DOCDIR and
# VANTREEL_MANDIR (relative to the prefix).

if(NOT VANTREEL_GZIP)
  message(FATAL_ERROR "gzip was not found when the build was configured; the .deb needs it")
endif()
set(work "${VANTREEL_WORK_DIR}")
file(MAKE_DIRECTORY "${work}")

# gzip -9n: the most compression, and no name or time stamp inside, so the
# same input always gives the same bytes.
function(vantreel_gzip input output)
  execute_process(COMMAND "${VANTREEL_GZIP}" -9 -n -c
                  INPUT_FILE "${input}" OUTPUT_FILE "${output}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${input} failed: ${status}")
  endif()
endfunction()

# The lines of a text file as a list.  Semicolons and brackets, which a
# CMake list would take as its own, stand in for themselves as placeholders
# until vantreel_restore puts them back.
function(vantreel_read_lines path out)
  file(READ "${path}" text)
  string(REPLACE ";" "<vantreel:semicolon>" text "${text}")
  string(REPLACE "[" "<vantreel:open>" text "${text}")
  string(REPLACE "]" "<vantreel:close>" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(vantreel_restore text out)
  string(REPLACE "<vantreel:semicolon>" ";" text "${text}")
  string(REPLACE "<vantreel:open>" "[" text "${text}")
  string(REPLACE "<vantreel:close>" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# YYYY-MM-DD as Debian's changelog writes a date (RFC 5322), at midnight UTC.
# The day of the week by Sakamoto's method.
function(vantreel_rfc_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md: '${iso}' is no date of the form YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(day_names Sun Mon Tue Wed Thu Fri Sat)
  math(EXPR m "${month} - 1")
  list(GET month_offsets ${m} offset)
  list(GET month_names ${m} month_name)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET day_names ${weekday} day_name)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# The changelog: every "## VERSION - DATE" of CHANGELOG.md becomes an entry;
# "- " items become "  * " items, and their continuation lines follow them
# indented by two more blanks; other text is indented by two blanks.
vantreel_read_lines("${VANTREEL_SOURCE_DIR}/CHANGELOG.md" lines)
set(changelog "")
set(in_entry FALSE)
set(trailer "")
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) - ([0-9-]+)$")
    if(in_entry)
      string(APPEND changelog "${body}\n${trailer}\n\n")
    endif()
    set(version ${CMAKE_MATCH_1})
    vantreel_rfc_date(${CMAKE_MATCH_2} date)
    string(APPEND changelog "${VANTREEL_PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(trailer " -- ${VANTREEL_MAINTAINER}  ${date}")
    set(body "")
    set(in_entry TRUE)
  elseif(in_entry)
    if(line MATCHES "^- (.*)$")
      string(APPEND body "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)$")
      string(APPEND body "    ${CMAKE_MATCH_1}\n")
    elseif(line STREQUAL "")
      if(NOT body STREQUAL "")
        string(APPEND body "\n")
      endif()
    else()
      string(APPEND body "  ${line}\n")
    endif()
  endif()
endforeach()
if(NOT in_entry)
  message(FATAL_ERROR "CHANGELOG.md has no heading '## VERSION - YYYY-MM-DD'")
endif()
string(REGEX REPLACE "\n+$" "\n" body "${body}")
string(APPEND changelog "${body}\n${trailer}\n")
vantreel_restore("${changelog}" changelog)
file(WRITE "${work}/changelog" "${changelog}")
vantreel_gzip("${work}/changelog" "${work}/changelog.gz")

# The copyright file, in Debian's machine-readable format: the copyright
# line of LICENSE, and the permission notice after it as the licence text,
# each line indented by one blank and an empty line written as " .".
file(READ "${VANTREEL_SOURCE_DIR}/LICENSE" licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no line 'Copyright (c) ...' followed by the notice")
endif()
set(holder "${CMAKE_MATCH_1}")
set(notice "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n+$" "" notice "${notice}")
string(REPLACE "\n\n" "\n.\n" notice "${notice}")
string(REPLACE "\n" "\n " notice "${notice}")
file(WRITE "${work}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${VANTREEL_PACKAGE}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  " ${notice}\n")

vantreel_gzip("${VANTREEL_SOURCE_DIR}/doc/vantreel.1" "${work}/vantreel.1.gz")
vantreel_gzip("${VANTREEL_SOURCE_DIR}/doc/vantreel-design.1" "${work}/vantreel-design.1.gz")

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VANTREEL_DOCDIR}" TYPE FILE
     FILES "${work}/changelog.gz" "${work}/copyright")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VANTREEL_MANDIR}/man1" TYPE FILE
     FILES "${work}/vantreel.1.gz" "${work}/vantreel-design.1.gz")
