# Install and package: the console, the controller simulator, their manual pages, the bash
# completion, the copyright and changelog files, the README and lintian's overrides, for `cmake
# --install` (under CMAKE_INSTALL_PREFIX) and for a Debian package built by `cpack` in the
# build folder (under /usr). The version is the project's.
include(GNUInstallDirs)

# Who maintains the package: the Maintainer field, the changelog's signature and the
# copyright file's contact all come from here.
set(KORVEX_MAINTAINER "KORVEX developers <korvex@example.org>" CACHE STRING
  "The package's maintainer, as a name and an address in angle brackets")

# Manual pages are installed compressed, as Debian wants them: gzip -9n, so that the same
# page gives the same bytes (no name, no time stamp inside).
find_program(KORVEX_GZIP gzip REQUIRED)
foreach(page korvex korvex-sim)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.1.in ${CMAKE_BINARY_DIR}/${page}.1 @ONLY)
  execute_process(COMMAND ${KORVEX_GZIP} -9n -c ${CMAKE_BINARY_DIR}/${page}.1
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/${page}.1.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The changelog's first entry is this version's: a new version needs its entry first.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/docs/changelog.in KORVEX_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KORVEX_CHANGELOG_TOP MATCHES "^korvex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/changelog.in begins with \"${KORVEX_CHANGELOG_TOP}\": add an "
    "entry for version ${PROJECT_VERSION} at its top")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
execute_process(COMMAND ${KORVEX_GZIP} -9n -c ${CMAKE_BINARY_DIR}/changelog
  OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
# The operator's and the administrator's guide, which the manual page names; copied first,
# so that an edit of it configures the folder again.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/README.md COPYONLY)
execute_process(COMMAND ${KORVEX_GZIP} -9n -c ${CMAKE_BINARY_DIR}/README.md
  OUTPUT_FILE ${CMAKE_BINARY_DIR}/README.md.gz COMMAND_ERROR_IS_FATAL ANY)

# One completion file for both programs; bash-completion loads it by either name.
file(CREATE_LINK korvex ${CMAKE_BINARY_DIR}/korvex-sim.bash-completion SYMBOLIC)

install(TARGETS korvex korvex-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/korvex.1.gz ${CMAKE_BINARY_DIR}/korvex-sim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  ${CMAKE_BINARY_DIR}/README.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME korvex)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/bash-completion/korvex
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_BINARY_DIR}/korvex-sim.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvex-sim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvex)
set(CPACK_PACKAGE_CONTACT "${KORVEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator's console for the PX2950 motion controller")
# The long description, under the summary: lines of at most 80 characters, as an 80 x 25
# terminal shows them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "At a terminal of at least 80 x 25 characters the operator types instructions
for the PX2950 and sees the controller's replies beside them, or steps a text
file of instructions through to the controller line by line, a counted number
at a time or all at once. The controller is reached over an RS-232 line (COM1:
or COM2:, 300 to 9600 baud, 8N1, CTS/DSR handshake), such as a USB serial
adapter.
.
The package also carries korvex-sim, a controller simulator on a
pseudo-terminal, for trying the console without a controller.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# The runtime libraries the two programs load, as dpkg-shlibdeps finds them: the C and C++
# runtimes and the terminfo library (libtinfo6), whose fixes then reach the console.
# Nothing the tests use is linked into them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# The package is built from a folder configured for it: the terminfo library and the C++
# runtime shared, no sanitizers. Another folder's cpack stops and says why.
set(CPACK_KORVEX_UNFIT "")
foreach(option KORVEX_STATIC_RUNTIME KORVEX_SANITIZE KORVEX_FUZZ)
  if(${option})
    string(APPEND CPACK_KORVEX_UNFIT " -D${option}=OFF")
  endif()
endforeach()
if(NOT KORVEX_HARDENING)
  string(APPEND CPACK_KORVEX_UNFIT " -DKORVEX_HARDENING=ON")
endif()
# cpack installs into its staging folder by this folder's install script, which writes
# install_manifest.txt here: the list of an earlier `cmake --install`, which says what to
# remove, is kept aside before and put back after.
set(CPACK_KORVEX_MANIFEST ${CMAKE_BINARY_DIR}/install_manifest.txt)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_manifest_keep.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_manifest_restore.cmake
  ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_fit.cmake)
include(CPack)
