# Holds the page's ScanReport type (ui/scoring/scan_report.ts) to the report the program sends:
# every report zorvan-scan-report prints for the fixture roots and for this machine, with and
# without raw data, and every report file (*.json) of the REPORTS folder, which the scanner suite
# holds to the writer's output (the values no fixture machine has: drives, health values, every
# value absent), becomes one object literal typed ScanReport, and the page's compiler checks them
# all. An object literal is checked both ways: a key the type lacks is an error as much as a key
# the report lacks, and so is a value the type does not allow (a null included). A key the type
# makes optional fits every report that has it, so the page's own compile-time rule that no key
# the program always writes is optional (ui/scoring/scan_report_written.ts) is compiled with them.
#
# Usage: cmake -DTOOL=<zorvan-scan-report> -DFIXTURES=<folder of fixture roots> -DUI=<ui folder>
#        -DOUT=<work folder> -DREPORTS=<folder of report files> -P check_page_type.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(sources "")

# Writes the report text as the module <name>.ts.
function(typed_module name text)
  file(WRITE "${OUT}/${name}.ts"
       "import type { ScanReport } from \"${UI}/scoring/scan_report\";\n\nexport const report: ScanReport = ${text};\n")
  set(sources ${sources} "\"${name}.ts\"" PARENT_SCOPE)
endfunction()

# One module per report of the tool; a tool that fails fails the check.
function(tool_module name)
  execute_process(COMMAND ${TOOL} --pretty ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(SEND_ERROR "${name}: zorvan-scan-report ${ARGN}: exit code ${code}; stderr: ${err}")
    return()
  endif()
  typed_module(${name} "${text}")
  set(sources ${sources} PARENT_SCOPE)
endfunction()

file(GLOB roots LIST_DIRECTORIES true "${FIXTURES}/*")
set(root_count 0)
foreach(root IN LISTS roots)
  if(NOT IS_DIRECTORY "${root}")
    continue()
  endif()
  get_filename_component(name "${root}" NAME)
  tool_module(${name} --root "${root}")
  tool_module(${name}-raw --root "${root}" --raw)
  math(EXPR root_count "${root_count} + 1")
endforeach()
if(root_count LESS 2)
  message(SEND_ERROR "no fixture roots under ${FIXTURES}")
endif()
# This machine's report: the drives the tool lists here, where there are any.
tool_module(this-machine)
tool_module(this-machine-raw --raw)

file(GLOB reports "${REPORTS}/*.json")
if(NOT reports)
  message(SEND_ERROR "no report files in ${REPORTS}")
endif()
foreach(report IN LISTS reports)
  get_filename_component(name "${report}" NAME_WE)
  file(READ "${report}" text)
  typed_module(report-${name} "${text}")
endforeach()

# The page's own compiler settings; the page's global type packages are not needed here.
list(APPEND sources "\"${UI}/scoring/scan_report_written.ts\"")
list(JOIN sources ", " files)
file(WRITE "${OUT}/tsconfig.json"
     "{\n  \"extends\": \"${UI}/tsconfig.json\",\n  \"compilerOptions\": { \"types\": [] },\n"
     "  \"include\": [],\n  \"files\": [${files}]\n}\n")
if(NOT EXISTS "${UI}/node_modules/.bin/tsc")
  message(FATAL_ERROR "the page's compiler is missing: run npm ci in ${UI}")
endif()
execute_process(COMMAND "${UI}/node_modules/.bin/tsc" -p "${OUT}/tsconfig.json" --pretty false
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  string(REGEX MATCHALL "error TS[0-9]+" errors "${out}")
  list(LENGTH errors count)
  # The compiler's lines as they are (an error message would rewrap them), then the verdict.
  message(NOTICE "${out}${err}")
  message(SEND_ERROR "the page's ScanReport does not describe the reports: ${count} errors (the modules are in ${OUT})")
endif()
