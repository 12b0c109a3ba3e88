// The fuzz tree builds the page model without the infrastructure layer (its tracing client needs
// the platform libraries and a compile-time std::string that Clang 14 cannot evaluate over
// libstdc++ 12). Exception texts are the one trace output the model writes: they go through
// the base layer's UTF-8 conversion, as the tracing client converts them.
#include "base/text_convert.h"
#include "infra/dbg_client.h"

namespace DBG {

std::wostream& writeNarrow(std::wostream& out, const char* text) {
    if (text)
        out << utf8ToWide(text);
    return out;
}

} // namespace DBG
