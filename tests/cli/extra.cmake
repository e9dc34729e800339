# The CLI tests run lumo-cli itself.
add_dependencies(test_cli lumo-cli)
