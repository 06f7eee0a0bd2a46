# pelorin_app_core: our JUCE-based subsystems (pelorin_shared_code) compiled once, with
# pelorin_juce, for the tests, benchmarks and tools. The plug-in links the same
# pelorin_shared_code and compiles it with its own copy of JUCE (plugin/target/).
# PRIVATE: the subsystems' sources compile here and nowhere downstream.
add_library(pelorin_app_core STATIC)
target_link_libraries(pelorin_app_core
    PRIVATE pelorin_shared_code
    PUBLIC pelorin_juce pelorin_engine PkgConfig::PELORIN_SOXR PkgConfig::PELORIN_SNDFILE PkgConfig::PELORIN_PUGIXML)
target_include_directories(pelorin_app_core PUBLIC ${PROJECT_SOURCE_DIR})
