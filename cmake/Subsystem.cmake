# pelorin_add_subsystem(<target> SOURCES <files...> [DEPENDS <targets...>])
#
# One JUCE-based subsystem (loader/, rig/, ui/, ...): an INTERFACE library whose sources,
# named relative to the calling directory, compile into whichever target provides JUCE.
# JUCE's modules compile into each consumer, so our code compiles once with pelorin_juce
# (pelorin_app_core: tests, benchmarks, tools) and once inside the plug-in, which has its
# own copy of JUCE; linking a subsystem into two libraries of one binary would define
# JUCE twice.
#
# DEPENDS names the subsystems (and other targets) whose headers this one includes, so
# the include graph and the link graph are the same. Every subsystem joins
# pelorin_shared_code, the one target that pelorin_app_core and the plug-in both link.
add_library(pelorin_shared_code INTERFACE)

function(pelorin_add_subsystem name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_library(${name} INTERFACE)
    target_sources(${name} INTERFACE ${ARG_SOURCES})
    # Users include our headers as "<subsystem>/...".
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    target_link_libraries(pelorin_shared_code INTERFACE ${name})
endfunction()
