# Installing Varnook as a desktop application (cmake --install) and packing that install as a
# Debian package (cpack; scripts/package builds and checks it). Every destination comes from
# GNUInstallDirs: the program, its desktop entry, its icon in the hicolor theme at 32 x 32 and
# 48 x 48, its AppStream metainfo and its license.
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
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The icon theme takes PNG; the pictures are kept as XPM text drawn by scripts, so each is
# converted when the project is built.
set(icon_picture_32 resources/varnook.xpm)
set(icon_picture_48 desktop/varnook_48.xpm)
set(theme_icons)
foreach(size 32 48)
    set(picture ${CMAKE_CURRENT_SOURCE_DIR}/${icon_picture_${size}})
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/apps)
    set(icon ${folder}/${VARNOOK_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND icon_png ${picture} ${icon} ${size}
        DEPENDS icon_png ${picture}
        COMMENT "Converting ${icon_picture_${size}} into the ${size} x ${size} icon"
        VERBATIM)
    list(APPEND theme_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(theme_icons ALL DEPENDS ${theme_icons})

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
