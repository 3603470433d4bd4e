# Installation and the Debian package: the program, its desktop entry, its
# AppStream metainfo, its icon in the hicolor theme, its manual pages and the
# documents Debian asks for. `cpack -G DEB` in the build folder makes
# tarvidon_<version>_<arch>.deb from these rules.
include(GNUInstallDirs)

# What a packager sets with -D. The addresses of the project's site are
# placeholders until it has one; the metainfo's id follows the same domain.
set(TV_MAINTAINER "Разработчики Тарвидона <tarvidon@example.org>"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")
set(TV_HOMEPAGE "https://tarvidon.org" CACHE STRING "The project's home page")
set(TV_SCREENSHOTS_URL "${TV_HOMEPAGE}/screenshots/${PROJECT_VERSION}"
    CACHE STRING "Where the screenshots of this version are published (scripts/screenshots.sh makes them)")

install(TARGETS tarvidon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvidon.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(_pkg ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/org.tarvidon.tarvidon.metainfo.xml.in
               ${_pkg}/org.tarvidon.tarvidon.metainfo.xml @ONLY)
install(FILES ${_pkg}/org.tarvidon.tarvidon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 32 48 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tarvidon.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tarvidon.svg)

# The copyright file, the changelog and the manual pages (Russian, and
# English beside it); Debian wants the last two compressed, without a
# timestamp in the gzip header.
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${_pkg}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${_pkg}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/man/tarvidon.1 ${_pkg}/man/man1/tarvidon.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/man/tarvidon.ru.1 ${_pkg}/man/ru/man1/tarvidon.1
               @ONLY)
set(_gz)
foreach(doc changelog man/man1/tarvidon.1 man/ru/man1/tarvidon.1)
  add_custom_command(OUTPUT ${_pkg}/${doc}.gz COMMAND gzip -9nkf ${_pkg}/${doc}
                     DEPENDS ${_pkg}/${doc} VERBATIM)
  list(APPEND _gz ${_pkg}/${doc}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${_gz})
install(FILES ${_pkg}/copyright ${_pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${_pkg}/man/man1/tarvidon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg}/man/ru/man1/tarvidon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvidon.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tarvidon)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvidon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Тарвидон")
set(CPACK_PACKAGE_HOMEPAGE_URL ${TV_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Программа для операций с файлами")
# Lines of at most 80 columns. Lintian compares the first line with the
# synopsis on their Latin letters and digits only, so two lines all in
# Cyrillic would read as a repeat: the first one names the system.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Небольшой файловый менеджер для Linux с русским интерфейсом."
  "Главное окно показывает файловую систему в трёх связанных видах:"
  "выбор папки, дерево папок и список файлов текущей папки крупными"
  "или мелкими значками, списком или таблицей."
  ""
  "Выбранный файл можно скопировать или переместить в другую папку либо"
  "удалить после подтверждения. Копирование никогда не заменяет файл"
  "с тем же именем и не оставляет недописанных файлов.")
set(CPACK_PACKAGE_CONTACT ${TV_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries (Qt, GLib, libjpeg, libpng, the C++ runtime) and their versions
# come from dpkg-shlibdeps; the xcb platform plugin ships in libqt6gui6.
# Listed here is what the program uses at run time without linking it:
# libblkid, loaded with GIO (in GLib's package) once the splash shows, the SVG
# plugin that draws the icon theme, the Wayland platform plugin (a session
# without X starts on it), the icons, fonts with Cyrillic, MIME types and Qt's
# Russian texts. Drives that are not mounted, and mounting and
# ejecting them as a user, come through the desktop's disk service; the
# places it mounts (phones, network shares) are opened through its FUSE path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libblkid1, libqt6svg6, qt6-wayland, breeze-icon-theme, hicolor-icon-theme, fonts-liberation2, fonts-dejavu-core, shared-mime-info, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gvfs-daemons, gvfs-fuse, udisks2")
include(CPack)
