# The layer check over a small planted tree: a tree that keeps the rule, with one wrong-way reach
# planted in it (PLANT names it; "none" plants nothing). The check must report the plant with
# the message written here, and pass the tree without one.
#   cmake -DPLANT=<name> -DCHECK=cmake/check_layers.cmake -DWORK_DIR=<folder> -P check_layers_planted.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT PLANT OR NOT CHECK OR NOT WORK_DIR)
    message(FATAL_ERROR "usage: cmake -DPLANT=<name> -DCHECK=<check_layers.cmake> -DWORK_DIR=<folder> -P check_layers_planted.cmake")
endif()

set(root "${WORK_DIR}/${PLANT}")
set(tree "${root}/tree")
set(build "${tree}/build")
file(REMOVE_RECURSE "${root}")

function(plant_file path)
    string(JOIN "\n" content ${ARGN})
    file(WRITE "${tree}/${path}" "#pragma once\n${content}\n")
endfunction()

# The tree as it keeps the rule: the platform's base, protocol, kernel and user, unitd and
# unitctl beside them, Common, the shell and two programs, one with a test.
plant_file(platform/base/include/ozbase.h)
plant_file(platform/protocol/include/ozproto.h "#include \"ozbase.h\"")
plant_file(platform/kernel/include/ozkernel.h "#include \"ozproto.h\"")
plant_file(platform/kernel/src/kernel.cpp "#include \"ozkernel.h\"")
plant_file(platform/user/include/ozuser.h "#include \"ozkernel.h\"" "#include <vector>")
plant_file(platform/unitd/src/server.cpp "#include \"ozproto.h\"" "#include \"server.h\"")
plant_file(platform/unitd/src/server.h "#include <ozbase.h>")
plant_file(Common/include/CommonThing.h "#include \"ozuser.h\"")
plant_file(shell/common/include/ShellKeys.h "#include \"CommonThing.h\"")
plant_file(shell/common/include/ShellCommon.h "#include \"CommonThing.h\"" "#include \"ShellKeys.h\"")
plant_file(shell/OzMain/src/OzMain.cpp "#include \"ShellCommon.h\"")
plant_file(video/OzVideo/src/VideoDlg.h "#include \"CommonThing.h\"")
plant_file(audio/OzAudio/src/AudioDlg.cpp "#include \"CommonThing.h\"")
plant_file(audio/OzAudio/tests/audio_test.cpp "#include \"CommonThing.h\"" "#include \"../src/AudioDlg.cpp\"")

set(units
    "platform/kernel/src/kernel.cpp|platform/base/include platform/protocol/include platform/kernel/include"
    "platform/unitd/src/server.cpp|platform/base/include platform/protocol/include"
    "shell/OzMain/src/OzMain.cpp|platform/base/include platform/protocol/include platform/kernel/include platform/user/include Common/include shell/common/include"
    "audio/OzAudio/src/AudioDlg.cpp|platform/base/include platform/protocol/include platform/kernel/include platform/user/include Common/include"
    "audio/OzAudio/tests/audio_test.cpp|platform/base/include platform/protocol/include platform/kernel/include platform/user/include Common/include")
set(links
    "ozkernel|platform/kernel/src|ozproto|platform/protocol/src"
    "ozuser|platform/user/src|ozkernel|platform/kernel/src"
    "ozplatform|platform|ozuser|platform/user/src"
    "ozunitctl|platform/unitctl/src|ozproto|platform/protocol/src"
    "OzMain|shell/OzMain/src|ozplatform|platform"
    "OzAudio|audio/OzAudio/src|ozplatform|platform"
    "ozaudio_tests|audio/OzAudio/tests|OzAudio|audio/OzAudio/src")

# The plant, and what the check must say of it (each fault it reports, in full).
if(PLANT STREQUAL "none")
    set(expected "")
elseif(PLANT STREQUAL "unitd_includes_kernel")
    # unitd stands beside the client side of the platform: not even a path around the -I flags
    # reaches the kernel.
    plant_file(platform/unitd/src/server.cpp "#include \"ozproto.h\"" "#include \"../../kernel/include/ozkernel.h\"")
    set(expected "platform/unitd/src/server.cpp: reaches platform/kernel, which is not below platform/unitd: platform/kernel/include/ozkernel.h (#include \"../../kernel/include/ozkernel.h\")")
elseif(PLANT STREQUAL "kernel_includes_user")
    plant_file(platform/kernel/src/kernel.cpp "#include \"ozkernel.h\"" "#include <ozuser.h>")
    list(TRANSFORM units REPLACE "^(platform/kernel/src/kernel.cpp[|].*)$" "\\1 platform/user/include")
    set(expected "platform/kernel/src/kernel.cpp: reaches platform/user, which is not below platform/kernel: platform/user/include (an -I flag)"
        "platform/kernel/src/kernel.cpp: reaches platform/user, which is not below platform/kernel: platform/user/include/ozuser.h (#include <ozuser.h>)")
elseif(PLANT STREQUAL "header_through_header")
    # Reached only through the shell's headers, whose own translation unit may include it.
    plant_file(Common/include/CommonThing.h "#include \"ozuser.h\"" "#include \"ShellKeys.h\"")
    set(expected "Common/include/CommonThing.h: reaches shell, which is not below Common: shell/common/include/ShellKeys.h (#include \"ShellKeys.h\")")
elseif(PLANT STREQUAL "program_test_includes_program")
    plant_file(audio/OzAudio/tests/audio_test.cpp "#include \"CommonThing.h\"" "#include \"../../../video/OzVideo/src/VideoDlg.h\"")
    set(expected "audio/OzAudio/tests/audio_test.cpp: reaches another program (video/OzVideo) from audio/OzAudio: video/OzVideo/src/VideoDlg.h (#include \"../../../video/OzVideo/src/VideoDlg.h\")")
elseif(PLANT STREQUAL "library_links_higher")
    list(APPEND links "ozkernel|platform/kernel/src|ozuser|platform/user/src")
    set(expected "target ozkernel (platform/kernel/src): reaches platform/user, which is not below platform/kernel: ozuser (linked, from platform/user/src)")
elseif(PLANT STREQUAL "unitctl_links_client")
    list(APPEND links "ozunitctl|platform/unitctl/src|ozplatform|platform")
    set(expected "target ozunitctl (platform/unitctl/src): reaches platform, which is not below platform/unitctl: ozplatform (linked, from platform)")
elseif(PLANT STREQUAL "program_test_links_program")
    list(APPEND links "ozaudio_tests|audio/OzAudio/tests|OzVideo|video/OzVideo/src")
    set(expected "target ozaudio_tests (audio/OzAudio/tests): reaches another program (video/OzVideo) from audio/OzAudio: OzVideo (linked, from video/OzVideo/src)")
else()
    message(FATAL_ERROR "no plant named ${PLANT}")
endif()

# The build's side, as CMake writes it: compile commands and link lists.
set(commands "[\n")
foreach(unit IN LISTS units)
    string(REPLACE "|" ";" fields "${unit}")
    list(GET fields 0 source)
    list(GET fields 1 folders)
    string(REPLACE " " ";" folders "${folders}")
    list(TRANSFORM folders PREPEND "-I${tree}/")
    list(JOIN folders " " flags)
    string(APPEND commands "{\n  \"directory\": \"${build}\",\n"
        "  \"command\": \"/usr/bin/c++ ${flags} -isystem /usr/include/planted -O2 -o x.o -c ${tree}/${source}\",\n"
        "  \"file\": \"${tree}/${source}\"\n},\n")
endforeach()
string(APPEND commands "{\n  \"directory\": \"${build}\",\n  \"command\": \"/usr/bin/cc -c ${build}/generated.c\",\n"
    "  \"file\": \"${build}/generated.c\"\n}\n]\n")
file(WRITE "${build}/compile_commands.json" "${commands}")
file(WRITE "${build}/generated.c" "")
list(TRANSFORM links REPLACE "^([^|]*)[|]([^|]*)[|]([^|]*)[|]([^|]*)$" "\\1|${tree}/\\2|\\3|${tree}/\\4")
list(JOIN links "\n" lines)
file(WRITE "${build}/link_lists.txt" "${lines}\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DCOMPILE_COMMANDS=${build}/compile_commands.json
    -DLINK_LISTS=${build}/link_lists.txt -DSOURCE_DIR=${tree} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# The check's message is wrapped at its width: compared with the words in one line.
string(REGEX REPLACE "[ \n]+" " " said "${output}")
if(expected STREQUAL "")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The check fails a tree that keeps the layer rule:\n${output}")
    endif()
else()
    if(result EQUAL 0)
        message(FATAL_ERROR "The check passes the planted reach; it should say:\n  ${expected}\nIt said:\n${output}")
    endif()
    foreach(fault IN LISTS expected)
        string(FIND "${said}" "${fault}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "The check fails the planted tree, without saying:\n  ${fault}\nIt said:\n${output}")
        endif()
    endforeach()
    # The plant alone.
    string(REGEX MATCHALL ": reaches " faults "${said}")
    list(LENGTH faults count)
    list(LENGTH expected count_expected)
    if(NOT count EQUAL count_expected)
        message(FATAL_ERROR "The check reports more than the plant:\n${output}")
    endif()
endif()
message(STATUS "${PLANT}: ${said}")
