# Install and package: the console, the controller simulator and the console's manual
# page, for `cmake --install` (under CMAKE_INSTALL_PREFIX) and for a Debian package built
# by `cpack` in the build folder (under /usr). The version is the project's.
include(GNUInstallDirs)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/korvex.1.in ${CMAKE_BINARY_DIR}/korvex.1 @ONLY)

install(TARGETS korvex korvex-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/korvex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvex)
set(CPACK_PACKAGE_CONTACT "KORVEX maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator's console for the PX2950 motion controller")
set(CPACK_PACKAGE_DESCRIPTION "Type controller instructions and see the controller's \
replies beside them, or step a text file of instructions through to the controller, over an \
RS-232 line. Comes with korvex-sim, a controller simulator on a pseudo-terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# The runtime libraries the two programs load, as dpkg-shlibdeps finds them: the C library
# for korvex (the terminfo library and the C++ runtime are linked into it when KORVEX_STATIC_RUNTIME is
# on, else those too), the C and C++ runtimes for korvex-sim. Nothing the tests use is
# linked into them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
