# The project's warning set, given to each of its own targets.
function(varnook_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wpedantic -Wconversion
                                             -Wsign-conversion -Wnon-virtual-dtor)
    if(VARNOOK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
