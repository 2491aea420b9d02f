# The layer rule, checked over a build's compile commands and its targets' link lists:
#   cmake -DCOMPILE_COMMANDS=build/compile_commands.json -DLINK_LISTS=build/link_lists.txt
#         -DSOURCE_DIR=. -P cmake/check_layers.cmake
# (link_lists.txt: cmake/OzLayers.cmake writes it at every configure.)
#
# A part of the tree reaches only itself and the parts below it; a program reaches no other
# program. What is checked, each against the part of the folder it lies in:
# - every folder of the tree that a translation unit's -I flags name;
# - every file that a source's or a header's #include lines reach, found as the compiler finds it
#   (beside the including file, then through the translation unit's -I flags), headers followed
#   to the end: a header is judged by its own folder, whoever includes it;
# - every target of the tree that a target names in its link list (or hands on to what links it).
# A test (any file below a folder named tests or ...tests) stands above every part; a program's
# tests still reach no other program.
cmake_minimum_required(VERSION 3.25)

# The parts of the tree, lowest first, each line "parts: the parts directly below them". The
# parts on one line are one layer and may reach each other; a part reaches what lies below the
# parts below it too. A part is a folder with all it holds but the parts inside it: the top
# folders, the folders of platform/ (one that is not placed here is a fault), and
# platform/afx/main, which stands elsewhere than the folder holding it.
set(PARTS
    # The platform's client side, one piece on another; the platform library (the folder
    # platform/ itself) holds them all, and the media module stands on it.
    "platform/base:"
    "platform/protocol: platform/base"
    "platform/air: platform/base"
    "platform/com: platform/base"
    "platform/kernel: platform/protocol"
    "platform/gdi: platform/kernel platform/com"
    "platform/user: platform/gdi"
    "platform/afx: platform/user"
    "platform: platform/afx platform/air"
    "platform/media: platform"
    # The programs' entry (ozafx_main) starts the framework of the platform library.
    "platform/afx/main: platform"
    # The unit's side, beside the client side and never on it: unitd with its compositing and
    # presentation (display), and unitctl, take base, protocol and air as their own.
    "platform/display: platform/base"
    "platform/unitd: platform/display platform/protocol platform/air"
    "platform/unitctl: platform/display platform/protocol platform/air"
    # The system, one top folder on another (README.md's Layout, lowest first), on the client
    # side of the platform.
    "skin: platform/media platform/afx/main"
    "Common: skin"
    "dialogs: Common"
    "browsing: dialogs"
    "outside: browsing"
    "dmb: outside"
    "data: dmb"
    "shell: data"
    "dmbtv audio video photo text files accessories setup: shell"
    # Above everything: they drive the unit's side as well as the programs.
    "tests bench fuzz: dmbtv audio video photo text files accessories setup platform/unitd platform/unitctl")

# Each program's folder: whatever lies in one of them reaches no other, unless that other holds
# it (audio/OzAudio may use audio/, not video/); nor does a folder that holds no program, tests,
# bench and fuzz aside. A program's tests reach no other program either.
set(PROGRAMS
    shell/OzMain shell/OzRun shell/OzVol
    dmbtv
    audio audio/OzAudio
    video video/OzVideo video/OzVideoIn video/OzVideoWnd
    photo photo/OzPhoto
    text text/OzText
    files files/OzFile
    accessories accessories/OzCalc accessories/OzDraw
    setup)

# Reaches the rule allows all the same, each "from|to" with its reason (from: a folder and all
# it holds; to: the same, or a target's name).
set(ALLOWED
    # Every program built here carries the file's version block, in the kernel's format, as a
    # data-only object (platform/kernel/resource): unitd and unitctl too, which link nothing
    # else of the kernel.
    "platform/unitd|oz_version_resource"
    "platform/unitctl|oz_version_resource")

if(NOT COMPILE_COMMANDS OR NOT LINK_LISTS OR NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DCOMPILE_COMMANDS=<file> -DLINK_LISTS=<file> -DSOURCE_DIR=<dir> -P check_layers.cmake")
endif()

# Each part's reach: itself, its layer and everything below.
set(PART_NAMES "")
set(TOP_PARTS "")
foreach(entry IN LISTS PARTS)
    string(REGEX MATCH "^([^:]*):(.*)$" matched "${entry}")
    set(below "${CMAKE_MATCH_2}")
    string(REGEX MATCHALL "[^ ]+" names "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "[^ ]+" below "${below}")
    set(reach ${names})
    foreach(part IN LISTS below)
        if(NOT DEFINED REACH_${part})
            message(FATAL_ERROR "check_layers.cmake: PARTS names ${part} before the line that places it")
        endif()
        list(APPEND reach ${part} ${REACH_${part}})
    endforeach()
    list(REMOVE_DUPLICATES reach)
    foreach(name IN LISTS names)
        set(REACH_${name} ${reach})
    endforeach()
    list(APPEND PART_NAMES ${names})
    set(TOP_PARTS ${names})
endforeach()

# The path below the source folder, or "" for one outside it (the build's own files, system
# headers). Paths come as the build wrote them, or after its folders' real paths.
get_filename_component(BUILD_DIR "${COMPILE_COMMANDS}" DIRECTORY)
set(ROOTS "")
foreach(folder IN ITEMS "${SOURCE_DIR}" "${BUILD_DIR}")
    get_filename_component(absolute "${folder}" ABSOLUTE)
    get_filename_component(real "${folder}" REALPATH)
    list(APPEND ROOTS "${absolute}" "${real}")
endforeach()
list(GET ROOTS 0 SOURCE_ABSOLUTE)
list(GET ROOTS 1 SOURCE_REAL)
list(GET ROOTS 2 BUILD_ABSOLUTE)
list(GET ROOTS 3 BUILD_REAL)
function(tree_path path out)
    cmake_path(NORMAL_PATH path)
    foreach(build IN ITEMS "${BUILD_ABSOLUTE}" "${BUILD_REAL}")
        string(FIND "${path}" "${build}/" at)
        if(at EQUAL 0)
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    foreach(source IN ITEMS "${SOURCE_ABSOLUTE}" "${SOURCE_REAL}")
        string(FIND "${path}" "${source}/" at)
        if(at EQUAL 0)
            string(LENGTH "${source}/" length)
            string(SUBSTRING "${path}" ${length} -1 relative)
            set(${out} "${relative}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# What a folder below the source folder is (once per folder, kept in the calling scope):
# PART_<folder> its part, the longest of PART_NAMES holding it ("" outside the rule,
# "?<folder>" a platform folder the rule does not place), PROGRAM_<folder> the innermost
# program folder holding it, TEST_<folder> whether it holds tests. Call it from the script's own
# scope (or a macro), where the answers stay.
function(learn_folder folder)
    set(part "")
    foreach(candidate IN LISTS PART_NAMES)
        string(LENGTH "${candidate}" length)
        string(LENGTH "${part}" best)
        if((folder STREQUAL candidate OR folder MATCHES "^${candidate}/") AND length GREATER best)
            set(part "${candidate}")
        endif()
    endforeach()
    if(part STREQUAL "platform" AND folder MATCHES "^(platform/[^/]+)")
        set(part "?${CMAKE_MATCH_1}")
    endif()
    set(program "")
    foreach(candidate IN LISTS PROGRAMS)
        string(LENGTH "${candidate}" length)
        string(LENGTH "${program}" best)
        if((folder STREQUAL candidate OR folder MATCHES "^${candidate}/") AND length GREATER best)
            set(program "${candidate}")
        endif()
    endforeach()
    set(test FALSE)
    if(folder MATCHES "(^|/)[^/]*tests(/|$)")
        set(test TRUE)
    endif()
    set(PART_${folder} "${part}" PARENT_SCOPE)
    set(PROGRAM_${folder} "${program}" PARENT_SCOPE)
    set(TEST_${folder} ${test} PARENT_SCOPE)
endfunction()

# VERDICT_<from>><to>: why the folder `from` may not reach the folder `to`, or "".
function(judge from to)
    # Folder names may hold what a variable reference may not: the names are built first.
    foreach(side IN ITEMS from to)
        foreach(fact IN ITEMS PART PROGRAM TEST)
            set(name "${fact}_${${side}}")
            set(${fact}_${side} "${${name}}")
        endforeach()
    endforeach()
    set(part_from "${PART_from}")
    set(part_to "${PART_to}")
    set(program_from "${PROGRAM_from}")
    set(program_to "${PROGRAM_to}")
    set(verdict "")
    if(part_from STREQUAL "" OR part_to STREQUAL "")
    elseif(part_from MATCHES "^[?]")
        string(SUBSTRING "${part_from}" 1 -1 folder)
        set(verdict "lies in ${folder}, a platform folder that cmake/check_layers.cmake does not place")
    elseif(part_to MATCHES "^[?]")
        string(SUBSTRING "${part_to}" 1 -1 folder)
        set(verdict "reaches ${folder}, a platform folder that cmake/check_layers.cmake does not place")
    else()
        set(held ${program_from})
        if(NOT TEST_from)
            set(layer_to "${part_to}")
            if(TEST_to)
                set(layer_to tests)
            endif()
            if(NOT layer_to IN_LIST REACH_${part_from})
                set(verdict "reaches ${layer_to}, which is not below ${part_from}")
            endif()
            if(NOT part_from IN_LIST TOP_PARTS)
                set(held TRUE)
            endif()
        endif()
        if(NOT verdict AND held AND program_to AND NOT program_to STREQUAL program_from
           AND NOT program_from MATCHES "^${program_to}/")
            if(program_from)
                set(verdict "reaches another program (${program_to}) from ${program_from}")
            else()
                set(verdict "reaches a program (${program_to}) from ${part_from}, which holds none")
            endif()
        endif()
    endif()
    set("VERDICT_${from}>${to}" "${verdict}" PARENT_SCOPE)
endfunction()

function(allowed from to out)
    foreach(entry IN LISTS ALLOWED)
        string(REPLACE "|" ";" pair "${entry}")
        list(GET pair 0 allowed_from)
        list(GET pair 1 allowed_to)
        if((from STREQUAL allowed_from OR from MATCHES "^${allowed_from}/")
           AND (to STREQUAL allowed_to OR to MATCHES "^${allowed_to}/"))
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

set(FAULTS "")
# Judges one reach of the file or target `what` in the folder `from` (below the source folder):
# of the folder `to`, which holds what it reaches (`name`: a path, or a target's name). `how`
# says how it reaches it.
macro(check from to what name how)
    set(verdict_name "VERDICT_${from}>${to}")
    if(NOT DEFINED "${verdict_name}")
        foreach(side_folder IN ITEMS "${from}" "${to}")
            if(NOT DEFINED "PART_${side_folder}")
                learn_folder("${side_folder}")
            endif()
        endforeach()
        judge("${from}" "${to}")
    endif()
    if(NOT "${${verdict_name}}" STREQUAL "")
        allowed("${from}" "${to}" permitted)
        if(NOT permitted)
            allowed("${from}" "${name}" permitted)
        endif()
        if(NOT permitted)
            list(APPEND FAULTS "${what}: ${${verdict_name}}: ${name} (${how})")
        endif()
    endif()
endmacro()

# The translation units: each entry's file and the folders of the tree its -I flags name.
file(READ "${COMPILE_COMMANDS}" commands)
# Split into a list of entries: brackets would hold a list together, semicolons split it.
string(REPLACE "[" "(" commands "${commands}")
string(REPLACE "]" ")" commands "${commands}")
string(REPLACE ";" "\\;" commands "${commands}")
string(REPLACE "\n}" ";" entries "${commands}")
set(UNITS "")
set(INCLUDE_FOLDERS "")
set(unit 0)
foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "\"file\": \"([^\"]*)\"")
        continue()
    endif()
    math(EXPR unit "${unit} + 1")
    set(FILE_${unit} "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "-I[^ \"]+|-isystem[ \",]+[^ \"]+" flags "${entry}")
    set(FOLDERS_${unit} "")
    foreach(flag IN LISTS flags)
        string(REGEX REPLACE "^(-I|-isystem[ \",]+)" "" folder "${flag}")
        tree_path("${folder}" relative)
        if(relative)
            list(APPEND FOLDERS_${unit} "${relative}")
        endif()
    endforeach()
    list(APPEND INCLUDE_FOLDERS ${FOLDERS_${unit}})
    list(APPEND UNITS ${unit})
endforeach()

# Where each name an #include line may give is found through an -I flag: NAME_<name> lists the
# include folders of the tree that hold it.
list(REMOVE_DUPLICATES INCLUDE_FOLDERS)
foreach(folder IN LISTS INCLUDE_FOLDERS)
    file(GLOB_RECURSE names RELATIVE "${SOURCE_ABSOLUTE}/${folder}"
         "${SOURCE_ABSOLUTE}/${folder}/*.h" "${SOURCE_ABSOLUTE}/${folder}/*.hpp"
         "${SOURCE_ABSOLUTE}/${folder}/*.def" "${SOURCE_ABSOLUTE}/${folder}/*.inc"
         "${SOURCE_ABSOLUTE}/${folder}/*.inl" "${SOURCE_ABSOLUTE}/${folder}/*.cpp"
         "${SOURCE_ABSOLUTE}/${folder}/*.c")
    foreach(name IN LISTS names)
        list(APPEND "NAME_${name}" "${folder}")
    endforeach()
endforeach()

# Follows the #include lines of `path` (below the source folder) and of every file of the tree
# they reach, found with the unit's include folders. A file is read once; its reaches are judged
# once, unless one of its names is found through the include folders, which differ between
# units: then once for each set of them.
macro(follow path unit)
    set(pending "${path}")
    string(MD5 context "${FOLDERS_${unit}}")
    while(pending)
        list(POP_BACK pending current)
        if(DEFINED "SEEN_${current}" OR DEFINED "SEEN_${current}@${context}")
            continue()
        endif()
        if(NOT DEFINED "INCLUDES_${current}")
            file(STRINGS "${SOURCE_ABSOLUTE}/${current}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
            set("INCLUDES_${current}" "")
            foreach(line IN LISTS lines)
                if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)")
                    list(APPEND "INCLUDES_${current}" "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
                endif()
            endforeach()
        endif()
        get_filename_component(here "${current}" DIRECTORY)
        set(depends FALSE)
        foreach(include IN LISTS "INCLUDES_${current}")
            string(SUBSTRING "${include}" 0 1 quote)
            string(SUBSTRING "${include}" 1 -1 name)
            set(reached "")
            if(quote STREQUAL "\"" AND EXISTS "${SOURCE_ABSOLUTE}/${here}/${name}")
                tree_path("${SOURCE_ABSOLUTE}/${here}/${name}" reached)
            elseif(DEFINED "NAME_${name}")
                # Found the same way by every unit when one folder holds the name and the unit
                # has it; otherwise the unit's own folders decide.
                list(LENGTH "NAME_${name}" holders)
                foreach(folder IN LISTS FOLDERS_${unit})
                    if(folder IN_LIST "NAME_${name}")
                        set(reached "${folder}/${name}")
                        break()
                    endif()
                endforeach()
                if(holders GREATER 1 OR NOT reached)
                    set(depends TRUE)
                endif()
            endif()
            if(reached)
                if(quote STREQUAL "<")
                    set(written "<${name}>")
                else()
                    set(written "\"${name}\"")
                endif()
                get_filename_component(there "${reached}" DIRECTORY)
                check("${here}" "${there}" "${current}" "${reached}" "#include ${written}")
                list(APPEND pending "${reached}")
            endif()
        endforeach()
        if(depends)
            set("SEEN_${current}@${context}" TRUE)
        else()
            set("SEEN_${current}" TRUE)
        endif()
    endwhile()
endmacro()

set(checked 0)
foreach(unit IN LISTS UNITS)
    # A unity source stands for the sources it includes.
    tree_path("${FILE_${unit}}" source)
    set(sources "")
    if(source)
        list(APPEND sources "${source}")
    elseif(EXISTS "${FILE_${unit}}")
        file(STRINGS "${FILE_${unit}}" unity_lines REGEX "^#include \"/")
        foreach(line IN LISTS unity_lines)
            string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
            tree_path("${included}" source)
            if(source)
                list(APPEND sources "${source}")
            endif()
        endforeach()
    endif()
    foreach(source IN LISTS sources)
        math(EXPR checked "${checked} + 1")
        get_filename_component(here "${source}" DIRECTORY)
        foreach(folder IN LISTS FOLDERS_${unit})
            check("${here}" "${folder}" "${source}" "${folder}" "an -I flag")
        endforeach()
        follow("${source}" ${unit})
    endforeach()
endforeach()

# The link lists: "target|folder|linked target|its folder", folders as the build wrote them.
file(STRINGS "${LINK_LISTS}" links)
set(linked 0)
foreach(link IN LISTS links)
    string(REPLACE "|" ";" fields "${link}")
    list(LENGTH fields length)
    if(NOT length EQUAL 4)
        continue()
    endif()
    list(GET fields 0 target)
    list(GET fields 1 folder)
    list(GET fields 2 other)
    list(GET fields 3 other_folder)
    tree_path("${folder}" from)
    tree_path("${other_folder}" to)
    if(from AND to)
        math(EXPR linked "${linked} + 1")
        check("${from}" "${to}" "target ${target} (${from})" "${other}" "linked, from ${to}")
    endif()
endforeach()

if(FAULTS)
    list(REMOVE_DUPLICATES FAULTS)
    list(JOIN FAULTS "\n" faults)
    message(FATAL_ERROR "Wrong-way reaches (a part reaches only itself and the parts below it; "
        "a program reaches no other program; see cmake/check_layers.cmake):\n${faults}")
endif()
message(STATUS "Layers: ${checked} sources, the headers they include and ${linked} links reach only their own part and those below it")
