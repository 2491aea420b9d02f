// A check for tests: the GStreamer elements, pads, buses and buffers still alive in this process.
// The leak sanitizer cannot tell GLib's lifelong one-time blocks from an element or buffer the
// media layer forgot (GLib is built without frame pointers, so the stacks end inside it); GStreamer's
// own leaks tracer can. It is on only when the process was started with TrackLiveMediaObjects().
#pragma once

#include <string>
#include <vector>

namespace oz::media {

// Asks GStreamer, before it is first initialised in this process, to track the lives of its
// elements, pads, buses, buffers, buffer pools and samples.
void TrackLiveMediaObjects();

// One line per tracked object alive now ("GstPipeline 0x... refs 1"); empty when none or when
// tracking is off.
std::vector<std::string> LiveMediaObjects();

}  // namespace oz::media
