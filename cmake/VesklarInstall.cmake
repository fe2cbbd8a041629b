# `cmake --install`: the program as a freedesktop application, every file named by the one
# application id: the binary, its desktop entry, its icon in the hicolor theme (the SVG and
# PNG sizes rendered from it at build time) and its AppStream metainfo.
include(GNUInstallDirs)

set(icon_svg ${PROJECT_SOURCE_DIR}/src/ui/kit/resources/vesklar_icon.svg)
set(icon_sizes 48 64 128 256 512)
set(icon_dir ${PROJECT_BINARY_DIR}/install/icons)
set(icon_pngs)
foreach(size IN LISTS icon_sizes)
    list(APPEND icon_pngs ${icon_dir}/${size}x${size}/apps/${VESKLAR_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
    COMMAND app-icons ${icon_svg} ${icon_dir} ${VESKLAR_APP_ID} ${icon_sizes}
    DEPENDS app-icons ${icon_svg}
    COMMENT "Rendering the app icon's PNG sizes")
add_custom_target(app_icons ALL DEPENDS ${icon_pngs})

configure_file(${PROJECT_SOURCE_DIR}/cmake/install/metainfo.xml.in
    ${PROJECT_BINARY_DIR}/install/${VESKLAR_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/install/install_desktop_entry.cmake.in
    ${PROJECT_BINARY_DIR}/install/install_desktop_entry.cmake @ONLY)

install(TARGETS vesklar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(SCRIPT ${PROJECT_BINARY_DIR}/install/install_desktop_entry.cmake)
install(FILES ${icon_svg} RENAME ${VESKLAR_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_BINARY_DIR}/install/${VESKLAR_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
