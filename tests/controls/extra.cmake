# The hex line tests drive the control with QTest key and mouse helpers.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(test_controls_gui PRIVATE Qt6::Test)
