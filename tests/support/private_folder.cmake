# Makes FOLDER (and its parents) and gives it mode 0700: the runtime folder the suites run with.
file(MAKE_DIRECTORY "${FOLDER}")
file(CHMOD "${FOLDER}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
