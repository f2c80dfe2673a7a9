# The folders and programs the tests reach by path (the source tree, the built tool and
# bundles) are defined only for the files that use them, not for their whole target: a compile
# line with the clone's path in it is cached for that clone only, so a clone elsewhere
# recompiles just these few files.
# qb4t7_source_paths(target source... DEFINITION...): each DEFINITION is NAME="value".
function(qb4t7_source_paths target)
    set(sources)
    set(definitions)
    foreach(argument IN LISTS ARGN)
        if(argument MATCHES "^[A-Z0-9_]+=")
            list(APPEND definitions "${argument}")
        else()
            list(APPEND sources "${argument}")
        endif()
    endforeach()
    set_property(SOURCE ${sources} TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_DEFINITIONS ${definitions})
endfunction()
