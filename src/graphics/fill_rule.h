// How overlapping shapes fill: by the parity rule, or by the nonzero winding rule (consistently
// oriented contours unite).
#pragma once

enum class FillRule : bool { EvenOdd, NonZero };
