# The framework's headers are most of what each of the project's files compiles: the targets
# with many files of their own parse them once, into a precompiled header, instead of once per
# file (making one costs about as much as compiling four files without it, so targets with a
# handful of files go without). CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them (each file then has
# to include what it uses, as it must anyway).
#
# The framework's module sources (one translation unit per module, which sets up its module's
# internals before including its header) compile in some of the same targets and never take
# the precompiled header.
file(GLOB QB4T7_FRAMEWORK_MODULE_SOURCES
    "${JUCE_MODULES_DIR}/*/*.cpp"
    "${JUCE_MODULES_DIR}/*/*.c"
    "${JUCE_MODULES_DIR}/*/*.mm")

set(QB4T7_FRAMEWORK_HEADERS <juce_audio_processors/juce_audio_processors.h>)

# qb4t7_precompile_headers(target [header...]): the framework's headers and any others given
# (e.g. <gtest/gtest.h>), precompiled for the target's own files.
function(qb4t7_precompile_headers target)
    qb4t7_precompile_other_headers(${target} ${QB4T7_FRAMEWORK_HEADERS} ${ARGN})
    set_source_files_properties(${QB4T7_FRAMEWORK_MODULE_SOURCES}
        TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# qb4t7_precompile_other_headers(target header...): for targets that do not see the framework.
# The header compiles with the project's strict warnings, as the files that use it do: a
# precompiled header only serves files compiled with the options it was made with (-Wpedantic,
# for one, changes what the compiler predefines), and the compiler refuses it otherwise
# (-Winvalid-pch, an error here).
function(qb4t7_precompile_other_headers target)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties("${binary_dir}/CMakeFiles/${target}.dir/cmake_pch.hxx.cxx"
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${QB4T7_WARNING_FLAGS}")
endfunction()
