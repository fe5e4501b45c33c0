# The warning set every target of the project gets, and the shape of its window tests.
function(varnook_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wpedantic -Wconversion
                                             -Wsign-conversion -Wnon-virtual-dtor)
    if(VARNOOK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A window's QtTest program, <name>_test from <name>_test.cpp, linked with the given libraries and
# run by ctest on Qt's offscreen platform, so it needs no display.
function(varnook_window_test name)
    add_executable(${name}_test ${name}_test.cpp)
    target_link_libraries(${name}_test PRIVATE ${ARGN} romtext_test_support Qt6::Test)
    varnook_warnings(${name}_test)
    add_test(NAME ${name}_test COMMAND ${name}_test)
    set_tests_properties(${name}_test PROPERTIES TIMEOUT 120
                                                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
