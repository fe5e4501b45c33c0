# Installing Varnook as a desktop application (cmake --install) and packing that install as a
# Debian package (cpack; scripts/package builds and checks it). Every destination comes from
# GNUInstallDirs: the program, its desktop entry, the MIME type of the ROM images it opens, its
# icon in the hicolor theme at every size, its AppStream metainfo and its license.
if(NOT VARNOOK_GUI)
    return()
endif()

include(GNUInstallDirs)
add_subdirectory(tools)

# The reverse-DNS id names the desktop entry, the metainfo and the icon alike.
set(VARNOOK_APP_ID io.github.varnook.Varnook)

# The program links only system libraries, so the installed binary needs no run path (the one
# qt_standard_project_setup() gives every target would point past /usr/bin into /usr/lib).
set_target_properties(varnook PROPERTIES INSTALL_RPATH "")
install(TARGETS varnook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/${VARNOOK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${VARNOOK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES desktop/${VARNOOK_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${VARNOOK_APP_ID}.xml)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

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
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Varnook developers <developers@varnook.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# dpkg-shlibdeps works out the libraries the program needs, and so the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, so no library lists them; libqt6gui6 only
# recommends them, and without them the program cannot open a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
