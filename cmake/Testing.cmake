# pelorin_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
#
# One GoogleTest executable whose tests ctest discovers one by one. Labels let CI
# pick subsets (e.g. "engine" under ASan, "threaded" under TSan), and each label gets a
# build target, pelorin_tests_<label>, that builds only that label's executables: a
# sanitizer build then compiles what its stage runs and nothing else. Executables that
# are not built stay out of ctest's label selection (their placeholder test has no label).
include(GoogleTest)
find_package(GTest REQUIRED)

# Every test process gets a temporary folder of its own (see PrivateTempDirectory.cpp) and
# a home folder of its own outside the temporary locations (see PrivateHomeDirectory.cpp).
# Object libraries hand their objects only to targets that link them directly, so the
# shared pieces are a library of their own that each of those links too.
if(NOT TARGET pelorin_private_temp_directory)
    add_library(pelorin_test_folders OBJECT
        ${PROJECT_SOURCE_DIR}/tests/support/tempdir/SystemTemporaryFolder.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/home/PrivateHome.cpp)
    add_library(pelorin_private_temp_directory OBJECT
        ${PROJECT_SOURCE_DIR}/tests/support/tempdir/PrivateTempDirectory.cpp)
    add_library(pelorin_private_home OBJECT
        ${PROJECT_SOURCE_DIR}/tests/support/home/PrivateHomeDirectory.cpp)
    # The scripts' homes (the standalone application, the keyring) come from this tool.
    add_executable(pelorin_private_home_tool
        ${PROJECT_SOURCE_DIR}/tests/support/home/PrivateHomeTool.cpp)
    target_link_libraries(pelorin_private_home_tool PRIVATE pelorin_test_folders)
endif()

function(pelorin_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS}
        pelorin_private_temp_directory pelorin_private_home pelorin_test_folders GTest::gtest GTest::gtest_main)
    # FullMachine.h: the skips that CI turns into failures. Other folders' test helpers are
    # included from the project's root ("tests/plugin/PluginTestFixture.h").
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR})
    # Tests that open windows run on an X server of their own: on a shared display one
    # process's window takes the keyboard focus from the others' (see the script).
    set(_opens_windows ${ARG_LABELS})
    list(FILTER _opens_windows INCLUDE REGEX "^(ui|plugin|presets|tuner|host)$")
    if(_opens_windows)
        set_property(TARGET ${ARG_NAME} PROPERTY CROSSCOMPILING_EMULATOR
            ${PROJECT_SOURCE_DIR}/tests/support/display/run_on_private_display.sh)
    endif()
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
    pelorin_label_test_target(${ARG_NAME} ${ARG_LABELS})
endfunction()

# pelorin_label_test_target(<target> <labels...>)
#
# Files an executable under the build targets of its labels, for tests registered
# without pelorin_add_test (and by pelorin_add_test itself).
function(pelorin_label_test_target target)
    foreach(_label IN LISTS ARGN)
        set_property(GLOBAL APPEND PROPERTY PELORIN_LABELS ${_label})
        set_property(GLOBAL APPEND PROPERTY PELORIN_TESTS_LABELLED_${_label} ${target})
    endforeach()
endfunction()

# The label targets are made once every directory (tests/ and any added later from the
# root) has registered its tests.
function(_pelorin_make_label_targets)
    get_property(_labels GLOBAL PROPERTY PELORIN_LABELS)
    list(REMOVE_DUPLICATES _labels)
    foreach(_label IN LISTS _labels)
        get_property(_targets GLOBAL PROPERTY PELORIN_TESTS_LABELLED_${_label})
        add_custom_target(pelorin_tests_${_label})
        add_dependencies(pelorin_tests_${_label} ${_targets})
    endforeach()
endfunction()

get_property(_pelorin_label_targets_deferred GLOBAL PROPERTY PELORIN_LABEL_TARGETS_DEFERRED)
if(NOT _pelorin_label_targets_deferred)
    set_property(GLOBAL PROPERTY PELORIN_LABEL_TARGETS_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pelorin_make_label_targets)
endif()
