# vek_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>] [GUI]
#              [NETNS | OWNHOST] [SPLIT])
# Builds one QtTest program and registers it with CTest. Every test has a time-out, so that a
# modal box left open fails the run instead of hanging it. NETNS runs the program inside a
# private network namespace (unshare -n, loop-back up, the multicast routes on it), for tests
# whose code sends multicast or broadcast. OWNHOST runs it under a host name of its own that
# resolves to 127.0.0.1 (private host-name and mount namespaces, a hosts file of its own as the
# only source of host names; see ownhost.sh), for tests of code that binds to the computer's own
# address, whatever this machine's name is.
#
# TIMEOUT (default 60) is sized for the plain build on a busy machine. The sanitizer builds run
# the same work several times slower, and on a loaded machine far slower again, so every time-out
# is multiplied by VEK_TEST_TIMEOUT_FACTOR; QtTest's own watchdog of a single function
# (QTEST_FUNCTION_TIMEOUT, 300 s unless set) gets the same scaled time, so that it never ends a
# slow function before CTest would.
#
# SPLIT registers each test function as a test of its own, "<name>:<function>", and each row of
# a function with a data table as "<name>:<function>:<data tag>" (blanks become "_"), so that
# CTest runs them side by side; for programs whose time goes on waiting for simulated devices.
# Each runs in a process of its own (initTestCase and cleanupTestCase included; under NETNS or
# OWNHOST in namespaces of its own), so a function must not depend on an earlier one. After each
# link the program lists its functions and rows (VekSplitTest.cmake; its _data functions run
# then, outside any namespace), so the tests follow the source; the time-out applies to each of
# them. Until the program is built, CTest lists it as one test, "<name>".
set(VEK_TEST_TIMEOUT_FACTOR "" CACHE STRING
    "Whole factor on every test's time-out; empty: 1 in the plain build, 5 under a sanitizer")
if(VEK_TEST_TIMEOUT_FACTOR)
    set(_vek_timeout_factor ${VEK_TEST_TIMEOUT_FACTOR})
elseif(VEK_SANITIZE OR VEK_TSAN)
    set(_vek_timeout_factor 5)
else()
    set(_vek_timeout_factor 1)
endif()

function(vek_add_test name)
    cmake_parse_arguments(T "GUI;NETNS;OWNHOST;SPLIT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    math(EXPR timeout "${T_TIMEOUT} * ${_vek_timeout_factor}")
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test vek_testsupport ${T_LIBS})
    if(VEK_TSAN)
        target_link_libraries(${name} PRIVATE vek_qmutex_tsan)
    endif()
    if(T_NETNS)
        set(wrapper unshare -n sh -c
            "ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec \"$0\" \"$@\"")
    elseif(T_OWNHOST)
        set(wrapper sh ${PROJECT_SOURCE_DIR}/cmake/ownhost.sh)
    else()
        set(wrapper "")
    endif()
    set(environment QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=${timeout}000)
    if(NOT T_SPLIT)
        add_test(NAME ${name} COMMAND ${wrapper} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${environment}")
        return()
    endif()

    set(list ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
    set(script ${PROJECT_SOURCE_DIR}/cmake/VekSplitTest.cmake)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D VEK_TEST_NAME=${name} -D VEK_TEST_PROGRAM=$<TARGET_FILE:${name}>
            -D VEK_TEST_LIST=${list} -P ${script}
        BYPRODUCTS ${list} VERBATIM)
    # A changed listing script relinks the program, so that its list is written again.
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
    set(command "")
    foreach(arg IN LISTS wrapper)
        string(APPEND command " [==[${arg}]==]")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake CONTENT
"set(vek_command${command} [==[$<TARGET_FILE:${name}>]==])
set(vek_timeout ${timeout})
set(vek_environment [==[${environment}]==])
if(EXISTS [==[${list}]==])
    include([==[${list}]==])
else()
    add_test([==[${name}]==] \${vek_command})
    set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT \${vek_timeout}
        ENVIRONMENT \"\${vek_environment}\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
        ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
endfunction()
