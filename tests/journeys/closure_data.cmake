# The Sha Tin data set of the closure journeys: the compiled Sha Tin data set
# (its files linked, not copied) with the closure file and its version file
# that the closure writer makes from a list of closed roads.
#   cmake -DCLOSUREC=... -DSHATIN=<folder> -DLIST=<file> -DOUT=<folder> -P closure_data.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB shatin_files LIST_DIRECTORIES false ${SHATIN}/*)
foreach(f ${shatin_files})
  get_filename_component(name ${f} NAME)
  # Not the user files a run may have left, nor a closure file of its own.
  if(name MATCHES "\\.qvd$" OR name MATCHES "^closure\\.(ver|qvd)$" OR name MATCHES "^CLOSURE\\.QVD$")
    continue()
  endif()
  file(CREATE_LINK ${f} ${OUT}/${name} COPY_ON_ERROR)
endforeach()
# The engine finds "closure.qvd" whatever the case of its name; the journeys
# copy the data set without the user files (".qvd"), so the name is upper case.
execute_process(COMMAND ${CLOSUREC} --data ${OUT} --list ${LIST} --qvd ${OUT}/CLOSURE.QVD --ver ${OUT}/closure.ver
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "closurec could not write the closures of ${LIST} (${rc})")
endif()
