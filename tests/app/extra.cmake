# The plot export tests run lumo-tester itself.
add_dependencies(test_app lumo-tester)
