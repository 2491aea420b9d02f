// Registered message ids: unitd hands them out, so that a name has one id in every process
// whatever the start order. Each name is asked once per process.
#include <map>
#include <mutex>
#include <string>

#include "class_registry.h"
#include "oz/base/utf.h"
#include "oz/user/messages.h"
#include "thread_context.h"

using namespace oz::user;

namespace {

std::string Folded(std::u16string_view name)
{
    std::string text = oz::ToUtf8(name);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

UINT RegisterWindowMessage(LPCWSTR name)
{
    const std::u16string_view text = oz::WideView(name);
    if (text.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Function-local, so that static initialisers of other files may call this before main.
    static std::mutex lock;
    static std::map<std::string, UINT> known;
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return 0;
    // Ids are the unit's: another unit (tests run one after another) may give others.
    const std::string key = context->Socket().string() + '\n' + Folded(text);
    {
        std::lock_guard guard(lock);
        if (const auto it = known.find(key); it != known.end()) return it->second;
    }
    oz::unit::MessageRegister request;
    request.name = oz::ToUtf8(text);
    oz::unit::MessageRegisterReply reply;
    if (!context->Call(request, reply) || reply.id == 0) return 0;
    std::lock_guard guard(lock);
    known[key] = reply.id;
    return reply.id;
}
