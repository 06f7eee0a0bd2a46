# pelorin_app_core: our JUCE-based subsystems compiled once, with pelorin_juce, for the
# tests, benchmarks and tools. The plug-in compiles the same INTERFACE libraries itself.
add_library(pelorin_app_core STATIC)
target_link_libraries(pelorin_app_core
    PRIVATE pelorin_loader pelorin_tuner pelorin_ui pelorin_rig pelorin_service pelorin_presets
        pelorin_plugin_core
    PUBLIC pelorin_juce pelorin_engine PkgConfig::PELORIN_SOXR PkgConfig::PELORIN_SNDFILE PkgConfig::PELORIN_PUGIXML)
target_include_directories(pelorin_app_core PUBLIC ${PROJECT_SOURCE_DIR})
