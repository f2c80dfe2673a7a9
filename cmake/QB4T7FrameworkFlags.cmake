# The framework's module sources compile inside several targets: the shared code, the format
# wrappers and the test host's kit. QB4T7_FRAMEWORK_FLAGS adds compile options to those files
# only, in the directory that calls qb4t7_framework_flags(). The sanitizer build uses it to
# compile the framework without optimisation: its largest files (the GUI and the plug-in
# hosting code, instrumented for both sanitizers) then compile in a third to a half of the
# time, with every check still in them, while the project's own code keeps the build's level.
# QB4T7_FRAMEWORK_GRAPHICS_FLAGS come after them, for the graphics module alone: the software
# renderer and the image decoders are where the editor tests spend most of their processor time
# (resampled images, PNG pixels), so the sanitizer build optimises that one module again.
# Needs QB4T7_FRAMEWORK_MODULE_SOURCES (cmake/QB4T7PrecompiledHeaders.cmake).
set(QB4T7_FRAMEWORK_FLAGS "" CACHE STRING "Extra compile options for the framework's module sources only")
set(QB4T7_FRAMEWORK_GRAPHICS_FLAGS "" CACHE STRING "Extra compile options for the framework's graphics module, after QB4T7_FRAMEWORK_FLAGS")

function(qb4t7_framework_flags)
    if(QB4T7_FRAMEWORK_FLAGS)
        set_property(SOURCE ${QB4T7_FRAMEWORK_MODULE_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${QB4T7_FRAMEWORK_FLAGS})
    endif()
    if(QB4T7_FRAMEWORK_GRAPHICS_FLAGS)
        set(graphics_sources ${QB4T7_FRAMEWORK_MODULE_SOURCES})
        list(FILTER graphics_sources INCLUDE REGEX "/juce_graphics/[^/]+$")
        set_property(SOURCE ${graphics_sources} APPEND PROPERTY COMPILE_OPTIONS ${QB4T7_FRAMEWORK_GRAPHICS_FLAGS})
    endif()
endfunction()
