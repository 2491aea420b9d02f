// The ids of the system's registered messages (OzMessages.def), one WM_OZ_<NAME> variable per
// name. Each is filled by its own static initialiser before the application object starts, so
// message maps can bind them with ON_REGISTERED_MESSAGE. Senders register the name at the send
// instead.
#pragma once

#include "AppVocabulary.h"
#include "ozafx.h"

#define OZ_APP_MESSAGE(NAME, name, sender, receiver, parameters) extern UINT WM_OZ_##NAME;
#include "OzMessages.def"
#undef OZ_APP_MESSAGE
