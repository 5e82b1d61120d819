# Installs the bridges into a folder of their own and has each bridge's code read the bus
# interface from where it is installed beside them.
#   cmake -DINSTALL_SCRIPT=... -DPREFIX=... -DPYTHON=... -DPERL=... -P installed_interface.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${PREFIX} -P ${INSTALL_SCRIPT}
    OUTPUT_QUIET RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "installing the bridges failed: ${result}")
endif()
set(bridges ${PREFIX}/share/packhound/bridges)
execute_process(COMMAND ${PYTHON} -c
    "import sys; sys.path.insert(0, sys.argv[1]); import packhound_interface as p; print(sorted(p.BusInterface.load().methods))"
    ${bridges}/python
    OUTPUT_VARIABLE python_methods RESULT_VARIABLE result)
if(result OR NOT python_methods MATCHES "Poke")
    message(FATAL_ERROR "the installed Python bridges do not read the bus interface: ${python_methods}")
endif()
execute_process(COMMAND ${PERL} -e
    "do $ARGV[0] or die $@; print join ',', sort keys %{ Packhound::Bridge::load_interface(Packhound::Bridge::interface_file())->{methods} }"
    ${bridges}/irssi/packhound.pl
    OUTPUT_VARIABLE perl_methods RESULT_VARIABLE result)
if(result OR NOT perl_methods MATCHES "Poke")
    message(FATAL_ERROR "the installed irssi bridge does not read the bus interface: ${perl_methods}")
endif()
