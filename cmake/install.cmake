# What a user runs, laid out as a Debian program is: the program in bin/, its private libraries and
# the page library in lib/cabinet/, the demo line and the example scenarios in share/cabinet/, the
# README as its documentation; and a .deb of exactly that, through CPack.

# The build folder keeps its own copy of the shipped data where an installation keeps it, so the
# program finds it the same way in both, and a build folder that is moved still has it.
file(GLOB_RECURSE shipped_data CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/examples/demo-line/*
  ${PROJECT_SOURCE_DIR}/examples/scenarios/*)
set(data_stamp ${CABINET_BUILD_DATADIR}/.copied)
add_custom_command(
  OUTPUT ${data_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CABINET_BUILD_DATADIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/examples/demo-line
          ${CABINET_BUILD_DATADIR}/demo-line
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CABINET_BUILD_DATADIR}/demo-line/make-pictures.sh
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/examples/scenarios
          ${CABINET_BUILD_DATADIR}/scenarios
  COMMAND ${CMAKE_COMMAND} -E touch ${data_stamp}
  DEPENDS ${shipped_data}
  COMMENT "Copying the demo line and the example scenarios into the build folder"
  VERBATIM)
add_custom_target(cabinet_data ALL DEPENDS ${data_stamp})
if(TARGET cabinet)
  add_dependencies(cabinet cabinet_data)
endif()

if(WIN32)
  # A station takes the page library with its own installer and registers it with regsvr32; the
  # Windows host runs from its build folder.
  return()
endif()

if(TARGET cabinet)
  file(RELATIVE_PATH program_to_libraries /${CMAKE_INSTALL_BINDIR} /${CABINET_INSTALL_LIBDIR})
  set_target_properties(cabinet PROPERTIES INSTALL_RPATH "$ORIGIN/${program_to_libraries}")
  install(TARGETS cabinet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The libraries find each other beside themselves.
set_target_properties(platform_components Orm_Cabinet PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS platform platform_components Orm_Cabinet LIBRARY DESTINATION ${CABINET_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo-line ${PROJECT_SOURCE_DIR}/examples/scenarios
  DESTINATION ${CABINET_INSTALL_DATADIR}
  PATTERN make-pictures.sh EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/cabinet)

set(CABINET_PACKAGE_MAINTAINER "The Cabinet project <cabinet@example.org>"
  CACHE STRING "the Maintainer field of the .deb")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cabinet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Cabinet project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "packaging line's cabinet page, its simulator and project checker")
set(CPACK_PACKAGE_DESCRIPTION
  "The cabinet page of a packaging line's operator interface, as its page library Orm_Cabinet.ocx, with \
the simulator that stands in for the station: it runs scenarios headless, serves the page in a browser, \
and checks a line's project folder before it goes to the plant. Comes with a demo line and example \
scenarios.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CABINET_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Depends is computed from the binaries by dpkg-shlibdeps, never listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
