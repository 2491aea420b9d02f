#include "gst_support.h"

#include <mutex>

namespace oz::media {

bool EnsureGstreamer()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        ready = gst_init_check(nullptr, nullptr, &error) != FALSE;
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
