# Compiles a data set of the journeys (Sha Tin, Monaco): the default data set's other
# files with the map parts compiled from the OpenStreetMap extract, as the
# README's steps for a region of one's own do.
#   cmake -DMAPC=... -DOSM=... -DTOWN=<device data folder> -DOUT=<folder> [-DVERSION=<text>]
#         [-DPOI_UPDATE=<newer extract>] [-DNO_CITY=ON] -P shatin_data.cmake
# A town folder without the shell's GL configuration is one the build has not
# finished writing: a set copied from it would start every run without GL.
if(NOT EXISTS ${TOWN}/Navi3DCfg.dll)
  message(FATAL_ERROR "${TOWN} has no Navi3DCfg.dll yet: the device's shell data must be written first")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB town_files LIST_DIRECTORIES false ${TOWN}/*)
foreach(f ${town_files})
  get_filename_component(name ${f} NAME)
  # Not the user files a run may have left, nor the map parts mapc writes.
  if(name MATCHES "\\.qvd$" OR name MATCHES "^MAP.*\\.QVD$" OR name MATCHES "^NAVI(MAP|STS|POLY)\\.QVD$" OR
     name STREQUAL "NaviDistr3.QVD")
    continue()
  endif()
  file(COPY ${f} DESTINATION ${OUT})
endforeach()
# VERSION, when given, is the data set's version text (mapc --data-version).
set(version_args "")
if(VERSION)
  set(version_args --data-version ${VERSION})
endif()
# POI_UPDATE, when given, is a newer extract whose POI changes mapc writes as
# update tables (mapc --poi-update).
if(POI_UPDATE)
  list(APPEND version_args --poi-update ${POI_UPDATE})
endif()
# NO_CITY leaves the 3-D city out (mapc --no-city): the GL map extrudes the
# buildings' footprints instead.
if(NO_CITY)
  list(APPEND version_args --no-city)
endif()
execute_process(COMMAND ${MAPC} --osm ${OSM} --out ${OUT} ${version_args} --quiet RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "mapc could not compile ${OSM} (${rc})")
endif()
