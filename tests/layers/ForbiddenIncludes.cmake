# Fails, listing them, when a source or header directly in any of FOLDERS (|-separated, relative
# to SOURCE_DIR, not their subfolders) includes a quoted path that starts with one of PREFIXES
# (|-separated). For folders of one library whose include root cannot tell them apart: the window
# and its controller share a library with the review features built on them, and must not
# include them.
string(REPLACE "|" ";" folders "${FOLDERS}")
string(REPLACE "|" ";" prefixes "${PREFIXES}")
set(found)
foreach(folder IN LISTS folders)
  file(GLOB files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  if(NOT files)
    message(FATAL_ERROR "ForbiddenIncludes: no sources in ${folder}")
  endif()
  foreach(file IN LISTS files)
    foreach(prefix IN LISTS prefixes)
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${prefix}")
      foreach(line IN LISTS lines)
        file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
        list(APPEND found "${relative}: ${line}")
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" report)
  message(FATAL_ERROR "Includes against the direction of the layers:\n${report}")
endif()
