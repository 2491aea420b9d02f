// unitd's display: composing the planes into the picture, presenting it (SDL2 or headless) with
// a person's input coming back, and screenshots. This is the only header a caller includes.
#pragma once

#include "oz/display/compositor.h"
#include "oz/display/damage_list.h"
#include "oz/display/geometry.h"
#include "oz/display/input.h"
#include "oz/display/key_map.h"
#include "oz/display/pixel_format.h"
#include "oz/display/png.h"
#include "oz/display/presenter.h"
#include "oz/display/sdl_presenter.h"
