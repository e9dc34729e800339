# The CLI tests run lumo-cli itself.
add_dependencies(test_cli lumo-cli)
# The Wireshark checks run tshark with lumo-extcap as its live interface.
add_dependencies(test_cli lumo-extcap)
# The capture tests replay through lumo-sim.
if(TARGET lumo-sim)
  add_dependencies(test_cli lumo-sim)
endif()

# The Windows cross build: lumo-cli.exe under Wine prints what the Linux build prints
# (-DLUMO_LINUX_CLI=<the Linux build's lumo-cli>; ./test.sh --windows sets it).
set(LUMO_LINUX_CLI "" CACHE FILEPATH "lumo-cli of a Linux build, compared with this build's under Wine")
if(CMAKE_CROSSCOMPILING AND LUMO_LINUX_CLI)
  add_test(NAME CliSameOutputAsLinux COMMAND ${CMAKE_COMMAND}
    -DLINUX_CLI=${LUMO_LINUX_CLI} -DWINDOWS_CLI=$<TARGET_FILE:lumo-cli>
    -DWINE_RUN=${CMAKE_SOURCE_DIR}/cmake/wine-run.sh -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/same-output
    -DDATA_DIR=${CMAKE_SOURCE_DIR}/data
    -P ${CMAKE_CURRENT_LIST_DIR}/SameOutputAsLinux.cmake)
endif()

# ... and its COM-port backend reaches lumo-sim's pseudo-terminal through a COM port the
# Wine prefix maps onto it. Real time over a terminal: one at a time, as the other
# pseudo-terminal tests.
get_filename_component(lumo_linux_build_dir "${LUMO_LINUX_CLI}" DIRECTORY)
if(CMAKE_CROSSCOMPILING AND LUMO_LINUX_CLI)
  add_test(NAME CliComPortUnderWine COMMAND ${CMAKE_CURRENT_LIST_DIR}/ComPortUnderWine.sh
    ${lumo_linux_build_dir} $<TARGET_FILE:lumo-cli> ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
  set_tests_properties(CliComPortUnderWine PROPERTIES LABELS realtime RUN_SERIAL TRUE)
endif()
