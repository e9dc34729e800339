# The plot export tests run lumo-tester itself (in builds that have the window).
if(TARGET lumo-tester)
  add_dependencies(test_app lumo-tester)
endif()

# The Windows build with the window: lumo-tester.exe installed and run under Wine, its
# window on a virtual display (needs xvfb, x11-utils, xdotool and imagemagick). Alone, as
# it waits for the traffic in real time.
if(WIN32 AND CMAKE_CROSSCOMPILING AND TARGET lumo-tester)
  add_test(NAME WindowUnderWine
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/installed-window-test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                   ${CMAKE_BINARY_DIR}/window-under-wine.png)
  set_tests_properties(WindowUnderWine PROPERTIES LABELS "realtime;window" RUN_SERIAL TRUE TIMEOUT 420)
endif()
