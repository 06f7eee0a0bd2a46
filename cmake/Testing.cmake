# pelorin_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
#
# One GoogleTest executable whose tests ctest discovers one by one. Labels let CI
# pick subsets (e.g. "engine" under ASan, "threaded" under TSan).
include(GoogleTest)
find_package(GTest REQUIRED)

function(pelorin_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
