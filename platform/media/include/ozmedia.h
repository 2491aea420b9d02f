// The media-graph layer on GStreamer: the filter graph (CLSID_FilterGraph) with its control,
// seeking, event, audio and video interfaces, the board's filters, and the seams to the unit:
// the picture and sound outputs and the live sources' feeds. This is the only header a caller
// includes.
#pragma once

#include "oz/media/board_filters.h"
#include "oz/media/capture_outputs.h"
#include "oz/media/classes.h"
#include "oz/media/graph_interfaces.h"
#include "oz/media/graph_types.h"
#include "oz/media/live_feed.h"
#include "oz/media/outputs.h"
#include "ozcom.h"
