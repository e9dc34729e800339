# The CLI tests run lumo-cli against lumo-sim (where there is one).
add_dependencies(test_firmware lumo-cli)
if(TARGET lumo-sim)
  add_dependencies(test_firmware lumo-sim)
endif()
