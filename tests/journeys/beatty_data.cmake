# Compiles the Beatty data set of the journeys: the OpenStreetMap extract of
# Beatty, Nevada and the GTFS sample feed of its buses, both moved by the same
# whole number of degrees of longitude into the positioning region; the map
# parts as shifted_data.cmake compiles them, the transit files beside them.
#   cmake -DMAPC=... -DOSMSHIFT=... -DTRANSITC=... -DOSM=... -DFEED=... -DSHIFT=231
#         -DTOWN=<device data folder> -DOUT=<folder> -P beatty_data.cmake
include(${CMAKE_CURRENT_LIST_DIR}/shifted_data.cmake)
execute_process(COMMAND ${TRANSITC} --gtfs ${FEED} --out ${OUT} --shift-lon ${SHIFT} --city Beatty
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "transitc could not compile ${FEED} (${rc})")
endif()
# Named in capitals like the other data files of the set: the journeys copy a
# data set without its lower-case ".qvd" files (the user files a run leaves),
# and the unit finds files without regard to case.
file(RENAME ${OUT}/ptdata.qvd ${OUT}/PTDATA.QVD)
file(RENAME ${OUT}/ptcity01.qvd ${OUT}/PTCITY01.QVD)
