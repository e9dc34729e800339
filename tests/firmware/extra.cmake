# The CLI tests run lumo-cli against lumo-sim.
add_dependencies(test_firmware lumo-cli lumo-sim)
