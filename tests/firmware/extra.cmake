# The CLI tests run lumo-cli against lumo-sim (where there is one).
add_dependencies(test_firmware lumo-cli)
if(TARGET lumo-sim)
  add_dependencies(test_firmware lumo-sim)
endif()

# The HEX reader against the Intel HEX library of Debian's python3-intelhex: files it
# writes and spoils, read by lumo-cli hexfile (skipped, exit 77, without the library).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME HexReaderAgreesWithIntelHexLibrary
           COMMAND sh -c "for p in /usr/bin/python3 python3; do \
                            \"$p\" -c 'import intelhex' 2>/dev/null && exec \"$p\" \"$0\" \"$1\"; done; \
                          echo 'skipped: python3-intelhex is not installed'; exit 77"
                   ${CMAKE_CURRENT_LIST_DIR}/hex_peer_check.py $<TARGET_FILE:lumo-cli>)
  set_tests_properties(HexReaderAgreesWithIntelHexLibrary PROPERTIES SKIP_RETURN_CODE 77)
endif()
