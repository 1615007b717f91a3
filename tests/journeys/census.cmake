# The wiring census against the list of slots known to be empty: Varnoth
# --census on a private copy of the device's data set, in its own runtime
# folder, compared by census_compare.cmake.
if(TARGET Varnoth)
  add_test(NAME Journeys.CensusMatchesTheEmptySlotList
    COMMAND ${CMAKE_COMMAND}
      -DVARNOTH=$<TARGET_FILE:Varnoth>
      -DDEVICE_DATA=${NAVI_DEVICE_DATA_DIR}
      -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/empty_slots.txt
      -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/census_scratch
      -P ${CMAKE_CURRENT_SOURCE_DIR}/census_compare.cmake)
  set_tests_properties(Journeys.CensusMatchesTheEmptySlotList PROPERTIES TIMEOUT 180)
endif()
