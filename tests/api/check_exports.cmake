# Fails unless the library exports exactly the sixteen functions of qvxread.h.

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected qvxrCreateRequest qvxrExecuteRequest qvxrFreeRequest qvxrGetLastErrorCode
    qvxrGetLastErrorString qvxrGetRequestFloat qvxrGetRequestInt qvxrGetRequestInt64
    qvxrGetRequestPointer qvxrGetRequestString qvxrSetOption qvxrSetRequestFloat
    qvxrSetRequestInt qvxrSetRequestInt64 qvxrSetRequestPointer qvxrSetRequestString)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "Exported symbols differ from the sixteen functions:\n${names}")
endif()
list(LENGTH names count)
message(STATUS "${count} symbols exported")
