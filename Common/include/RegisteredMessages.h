// The ids of the system's registered messages (OzMessages.def), one WM_OZ_<NAME> variable per
// name. Each is filled by its own static initialiser before the application object starts, so
// message maps can bind them with ON_REGISTERED_MESSAGE, and most senders send them. The id
// belongs to the name, so a sender that registers the name at the send gets the same id; a few
// do: those handed a message by its name, and those that may run in a process that was not yet
// on a unit when the variables were filled (CAppManager::RivorReExe, which the shell's tests
// call from the test process).
#pragma once

#include "AppVocabulary.h"
#include "ozafx.h"

#define OZ_APP_MESSAGE(NAME, name, sender, receiver, parameters) extern UINT WM_OZ_##NAME;
#include "OzMessages.def"
#undef OZ_APP_MESSAGE
