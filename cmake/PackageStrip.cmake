# Run by CPack on the staged tree before packing: strips the programs the way
# Debian's own package tools do (no symbols beyond the needed ones, no
# compiler notes), which CPack's plain strip leaves in.
file(GLOB programs
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/libexec/torvel12/*")
foreach(program IN LISTS programs)
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${program}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot strip ${program}")
    endif()
endforeach()
