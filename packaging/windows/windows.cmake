# The Windows installation, laid out as windeployqt lays out a Qt program: one folder with
# lumo-tester.exe and lumo-cli.exe, the DLLs of Qt and QCustomPlot beside them, Qt's
# plugins in platforms\, styles\ and imageformats\, Qt's Czech translations in
# translations\ (Qt finds all of them from the program's folder, as no import library lies
# beside its DLLs), the documents, licences and sample tables in doc\. Packed as
#   lumo-tester-<version>-win64.exe   an NSIS installer with a Start-menu entry and an uninstaller
#   lumo-tester-<version>-win64.zip   the same files, to unpack anywhere
# by `cmake --build build-windows --target package`. Included by packaging/CMakeLists.txt.

if(TARGET lumo-tester)
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport
          QCustomPlotQt6::QCustomPlotQt6 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The MinGW C++ runtime that Qt's plugins are linked against (empty when they carry it).
  if(LUMO_MINGW_RUNTIME_DLLS)
    install(FILES ${LUMO_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  # The Windows platform for the window; offscreen for `lumo-tester --plot`, which draws
  # without one. Every image format Qt has, as windeployqt copies them.
  set(qt_plugins "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
  foreach(plugin IN ITEMS platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll)
    if(NOT EXISTS "${qt_plugins}/${plugin}")
      message(FATAL_ERROR "Qt for Windows in ${QT6_INSTALL_PREFIX} lacks the plugin ${plugin}")
    endif()
    get_filename_component(kind ${plugin} DIRECTORY)
    install(FILES "${qt_plugins}/${plugin}" DESTINATION ${CMAKE_INSTALL_BINDIR}/${kind})
  endforeach()
  if(IS_DIRECTORY "${qt_plugins}/imageformats")
    install(DIRECTORY "${qt_plugins}/imageformats" DESTINATION ${CMAKE_INSTALL_BINDIR}
            FILES_MATCHING PATTERN "*.dll")
  endif()

  # Qt's own Czech texts (file dialogs, standard buttons): LUMO_QT_TRANSLATIONS_DIR.
  foreach(qm IN ITEMS qt_cs.qm qtbase_cs.qm)
    if(EXISTS "${LUMO_QT_TRANSLATIONS_DIR}/${qm}")
      install(FILES "${LUMO_QT_TRANSLATIONS_DIR}/${qm}" DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
    else()
      message(STATUS "No ${LUMO_QT_TRANSLATIONS_DIR}/${qm}: Qt's dialogs stay in English (Debian: qt6-translations-l10n)")
    endif()
  endforeach()

  # What the bundled libraries are, under which licences, and which sources they came from.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/licence.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
  foreach(licence IN ITEMS LGPL-3 GPL-3)
    if(EXISTS /usr/share/common-licenses/${licence})
      install(FILES /usr/share/common-licenses/${licence} DESTINATION ${CMAKE_INSTALL_DOCDIR}/licence
              RENAME ${licence}.txt)
    endif()
  endforeach()
  if(EXISTS "${QT6_INSTALL_PREFIX}/lumo-stamp.txt")
    install(FILES "${QT6_INSTALL_PREFIX}/lumo-stamp.txt" DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME qt-verze.txt)
  endif()
endif()

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME lumo-tester)
set(CPACK_PACKAGE_VENDOR "Lumo Tester")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME lumo-tester-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tester domácí sběrnice Lumo")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Lumo Tester")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/licence.txt)
# A 64-bit program with a 64-bit installer (which also runs under a Wine without 32-bit
# support), into "Program Files", not "Program Files (x86)".
# CPack's uninstaller removes the program's registry key below the vendor's but leaves the
# vendor's own, now empty: removed once the rest has gone. The window's remembered
# settings (%APPDATA%\lumo-tester\lumo-tester.ini) go too; the user's own name tables in
# that folder stay, and the folder with them.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\nFunction un.onUninstSuccess\n  DeleteRegKey /ifempty SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}'\n  SetShellVarContext current\n  Delete '$APPDATA\\lumo-tester\\lumo-tester.ini'\n  RMDir '$APPDATA\\lumo-tester'\nFunctionEnd")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Tester Lumo")
set(CPACK_NSIS_DISPLAY_NAME "Tester Lumo")
# The Start-menu entry for the window; the programs lie in the installation's top folder.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
if(TARGET lumo-tester)
  set(CPACK_PACKAGE_EXECUTABLES lumo-tester "Tester Lumo")
  set(CPACK_NSIS_INSTALLED_ICON_NAME lumo-tester.exe)
endif()
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
include(CPack)
