# The Debian package, made by CPack's DEB generator:
#   cmake --build build --target package   →   build/tessel_0.1.0_amd64.deb
# It holds the executable, the desktop entry, the icon (the page's own
# drawing), the AppStream metainfo, and the session bus's service files: a
# "Show in folder" of another program, or a call to the application's own
# name, starts Tessel when it is not running.
install(TARGETS tessel RUNTIME DESTINATION bin)
install(FILES packaging/com.quorvane.tesselpc.desktop DESTINATION share/applications)
install(FILES packaging/com.quorvane.tesselpc.metainfo.xml DESTINATION share/metainfo)
install(FILES packaging/org.freedesktop.FileManager1.service packaging/com.quorvane.tesselpc.service
        DESTINATION share/dbus-1/services)
install(FILES ui/public/favicon.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME com.quorvane.tesselpc.svg)

set(TESSEL_PACKAGE_MAINTAINER "Quorvane <tessel@quorvane.invalid>" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "${TESSEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast, safe file manager with one or two panes")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessel shows folders in one or two panes with tabs. It copies, moves,\n"
    "renames and deletes files with undo and the Trash, searches by name or\n"
    "content, compares and syncs folders, computes checksums, previews\n"
    "files and works with archives.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Programs Tessel starts rather than links: the archive tool, the opener,
# the file manager call of "Show in file manager", `gio launch`, and the
# loader that draws the window's SVG icon; and the fonts the page falls back
# to for names in Chinese, Japanese and Korean and for emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libarchive-tools, xdg-utils, dbus-bin, libglib2.0-bin, librsvg2-common, fonts-noto-cjk, fonts-noto-color-emoji")
# The libraries it links are found by dpkg-shlibdeps when the package is
# made (cmake/packaging_depends.cmake.in): CPack's own scan would see only
# /usr/bin/tessel, not the window's libraries inside the desktop module the
# executable carries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
configure_file(${CMAKE_SOURCE_DIR}/cmake/packaging_depends.cmake.in ${CMAKE_BINARY_DIR}/packaging_depends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging_depends.cmake)
include(CPack)
