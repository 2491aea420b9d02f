# The layer rule, checked over a build's compile_commands.json:
#   cmake -DCOMPILE_COMMANDS=build/compile_commands.json -DSOURCE_DIR=. -P cmake/check_layers.cmake
# A folder includes only folders below it; a program includes no other program. For each
# translation unit, every folder of the tree that its -I flags and its #include lines reach must
# lie in its own layer or one below it, and none may be another program's folder. A test (any
# file below a folder named tests or ...tests) stands above everything it tests.

# The top folders, lowest layer first (README.md's Layout names them in this order).
set(LAYERS
    platform
    skin
    Common
    dialogs
    browsing
    outside
    dmb
    data
    shell
    "dmbtv audio video photo text files accessories setup"
    "tests bench fuzz")

# Each program's folder: whatever lies in one of them reaches no other, unless that other holds
# it (audio/OzAudio may use audio/, not video/).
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

# Wrong-way includes still to be moved away; each entry is "from|to" (folders, as prefixes), and
# goes once its move has landed.
set(ALLOWED)

if(NOT COMPILE_COMMANDS OR NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DCOMPILE_COMMANDS=<file> -DSOURCE_DIR=<dir> -P check_layers.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" REALPATH)
get_filename_component(BUILD_DIR "${COMPILE_COMMANDS}" DIRECTORY)
get_filename_component(BUILD_DIR "${BUILD_DIR}" REALPATH)

set(level 0)
foreach(layer IN LISTS LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
        set(LEVEL_${folder} ${level})
    endforeach()
    set(TEST_LEVEL ${level})
    math(EXPR level "${level} + 1")
endforeach()

# The path below the source folder, or nothing for a path outside it (the build's own files,
# system headers).
function(tree_path path out)
    get_filename_component(path "${path}" REALPATH)
    string(LENGTH "${BUILD_DIR}/" length)
    string(SUBSTRING "${path}/" 0 ${length} head)
    if(head STREQUAL "${BUILD_DIR}/")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(LENGTH "${SOURCE_DIR}/" length)
    string(SUBSTRING "${path}/" 0 ${length} head)
    if(head STREQUAL "${SOURCE_DIR}/")
        string(SUBSTRING "${path}" ${length} -1 relative)
        set(${out} "${relative}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# A path's layer: its top folder's, or the tests' (the last) for a test.
function(layer_of relative out)
    set(result "")
    if(relative MATCHES "(^|/)[^/]*tests(/|$)")
        set(result ${TEST_LEVEL})
    else()
        string(REGEX REPLACE "/.*" "" top "${relative}")
        if(DEFINED LEVEL_${top})
            set(result ${LEVEL_${top}})
        endif()
    endif()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The innermost program folder holding a path, if any.
function(program_of relative out)
    set(result "")
    foreach(program IN LISTS PROGRAMS)
        string(LENGTH "${program}" length)
        string(LENGTH "${result}" best)
        if((relative STREQUAL program OR relative MATCHES "^${program}/") AND length GREATER best)
            set(result "${program}")
        endif()
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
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
# Checks one reach of `source` (both below the source folder) and notes a fault.
function(check source reached how)
    layer_of("${source}" from_level)
    layer_of("${reached}" to_level)
    if(from_level STREQUAL "" OR to_level STREQUAL "" OR from_level EQUAL TEST_LEVEL)
        return()
    endif()
    set(fault "")
    if(to_level GREATER from_level)
        set(fault "reaches a higher layer")
    else()
        program_of("${source}" from_program)
        program_of("${reached}" to_program)
        if(to_program AND NOT to_program STREQUAL from_program AND NOT from_program MATCHES "^${to_program}/")
            set(fault "reaches another program's folder")
        endif()
    endif()
    if(fault)
        allowed("${source}" "${reached}" ok)
        if(NOT ok)
            set(FAULTS "${FAULTS}${source}: ${fault}: ${reached} (${how})\n" PARENT_SCOPE)
        endif()
    endif()
endfunction()

file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(checked 0)
foreach(index RANGE ${last})
    string(JSON file GET "${commands}" ${index} file)
    string(JSON command ERROR_VARIABLE no_command GET "${commands}" ${index} command)
    if(no_command)
        string(JSON arguments GET "${commands}" ${index} arguments)
        string(JSON argument_count LENGTH "${arguments}")
        set(command "")
        math(EXPR last_argument "${argument_count} - 1")
        foreach(argument_index RANGE ${last_argument})
            string(JSON argument GET "${arguments}" ${argument_index})
            string(APPEND command " ${argument}")
        endforeach()
    endif()

    # A unity source stands for the sources it includes.
    tree_path("${file}" source)
    set(sources "")
    if(source)
        list(APPEND sources "${file}")
    else()
        file(STRINGS "${file}" unity_lines REGEX "^#include \"/")
        foreach(line IN LISTS unity_lines)
            string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
            list(APPEND sources "${included}")
        endforeach()
    endif()

    string(REGEX MATCHALL "(-I|-isystem )[^ ]+" flags "${command}")
    foreach(path IN LISTS sources)
        tree_path("${path}" source)
        if(NOT source)
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        foreach(flag IN LISTS flags)
            string(REGEX REPLACE "^(-I|-isystem )" "" folder "${flag}")
            tree_path("${folder}" reached)
            if(reached)
                check("${source}" "${reached}" "${flag}")
            endif()
        endforeach()
        # What the source's own #include lines reach beside it ("../other/x.h").
        get_filename_component(here "${path}" DIRECTORY)
        file(STRINGS "${path}" include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS include_lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
            if(EXISTS "${here}/${name}")
                tree_path("${here}/${name}" reached)
                if(reached)
                    check("${source}" "${reached}" "#include \"${name}\"")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(FAULTS)
    message(FATAL_ERROR "Wrong-way includes (a folder includes only folders below it; a program includes no other program):\n${FAULTS}")
endif()
message(STATUS "Layers: ${checked} translation units include only their own layer and those below it")
