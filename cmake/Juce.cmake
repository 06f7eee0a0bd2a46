# JUCE for what does not link the plug-in's shared code.
#
# JUCE modules are INTERFACE libraries whose sources compile into each consumer, so
# linking them into several libraries of one executable would define JUCE twice. The
# plug-in compiles them into its shared code through juce_add_plugin (plugin/target/),
# which the tests link when the plug-in is built (cmake/AppCore.cmake). pelorin_juce is
# one static library that compiles the modules once and passes their include paths and
# settings on, for the rest: our code when the plug-in is not built (the sanitizer
# builds), and always the host tests, which load the built VST3 bundle as a DAW does
# (VST3 hosting, which the plug-in itself has no use for), and the tools' tests.
#
# Debian's JUCE uses the system codecs and image libraries instead of bundled copies,
# and JUCE's URL support links libcurl.

find_package(PkgConfig REQUIRED)
pkg_check_modules(PELORIN_SYSTEM_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg libpng libjpeg zlib libcurl)

set(PELORIN_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_cryptography
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_devices
    juce::juce_audio_utils
    juce::juce_dsp
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra)

# Settings shared by pelorin_juce and the plug-in, so both compile our code alike.
set(PELORIN_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # JUCE's FFT (the impulse slots' convolution) through the FFTW entry points that
    # pelorin_juce_fft provides on kissfft, in place of JUCE's slow portable FFT.
    JUCE_DSP_USE_STATIC_FFTW=1)

# The FFT under JUCE's dsp module (loader/KissFftForJuce.cpp). Every target that compiles
# JUCE's modules links it: pelorin_juce here, the plug-in in plugin/target.
pkg_check_modules(PELORIN_KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
add_library(pelorin_juce_fft STATIC ${PROJECT_SOURCE_DIR}/loader/KissFftForJuce.cpp)
target_link_libraries(pelorin_juce_fft PRIVATE PkgConfig::PELORIN_KISSFFT)

add_library(pelorin_juce STATIC)
target_link_libraries(pelorin_juce
    PRIVATE ${PELORIN_JUCE_MODULES}
    PUBLIC juce::juce_recommended_config_flags PkgConfig::PELORIN_SYSTEM_CODECS pelorin_juce_fft)
# The tests host the built VST3 bundle as a DAW would.
target_compile_definitions(pelorin_juce PUBLIC ${PELORIN_JUCE_DEFINITIONS} JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=0)
target_include_directories(pelorin_juce INTERFACE $<TARGET_PROPERTY:pelorin_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(pelorin_juce INTERFACE $<TARGET_PROPERTY:pelorin_juce,COMPILE_DEFINITIONS>)
# Module code is not ours: keep its warnings out of our build logs.
target_compile_options(pelorin_juce PRIVATE -w)
