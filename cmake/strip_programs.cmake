# Strips the programs and modules CPack has staged for the Debian package, as Debian's own packaging tools
# (dh_strip) do: their symbols and debugging sections, and also the compilers' .comment and .note
# sections that a plain strip keeps. CPack runs it between staging and packing
# (CPACK_PRE_BUILD_SCRIPTS), with CPACK_VARNOOK_STRIP naming the strip program; a failing strip
# stops the packing.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*)
if(NOT programs)
    message(FATAL_ERROR "no programs staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY} to strip")
endif()
foreach(program ${programs})
    execute_process(COMMAND ${CPACK_VARNOOK_STRIP} --remove-section=.comment
                            --remove-section=.note ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# A module loses only what no caller needs (its dynamic symbols stay), as dh_strip strips shared
# objects.
file(GLOB_RECURSE modules ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*.so)
foreach(module ${modules})
    execute_process(COMMAND ${CPACK_VARNOOK_STRIP} --remove-section=.comment
                            --remove-section=.note --strip-unneeded ${module}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
