# The overview window tests click with QTest.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(test_overview_gui PRIVATE Qt6::Test)
