# Compiles a journey data set from an OpenStreetMap extract moved by a whole
# number of degrees of longitude into the positioning region (the Andorra
# extract of the shared map-matching trace, whose log in tests/journeys/data is
# moved alike; the Beatty extract, see beatty_data.cmake), the map parts as
# shatin_data.cmake compiles them.
#   cmake -DMAPC=... -DOSMSHIFT=... -DOSM=... -DSHIFT=112 -DTOWN=<device data folder> -DOUT=<folder>
#         -P shifted_data.cmake
set(shifted ${OUT}.osm)
execute_process(COMMAND ${OSMSHIFT} ${OSM} ${shifted} --lon ${SHIFT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "osmshift could not move ${OSM} (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DMAPC=${MAPC} -DOSM=${shifted} -DTOWN=${TOWN} -DOUT=${OUT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/shatin_data.cmake RESULT_VARIABLE rc)
file(REMOVE ${shifted})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the map of ${OSM} could not be compiled (${rc})")
endif()
