# The plot export tests run lumo-tester itself (in builds that have the window).
if(TARGET lumo-tester)
  add_dependencies(test_app lumo-tester)
endif()
