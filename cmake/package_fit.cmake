# Run by cpack before it builds the package: a build folder configured with a static
# runtime or the sanitizers makes no package, since the package would carry a copy of
# the terminfo library or the sanitizers' runtime; nor one built without the hardening.
if(CPACK_KORVEX_UNFIT)
  message(FATAL_ERROR "this build folder is not configured for the package: configure it, or "
    "another folder, with${CPACK_KORVEX_UNFIT} and run cpack there")
endif()
