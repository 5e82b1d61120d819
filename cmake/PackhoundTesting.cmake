# packhound_add_test(NAME SOURCES... LIBS... [LAUNCHER COMMAND...] [TIMEOUT SECONDS])
# Builds one GoogleTest executable on the shared test main and registers each of its tests with CTest.
# LAUNCHER replaces the plain private bus as what each test (and the listing of tests) runs through.
# TIMEOUT (120 s unless told) bounds each test.
function(packhound_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LAUNCHER" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE packhound_options packhound_testsupport ${ARG_LIBS})
    # Each test gets a session bus of its own: tests run in parallel and publish the same names.
    if(NOT ARG_LAUNCHER)
        set(ARG_LAUNCHER dbus-run-session --)
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_LAUNCHER}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# packhound_clientsim_proxy(OUT)
# Generates ClientSimProxy (header clientsimproxy.h), the proxy of the client simulator's control
# interface, into the calling folder's build folder, and puts its sources in OUT. Once per folder:
# the targets there share it, and need that build folder among their include directories.
function(packhound_clientsim_proxy out)
    set(xml ${PROJECT_SOURCE_DIR}/clientsim/io.packhound.ClientSim.xml)
    set_source_files_properties(${xml} PROPERTIES CLASSNAME ClientSimProxy NO_NAMESPACE ON)
    # Not "sources": Qt's wrapper names its own parameter so, which would hide ours.
    set(proxy_sources)
    qt_add_dbus_interface(proxy_sources ${xml} clientsimproxy)
    set(${out} ${proxy_sources} PARENT_SCOPE)
endfunction()
