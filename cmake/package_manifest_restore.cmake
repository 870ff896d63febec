# Run by cpack once it has installed into its staging folder: the staging install's
# install_manifest.txt goes, and the one of an earlier `cmake --install` comes back.
file(REMOVE "${CPACK_KORVEX_MANIFEST}")
if(EXISTS "${CPACK_KORVEX_MANIFEST}.kept")
  file(RENAME "${CPACK_KORVEX_MANIFEST}.kept" "${CPACK_KORVEX_MANIFEST}")
endif()
