# Compiles Sha Tin with the lanes of one junction tagged: the three lanes of
# Sha Tin Road before exit 12A (way 256266057) get the arrows a mapper gives
# them, the exit's lane on the left (turn:lanes slight_left|through|through);
# the map parts as shatin_data.cmake compiles them.
#   cmake -DMAPC=... -DOSM=<shatin.osm.bz2> -DTOWN=<device data folder> -DOUT=<folder> -P lanes_data.cmake
set(tagged ${OUT}.osm)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/data/add_turn_lanes.py ${OSM} ${tagged} 256266057
                        "slight_left|through|through" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the lanes could not be tagged in ${OSM} (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DMAPC=${MAPC} -DOSM=${tagged} -DTOWN=${TOWN} -DOUT=${OUT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/shatin_data.cmake RESULT_VARIABLE rc)
file(REMOVE ${tagged})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the map of ${OSM} could not be compiled (${rc})")
endif()
