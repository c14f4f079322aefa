# Compiles a one-line file that includes HEADER with a library's include folders and checks what
# happens:
#   EXPECT=found    the header is found and compiles;
#   EXPECT=missing  the compile fails because HEADER is not found. Any other outcome (it compiles,
#                   or fails for another reason such as an error inside the header) fails the check,
#                   so a broken probe cannot pass for a refused include.
# Run by CTest: cmake -DCOMPILER=... -DINCLUDES=a|b|c -DHEADER=panels/Panels.h -DEXPECT=missing
#                     -DLAYER=core -DWORK_DIR=... -P CompileProbe.cmake
foreach(var COMPILER HEADER EXPECT LAYER WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompileProbe: ${var} is not set")
  endif()
endforeach()

# One file per room and header: the probes of one header for several rooms run side by side.
string(MAKE_C_IDENTIFIER "${LAYER}_${HEADER}_${EXPECT}" probe_name)
set(probe ${WORK_DIR}/${probe_name}.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")

string(REPLACE "|" ";" include_list "${INCLUDES}")
set(include_flags)
foreach(dir IN LISTS include_list)
  if(dir)
    list(APPEND include_flags "-I${dir}")
  endif()
endforeach()

execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${include_flags} ${probe}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

string(REPLACE "." "\\." header_re "${HEADER}")
# GCC: "fatal error: panels/Panels.h: No such file or directory";
# clang: "fatal error: 'panels/Panels.h' file not found".
set(not_found_re "${header_re}'?(: No such file or directory| file not found)")

if(EXPECT STREQUAL "found")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" should compile with ${INCLUDES}:\n${output}")
  endif()
  message(STATUS "#include \"${HEADER}\" compiles")
elseif(EXPECT STREQUAL "missing")
  if(result EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" compiled, but this layer must not see it "
                        "(include folders: ${INCLUDES})")
  endif()
  if(NOT output MATCHES "${not_found_re}")
    message(FATAL_ERROR "#include \"${HEADER}\" failed, but not for want of the header:\n${output}")
  endif()
  message(STATUS "#include \"${HEADER}\" refused: ${CMAKE_MATCH_0}")
else()
  message(FATAL_ERROR "CompileProbe: EXPECT must be found or missing, not '${EXPECT}'")
endif()
