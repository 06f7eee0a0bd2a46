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

# pelorin_compile_juce_modules(<target>)
#
# For a target that JUCE's modules compile into (pelorin_juce, the plug-in's shared code):
# JUCE's code is not ours, so its warnings stay out of our build logs, and CI's -Werror
# (PELORIN_WARNINGS_AS_ERRORS) holds only our code to account.
# - JUCE's module sources build with -w, file by file, since our own sources compile in the
#   same target. JUCE builds a module from the sources at the top of its folder, so those
#   are the files; the property holds for every target of <target>'s folder (the plug-in's
#   format wrappers compile the plug-in client's sources there).
# - JUCE's module folder is a SYSTEM include of <target> and of what links it, so the
#   warnings JUCE's headers raise while our code compiles are not reported, while our own
#   headers keep every warning.
# - Except one that g++ 12 reports in system headers too, because it comes from code
#   inlined into ours: -Wdangling-pointer on JUCE's listener-list iterator, which links
#   itself into its list and unlinks itself when it goes (juce_ListenerList.h), wherever
#   ListenerList::call inlines at -O2 and above. Code on JUCE goes without that warning.
get_target_property(PELORIN_JUCE_MODULE_PATH juce::juce_core INTERFACE_JUCE_MODULE_PATH)

function(pelorin_compile_juce_modules target)
    file(GLOB module_sources LIST_DIRECTORIES FALSE
        ${PELORIN_JUCE_MODULE_PATH}/*/*.c ${PELORIN_JUCE_MODULE_PATH}/*/*.cpp)
    set_source_files_properties(${module_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -w)
    target_include_directories(${target} SYSTEM PUBLIC ${PELORIN_JUCE_MODULE_PATH})
    target_compile_options(${target} PUBLIC
        $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,12>>:-Wno-dangling-pointer>)
endfunction()

add_library(pelorin_juce STATIC)
target_link_libraries(pelorin_juce
    PRIVATE ${PELORIN_JUCE_MODULES}
    PUBLIC juce::juce_recommended_config_flags PkgConfig::PELORIN_SYSTEM_CODECS pelorin_juce_fft)
# The tests host the built VST3 bundle as a DAW would.
target_compile_definitions(pelorin_juce PUBLIC ${PELORIN_JUCE_DEFINITIONS} JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=0)
# The modules' include folders and settings are passed on; the include folders are all
# JUCE's (its module folder and the SDKs inside it) or the system codecs', so SYSTEM.
target_include_directories(pelorin_juce SYSTEM INTERFACE $<TARGET_PROPERTY:pelorin_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(pelorin_juce INTERFACE $<TARGET_PROPERTY:pelorin_juce,COMPILE_DEFINITIONS>)
pelorin_compile_juce_modules(pelorin_juce)
