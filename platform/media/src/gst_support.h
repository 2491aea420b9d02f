// GStreamer for the media layer: one initialisation per process, owning pointers for the
// objects the layer holds, and small helpers to make the bins the filters stand for.
#pragma once

#include <gst/gst.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace oz::media {

// Initialises GStreamer once; false when it cannot run in this process. `plugins` names the
// GStreamer plugins every element of the caller's pipeline comes from ("coreelements", "app");
// empty when it may need any element. GStreamer started for named plugins only loads further
// named ones later, and looks at every plugin the first time a caller names none.
bool EnsureGstreamer(std::span<const char* const> plugins = {});
// True when the registry cache `cache` exists and was written after the last change of every
// one of `pluginFolders` (each of which exists).
bool RegistryCacheCurrent(const std::filesystem::path& cache, std::span<const std::filesystem::path> pluginFolders);

struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};

// Lets a pipeline (set to NULL) go and waits until it is freed. A start stopped at once leaves
// the bin finishing it on a thread of GStreamer's pool, which holds the pipeline meanwhile: the
// last reference would then go there, and the elements be freed after the objects they serve.
void ReleasePipeline(GstElement* pipeline);
struct PipelineRelease {
    void operator()(GstElement* pipeline) const { ReleasePipeline(pipeline); }
};

using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;
using PipelinePtr = std::unique_ptr<GstElement, PipelineRelease>;
using PadPtr = std::unique_ptr<GstPad, GstObjectUnref>;
using CapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;
using SamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Read access to a buffer's memory for the life of the object.
class BufferMap {
public:
    explicit BufferMap(GstBuffer* buffer) : m_buffer(buffer)
    {
        m_ok = buffer != nullptr && gst_buffer_map(buffer, &m_info, GST_MAP_READ);
    }
    ~BufferMap()
    {
        if (m_ok) gst_buffer_unmap(m_buffer, &m_info);
    }
    BufferMap(const BufferMap&) = delete;
    BufferMap& operator=(const BufferMap&) = delete;

    bool Ok() const { return m_ok; }
    const guint8* Data() const { return m_info.data; }
    gsize Size() const { return m_info.size; }

private:
    GstBuffer* m_buffer;
    GstMapInfo m_info{};
    bool m_ok = false;
};

// The ghost pad of a filter's bin that stands for its pin `index`.
std::string PinPadName(int index);

// A decodebin for a file's streams; its video decoders of pictures up to standard definition
// work on one thread.
GstElement* MakeFileDecoder();

// A new bin that owns the given elements, linked in this order. Returns null (and frees them)
// when an element is missing or the chain does not link.
GstElement* MakeChainBin(const char* name, std::span<GstElement* const> chain);
inline GstElement* MakeChainBin(const char* name, std::initializer_list<GstElement*> chain)
{
    return MakeChainBin(name, std::span<GstElement* const>(chain.begin(), chain.size()));
}
// Exposes `target` as the bin's pin pad `index`.
bool ExposePin(GstElement* bin, GstPad* target, int index);
bool ExposeElementPad(GstElement* bin, GstElement* element, const char* padName, int index);
// A capsfilter for the caps given as text.
GstElement* MakeCapsFilter(const char* caps);
// The first of `factories` that is installed; null when none is.
GstElement* MakeFirstOf(std::initializer_list<const char*> factories);
// A bin (pads "sink" and "src") of `parser` and a decoder chosen by the profile that the
// stream's caps name: the first of `decoders` whose input takes that profile, the last one when
// none does or the caps name no profile. The decoder is made when the stream's caps come, and
// replaced when later caps need another. Null when the parser is missing.
GstElement* MakeProfileDecoder(const char* name, const char* parser, std::initializer_list<const char*> decoders);

}  // namespace oz::media
