# pelorin_add_subsystem(<target> SOURCES <files...> [DEPENDS <targets...>])
#
# One JUCE-based subsystem (loader/, rig/, ui/, ...): an INTERFACE library whose sources,
# named relative to the calling directory (its own folder: a subsystem builds nothing of
# another), compile into whichever target provides JUCE.
# JUCE's modules compile into each consumer, so our code compiles once: inside the
# plug-in's shared code when the plug-in is built, which the tests, benchmarks, tools and
# fuzz targets then link as pelorin_app_core (cmake/AppCore.cmake), and otherwise into
# pelorin_app_core on pelorin_juce. Linking a subsystem into two libraries of one binary
# would define JUCE twice.
#
# DEPENDS names the subsystems (and other targets) whose headers this one includes, so
# the include graph and the link graph are the same. Every subsystem joins
# pelorin_shared_code, the one target that compiles them all.
add_library(pelorin_shared_code INTERFACE)

function(pelorin_add_subsystem name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    set(sources)
    foreach(source IN LISTS ARG_SOURCES)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
        list(APPEND sources ${source})
    endforeach()
    add_library(${name} INTERFACE)
    target_sources(${name} INTERFACE ${sources})
    # Users include our headers as "<subsystem>/...".
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    target_link_libraries(pelorin_shared_code INTERFACE ${name})
endfunction()
