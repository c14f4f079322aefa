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

# The rooms a room's library may link: its own list, each of them a room below it (in
# DUVANTO_ROOMS). Called once every room is defined; a link to any other room of the house, up
# or across, fails the configure and names it, so that a room builds only on what it may.
#
#   duvanto_check_room_links(<room> [MAY <room>...])
#
# The room's library is duvanto_<room>; the links room holds duvanto_links_desktop as well.
function(duvanto_check_room_links room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MAY")
  list(FIND DUVANTO_ROOMS ${room} own)
  if(own LESS 0)
    message(FATAL_ERROR "duvanto_check_room_links: ${room} is no room (DUVANTO_ROOMS)")
  endif()
  foreach(other IN LISTS arg_MAY)
    list(FIND DUVANTO_ROOMS ${other} at)
    if(at LESS 0 OR at GREATER_EQUAL own)
      message(FATAL_ERROR "The ${room} room may link only rooms below it, not ${other}")
    endif()
  endforeach()
  set(targets duvanto_${room})
  if(room STREQUAL "links" AND TARGET duvanto_links_desktop)
    list(APPEND targets duvanto_links_desktop)
  endif()
  foreach(target IN LISTS targets)
    # What it links itself and what it hands on (a static library's private links show there
    # as $<LINK_ONLY:...>).
    set(linked)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${target} ${property})
      if(libraries)
        list(APPEND linked ${libraries})
      endif()
    endforeach()
    foreach(library IN LISTS linked)
      if(library MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(library ${CMAKE_MATCH_1})
      endif()
      if(NOT library MATCHES "^duvanto_(.+)$" OR library STREQUAL "duvanto_common")
        continue()
      endif()
      set(other ${CMAKE_MATCH_1})
      if(other STREQUAL "links_desktop")
        set(other links)
      elseif(other STREQUAL "pinyin_table")
        set(other core)  # core's table of 拼音 initials, generated at build time
      endif()
      if(other STREQUAL room OR other IN_LIST arg_MAY)
        continue()
      endif()
      list(JOIN arg_MAY ", " may)
      message(FATAL_ERROR "${target} links ${library}: the ${room} room may link only "
                          "${may} (the list in ${PROJECT_SOURCE_DIR}/CMakeLists.txt)")
    endforeach()
  endforeach()
endfunction()

# A room's library: duvanto_<room>, static, from the sources listed (each .cpp of the folder
# must be), linking LINK and the Qt modules QT (moc then runs on its headers), with an include
# root of its own folder.
#
#   duvanto_add_room(<room> SOURCES <file>... [LINK <target>...] [QT <module>...])
function(duvanto_add_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK;QT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "duvanto_add_room(${room}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(target duvanto_${room})
  add_library(${target} STATIC ${arg_SOURCES})
  duvanto_require_listed(${CMAKE_CURRENT_SOURCE_DIR} ${arg_SOURCES})
  set(qt_targets)
  if(arg_QT)
    find_package(Qt6 6.4 REQUIRED COMPONENTS ${arg_QT})
    list(TRANSFORM arg_QT PREPEND Qt6:: OUTPUT_VARIABLE qt_targets)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${target} PUBLIC duvanto_common ${arg_LINK} ${qt_targets})
  duvanto_include_root(${target} ${room})
endfunction()
