# Runs one fuzz target over its inputs with TMPDIR at an empty folder of its own, and fails
# when the target fails or leaves anything in that folder: what a run puts in the
# temporary folder must go with it, or every CI run would leave more behind.
#   cmake -DTARGET=<executable> -DTEMPORARY=<folder> -DCORPUS=<folder> -DREGRESSIONS=<folder>
#         -P RunLeavingNothingBehind.cmake
file(REMOVE_RECURSE "${TEMPORARY}")
file(MAKE_DIRECTORY "${TEMPORARY}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${TEMPORARY}" "${TARGET}" "${CORPUS}" "${REGRESSIONS}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} failed: ${result}")
endif()

file(GLOB left LIST_DIRECTORIES true "${TEMPORARY}/*" "${TEMPORARY}/.*")
file(REMOVE_RECURSE "${TEMPORARY}")
if(left)
    message(FATAL_ERROR "${TARGET} left these in the temporary folder: ${left}")
endif()
