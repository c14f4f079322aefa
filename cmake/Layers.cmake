# Include roots per layer. Each library sees only the folders it may include from: its own root
# holds links to its own source folders under their paths in the tree, and the roots of the
# libraries it links come with them. `#include "core/Book.h"` works wherever core is linked,
# while `#include "panels/Panels.h"` from core finds no such file and fails to compile.
#
#   duvanto_include_root(<target> <folder>...)
#
# <folder> is a path below the source root ("core", "panels"). The root is rebuilt on every
# configure, so a folder taken off the list disappears from it.
function(duvanto_include_root target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  # The links are removed, not followed: the source folders stay untouched.
  file(REMOVE_RECURSE ${root})
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "duvanto_include_root(${target}): no folder ${folder}")
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# Sources are listed by hand in each product library. A .cpp file in one of their folders that
# no list names would otherwise show up only as an undefined reference at link time; this names
# it at configure time instead.
#
#   duvanto_require_listed(<folder> <source>...)
#
# <folder> is the folder to look in, <source> the files the libraries there compile (relative
# to the calling CMakeLists.txt or absolute).
function(duvanto_require_listed folder)
  set(listed)
  foreach(source IN LISTS ARGN)
    get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND listed ${absolute})
  endforeach()
  file(GLOB present ${folder}/*.cpp)
  set(missing)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
      list(APPEND missing ${relative})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " names)
    message(FATAL_ERROR "Not in any library's source list: ${names}. "
                        "Add it to the list in ${CMAKE_CURRENT_LIST_FILE}.")
  endif()
endfunction()
