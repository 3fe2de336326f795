# Fails, naming the file and the include, when a source under SRC includes a header of a
# higher layer. The layers, lowest first:
#
#   base <- platform <- scanner <- server_api <- app <- host <- entry
#
# The platform's two backends stand beside it: each may include the platform and base. The
# Linux backend is composed by the entry alone, and the scripted fake is for tests alone, so no
# other source includes either. build_info.hpp is generated for every layer and counts as base.
#
# Usage: cmake -DSRC=<source folder> -P check_layers.cmake
if(NOT SRC OR NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "check_layers: SRC must name the source folder")
endif()

set(layer_order base platform scanner server_api app host entry)

# The layer a path below SRC belongs to: one of layer_order, platform/linux, platform/fake, or
# "" when it belongs to none.
function(layer_of path out)
  if(path MATCHES "^build_info\\.hpp(\\.in)?$")
    set(${out} base PARENT_SCOPE)
  elseif(path MATCHES "^platform/(linux|fake)/")
    set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    list(FIND layer_order "${CMAKE_MATCH_1}" index)
    if(index LESS 0)
      set(${out} "" PARENT_SCOPE)
    else()
      set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# A backend sits at the platform's height.
function(height_of layer out)
  string(REGEX REPLACE "^platform/.*" "platform" layer "${layer}")
  list(FIND layer_order "${layer}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SRC}"
     "${SRC}/*.hpp" "${SRC}/*.cpp" "${SRC}/*.h" "${SRC}/*.hpp.in")
list(SORT sources)

set(problems 0)
foreach(file IN LISTS sources)
  layer_of("${file}" from)
  if(from STREQUAL "")
    message("${file}: not in any layer")
    math(EXPR problems "${problems} + 1")
    continue()
  endif()
  height_of("${from}" from_height)
  # A line holding ";" reaches here split in two; only the part with the include matters.
  file(STRINGS "${SRC}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    layer_of("${included}" to)
    set(why "")
    if(to STREQUAL "")
      set(why "which is in no layer")
    elseif(to STREQUAL "platform/fake" AND NOT from STREQUAL "platform/fake")
      set(why "the scripted platform, which only tests may include")
    elseif(to STREQUAL "platform/linux" AND NOT from MATCHES "^(platform/linux|entry)$")
      set(why "the Linux backend, which only the entry composes")
    else()
      height_of("${to}" to_height)
      if(to_height GREATER from_height)
        set(why "of the higher layer ${to} (this file is in ${from})")
      endif()
    endif()
    if(NOT why STREQUAL "")
      message("${file}: includes \"${included}\", ${why}")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "layer check: ${problems} problems")
endif()
list(LENGTH sources checked)
message(STATUS "layer check: ${checked} files, every include points down")
