# Installation and the Debian package (`cmake --build build --target package`, scripts/package).
# Relative destinations only, bar the configuration: the programs look for their modules in
# ../lib/velora-zivov/ and their resources in ../share/velora-zivov/, wherever the prefix is.

# Hicolor PNG icons from the .ico's own frames, made at build time.
find_program(VELORA_CONVERT NAMES convert gm)
set(VELORA_ICON_SIZES 64 48 32 16) # the .ico's frames, in its order
set(VELORA_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
if(VELORA_CONVERT)
  set(icon_outputs)
  set(icon_commands)
  set(frame 0)
  foreach(size IN LISTS VELORA_ICON_SIZES)
    list(APPEND icon_outputs ${VELORA_ICON_DIR}/${size}/velora-zivov.png)
    list(APPEND icon_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${VELORA_ICON_DIR}/${size})
    if(VELORA_CONVERT MATCHES "gm$")
      list(APPEND icon_commands COMMAND ${VELORA_CONVERT} convert "${CMAKE_SOURCE_DIR}/resources/Velora_Zivov.ico[${frame}]"
           ${VELORA_ICON_DIR}/${size}/velora-zivov.png)
    else()
      list(APPEND icon_commands COMMAND ${VELORA_CONVERT} "${CMAKE_SOURCE_DIR}/resources/Velora_Zivov.ico[${frame}]"
           ${VELORA_ICON_DIR}/${size}/velora-zivov.png)
    endif()
    math(EXPR frame "${frame} + 1")
  endforeach()
  add_custom_command(OUTPUT ${icon_outputs} ${icon_commands}
                     DEPENDS ${CMAKE_SOURCE_DIR}/resources/Velora_Zivov.ico COMMENT "Icônes PNG" VERBATIM)
  add_custom_target(velora_icons ALL DEPENDS ${icon_outputs})
  foreach(size IN LISTS VELORA_ICON_SIZES)
    install(FILES ${VELORA_ICON_DIR}/${size}/velora-zivov.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "Ni ImageMagick ni GraphicsMagick (convert) : le paquet sera sans icônes PNG.")
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION share/velora-zivov)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velora-zivov.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velora-zivov.1 ${CMAKE_SOURCE_DIR}/packaging/velora-cli.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/velora-zivov)

# The configuration: the machine's /etc/velora-zivov/velora.toml under the /usr prefix (the
# package's conffile, its data in /var/lib/velora-zivov); elsewhere velora.toml beside the
# programs, a portable copy as the build's bin/ is.
file(READ ${CMAKE_SOURCE_DIR}/config/velora.toml VELORA_SHIPPED_CONFIG)
# No password in clear where every account reads it: the first teacher to log in chooses one.
string(REGEX REPLACE "\n# Password of the teacher area[^\n]*\ndefault_password = [^\n]*\n"
       "\n# Data of every account of the group velora (the package makes the folder).\ndata_root = \"/var/lib/velora-zivov\"\n\n# No teacher password here: the first login in the teacher tab asks the teacher to choose one\n# (stored salted in the database). An admin may instead set teacher_password_hash, printed by\n# velora-cli hash-password, or run velora-cli set-teacher-password.\n"
       VELORA_MACHINE_CONFIG "${VELORA_SHIPPED_CONFIG}")
if(VELORA_MACHINE_CONFIG MATCHES "default_password")
  message(FATAL_ERROR "packaging/etc/velora.toml would still hold default_password")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/etc/velora.toml "${VELORA_MACHINE_CONFIG}")
# CPack installs with the prefix /usr into a staging DESTDIR, which file(INSTALL) adds itself.
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr/?$\")
    get_filename_component(etc \"\${CMAKE_INSTALL_PREFIX}/../etc/velora-zivov\" ABSOLUTE)
    file(INSTALL \"${CMAKE_BINARY_DIR}/packaging/etc/velora.toml\" DESTINATION \"\${etc}\")
  else()
    file(INSTALL \"${CMAKE_SOURCE_DIR}/config/velora.toml\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/bin\")
  endif()
")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velora-zivov)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Équipe Velora Zivov <support@velora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "entraîneur de dictées pour l'école primaire")
set(CPACK_PACKAGE_DESCRIPTION
    "Velora Zivov lit des dictées à voix haute, corrige les copies des élèves et garde leurs résultats pour l'enseignant. velora-cli en fait autant en ligne de commande.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Linked libraries come from dpkg-shlibdeps; these are opened by name at first use (playback,
# network, speech, archives, results server), and the data the programs read at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0, libsdl2-mixer-2.0-0, libcurl4, libespeak-ng1, libarchive13, libpq5, espeak-ng-data, hunspell-fr, fonts-noto-color-emoji, fonts-opendyslexic, qt6-translations-l10n, qt6-qpa-plugins, passwd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles ${CMAKE_SOURCE_DIR}/packaging/postinst
                                       ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the programs' own components: no test, no benchmark.
set(CPACK_STRIP_FILES ON)
include(CPack)
