// The media layer's front: the layer's classes are registered by class id as the whole layer
// registers them, but the GStreamer-backed engine (a module of its own, with the GStreamer
// libraries behind it) is loaded only when the process first makes one of its objects. A
// process that never builds a graph never loads GStreamer.
#include <dlfcn.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define OZ_MEDIA_HOLD_LEAK_CHECKS 1
#endif
#endif

#include <string>
#include <thread>
#include <utility>

#include "class_table.h"
#include "oz/base/utf.h"
#include "oz/kernel/debug.h"
#include "oz/media/classes.h"

namespace oz::media {
namespace {

using EngineCreate = HRESULT (*)(const GUID* clsid, const GUID* iid, void** object);

EngineCreate LoadEngine()
{
    // Loaded once, by whichever thread comes first, and kept for the process's life: its
    // objects and GStreamer's threads may outlive any one caller. The name is looked for along
    // the library path of the object that holds this code, as its own libraries are.
    static const EngineCreate entry = []() -> EngineCreate {
#ifdef OZ_MEDIA_HOLD_LEAK_CHECKS
        // What the libraries' constructors allocate as they load is kept for the process's life
        // (GLib's first quark table, without a pointer the leak checker sees): as for the
        // libraries a program starts with, it is not the program's leak.
        const __lsan::ScopedDisabler loading;
#endif
        void* module = ::dlopen(OZ_MEDIA_ENGINE_FILE, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            OutputDebugString(ToUtf16("The media engine cannot be loaded, so no media graph can be made: " +
                                      std::string(why != nullptr ? why : OZ_MEDIA_ENGINE_FILE) + "\n")
                                  .c_str());
            return nullptr;
        }
        auto* found = reinterpret_cast<EngineCreate>(::dlsym(module, kMediaEngineEntry));
        if (found == nullptr)
            OutputDebugString(ToUtf16(std::string("The media engine ") + OZ_MEDIA_ENGINE_FILE + " has no entry " +
                                      kMediaEngineEntry + "\n")
                                  .c_str());
        return found;
    }();
    return entry;
}

template <size_t Index>
HRESULT ForwardToEngine(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const EngineCreate create = LoadEngine();
    if (create == nullptr) return CO_E_DLLNOTFOUND;
    return create(kMediaClassIds[Index], &iid, object);
}

template <size_t... Index>
void RegisterForwarders(std::index_sequence<Index...>)
{
    (com::RegisterClassCreator(*kMediaClassIds[Index], &ForwardToEngine<Index>), ...);
}

}  // namespace

void StartLoadingMediaEngine()
{
    // The loading thread is joined when the process ends, so a program that quits during its
    // start does not tear down what the load is still using.
    struct Loader {
        std::thread thread{[] { LoadEngine(); }};
        ~Loader()
        {
            if (thread.joinable()) thread.join();
        }
    };
    static Loader loader;
}

bool RegisterMediaClasses()
{
    RegisterForwarders(std::make_index_sequence<kMediaClassCount>{});
    return true;
}

}  // namespace oz::media
