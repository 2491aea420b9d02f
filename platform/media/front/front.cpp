// The media layer's front: the layer's classes are registered by class id as the whole layer
// registers them, but the GStreamer-backed engine (a module of its own, with the GStreamer
// libraries behind it) is loaded only when the process first makes one of its objects. A
// process that never builds a graph never loads GStreamer.
#include <dlfcn.h>

#include <string>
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

bool RegisterMediaClasses()
{
    RegisterForwarders(std::make_index_sequence<kMediaClassCount>{});
    return true;
}

}  // namespace oz::media
