// A private headless unit for tests, and a fake one for the clients' side of the protocol. This is the only header a test includes for it.
#pragma once

#include "oz/unitctl/fake_unit.h"
#include "oz/unitctl/test_unit.h"
#include "ozunitctl.h"
