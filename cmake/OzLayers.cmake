# The layer rule (README.md, Layout), checked by cmake/check_layers.cmake: the test
# layer_includes runs it over this tree's compile commands and link lists, and the tests
# layer_includes.planted.* over small planted trees (cmake/check_layers_planted.cmake), each with
# one wrong-way reach that it must report.

# The planted trees, each named for what it plants; "none" plants nothing and must pass.
set(OZ_LAYER_PLANTS none unitd_includes_kernel kernel_includes_user header_through_header
    program_test_includes_program library_links_higher unitctl_links_client program_test_links_program)

# Where a target lies: the folder of its first source in the tree (a test made in its module's
# own CMakeLists.txt lies in the tests folder), or the folder that made it.
function(oz_target_folder target out)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "[$]<")
            continue()
        endif()
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
        string(FIND "${source}" "${CMAKE_BINARY_DIR}/" in_build)
        string(FIND "${source}" "${CMAKE_SOURCE_DIR}/" in_tree)
        if(in_tree EQUAL 0 AND NOT in_build EQUAL 0)
            get_filename_component(folder "${source}" DIRECTORY)
            break()
        endif()
    endforeach()
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Writes the link lists of the tree's targets: a line "target|folder|linked target|its folder"
# for each target made here that a target names in its link list or in what it hands on to
# what links it. Called once every target is made.
function(oz_write_link_lists file)
    set(folders ${CMAKE_SOURCE_DIR})
    set(lines "")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            oz_target_folder(${target} target_folder)
            get_target_property(type ${target} TYPE)
            set(items "")
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(own ${target} LINK_LIBRARIES)
                if(own)
                    list(APPEND items ${own})
                endif()
            endif()
            get_target_property(handed ${target} INTERFACE_LINK_LIBRARIES)
            if(handed)
                list(APPEND items ${handed})
            endif()
            # Generator expressions and a link made from another folder wrap a name; the names
            # of targets are what is kept of them.
            string(REGEX MATCHALL "[A-Za-z0-9_.+:-]+" names "${items}")
            list(REMOVE_DUPLICATES names)
            foreach(name IN LISTS names)
                if(NOT TARGET ${name} OR name STREQUAL target)
                    continue()
                endif()
                get_target_property(aliased ${name} ALIASED_TARGET)
                if(aliased)
                    set(name ${aliased})
                endif()
                get_target_property(imported ${name} IMPORTED)
                if(NOT imported)
                    oz_target_folder(${name} linked_folder)
                    string(APPEND lines "${target}|${target_folder}|${name}|${linked_folder}\n")
                endif()
            endforeach()
        endforeach()
    endwhile()
    file(WRITE ${file} "${lines}")
endfunction()

function(oz_check_layers)
    set(check ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
    oz_write_link_lists(${CMAKE_BINARY_DIR}/link_lists.txt)
    add_test(NAME layer_includes COMMAND ${CMAKE_COMMAND}
        -DCOMPILE_COMMANDS=${CMAKE_BINARY_DIR}/compile_commands.json
        -DLINK_LISTS=${CMAKE_BINARY_DIR}/link_lists.txt
        -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${check})
    set_tests_properties(layer_includes PROPERTIES TIMEOUT 120)
    foreach(plant IN LISTS OZ_LAYER_PLANTS)
        add_test(NAME layer_includes.planted.${plant} COMMAND ${CMAKE_COMMAND} -DPLANT=${plant}
            -DCHECK=${check} -DWORK_DIR=${CMAKE_BINARY_DIR}/layer-plants
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layers_planted.cmake)
        set_tests_properties(layer_includes.planted.${plant} PROPERTIES TIMEOUT 60)
    endforeach()
endfunction()
