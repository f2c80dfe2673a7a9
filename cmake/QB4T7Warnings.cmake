# Strict warnings (JUCE's recommended set, as errors) for the project's own sources only:
# JUCE's modules compile inside the same targets, and their warnings are not ours to fix.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(QB4T7_WARNING_FLAGS
        -Wall -Wshadow-all -Wshorten-64-to-32 -Wstrict-aliasing
        -Wuninitialized -Wunused-parameter -Wconversion -Wsign-compare
        -Wint-conversion -Wconditional-uninitialized -Wconstant-conversion
        -Wsign-conversion -Wbool-conversion -Wextra-semi -Wunreachable-code
        -Wcast-align -Wshift-sign-overflow -Wmissing-prototypes
        -Wnullable-to-nonnull-conversion -Wno-ignored-qualifiers -Wswitch-enum
        -Wpedantic -Wdeprecated -Wzero-as-null-pointer-constant -Wunused-private-field
        -Woverloaded-virtual -Wreorder -Winconsistent-missing-destructor-override
        -Werror)
else()
    set(QB4T7_WARNING_FLAGS
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
        -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
        -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
        -Wno-ignored-qualifiers -Wswitch-enum
        -Wredundant-decls -Wno-strict-overflow -Wshadow
        -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant
        -Werror)
    # Without SSE (Debian's i386 baseline) GCC warns that the engine's 16-byte lanes are
    # returned in memory, as a vector ABI note: they never cross a library's boundary.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
        list(APPEND QB4T7_WARNING_FLAGS -Wno-psabi)
    endif()
endif()

# Source properties belong to the directory whose targets compile the files: call this from
# the CMakeLists.txt that adds them to a target.
function(qb4t7_strict_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QB4T7_WARNING_FLAGS}")
endfunction()
