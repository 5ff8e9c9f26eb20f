# Run after a SPLIT test program is linked (see vek_add_test): asks the program for its test
# functions and data rows (QtTest's -datatags) and writes VEK_TEST_LIST, a CTest file with one
# test per function, or per row of a function with a data table. CTest includes the file through
# the program's include file, which sets vek_command, vek_timeout and vek_environment.
#
#   cmake -D VEK_TEST_NAME=<name> -D VEK_TEST_PROGRAM=<file> -D VEK_TEST_LIST=<file>
#         -P VekSplitTest.cmake
cmake_minimum_required(VERSION 3.16)

# Listing is no test: the offscreen platform needs no display, and the leaks that Qt leaves at
# exit are not this program's.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
        ${VEK_TEST_PROGRAM} -datatags
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${VEK_TEST_PROGRAM} -datatags failed (${result}):\n${listing}${errors}")
endif()

# A data tag may hold anything, so the characters that CMake's lists treat specially are kept
# out of the list of lines and put back per line.
string(REPLACE "[" "<vek-lb>" listing "${listing}")
string(REPLACE "]" "<vek-rb>" listing "${listing}")
string(REPLACE ";" "<vek-sc>" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# An argument of the written file, taken literally.
function(vek_bracket out text)
    if(text MATCHES "]==]")
        message(FATAL_ERROR "${VEK_TEST_PROGRAM}: a data tag holds \"]==]\": ${text}")
    endif()
    set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

set(selectors "")
set(names "")
set(content "# Written by VekSplitTest.cmake from ${VEK_TEST_PROGRAM} -datatags.\n")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    # "<class> <function>" or "<class> <function> <data tag>"
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]* ([A-Za-z_][A-Za-z0-9_]*)( (.*))?$")
        message(FATAL_ERROR "${VEK_TEST_PROGRAM} -datatags printed an unexpected line: ${line}")
    endif()
    set(selector "${CMAKE_MATCH_1}")
    set(tag "${CMAKE_MATCH_3}")
    # Rows of a global data table (initTestCase_data) run with their function as a whole.
    if(NOT tag STREQUAL "" AND NOT tag MATCHES "(^| )__global__ ")
        string(APPEND selector ":${tag}")
    endif()
    # Rows of one tag are run together by QtTest, so they are one test.
    if(selector IN_LIST selectors)
        continue()
    endif()
    list(APPEND selectors "${selector}")
    # CTest's record of test times (Testing/Temporary/CTestCostData.txt) parts its fields at
    # spaces, and it orders the next run by those times, so test names have none.
    string(REGEX REPLACE "[ \t]" "_" test "${VEK_TEST_NAME}:${selector}")
    if(test IN_LIST names)
        message(FATAL_ERROR "${VEK_TEST_PROGRAM}: two rows give the test name ${test}")
    endif()
    list(APPEND names "${test}")

    foreach(text IN ITEMS test selector)
        string(REPLACE "<vek-lb>" "[" ${text} "${${text}}")
        string(REPLACE "<vek-rb>" "]" ${text} "${${text}}")
        string(REPLACE "<vek-sc>" ";" ${text} "${${text}}")
    endforeach()
    vek_bracket(test "${test}")
    vek_bracket(argument "${selector}")
    string(APPEND content "add_test(${test} \${vek_command} ${argument})\n"
        "set_tests_properties(${test} PROPERTIES TIMEOUT \${vek_timeout}"
        " ENVIRONMENT \"\${vek_environment}\")\n")
endforeach()
if(names STREQUAL "")
    message(FATAL_ERROR "${VEK_TEST_PROGRAM} -datatags listed no test function")
endif()
file(WRITE "${VEK_TEST_LIST}" "${content}")
