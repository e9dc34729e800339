# The log view tests drive the widgets with QTest key and mouse helpers.
if(TARGET test_log_gui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(test_log_gui PRIVATE Qt6::Test)
endif()
