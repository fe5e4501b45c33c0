# Installing Varnook as a desktop application (cmake --install) and packing that install as a
# Debian package (cpack; scripts/package builds and checks it). Every destination comes from
# GNUInstallDirs: the programs and their manual pages, the desktop entry, the MIME type of the ROM
# images the editor opens, its icon in the hicolor theme at every size, its AppStream metainfo,
# and the package's copyright file, changelog and lintian overrides.
if(NOT VARNOOK_GUI)
    return()
endif()

include(GNUInstallDirs)
add_subdirectory(tools)

# The reverse-DNS id names the desktop entry, the metainfo, the MIME file and the icon alike. The
# project has no web page, bug tracker or mail address yet, so the package, its copyright file and
# the metainfo name none; the package's Maintainer field must hold an address, and one in the
# .invalid domain says that it reaches no one.
set(VARNOOK_APP_ID io.github.varnook.Varnook)
set(VARNOOK_MAINTAINER "The Varnook developers <developers@varnook.invalid>")

# The manual pages are written in scdoc and made when the project is built, with the changelog,
# as Debian installs them; both programs' pages are made even while only one program is built,
# so that a broken page shows at once.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)
find_program(PARSECHANGELOG dpkg-parsechangelog REQUIRED)
set(changelog ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
set(debian_doc ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian_doc.cmake)
set(debian_docs)
foreach(program varnook varnook-text)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1.scd)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${page} -DGZIP=${GZIP}
                -DSCDOC=${SCDOC} -DVERSION=${PROJECT_VERSION} -DPARSECHANGELOG=${PARSECHANGELOG}
                -DCHANGELOG=${changelog} -P ${debian_doc}
        DEPENDS ${source} ${changelog} ${debian_doc}
        COMMENT "Making the manual page ${program}(1)"
        VERBATIM)
    list(APPEND debian_docs ${page})
endforeach()
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${changelog} -DOUTPUT=${changelog_gz} -DGZIP=${GZIP}
            -P ${debian_doc}
    DEPENDS ${changelog} ${debian_doc}
    COMMENT "Compressing the changelog"
    VERBATIM)
list(APPEND debian_docs ${changelog_gz})
add_custom_target(debian_docs ALL DEPENDS ${debian_docs})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable format, its license text taken from LICENSE.
file(READ LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the license's terms")
endif()
set(copyright_holders ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license_text)
# Each line of the text stands one space in, and an empty line as a lone full stop.
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
configure_file(packaging/copyright.in packaging/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME varnook)

# The programs are installed once the whole project has been read, so that their targets exist
# wherever their folders stand in it; varnook-text, and its manual page, only in a build that has
# it. They link only system libraries, so the installed binaries need no run path (the one
# qt_standard_project_setup() gives every target would point past /usr/bin into /usr/lib).
function(varnook_install_program program)
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
function(varnook_install_programs)
    varnook_install_program(varnook)
    if(TARGET varnook-text)
        varnook_install_program(varnook-text)
        # varnook-text loads it from this folder, found from its own (cli/CMakeLists.txt).
        set_target_properties(varnook-transliteration PROPERTIES INSTALL_RPATH "")
        install(TARGETS varnook-transliteration
                LIBRARY DESTINATION ${VARNOOK_MODULE_DIR})
    endif()
endfunction()
cmake_language(DEFER CALL varnook_install_programs)

install(FILES desktop/${VARNOOK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${VARNOOK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES desktop/${VARNOOK_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${VARNOOK_APP_ID}.xml)

# The icon theme takes a PNG file at each size and the vector picture in its scalable folder.
# icon_png converts each size's picture from resources/, the drawn XPM ones and the rendered PNG
# ones alike, and stops the build when one is not the size it stands for.
set(theme_icons)
foreach(size picture IN ZIP_LISTS VARNOOK_ICON_SIZES VARNOOK_ICON_PICTURES)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/apps)
    set(icon ${folder}/${VARNOOK_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND icon_png ${picture} ${icon} ${size}
        DEPENDS icon_png ${picture}
        COMMENT "Making the ${size} x ${size} icon of the icon theme"
        VERBATIM)
    list(APPEND theme_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${VARNOOK_ICON_VECTOR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VARNOOK_APP_ID}.svg)
add_custom_target(theme_icons ALL DEPENDS ${theme_icons})
# The rendered pictures are made in resources/.
add_dependencies(theme_icons resources)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnook)
set(CPACK_PACKAGE_VENDOR "The Varnook developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Varnook opens a game cartridge ROM image (.smc, .sfc or .fic), shows its
35 fixed text fields in one window, and writes the texts you change back into
the same file, in place. It changes only the bytes of the fields you edited
and never the length of the file.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNOOK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# dpkg-shlibdeps works out the libraries the program needs, and so the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, so no library lists them; libqt6gui6 only
# recommends them, and without them the program cannot open a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The hidden room greets in this face; without it Qt shows another.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-cherrybomb")
# The programs are stripped as Debian strips them, which CPack's own stripping does not do.
set(CPACK_STRIP_FILES OFF)
set(CPACK_VARNOOK_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/strip_programs.cmake)
include(CPack)
