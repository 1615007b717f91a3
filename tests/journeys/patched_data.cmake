# The Sha Tin data set with its extra POI set in use: the compiled Sha Tin data
# set (its files linked, not copied) with a patch-level file of the set's own
# data version, which lets the engine open the extra POI tables the compiler
# wrote (named parks, gardens and sports grounds) and mark its extra POI index
# of the same places, which the nearby page's extra search reads.
#   cmake -DSHATIN=<folder> -DOUT=<folder> -P patched_data.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB shatin_files LIST_DIRECTORIES false ${SHATIN}/*)
foreach(f ${shatin_files})
  get_filename_component(name ${f} NAME)
  # Not the user files a run may have left, nor the patch level of its own;
  # the extra POI index "extrapoi.qvd" is the set's own.
  if((name MATCHES "\\.qvd$" AND NOT name STREQUAL "extrapoi.qvd") OR name STREQUAL "patches.ver")
    continue()
  endif()
  file(CREATE_LINK ${f} ${OUT}/${name} COPY_ON_ERROR)
endforeach()
if(NOT EXISTS ${SHATIN}/extrapoi.CDT)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "${SHATIN} holds no extra POI tables")
endif()
# The version file holds the data version text at byte 192; the patch level
# names its first 7 characters, one patch, and the extra tables' size.
file(READ ${SHATIN}/NAVISTS.QVD version OFFSET 192 LIMIT 7)
file(SIZE ${SHATIN}/extrapoi.CDT cdt_size)
file(SIZE ${SHATIN}/extrapoi.CDX cdx_size)
math(EXPR size "${cdt_size} + ${cdx_size}")
file(WRITE ${OUT}/patches.ver "${version},1,${size},\n")
