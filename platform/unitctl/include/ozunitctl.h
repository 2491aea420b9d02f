// Driving a running unit from outside (unitctl and tests). This is the only header a caller
// includes.
#pragma once

#include "oz/unitctl/command.h"
#include "oz/unitctl/unit_control.h"
