# Where an installation puts things (GNU layout), decided before the targets
# so that the program can find its guard relative to its own folder.
# An older configure of the same build tree may have left the entry empty
# (GNUInstallDirs then falls back to the project's name): fill it in.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(CMAKE_INSTALL_DOCDIR "share/doc/torvel12" CACHE PATH "Documentation (DATAROOTDIR/doc/torvel12)" FORCE)
endif()
include(GNUInstallDirs)
# Folders made by an installation are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The package's own folder for helper programs, and the way to it from the
# folder of the programs (bin/../libexec/torvel12 in the usual layout).
set(TORVEL_INSTALL_LIBEXECDIR "${CMAKE_INSTALL_LIBEXECDIR}/torvel12")
file(RELATIVE_PATH TORVEL_LIBEXEC_FROM_BINDIR
    "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}/torvel12")
