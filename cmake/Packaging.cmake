# Installation and the Debian package: the program, its desktop entry, its
# AppStream metainfo and its icon in the hicolor theme. `cpack -G DEB` in the
# build folder makes tarvidon_<version>_<arch>.deb from these rules.
include(GNUInstallDirs)

install(TARGETS tarvidon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvidon.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/packaging/org.tarvidon.Tarvidon.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/org.tarvidon.Tarvidon.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/org.tarvidon.Tarvidon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 32 48 128)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tarvidon.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvidon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Тарвидон")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Программа для операций с файлами")
set(CPACK_PACKAGE_DESCRIPTION
    "Небольшой файловый менеджер с русским интерфейсом: выбор папки, дерево папок и список файлов; копирование, перемещение и удаление выбранного файла.")
set(CPACK_PACKAGE_CONTACT "Тарвидон <tarvidon@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries (Qt, libjpeg, the C++ runtime) and their versions come
# from dpkg-shlibdeps; the xcb platform plugin ships in libqt6gui6. Listed
# here is what the program uses at run time without linking it: the SVG
# plugin that draws the icon theme, the icons, fonts with Cyrillic, MIME
# types, the default-application launcher and Qt's Russian texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, breeze-icon-theme, hicolor-icon-theme, fonts-liberation2, fonts-dejavu-core, shared-mime-info, xdg-utils, qt6-translations-l10n")
include(CPack)
