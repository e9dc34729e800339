# The lumo-sim test runs the program itself.
if(TARGET lumo-sim)
  add_dependencies(test_sim lumo-sim)
endif()
