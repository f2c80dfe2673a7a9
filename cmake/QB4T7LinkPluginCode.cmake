# Links a target against the plug-in's shared code the way JUCE links the format wrappers:
# the module headers come through the shared code's include directories.
function(qb4t7_link_plugin_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:QB4T7,INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE QB4T7)
endfunction()
