// The sound filter: a tap in the audio path that hands every PCM buffer to the program's
// callback on the streaming thread and passes it on unchanged.
#include <gst/audio/audio.h>

#include <atomic>
#include <mutex>

#include "filters.h"
#include "gst_support.h"
#include "oz/user/painting.h"

namespace oz::media {

namespace {

class SoundFilter final : public FilterWith<IOzASoundFilter> {
public:
    SoundFilter() : FilterWith(CLSID_OzASoundFilter)
    {
        AddPin(u"In", PINDIR_INPUT, MediaKind::Pcm);
        AddPin(u"Out", PINDIR_OUTPUT, MediaKind::Pcm);
    }

    HRESULT SetSampleCallback(const SOUND_SAMPLE_CALLBACK* callback) override
    {
        Record("SetSampleCallback",
               {callback != nullptr ? static_cast<long long>(reinterpret_cast<intptr_t>(callback->context)) : 0,
                callback != nullptr && callback->function != nullptr ? 1 : 0});
        if (callback == nullptr) return E_POINTER;
        // Taken while a call runs, so the old function is not running when this returns.
        std::lock_guard guard(m_callbackLock);
        m_callback = *callback;
        return S_OK;
    }

    bool IsSoundFilter() const override { return true; }

    void StateChanged(FILTER_STATE state) override { m_state = state; }

    GstElement* MakeFragment() override
    {
        GstElement* tap = gst_element_factory_make("identity", nullptr);
        GstElement* bin = MakeChainBin("sound-filter", {tap});
        if (bin == nullptr) return nullptr;
        if (!ExposeElementPad(bin, tap, "sink", 0) || !ExposeElementPad(bin, tap, "src", 1)) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        PadPtr src(gst_element_get_static_pad(tap, "src"));
        gst_pad_add_probe(src.get(), GST_PAD_PROBE_TYPE_BUFFER, &SoundFilter::OnBuffer, this, nullptr);
        return bin;
    }

private:
    static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        auto* filter = static_cast<SoundFilter*>(self);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        // A stopped graph streams only to prepare; the program hears of data once it plays.
        if (buffer == nullptr || filter->m_state.load() == State_Stopped) return GST_PAD_PROBE_OK;
        filter->UpdateFormat(pad);
        BufferMap map(buffer);
        if (!map.Ok()) return GST_PAD_PROBE_OK;
        std::lock_guard guard(filter->m_callbackLock);
        // What the program draws for this buffer goes to the unit with the buffer's sound, which
        // the renderer hands over on this thread once the buffer is due.
        const user::HeldDrawing frame;
        if (filter->m_callback.function != nullptr)
            filter->m_callback.function(filter->m_callback.context, map.Data(), static_cast<LONG>(map.Size()),
                                        &filter->m_format);
        return GST_PAD_PROBE_OK;
    }

    // Streaming thread only.
    void UpdateFormat(GstPad* pad)
    {
        CapsPtr caps(gst_pad_get_current_caps(pad));
        GstAudioInfo audio;
        if (caps == nullptr || !gst_audio_info_from_caps(&audio, caps.get())) return;
        const int channels = GST_AUDIO_INFO_CHANNELS(&audio);
        const int rate = GST_AUDIO_INFO_RATE(&audio);
        const int bits = GST_AUDIO_INFO_WIDTH(&audio);
        m_format.wFormatTag = WAVE_FORMAT_PCM;
        m_format.nChannels = static_cast<WORD>(channels);
        m_format.nSamplesPerSec = static_cast<DWORD>(rate);
        m_format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
        m_format.nAvgBytesPerSec = static_cast<DWORD>(rate) * m_format.nBlockAlign;
        m_format.wBitsPerSample = static_cast<WORD>(bits);
        m_format.cbSize = 0;
    }

    std::mutex m_callbackLock;
    SOUND_SAMPLE_CALLBACK m_callback{nullptr, nullptr};
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    WAVEFORMATEX m_format{};
};

}  // namespace

HRESULT CreateSoundFilter(REFIID iid, void** object) { return MakeAndQuery<SoundFilter>(iid, object); }

}  // namespace oz::media
