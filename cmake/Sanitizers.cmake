# Sanitizer builds, chosen with -DPELORIN_SANITIZER=address|thread.
#   address: AddressSanitizer with UndefinedBehaviorSanitizer, for the parsers and the engine.
#   thread:  ThreadSanitizer, for the threaded hand-over and loader tests.
# The flags apply to every target so that libraries and tests agree.

if(PELORIN_SANITIZER STREQUAL "address")
    set(_pelorin_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(PELORIN_SANITIZER STREQUAL "thread")
    set(_pelorin_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT PELORIN_SANITIZER STREQUAL "")
    message(FATAL_ERROR "PELORIN_SANITIZER must be empty, address or thread (got '${PELORIN_SANITIZER}')")
endif()

if(_pelorin_san_flags)
    # Line tables are all a sanitizer report needs; full debug information made each
    # sanitizer build folder 15-20 GB, more than a shared CI machine may have free.
    add_compile_options(${_pelorin_san_flags} -g1)
    add_link_options(${_pelorin_san_flags})
    add_compile_definitions(PELORIN_SANITIZED=1)
endif()

# Fuzzing campaigns (fuzz/README.md): with clang, every target is instrumented for
# libFuzzer's coverage feedback, and fuzz/ links its targets with libFuzzer's main.
option(PELORIN_LIBFUZZER "Instrument for libFuzzer and link the fuzz targets with it (clang only)" OFF)

if(PELORIN_LIBFUZZER)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "PELORIN_LIBFUZZER needs clang (for example CXX=clang++-14)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
