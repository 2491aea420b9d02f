// A private headless unit for tests, a fake one for the clients' side of the protocol, and a raw
// protocol client for tests of unitd. This is the only header a test includes for them; the
// fixtures in tests/support include the parts they build on.
#pragma once

#include "fake_unit.h"
#include "ozunitctl.h"
#include "raw_client.h"
#include "test_unit.h"
