// What only the shell's own tests use beside ShellUnit: the navigation stand-in on the card and
// the shell's reference screens.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "shell_unit.h"

namespace oz::test {

// The navigation stand-in where the shell looks for it, on the card (which is put in).
void LayRivor(ShellUnit& shell);

// Whether the screen as shown equals the reference picture "<name>.png" of the shell's tests; with
// OZ_UPDATE_GOLDEN=1 the screen is written as the reference instead. A difference leaves the
// actual picture in the tests' output folder.
::testing::AssertionResult ScreenMatchesReference(ShellUnit& shell, const std::string& name);

}  // namespace oz::test
