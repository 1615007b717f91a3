# Runs Varnoth --census on a private device (the data set's files linked, none
# of the user files earlier runs left) and runtime folder, and compares its
# lines with the list of slots known to be empty: fails naming every slot that
# is empty and not listed, and every listed slot that is filled.
# -DVARNOTH= the launcher  -DDEVICE_DATA= the device's NaviData folder
# -DEXPECTED= empty_slots.txt  -DSCRATCH= a folder of this test's own (removed)
cmake_minimum_required(VERSION 3.25)
foreach(v VARNOTH DEVICE_DATA EXPECTED SCRATCH)
  if(NOT ${v})
    message(FATAL_ERROR "census_compare: -D${v}= is missing")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/device/NaviData ${SCRATCH}/runtime)
file(CHMOD ${SCRATCH}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(GLOB data_files LIST_DIRECTORIES false ${DEVICE_DATA}/*)
foreach(f ${data_files})
  get_filename_component(name ${f} NAME)
  get_filename_component(ext ${f} LAST_EXT)
  if(NOT ext STREQUAL ".qvd")
    file(CREATE_LINK ${f} ${SCRATCH}/device/NaviData/${name} SYMBOLIC)
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY NAVI_RUNTIME_DIR=${SCRATCH}/runtime
          ${VARNOTH} --device ${SCRATCH}/device --census
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 150)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "census_compare: Varnoth --census answered ${rc}\n${err}")
endif()

# The census: "<record> <slot> <module>" lines, then "N empty slots".
string(REPLACE "\n" ";" out_lines "${out}")
set(found "")
set(total "")
foreach(line IN LISTS out_lines)
  if(line MATCHES "^([0-9]+) empty slots$")
    set(total ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[A-Za-z0-9_]+ [A-Za-z0-9_]+ [A-Za-z0-9_]+$")
    list(APPEND found "${line}")
  endif()
endforeach()
list(LENGTH found count)
if(NOT total STREQUAL "${count}")
  message(FATAL_ERROR "census_compare: the census counts '${total}' empty slots but lists ${count}")
endif()

# The list: the census line before " # ", comment and blank lines skipped.
file(STRINGS ${EXPECTED} expected_lines ENCODING UTF-8)
set(expected "")
foreach(line IN LISTS expected_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z0-9_]+ [A-Za-z0-9_]+ [A-Za-z0-9_]+) # .+$")
    message(FATAL_ERROR "census_compare: a line of ${EXPECTED} without its reason: ${line}")
  endif()
  list(APPEND expected "${CMAKE_MATCH_1}")
endforeach()

set(problems "")
foreach(slot IN LISTS found)
  if(NOT slot IN_LIST expected)
    string(APPEND problems "empty and not listed: ${slot}\n")
  endif()
endforeach()
foreach(slot IN LISTS expected)
  if(NOT slot IN_LIST found)
    string(APPEND problems "listed but filled: ${slot}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "census_compare: the census and ${EXPECTED} differ:\n${problems}")
endif()
message(STATUS "census_compare: ${count} empty slots, all listed")
