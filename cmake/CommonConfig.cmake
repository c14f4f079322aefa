# Settings shared by every target of the project. Each target links duvanto_common.
add_library(duvanto_common INTERFACE)
target_compile_features(duvanto_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
if(MSVC)
  # /utf-8: the sources carry Chinese captions in UTF-8.
  target_compile_options(duvanto_common INTERFACE /W4 /utf-8 /permissive-)
  if(DUVANTO_WERROR)
    target_compile_options(duvanto_common INTERFACE /WX)
  endif()
else()
  # Our own code only: Qt, GoogleTest and the other imported libraries come in as SYSTEM
  # include folders, so their headers do not answer to these.
  target_compile_options(duvanto_common INTERFACE -Wall -Wextra -pedantic
    -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor -Wcast-qual -Wcast-align -Wshadow)
  # GCC 12's -Wrestrict reads libstdc++'s own std::string concatenation at -O3 as overlapping
  # copies (a false positive of that release): a Release build would otherwise not build with
  # -Werror.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(duvanto_common INTERFACE -Wno-restrict)
  endif()
  if(DUVANTO_WERROR)
    target_compile_options(duvanto_common INTERFACE -Werror)
  endif()
endif()
# Qt hygiene: no silent conversions between QString and 8-bit text, no string-based connects.
target_compile_definitions(duvanto_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_SIGNALS_SLOTS_KEYWORDS
  QT_USE_QSTRINGBUILDER)
# No include folder here: each library gets the roots of its layer (cmake/Layers.cmake).

if(DUVANTO_SANITIZE)
  target_compile_options(duvanto_common INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(duvanto_common INTERFACE -fsanitize=address,undefined)
endif()

# Adds each folder directly below the calling one that has a CMakeLists.txt, in name order: a
# new tool or benchmark needs only its folder.
function(duvanto_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
