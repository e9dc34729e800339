# The Debian package: made from this build, unpacked into a temporary root and tried.
find_program(LUMO_DPKG_DEB dpkg-deb)
if(LUMO_DPKG_DEB AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND TARGET lumo-sim)
  add_test(NAME Package
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/unpack-test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(Package PROPERTIES LABELS package TIMEOUT 300)
endif()

# The Windows installer and zip: made from this build, installed silently into a Wine
# prefix of its own, started, uninstalled (needs nsis, unzip; with the window also what
# tests/app's WindowUnderWine needs).
find_program(LUMO_MAKENSIS makensis)
if(LUMO_MAKENSIS AND WIN32 AND CMAKE_CROSSCOMPILING)
  add_test(NAME WindowsInstaller
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/windows-installer.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(WindowsInstaller PROPERTIES LABELS package TIMEOUT 900)
endif()
