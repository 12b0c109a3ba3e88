// The judgement of a page's annotations for preflight: actions on the page or its annotations,
// and annotations that lie over a given area of the page.
#pragma once

#include "fpsdk/calls.h"

// 5 when the page has an "AA" entry or an annotation has "A", "AA" or "Dest"; otherwise 6 when
// an annotation that is not a pop-up has a "Rect" overlapping rect (x0 y0 x1 y1); else 0. With
// clearPrint every annotation loses its print flag (the walk then goes on after a 5). Host
// errors reach the caller's frame.
int judgePageAnnotations(CosObj page, const double rect[4], bool clearPrint);
