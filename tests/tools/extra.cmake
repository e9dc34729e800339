# The command-line tests run lumo-cli itself.
add_dependencies(test_tools lumo-cli)
