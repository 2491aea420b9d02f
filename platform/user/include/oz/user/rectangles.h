// Rectangle helpers. A rectangle holds the points with left <= x < right and top <= y < bottom.
#pragma once

#include "oz/base/types.h"

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT destination, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// FALSE and an empty destination when the two do not overlap.
BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b);
// An empty rectangle adds nothing.
BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b);
