# How the build date is found (cmake/BuildDate.cmake), and that this build used it.
add_test(NAME BuildDate COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
                                -DWORK=${CMAKE_CURRENT_BINARY_DIR}/build_date_test -P ${CMAKE_CURRENT_LIST_DIR}/BuildDateTest.cmake)
set_tests_properties(BuildDate PROPERTIES SKIP_RETURN_CODE 77)
