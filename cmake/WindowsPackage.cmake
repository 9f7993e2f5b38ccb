# The Windows packages, made by `cmake --build build-windows --target package`
# from these install rules:
# - Vimbrot-<version>-win64.zip: vimbrot.exe, README.txt and LICENSE.txt in a
#   folder of that name, to unpack anywhere the player can write;
# - Vimbrot-<version>-win64-setup.exe: an NSIS installer, for the current
#   user (no administrator) or for all users, with Start menu (and, on
#   request, desktop) shortcuts, an uninstaller and its Add/Remove entry.
#   CPack's NSIS generator stages the files and runs makensis on our own
#   script, packaging/windows/installer.nsi, through our NSIS.template.in.
install(TARGETS vimbrot RUNTIME DESTINATION .)
# Text files a Windows player can open with a double click: the README is
# the player's own (packaging/windows/README.txt, kept with LF line endings
# in the tree), with the line endings of Windows.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${PROJECT_BINARY_DIR}/generated/README.txt
  @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/generated/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Vimbrot)
set(CPACK_PACKAGE_VENDOR Orvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "endless 3D arcade racer over floating plates in space")
set(CPACK_PACKAGE_FILE_NAME Vimbrot-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
# The installer alone gets "-setup" in its name (per generator, at cpack time).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/cpack-generator.cmake)

# CPack configures the first NSIS.template.in it finds on its module path
# into the script it compiles: ours, which includes installer.nsi with what
# the build gives it.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows ${CMAKE_MODULE_PATH})
set(CPACK_VIMBROT_NSIS_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi)
set(CPACK_VIMBROT_ICON ${PROJECT_BINARY_DIR}/generated/vimbrot.ico)
set(CPACK_VIMBROT_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
set(CPACK_VIMBROT_URL https://github.com/orvo/vimbrot)
# "Copyright <year> Orvo", the license's first line, for the version resource.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CPACK_VIMBROT_COPYRIGHT LIMIT_COUNT 1)
include(CPack)
