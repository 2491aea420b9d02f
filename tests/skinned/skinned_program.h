// A program of the unit as the skinned-screen tests start it beside the recording "OzMain"
// stand-in.
#pragma once

#include <string>

#include "standin_unit.h"

namespace skinned_test {

struct UnitProgram {
    const char* name;  // window and program file
    const char* file;  // the built program
    int appId;
    std::u16string argument;

    // Where the unit keeps it.
    std::string UnitPath() const { return "\\NAND Flash\\" + std::string(name) + ".exe"; }
};

class SkinnedUnit : public oz::test::StandInUnit {
protected:
    // Starts the program with its argument and waits until it told the shell it has loaded.
    HANDLE StartProgram(const UnitProgram& program)
    {
        const std::string path = program.UnitPath();
        HANDLE process = Start(std::u16string(path.begin(), path.end()), program.argument);
        WaitLoaded(program.appId, 1);
        return process;
    }
};

}  // namespace skinned_test
