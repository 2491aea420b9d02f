// The registered-message variables and their static initialisers, in the order of the list.
#include "RegisteredMessages.h"

namespace {

// Registers the message and keeps its id; runs before main.
struct RegisterMsg {
    RegisterMsg(UINT& id, LPCWSTR name) { id = RegisterWindowMessage(name); }
};

}  // namespace

#define OZ_APP_MESSAGE(NAME, name, sender, receiver, parameters) UINT WM_OZ_##NAME = 0;
#include "OzMessages.def"
#undef OZ_APP_MESSAGE

namespace {
#define OZ_APP_MESSAGE(NAME, name, sender, receiver, parameters) \
    const RegisterMsg RegisterMsg##NAME(WM_OZ_##NAME, OZMSG_##NAME);
#include "OzMessages.def"
#undef OZ_APP_MESSAGE
}  // namespace
