# Run by cpack before it installs into its staging folder: the install_manifest.txt of an
# earlier `cmake --install` is moved aside, since the staging install writes its own there.
if(EXISTS "${CPACK_KORVEX_MANIFEST}")
  file(RENAME "${CPACK_KORVEX_MANIFEST}" "${CPACK_KORVEX_MANIFEST}.kept")
endif()
