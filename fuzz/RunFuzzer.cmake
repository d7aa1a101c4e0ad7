# Runs one fuzz target for $TAVRIN_FUZZ_SECONDS seconds (default 20) over a
# working copy of its seed corpus, and fails if the fuzzer reports anything.
#   cmake -DFUZZER=exe -DSEEDS=dir -DWORK=dir -DOPTIONS=a|b -P RunFuzzer.cmake
set(seconds 20)
if(NOT "$ENV{TAVRIN_FUZZ_SECONDS}" STREQUAL "")
    set(seconds "$ENV{TAVRIN_FUZZ_SECONDS}")
endif()
if(NOT seconds MATCHES "^[0-9]+$")
    message(FATAL_ERROR "TAVRIN_FUZZ_SECONDS must be a whole number of seconds, not '${seconds}'")
endif()

# libFuzzer grows the corpus it is given, so it gets a copy in the build
# tree; the seeds in the source tree stay as they are.
set(corpus "${WORK}/corpus")
set(artifacts "${WORK}/artifacts")
file(MAKE_DIRECTORY "${corpus}" "${artifacts}")
file(GLOB seeds "${SEEDS}/*")
if(seeds)
    file(COPY ${seeds} DESTINATION "${corpus}")
endif()

string(REPLACE "|" ";" options "${OPTIONS}")
if(seconds EQUAL 0)
    # No time to fuzz: only run the corpus once (max_total_time=0 is no limit).
    list(APPEND options -runs=0)
else()
    list(APPEND options -max_total_time=${seconds})
endif()

set(ENV{ASAN_OPTIONS} "detect_leaks=1")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")

math(EXPR limit "${seconds} + 300")
execute_process(
    COMMAND "${FUZZER}" ${options} "-artifact_prefix=${artifacts}/" "${corpus}"
    RESULT_VARIABLE result
    TIMEOUT ${limit})
if(NOT result STREQUAL "0")
    message(FATAL_ERROR "${FUZZER} failed (${result}); the failing input is in ${artifacts}")
endif()
