# Compiles Sha Tin as shatin_data.cmake does, with the POI update table of a
# newer extract (data/poi_update.py: one library renamed, another gone) in
# its "patches" folder.
#   cmake -DMAPC=... -DOSM=<shatin.osm.bz2> -DTOWN=<device data folder> -DOUT=<folder>
#         -P poi_update_data.cmake
set(newer ${OUT}.osm)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/data/poi_update.py ${OSM} ${newer} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the newer extract of ${OSM} could not be written (${rc})")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB town_files LIST_DIRECTORIES false ${TOWN}/*)
foreach(f ${town_files})
  get_filename_component(name ${f} NAME)
  if(name MATCHES "\\.qvd$" OR name MATCHES "^MAP.*\\.QVD$" OR name MATCHES "^NAVI(MAP|STS|POLY)\\.QVD$" OR
     name STREQUAL "NaviDistr3.QVD")
    continue()
  endif()
  file(COPY ${f} DESTINATION ${OUT})
endforeach()
execute_process(COMMAND ${MAPC} --osm ${OSM} --poi-update ${newer} --out ${OUT} --quiet RESULT_VARIABLE rc)
file(REMOVE ${newer})
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/patches)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "mapc could not compile ${OSM} with its POI update (${rc})")
endif()
