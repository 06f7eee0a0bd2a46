# Flags shared by every target of the project.
#
# What ships must run on any x86-64-v2 machine, so the baseline is x86-64-v2 and
# wider kernels (AVX2/FMA) are compiled per function and picked at run time.
# Never -march=native: the build machine is not the user's machine.

if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-march=x86-64-v2 -mtune=generic)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# CI builds with warnings as errors (scripts/test.sh), so a new warning fails the build
# where it is made instead of scrolling past in the log. JUCE's own sources and headers
# raise none here (cmake/Juce.cmake), so this holds our code alone to account.
option(PELORIN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

if(PELORIN_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

# Release is what users get and what benchmarks measure.
set(CMAKE_CXX_FLAGS_RELEASE "-O3 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O3 -DNDEBUG")
