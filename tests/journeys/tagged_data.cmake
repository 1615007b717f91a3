# Compiles Sha Tin with a few tags added by a tagging script (data/tag_*.py:
# the lanes before exit 12A of Sha Tin Road, a speed camera on Yuen Wo Road,
# a national road number on Tai Po Road – Sha Tin),
# the map parts as shatin_data.cmake compiles them.
#   cmake -DMAPC=... -DOSM=<shatin.osm.bz2> -DTOWN=<device data folder> -DOUT=<folder>
#         -DTAGGER=<tagging script> -P tagged_data.cmake
set(tagged ${OUT}.osm)
execute_process(COMMAND ${TAGGER} ${OSM} ${tagged} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OSM} could not be tagged by ${TAGGER} (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DMAPC=${MAPC} -DOSM=${tagged} -DTOWN=${TOWN} -DOUT=${OUT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/shatin_data.cmake RESULT_VARIABLE rc)
file(REMOVE ${tagged})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the map of ${OSM} as tagged by ${TAGGER} could not be compiled (${rc})")
endif()
