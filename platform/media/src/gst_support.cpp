#include "gst_support.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace oz::media {

namespace {

std::optional<std::filesystem::file_time_type> GstPathChangedAt(const std::filesystem::path& path)
{
    std::error_code error;
    const auto at = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return at;
}

const char* GstEnvironment(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const char* value = std::getenv(name); value != nullptr) return value;
    return nullptr;
}

// Whether GStreamer's own look at its plugins could find nothing new. Only the plain set-up is
// judged (plugin paths of the environment and an explicit update choice are left to GStreamer).
bool PluginsUnchanged()
{
    if (GstEnvironment({"GST_REGISTRY_UPDATE", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0",
                     "GST_PLUGIN_SYSTEM_PATH"}) != nullptr)
        return false;
    std::filesystem::path cache;
    if (const char* named = GstEnvironment({"GST_REGISTRY_1_0", "GST_REGISTRY"}))
        cache = named;
    else
        cache = std::filesystem::path(g_get_user_cache_dir()) / "gstreamer-1.0" / OZ_GST_REGISTRY_NAME;
    std::vector<std::filesystem::path> folders{OZ_GST_PLUGINS_DIR};
    const auto userFolder = std::filesystem::path(g_get_user_data_dir()) / "gstreamer-1.0" / "plugins";
    if (GstPathChangedAt(userFolder)) folders.push_back(userFolder);
    return RegistryCacheCurrent(cache, folders);
}

}  // namespace

bool RegistryCacheCurrent(const std::filesystem::path& cache, std::span<const std::filesystem::path> pluginFolders)
{
    const auto written = GstPathChangedAt(cache);
    if (!written) return false;
    for (const auto& folder : pluginFolders) {
        const auto changed = GstPathChangedAt(folder);
        if (!changed || *changed >= *written) return false;
    }
    return true;
}

bool EnsureGstreamer()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        // GStreamer compares every plugin file with its registry cache at each start (hundreds
        // of file look-ups, tens of milliseconds on a busy unit). A package that adds, removes
        // or replaces a plugin changes its folder, so a cache written after the folder's last
        // change is current and the comparison is left out.
        std::array<char*, 3> arguments{const_cast<char*>("oz"), const_cast<char*>("--gst-disable-registry-update"), nullptr};
        int count = PluginsUnchanged() ? 2 : 1;
        char** argv = arguments.data();
        GError* error = nullptr;
        ready = gst_init_check(&count, &argv, &error) != FALSE;
        if (error != nullptr) g_error_free(error);
    });
    return ready;
}

std::string PinPadName(int index)
{
    return "pin" + std::to_string(index);
}

GstElement* MakeChainBin(const char* name, std::span<GstElement* const> chain)
{
    bool complete = true;
    for (GstElement* element : chain)
        if (element == nullptr) complete = false;
    if (!complete) {
        for (GstElement* element : chain)
            if (element != nullptr) gst_object_unref(gst_object_ref_sink(element));
        return nullptr;
    }
    GstElement* bin = gst_bin_new(name);
    GstElement* previous = nullptr;
    for (GstElement* element : chain) {
        gst_bin_add(GST_BIN(bin), element);
        if (previous != nullptr && !gst_element_link(previous, element)) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        previous = element;
    }
    return bin;
}

bool ExposePin(GstElement* bin, GstPad* target, int index)
{
    const std::string name = PinPadName(index);
    GstPad* ghost = target != nullptr ? gst_ghost_pad_new(name.c_str(), target) : nullptr;
    if (ghost == nullptr) return false;
    return gst_element_add_pad(bin, ghost) != FALSE;
}

bool ExposeElementPad(GstElement* bin, GstElement* element, const char* padName, int index)
{
    PadPtr pad(gst_element_get_static_pad(element, padName));
    return pad != nullptr && ExposePin(bin, pad.get(), index);
}

GstElement* MakeCapsFilter(const char* caps)
{
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    if (filter == nullptr) return nullptr;
    CapsPtr parsed(gst_caps_from_string(caps));
    g_object_set(filter, "caps", parsed.get(), nullptr);
    return filter;
}

}  // namespace oz::media
