# Compiles Sha Tin with the lanes before exit 12A of Sha Tin Road tagged
# (data/tag_turn_lanes.py), the map parts as shatin_data.cmake compiles them.
#   cmake -DMAPC=... -DOSM=<shatin.osm.bz2> -DTOWN=<device data folder> -DOUT=<folder>
#         -P lanes_data.cmake
set(tagged ${OUT}.osm)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/data/tag_turn_lanes.py ${OSM} ${tagged}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the lanes of ${OSM} could not be tagged (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DMAPC=${MAPC} -DOSM=${tagged} -DTOWN=${TOWN} -DOUT=${OUT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/shatin_data.cmake RESULT_VARIABLE rc)
file(REMOVE ${tagged})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the map of ${OSM} with its lanes could not be compiled (${rc})")
endif()
