# Routino, the peer of the route planner's quality test and benchmark: its
# library, its database builder and its data folder (tagging rules,
# translations). navi_use_routino(target) links a target to it and gives it the
# NAVI_HAVE_ROUTINO, NAVI_ROUTINO_PLANETSPLITTER and NAVI_ROUTINO_DATA
# definitions; it answers in <result> whether Routino is there.
find_path(ROUTINO_INCLUDE_DIR routino.h)
find_library(ROUTINO_LIBRARY routino)
find_program(ROUTINO_PLANETSPLITTER planetsplitter)
find_path(ROUTINO_DATA_DIR tagging.xml PATHS /usr/share/routino NO_DEFAULT_PATH)

function(navi_use_routino target result)
  if(ROUTINO_INCLUDE_DIR AND ROUTINO_LIBRARY AND ROUTINO_PLANETSPLITTER AND ROUTINO_DATA_DIR)
    target_link_libraries(${target} PRIVATE ${ROUTINO_LIBRARY})
    target_compile_definitions(${target} PRIVATE NAVI_HAVE_ROUTINO=1
                               NAVI_ROUTINO_PLANETSPLITTER="${ROUTINO_PLANETSPLITTER}"
                               NAVI_ROUTINO_DATA="${ROUTINO_DATA_DIR}")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
