# A stand-in for the vendor's USB driver library (our own code and declarations), so that
# loading it at run time is tested without the real one. A second build lacks one
# function.
foreach(variant IN ITEMS fake_ftd2xx fake_ftd2xx_incomplete)
  add_library(${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/fake_d2xx/FakeD2xx.cpp)
  set_target_properties(${variant} PROPERTIES AUTOMOC OFF)
endforeach()
target_compile_definitions(fake_ftd2xx_incomplete PRIVATE FAKE_D2XX_INCOMPLETE)
add_dependencies(test_link fake_ftd2xx fake_ftd2xx_incomplete)
target_compile_definitions(test_link PRIVATE
  LUMO_FAKE_D2XX="$<TARGET_FILE:fake_ftd2xx>"
  LUMO_FAKE_D2XX_INCOMPLETE="$<TARGET_FILE:fake_ftd2xx_incomplete>")
