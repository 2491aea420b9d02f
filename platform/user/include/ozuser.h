// The window layer: classes and windows, message queues, sending and posting, timers, input,
// hot keys and painting, as a client of unitd. This is the only header a caller includes.
#pragma once

#include "oz/user/errors.h"
#include "oz/user/input.h"
#include "oz/user/message_ids.h"
#include "oz/user/messages.h"
#include "oz/user/painting.h"
#include "oz/user/rectangles.h"
#include "oz/user/user_types.h"
#include "oz/user/windows.h"
#include "ozbase.h"
#include "ozgdi.h"
