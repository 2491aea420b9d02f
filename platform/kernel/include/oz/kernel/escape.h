// The display driver's private escapes, sent on the screen's device context.
#pragma once

#include "oz/base/types.h"

// Sends escape `code` with `inSize` bytes of `in` to the display driver and takes up to
// `outSize` bytes of its answer into `out`. Returns 1 when the driver did it, -1 when it failed
// or the arguments were wrong (the last error says why). The answers that carry the overlay
// buffer's address carry it pointer-sized, as this process maps the buffer: the creation of the
// overlay window in its first two words, the buffer query in its whole output (at least
// sizeof(void*) bytes).
int ExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out);
