# packhound_add_test(NAME SOURCES... LIBS...)
# Builds one GoogleTest executable on the shared test main and registers each of its tests with CTest.
function(packhound_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE packhound_options packhound_testsupport ${ARG_LIBS})
    # Each test gets a session bus of its own: tests run in parallel and publish the same names.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "dbus-run-session;--")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
