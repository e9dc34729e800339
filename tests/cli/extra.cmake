# The CLI tests run lumo-cli itself.
add_dependencies(test_cli lumo-cli)
# The capture tests replay through lumo-sim.
if(TARGET lumo-sim)
  add_dependencies(test_cli lumo-sim)
endif()
