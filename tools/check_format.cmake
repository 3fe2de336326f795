# Fails, naming each file, when a C++ source of the tree differs from what clang-format makes of
# it with the tree's own .clang-format. Lists the files through git when the tree is a clone, so
# a build folder inside the source tree is never read.
#
# Usage: cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P check_format.cmake
if(NOT ROOT OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "check_format: ROOT and CLANG_FORMAT must be given")
endif()

set(folders src tests tools fuzz)
find_program(GIT git)
if(GIT AND EXISTS "${ROOT}/.git")
  execute_process(COMMAND ${GIT} -C "${ROOT}" ls-files -- ${folders}
                  OUTPUT_VARIABLE listed RESULT_VARIABLE listed_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT listed_rc EQUAL 0)
    message(FATAL_ERROR "check_format: git could not list the tree's files")
  endif()
  string(REPLACE "\n" ";" files "${listed}")
else()
  set(files "")
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*")
    list(APPEND files ${found})
  endforeach()
endif()
list(FILTER files INCLUDE REGEX "\\.(cpp|hpp|h|cc)$")
list(FILTER files EXCLUDE REGEX "^tests/fixtures/")

# One clang-format run over every file; each difference is reported as
# "<file>:<line>:<column>: error: code should be clang-formatted".
list(TRANSFORM files PREPEND "${ROOT}/" OUTPUT_VARIABLE paths)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror "--style=file:${ROOT}/.clang-format" ${paths}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE complaints)
set(unformatted "")
if(NOT rc EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" lines "${complaints}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*$" "" file "${line}")
    string(REPLACE "${ROOT}/" "" file "${file}")
    list(APPEND unformatted "${file}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "check_format: clang-format failed:\n${complaints}")
  endif()
endif()

list(LENGTH files checked)
if(unformatted)
  list(JOIN unformatted "\n  " shown)
  message(FATAL_ERROR "check_format: these files differ from clang-format's form "
                      "(run clang-format-14 -i on them):\n  ${shown}")
endif()
message(STATUS "check_format: ${checked} files follow .clang-format")
