# pelorin_app_core: our JUCE-based subsystems (pelorin_shared_code) with JUCE, compiled
# once, for the tests, benchmarks, tools and fuzz targets.
#
# With the plug-in built it is the plug-in's own shared code: the static library "Pelorin"
# that juce_add_plugin makes (plugin/target/), so what the tests run is what ships,
# compiled with the plug-in's definitions, and nothing compiles twice. Its module and
# plug-in definitions come with the link (juce_add_plugin exports all but the format
# flags); its include directories, JUCE's module folders among them, are passed on here
# as juce_add_plugin passes them to the format wrappers.
#
# Without the plug-in (the sanitizer builds) it is a static library of the same sources
# on pelorin_juce. PRIVATE: the subsystems' sources compile here and nowhere downstream.
if(TARGET Pelorin)
    add_library(pelorin_app_core INTERFACE)
    target_link_libraries(pelorin_app_core
        INTERFACE Pelorin pelorin_engine PkgConfig::PELORIN_SOXR PkgConfig::PELORIN_SNDFILE PkgConfig::PELORIN_PUGIXML)
    target_include_directories(pelorin_app_core INTERFACE ${PROJECT_SOURCE_DIR} $<TARGET_PROPERTY:Pelorin,INCLUDE_DIRECTORIES>)
else()
    add_library(pelorin_app_core STATIC)
    target_link_libraries(pelorin_app_core
        PRIVATE pelorin_shared_code
        PUBLIC pelorin_juce pelorin_engine PkgConfig::PELORIN_SOXR PkgConfig::PELORIN_SNDFILE PkgConfig::PELORIN_PUGIXML)
    target_include_directories(pelorin_app_core PUBLIC ${PROJECT_SOURCE_DIR})
endif()
