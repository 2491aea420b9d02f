// The drawing layer: device contexts over bitmaps and surfaces, DIB sections, blits, shapes,
// regions, palettes, fonts and text, the imaging interfaces and the JPEG decoder. This is the
// only header a caller includes.
#pragma once

#include "oz/gdi/gdi.h"
#include "oz/gdi/gdi_types.h"
#include "oz/gdi/imaging.h"
#include "oz/gdi/jpeg_decoder.h"
#include "oz/gdi/region_access.h"
#include "oz/gdi/surface.h"
