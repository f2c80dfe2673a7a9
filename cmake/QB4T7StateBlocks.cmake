# Every state block the tests and the benchmarks hand the plug-in, valid or not, comes from one
# generator (tests/support/StateBlocks). Call qb4t7_strict_warnings on QB4T7_STATE_BLOCKS from
# the CMakeLists.txt whose targets use it: source properties belong to that directory.
set(QB4T7_STATE_BLOCKS
    "${CMAKE_SOURCE_DIR}/tests/support/StateBlocks.cpp"
    "${CMAKE_SOURCE_DIR}/tests/support/StateBlocks.h")

function(qb4t7_use_state_blocks target)
    target_sources(${target} PRIVATE ${QB4T7_STATE_BLOCKS})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
    qb4t7_source_paths(${target} sourceDir=${CMAKE_SOURCE_DIR})
endfunction()
