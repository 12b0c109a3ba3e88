// JDF::System: process-wide properties of the layer ("http.proxyHost", "http.proxyPort"),
// safe to read and set from any thread.
#pragma once

#include "jdf/wstring.h"

namespace JDF {

class System {
public:
    static void setProperty(const WString& name, const WString& value);
    // Empty when not set.
    static WString getProperty(const WString& name);
    static void clearProperty(const WString& name);
};

} // namespace JDF
