// The shared unit-root support under the names the kernel's file tests use: they live in the
// kernel's namespace, beside the internals they test.
#pragma once

#include "files_support.h"

namespace oz::kernel {

using oz::test::Handle;
using oz::test::kPatience;
using oz::test::Open;
using oz::test::UnitRootTest;

}  // namespace oz::kernel
