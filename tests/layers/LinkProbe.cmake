# Run by CTest: configures the link probe project with LINK=down (a room linking the room below
# it: must configure) or LINK=up (the lower room linking the upper: must fail, naming the link).
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DLINK=down|up -P LinkProbe.cmake
set(build ${WORK_DIR}/link-probe-${LINK})
file(REMOVE_RECURSE ${build})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/layers/link-probe -B ${build}
          -DDUVANTO_SOURCE_DIR=${SOURCE_DIR} -DLINK=${LINK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(LINK STREQUAL "down")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "a room linking the room below it was refused:\n${out}${err}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "a room linking the room above it configured")
  endif()
  if(NOT err MATCHES "duvanto_lower links duvanto_upper")
    message(FATAL_ERROR "the refusal does not name the link:\n${err}")
  endif()
endif()
