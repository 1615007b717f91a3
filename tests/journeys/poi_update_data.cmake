# Compiles Sha Tin as shatin_data.cmake does, with the POI update table of a
# newer extract (data/poi_update.py: one library renamed, another gone) in
# its "patches" folder.
#   cmake -DMAPC=... -DOSM=<shatin.osm.bz2> -DTOWN=<device data folder> -DOUT=<folder>
#         -P poi_update_data.cmake
set(POI_UPDATE ${OUT}.osm)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/data/poi_update.py ${OSM} ${POI_UPDATE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the newer extract of ${OSM} could not be written (${rc})")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/shatin_data.cmake)
file(REMOVE ${POI_UPDATE})
if(NOT EXISTS ${OUT}/patches)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "mapc wrote no POI update table for ${OSM}")
endif()
