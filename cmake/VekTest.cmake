# vek_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>] [GUI]
#              [NETNS | OWNHOST])
# Builds one QtTest program and registers it with CTest. Every test has a time-out, so that a
# modal box left open fails the run instead of hanging it. NETNS runs the program inside a
# private network namespace (unshare -n, loop-back up, the multicast routes on it), for tests
# whose code sends multicast or broadcast. OWNHOST runs it under a host name of its own that
# resolves to 127.0.0.1 (private host-name and mount namespaces, a hosts file of its own), for
# tests of code that binds to the computer's own address, whatever this machine's name is.
#
# TIMEOUT (default 60) is sized for the plain build on a busy machine. The sanitizer builds run
# the same work several times slower, and on a loaded machine far slower again, so every time-out
# is multiplied by VEK_TEST_TIMEOUT_FACTOR; QtTest's own watchdog of a single function
# (QTEST_FUNCTION_TIMEOUT, 300 s unless set) gets the same scaled time, so that it never ends a
# slow function before CTest would.
set(VEK_TEST_TIMEOUT_FACTOR "" CACHE STRING
    "Factor on every test's time-out; empty: 1 in the plain build, 5 under a sanitizer")
if(VEK_TEST_TIMEOUT_FACTOR)
    set(_vek_timeout_factor ${VEK_TEST_TIMEOUT_FACTOR})
elseif(VEK_SANITIZE OR VEK_TSAN)
    set(_vek_timeout_factor 5)
else()
    set(_vek_timeout_factor 1)
endif()

function(vek_add_test name)
    cmake_parse_arguments(T "GUI;NETNS;OWNHOST" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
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
        add_test(NAME ${name} COMMAND unshare -n sh -c
            "ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec \"$0\""
            $<TARGET_FILE:${name}>)
    elseif(T_OWNHOST)
        add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/ownhost.sh
            $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${timeout}000")
endfunction()
