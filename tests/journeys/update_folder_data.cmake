# The Sha Tin data set with an update folder beside it: the compiled Sha Tin
# data set (its files linked, not copied) and "nvdd_05" holding the online
# server's small data set in its plain map-file form (a "NAVIMAP.QVD" with its
# sub-files, no partition list), whose cells are read ahead of the card's.
#   cmake -DSHATIN=<folder> -DUPDATE=<folder> -DOUT=<folder> -P update_folder_data.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/nvdd_05)
file(GLOB shatin_files LIST_DIRECTORIES false ${SHATIN}/*)
foreach(f ${shatin_files})
  get_filename_component(name ${f} NAME)
  # Not the user files a run may have left.
  if(name MATCHES "\\.qvd$" AND NOT name STREQUAL "extrapoi.qvd")
    continue()
  endif()
  file(CREATE_LINK ${f} ${OUT}/${name} COPY_ON_ERROR)
endforeach()
file(GLOB update_files LIST_DIRECTORIES false ${UPDATE}/*.QVD)
foreach(f ${update_files})
  get_filename_component(name ${f} NAME)
  file(CREATE_LINK ${f} ${OUT}/nvdd_05/${name} COPY_ON_ERROR)
endforeach()
if(NOT EXISTS ${OUT}/nvdd_05/NAVIMAP.QVD OR EXISTS ${OUT}/nvdd_05/NAVIPKG.QVD)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "${UPDATE} holds no map-file data set")
endif()
