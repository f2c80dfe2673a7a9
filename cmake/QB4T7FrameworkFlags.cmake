# The framework's module sources compile inside several targets: the shared code, the format
# wrappers and the test host's kit. QB4T7_FRAMEWORK_FLAGS adds compile options to those files
# only, in the directory that calls qb4t7_framework_flags(). The sanitizer build uses it to
# compile the framework without optimisation: its largest files (the GUI and the plug-in
# hosting code, instrumented for both sanitizers) then compile in a third to a half of the
# time, with every check still in them, while the project's own code keeps the build's level.
# Needs QB4T7_FRAMEWORK_MODULE_SOURCES (cmake/QB4T7PrecompiledHeaders.cmake).
set(QB4T7_FRAMEWORK_FLAGS "" CACHE STRING "Extra compile options for the framework's module sources only")

function(qb4t7_framework_flags)
    if(QB4T7_FRAMEWORK_FLAGS)
        set_property(SOURCE ${QB4T7_FRAMEWORK_MODULE_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${QB4T7_FRAMEWORK_FLAGS})
    endif()
endfunction()
