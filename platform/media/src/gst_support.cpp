#include "gst_support.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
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

struct ProfileChoice {
    GstBin* bin = nullptr;
    GstElement* parser = nullptr;
    GstPad* out = nullptr;
    GstElement* decoder = nullptr;
    std::vector<std::string> decoders;
};

std::string ChooseDecoder(const ProfileChoice& choice, const GstCaps* caps)
{
    const GstStructure* stream = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* profile = stream != nullptr ? gst_structure_get_string(stream, "profile") : nullptr;
    if (profile != nullptr) {
        // Only the profile is judged: the parser converts the stream's format to what the
        // decoder takes once it is linked.
        CapsPtr wanted(gst_caps_new_simple(gst_structure_get_name(stream), "profile", G_TYPE_STRING, profile, nullptr));
        for (size_t i = 0; i + 1 < choice.decoders.size(); ++i) {
            GstElementFactory* factory = gst_element_factory_find(choice.decoders[i].c_str());
            if (factory == nullptr) continue;
            const bool takes = gst_element_factory_can_sink_any_caps(factory, wanted.get()) != FALSE;
            gst_object_unref(factory);
            if (takes) return choice.decoders[i];
        }
    }
    return choice.decoders.back();
}

bool MadeBy(GstElement* element, const std::string& factory)
{
    GstElementFactory* made = element != nullptr ? gst_element_get_factory(element) : nullptr;
    return made != nullptr && factory == GST_OBJECT_NAME(made);
}

void DropDecoder(ProfileChoice& choice)
{
    if (choice.decoder == nullptr) return;
    gst_ghost_pad_set_target(GST_GHOST_PAD(choice.out), nullptr);
    gst_element_unlink(choice.parser, choice.decoder);
    gst_element_set_state(choice.decoder, GST_STATE_NULL);
    gst_bin_remove(choice.bin, choice.decoder);
    choice.decoder = nullptr;
}

// The caps a probed event carries; null for any other event.
const GstCaps* ProbedCaps(GstPadProbeInfo* info)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event == nullptr || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return nullptr;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    return caps;
}

// New input caps that the decoder may not take: it goes before the parser sees them, so the
// parser does not fit its output to a decoder that is about to be replaced.
GstPadProbeReturn OnParserInput(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data)
{
    const GstCaps* caps = ProbedCaps(info);
    if (caps == nullptr) return GST_PAD_PROBE_OK;
    ProfileChoice* choice = static_cast<std::shared_ptr<ProfileChoice>*>(data)->get();
    if (!MadeBy(choice->decoder, ChooseDecoder(*choice, caps))) DropDecoder(*choice);
    return GST_PAD_PROBE_OK;
}

// Runs on the stream's thread when the parser has found the stream's caps (the profile among
// them) and before they go on, so nothing flows through the decoder being replaced.
GstPadProbeReturn OnParserOutput(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data)
{
    const GstCaps* caps = ProbedCaps(info);
    if (caps == nullptr) return GST_PAD_PROBE_OK;
    ProfileChoice* choice = static_cast<std::shared_ptr<ProfileChoice>*>(data)->get();
    const std::string wanted = ChooseDecoder(*choice, caps);
    if (MadeBy(choice->decoder, wanted)) return GST_PAD_PROBE_OK;
    DropDecoder(*choice);
    GstElement* decoder = gst_element_factory_make(wanted.c_str(), nullptr);
    if (decoder == nullptr) return GST_PAD_PROBE_OK;
    gst_bin_add(choice->bin, decoder);
    PadPtr output(gst_element_get_static_pad(decoder, "src"));
    if (!gst_element_link(choice->parser, decoder) || output == nullptr ||
        !gst_ghost_pad_set_target(GST_GHOST_PAD(choice->out), output.get())) {
        gst_bin_remove(choice->bin, decoder);
        return GST_PAD_PROBE_OK;
    }
    choice->decoder = decoder;
    gst_element_sync_state_with_parent(decoder);
    return GST_PAD_PROBE_OK;
}

// Up to a standard-definition picture, a video decoder keeps up with a file on one thread. A
// decoder that spreads frames over threads gives its first picture only once each thread holds
// one, and makes its pool and a copy of its state for each thread first: the most of a small
// file's first picture after the decoder's own load.
constexpr gint64 kOneThreadPixels = 720 * 576;

GstPadProbeReturn OnVideoDecoderInput(GstPad* pad, GstPadProbeInfo* info, gpointer /*data*/)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* structure =
        caps != nullptr && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    gint width = 0;
    gint height = 0;
    const bool small = structure != nullptr && gst_structure_get_int(structure, "width", &width) &&
                       gst_structure_get_int(structure, "height", &height) && width > 0 && height > 0 &&
                       static_cast<gint64>(width) * height <= kOneThreadPixels;
    // Read when the decoder opens for these caps, which follows this event; 0 is its own choice.
    if (ElementPtr decoder{gst_pad_get_parent_element(pad)})
        g_object_set(decoder.get(), "max-threads", small ? 1 : 0, nullptr);
    return GST_PAD_PROBE_OK;
}

void OnFileDecoderPart(GstBin* /*decodebin*/, GstBin* /*bin*/, GstElement* element, gpointer /*data*/)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory == nullptr || !gst_element_factory_list_is_type(
                                  factory, GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO))
        return;
    GParamSpec* threads = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
    if (threads == nullptr || threads->value_type != G_TYPE_INT) return;
    if (PadPtr input{gst_element_get_static_pad(element, "sink")})
        gst_pad_add_probe(input.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &OnVideoDecoderInput, nullptr, nullptr);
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

namespace {

// How GStreamer was set up in this process.
enum class GstStart { None, OwnPlugins, Registry };

std::mutex g_gstLock;
GstStart g_gstStart = GstStart::None;
bool g_gstReady = false;
std::vector<std::string> g_gstPluginsLoaded;

std::filesystem::path GstPluginFile(std::string_view plugin)
{
    return std::filesystem::path(OZ_GST_PLUGINS_DIR) / ("libgst" + std::string(plugin) + ".so");
}

bool GstInit(bool skipRegistryUpdate)
{
    std::array<char*, 3> arguments{const_cast<char*>("oz"), const_cast<char*>("--gst-disable-registry-update"),
                                   nullptr};
    int count = skipRegistryUpdate ? 2 : 1;
    char** argv = arguments.data();
    GError* error = nullptr;
    const bool ready = gst_init_check(&count, &argv, &error) != FALSE;
    if (error != nullptr) g_error_free(error);
    return ready;
}

// GStreamer reads the record of every installed plugin (its registry, over a megabyte on the
// unit, a factory object for each of its features) once, at its set-up. A graph whose elements
// all come from a few known plugins needs none of that: they are loaded by their files.
bool GstInitWithout(std::span<const char* const> plugins)
{
    if (GstEnvironment({"GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0",
                        "GST_PLUGIN_SYSTEM_PATH", "GST_REGISTRY_DISABLE"}) != nullptr)
        return false;
    std::error_code error;
    for (const char* plugin : plugins)
        if (!std::filesystem::is_regular_file(GstPluginFile(plugin), error)) return false;
    // Read by GStreamer only at its set-up; taken away again so that nothing the process starts
    // inherits it.
    ::setenv("GST_REGISTRY_DISABLE", "yes", 1);
    g_gstReady = GstInit(false);
    ::unsetenv("GST_REGISTRY_DISABLE");
    return true;
}

bool GstLoadPlugins(std::span<const char* const> plugins)
{
    for (const char* plugin : plugins) {
        if (std::find(g_gstPluginsLoaded.begin(), g_gstPluginsLoaded.end(), plugin) != g_gstPluginsLoaded.end())
            continue;
        GError* error = nullptr;
        GstPlugin* loaded = gst_plugin_load_file(GstPluginFile(plugin).c_str(), &error);
        if (error != nullptr) g_error_free(error);
        if (loaded == nullptr) return false;
        gst_object_unref(loaded);
        g_gstPluginsLoaded.emplace_back(plugin);
    }
    return true;
}

// A process that set GStreamer up with its own plugins and now needs any element (a file's
// decoders are chosen from every plugin there is): the registry is made by looking at every
// plugin, as GStreamer would without a cache. Slow, but no program of the unit mixes the two.
void GstFindEveryPlugin()
{
    GstRegistry* registry = gst_registry_get();
    gst_registry_scan_path(registry, OZ_GST_PLUGINS_DIR);
    const auto userFolder = std::filesystem::path(g_get_user_data_dir()) / "gstreamer-1.0" / "plugins";
    if (GstPathChangedAt(userFolder)) gst_registry_scan_path(registry, userFolder.c_str());
}

}  // namespace

bool EnsureGstreamer(std::span<const char* const> plugins)
{
    std::lock_guard lock(g_gstLock);
    if (g_gstStart == GstStart::None) {
        if (!plugins.empty() && GstInitWithout(plugins)) {
            g_gstStart = GstStart::OwnPlugins;
        } else {
            // GStreamer compares every plugin file with its registry cache at each start
            // (hundreds of file look-ups, tens of milliseconds on a busy unit). A package that
            // adds, removes or replaces a plugin changes its folder, so a cache written after the
            // folder's last change is current and the comparison is left out.
            g_gstReady = GstInit(PluginsUnchanged());
            g_gstStart = GstStart::Registry;
        }
    }
    if (!g_gstReady) return false;
    if (g_gstStart == GstStart::OwnPlugins && (plugins.empty() || !GstLoadPlugins(plugins))) {
        GstFindEveryPlugin();
        g_gstStart = GstStart::Registry;
    }
    return true;
}

void ReleasePipeline(GstElement* pipeline)
{
    // How long a pipeline may take to be freed on the thread that holds it last.
    constexpr std::chrono::seconds kFreeLimit{5};
    // Owned by the notice, which may come after a wait that gave up.
    auto* freed = new std::promise<void>;
    const std::future<void> gone = freed->get_future();
    g_object_weak_ref(
        G_OBJECT(pipeline),
        +[](gpointer data, GObject*) {
            std::unique_ptr<std::promise<void>>(static_cast<std::promise<void>*>(data))->set_value();
        },
        freed);
    gst_object_unref(pipeline);
    gone.wait_for(kFreeLimit);
}

std::string PinPadName(int index) { return "pin" + std::to_string(index); }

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

GstElement* MakeFileDecoder()
{
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    if (decoder != nullptr) g_signal_connect(decoder, "deep-element-added", G_CALLBACK(&OnFileDecoderPart), nullptr);
    return decoder;
}

GstElement* MakeCapsFilter(const char* caps)
{
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    if (filter == nullptr) return nullptr;
    CapsPtr parsed(gst_caps_from_string(caps));
    g_object_set(filter, "caps", parsed.get(), nullptr);
    return filter;
}

GstElement* MakeFirstOf(std::initializer_list<const char*> factories)
{
    for (const char* factory : factories)
        if (GstElement* element = gst_element_factory_make(factory, nullptr)) return element;
    return nullptr;
}

GstElement* MakeProfileDecoder(const char* name, const char* parser, std::initializer_list<const char*> decoders)
{
    GstElement* parse = gst_element_factory_make(parser, nullptr);
    if (parse == nullptr || decoders.size() == 0) {
        if (parse != nullptr) gst_object_unref(gst_object_ref_sink(parse));
        return nullptr;
    }
    GstElement* bin = gst_bin_new(name);
    gst_bin_add(GST_BIN(bin), parse);
    PadPtr input(gst_element_get_static_pad(parse, "sink"));
    PadPtr parsed(gst_element_get_static_pad(parse, "src"));
    GstPad* out = gst_ghost_pad_new_no_target("src", GST_PAD_SRC);
    if (!gst_element_add_pad(bin, gst_ghost_pad_new("sink", input.get())) || !gst_element_add_pad(bin, out)) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    // Each probe holds the choice, which goes with the last of them.
    const auto choice = std::make_shared<ProfileChoice>(
        ProfileChoice{GST_BIN(bin), parse, out, nullptr, {decoders.begin(), decoders.end()}});
    const auto holdFor = [&](GstPad* pad, GstPadProbeCallback callback) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, callback,
                          new std::shared_ptr<ProfileChoice>(choice),
                          [](gpointer data) { delete static_cast<std::shared_ptr<ProfileChoice>*>(data); });
    };
    holdFor(input.get(), &OnParserInput);
    holdFor(parsed.get(), &OnParserOutput);
    return bin;
}

}  // namespace oz::media
