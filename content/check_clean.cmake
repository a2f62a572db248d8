# Runs `qvres check` on the demo show and fails on any finding, warnings
# included; on success touches STAMP.
#   cmake -DQVRES=... -DARCHIVE=... -DMODULE=... -DSTAMP=... -P check_clean.cmake
execute_process(COMMAND ${QVRES} check ${ARCHIVE} --module ${MODULE}
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _status)
if(NOT _status EQUAL 0 OR _out MATCHES ": (error|warning): " OR NOT _err STREQUAL "")
    message(FATAL_ERROR "the demo show does not check clean (status ${_status}):\n${_out}${_err}")
endif()
file(TOUCH ${STAMP})
