# pelorin_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
#
# One GoogleTest executable whose tests ctest discovers one by one. Labels let CI
# pick subsets (e.g. "engine" under ASan, "threaded" under TSan).
include(GoogleTest)
find_package(GTest REQUIRED)

# Every test process gets a temporary folder of its own (see PrivateTempDirectory.cpp).
if(NOT TARGET pelorin_private_temp_directory)
    add_library(pelorin_private_temp_directory OBJECT
        ${PROJECT_SOURCE_DIR}/tests/support/tempdir/PrivateTempDirectory.cpp)
endif()

function(pelorin_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} pelorin_private_temp_directory GTest::gtest GTest::gtest_main)
    # FullMachine.h: the skips that CI turns into failures.
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${ARG_NAME}_TESTS)
    # The discovery script splits a list-valued property into separate arguments, so a
    # second label would be lost: label the discovered tests from an include file that
    # ctest reads after the discovery's own.
    set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_labels.cmake)
    file(WRITE ${_labels_file}
        "if(${ARG_NAME}_TESTS)\n  set_tests_properties(\${${ARG_NAME}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
endfunction()
