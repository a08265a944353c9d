# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE).  Every
# package is one file made of the components of CPACK_COMPONENTS_ALL; the
# .deb takes Debian's forms of the manual page, the changelog and the
# licence (cmake/debian-docs.cmake) instead of the plain files.
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL program docs debian)
else()
  # An archive unpacks into one folder, such as vantreel-1.0.0-win64/.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
