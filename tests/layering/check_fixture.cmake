# Runs the layering check on the breach fixture and compares the places it
# names (file:line) with the lines the fixture marks "// breach": every
# marked line must be named, and nothing else.
#   cmake -DCHECKER=<check_layers.cmake> -DFIXTURE=<folder> -P check_fixture.cmake
if(NOT CHECKER OR NOT FIXTURE)
    message(FATAL_ERROR "usage: cmake -DCHECKER=<script> -DFIXTURE=<folder> -P check_fixture.cmake")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECKER}
                OUTPUT_VARIABLE _out ERROR_VARIABLE _report RESULT_VARIABLE _result)
if(_result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree built to break it:\n${_report}")
endif()

# What the check named: "path:line:" at the start of a line of its report.
string(REGEX MATCHALL "(^|\n)[^:\n]+:[0-9]+:" _named "${_report}")
set(_found)
foreach(_place IN LISTS _named)
    string(STRIP "${_place}" _place)
    string(REGEX REPLACE ":$" "" _place "${_place}")
    list(APPEND _found "${_place}")
endforeach()

# What the fixture marks.
file(GLOB_RECURSE _files RELATIVE ${FIXTURE} ${FIXTURE}/*)
set(_marked)
foreach(_rel IN LISTS _files)
    file(STRINGS ${FIXTURE}/${_rel} _lines)
    set(_n 0)
    foreach(_line IN LISTS _lines)
        math(EXPR _n "${_n} + 1")
        if(_line MATCHES "//[ \t]*breach[ \t]*$")
            list(APPEND _marked "${_rel}:${_n}")
        endif()
    endforeach()
endforeach()

list(SORT _found)
list(SORT _marked)
list(LENGTH _marked _count)
if(_count EQUAL 0)
    message(FATAL_ERROR "the fixture marks no line")
endif()
if(NOT _found STREQUAL _marked)
    set(_missed ${_marked})
    list(REMOVE_ITEM _missed ${_found})
    set(_extra ${_found})
    list(REMOVE_ITEM _extra ${_marked})
    message(FATAL_ERROR "marked but not named: ${_missed}\nnamed but not marked: ${_extra}\n"
                        "the check said:\n${_report}")
endif()
if(NOT _report MATCHES "layering: ${_count} problems")
    message(FATAL_ERROR "the count is not ${_count}:\n${_report}")
endif()
message("layering fixture: all ${_count} marked lines named, and nothing else")
