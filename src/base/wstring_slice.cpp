#include "base/wstring_slice.h"

namespace {

// How many characters a slice of n keeps of a text of the length.
size_t wsliceKeep(size_t length, int n) {
    if (n >= 0)
        return static_cast<size_t>(n) < length ? static_cast<size_t>(n) : length;
    const size_t drop = static_cast<size_t>(-static_cast<long long>(n));
    return drop < length ? length - drop : 0;
}

} // namespace

std::wstring WStringLeft(const std::wstring& text, int n) {
    return text.substr(0, wsliceKeep(text.size(), n));
}

std::wstring WStringRight(const std::wstring& text, int n) {
    const size_t keep = wsliceKeep(text.size(), n);
    return text.substr(text.size() - keep);
}
