# The command-line tests run lumo-cli itself; the window tests use QTest helpers.
add_dependencies(test_tools lumo-cli)
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(test_tools_gui PRIVATE Qt6::Test)
