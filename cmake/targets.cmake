# The warning set every target of the project gets, its libraries' shape, and the shape of its
# window tests.
function(varnook_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wpedantic -Wconversion
                                             -Wsign-conversion -Wnon-virtual-dtor)
    if(VARNOOK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# The library of the folder this is called from, named after the folder, from the given sources.
# Its headers are included as "<folder>/<header>.h" by the library itself and by what links it,
# and by nothing else: its include root is a folder of the build's own that holds one link, to
# this folder, so an include of a layer the target does not link fails to compile. What the
# library needs of other layers it links itself, PUBLIC where its headers include theirs.
function(varnook_library)
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME name)
    add_library(${name} STATIC ${ARGN})
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${root})
    varnook_warnings(${name})
endfunction()

# A window's QtTest program, <name>_test from <name>_test.cpp, linked with the given libraries and
# run by ctest on Qt's offscreen platform, so it needs no display.
function(varnook_window_test name)
    add_executable(${name}_test ${name}_test.cpp)
    target_link_libraries(${name}_test PRIVATE ${ARGN} widgets_test_support)
    varnook_warnings(${name}_test)
    add_test(NAME ${name}_test COMMAND ${name}_test)
    set_tests_properties(${name}_test PROPERTIES TIMEOUT 120
                                                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
