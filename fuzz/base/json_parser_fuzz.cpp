// libFuzzer target: any input parses to a value or a clear error, and whatever parses writes
// text that parses again.
#include "base/json_parser.h"

#include <cstdlib>
#include <string>

namespace {

std::string write(const JSONObject& v, JSONLayout layout) {
    std::string buf(size_t(v.getMaxTextLength()) + 64, '\0');
    int64_t n = v.write(buf.data(), int64_t(buf.size()), layout);
    if (n < 0)
        return std::string();
    buf.resize(size_t(n));
    return buf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JSONParser p(reinterpret_cast<const char*>(data), size);
    if (!p.root) {
        if (p.errorOffset < 0 || p.errorOffset > int64_t(size) || p.errorMessage.empty())
            std::abort();
        return 0;
    }
    for (JSONLayout layout : {JSONLayout::OneLine, JSONLayout::LineBreaks}) {
        const std::string once = write(*p.root, layout);
        if (once.empty())
            continue; // non-finite number or a number too long for the bound
        // What we write must parse again, and from the second writing on the text is stable
        // (the first may differ: a repeated key keeps its first value).
        JSONParser again(once);
        if (!again.root)
            std::abort();
        const std::string twice = write(*again.root, layout);
        JSONParser third(twice);
        if (!third.root || write(*third.root, layout) != twice)
            std::abort();
    }
    return 0;
}
