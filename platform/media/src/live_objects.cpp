/*
 * Lists the GStreamer objects still alive, for finding what a media graph failed to give back.
 * TrackLiveMediaObjects must run before GStreamer is initialised, since it only sets the
 * environment that turns on the leaks tracer. LiveMediaObjects then asks each active leaks tracer
 * for its live objects and turns each entry into one readable line through Describe.
 */
#include "oz/media/live_objects.h"

#include <cstdio>
#include <cstdlib>

#include "gst_support.h"

namespace oz::media {

namespace {
// Tracers are picked out of the active list by this GObject type name.
constexpr const char* kTracerName = "GstLeaksTracer";

// A pad named "sink" with two references gives `GstPad "sink" refs 2`; a message gives its type
// and sender.
std::string Describe(const GstStructure* entry)
{
    std::string line;
    const GValue* object = gst_structure_get_value(entry, "object");
    if (object != nullptr && G_VALUE_HOLDS(object, GST_TYPE_OBJECT)) {
        auto* gstObject = static_cast<GstObject*>(g_value_get_object(object));
        line = G_OBJECT_TYPE_NAME(gstObject);
        // The name is a copy owned here, hence the g_free.
        if (gchar* name = gst_object_get_name(gstObject)) {
            line += std::string(" \"") + name + "\"";
            g_free(name);
        }
    } else if (object != nullptr && G_VALUE_HOLDS(object, GST_TYPE_MESSAGE)) {
        auto* message = static_cast<GstMessage*>(g_value_get_boxed(object));
        line = std::string("GstMessage ") + GST_MESSAGE_TYPE_NAME(message) + " from " +
               (GST_MESSAGE_SRC(message) != nullptr ? GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) : "nowhere");
    } else if (object != nullptr && G_VALUE_HOLDS_BOXED(object)) {
        line = G_VALUE_TYPE_NAME(object);
    } else {
        line = "object";
    }
    guint refs = 0;
    if (gst_structure_get_uint(entry, "ref-count", &refs)) line += " refs " + std::to_string(refs);
    return line;
}
}  // namespace

void TrackLiveMediaObjects()
{
    // Set before gst_init reads it; caps and events live in GStreamer's own caches, so only the
    // objects a graph makes and must give back are tracked.
    setenv("GST_TRACERS",
           "leaks(filters=\"GstElement,GstPad,GstBus,GstMessage,GstBuffer,GstBufferPool,GstSample\","
           "stack-traces-flags=none)",
           0);  // a developer's own GST_TRACERS (check-refs, stack traces) wins
}

std::vector<std::string> LiveMediaObjects()
{
    std::vector<std::string> lines;
    // Without a working GStreamer the list is empty rather than an error.
    if (!EnsureGstreamer()) return lines;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* item = tracers; item != nullptr; item = item->next) {
        auto* tracer = static_cast<GObject*>(item->data);
        if (std::string(G_OBJECT_TYPE_NAME(tracer)) != kTracerName) continue;
        GstStructure* info = nullptr;
        // The signal hands back a new structure that the caller owns, freed below once read.
        g_signal_emit_by_name(tracer, "get-live-objects", &info);
        if (info == nullptr) continue;
        const GValue* list = gst_structure_get_value(info, "live-objects-list");
        if (list != nullptr && GST_VALUE_HOLDS_LIST(list)) {
            for (guint i = 0; i < gst_value_list_get_size(list); ++i) {
                const GValue* entry = gst_value_list_get_value(list, i);
                if (G_VALUE_HOLDS(entry, GST_TYPE_STRUCTURE)) lines.push_back(Describe(gst_value_get_structure(entry)));
            }
        }
        gst_structure_free(info);
    }
    // The active-tracers list holds a reference to each tracer, dropped together with the list.
    g_list_free_full(tracers, gst_object_unref);
    return lines;
}

}  // namespace oz::media
