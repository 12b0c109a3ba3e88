// A trap colour table in the form the Python transcriptions of its rules read.
#pragma once

#include <sstream>
#include <string>

#include "trapping/trap_color.h"

// A table of the transcription's input: the inks as the table holds them, and its rules.
inline std::string trapTableJSON(const TrapColor& t, bool process) {
    std::ostringstream o;
    o.precision(17);
    o << "{\"process\": " << (process ? "true" : "false") << ", \"inks\": [";
    for (int32_t i = 0; i < t.count(); ++i)
        o << (i ? "," : "") << "{\"nd\": " << t.inkDensity(i) << ", \"opacity\": "
          << t.ink(i).opacity << ", \"type\": " << t.inkType(i) << ", \"sl\": "
          << t.stepLimitOf(i) << ", \"tcs\": " << t.colorScaleOf(i) << ", \"tws\": "
          << t.widthScaleOf(i) << "}";
    o << "], \"BlackColorLimit\": " << t.BlackColorLimit
      << ", \"BlackDensityLimit\": " << t.BlackDensityLimit
      << ", \"SlidingLimit\": " << t.SlidingLimit
      << ", \"StepLimitAbsolute\": " << t.StepLimitAbsolute
      << ", \"ImagePlacement\": " << t.ImagePlacement << ", \"ImageToObject\": " << t.ImageToObject
      << ", \"MaxCommonDensity\": " << t.MaxCommonDensity
      << ", \"WeightScaling\": " << t.WeightScaling
      << ", \"OpaqueColorLimit\": " << t.OpaqueColorLimit
      << ", \"OpaqueOpacityLimit\": " << t.OpaqueOpacityLimit
      << ", \"Keepaway\": " << (t.Keepaway ? "true" : "false")
      << ", \"SpreadWhite\": " << (t.SpreadWhite ? "true" : "false") << "}";
    return o.str();
}
