# Run after vantrel.exe is linked: the timing build must carry its marks, and
# every other build none of them (their names are the trace they would leave).
#   cmake -DEXE=<vantrel.exe> -DTIMING=<ON|OFF> -P check_timing.cmake
file(STRINGS "${EXE}" traces REGEX "VANTREL_MARKS|VANTREL_MEMCPY_BYTES|paste %lld memcpy")
if(TIMING AND NOT traces)
  message(FATAL_ERROR "${EXE}: a timing build without its timing marks")
elseif(NOT TIMING AND traces)
  message(FATAL_ERROR "${EXE}: a release build with timing marks in it: ${traces}")
endif()
