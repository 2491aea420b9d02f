// Registered message ids: unitd hands them out, so that a name has one id in every process
// whatever the start order. Each name is asked once per process, and a process's first question
// also brings every name the unit registered before it, so that a program started after others
// asks unitd for its names once instead of name by name.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "class_registry.h"
#include "oz/base/utf.h"
#include "oz/user/messages.h"
#include "thread_context.h"

using namespace oz::user;

namespace {

std::string Folded(std::string text)
{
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
    static std::set<std::string> learnt;  // the units whose names this process has taken
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return 0;
    // Ids are the unit's: another unit (tests run one after another) may give others.
    const std::string unit = context->Socket().string() + '\n';
    const std::string utf8 = oz::ToUtf8(text);
    const std::string key = unit + Folded(utf8);
    bool learn = false;
    {
        std::lock_guard guard(lock);
        if (const auto it = known.find(key); it != known.end()) return it->second;
        learn = !learnt.contains(unit);
    }
    if (learn) {
        oz::unit::MessageRegisterLearn request;
        request.name = utf8;
        oz::unit::MessageRegisterLearnReply reply;
        if (!context->Call(request, reply)) return 0;
        std::lock_guard guard(lock);
        learnt.insert(unit);
        for (const auto& other : reply.known) known.emplace(unit + Folded(other.name), other.id);
        if (reply.id == 0) return 0;
        known[key] = reply.id;
        return reply.id;
    }
    oz::unit::MessageRegister request;
    request.name = utf8;
    oz::unit::MessageRegisterReply reply;
    if (!context->Call(request, reply) || reply.id == 0) return 0;
    std::lock_guard guard(lock);
    known[key] = reply.id;
    return reply.id;
}
