/*
 * Fills names and values into message texts by plain search and copy, so nothing in them is
 * interpreted as a format. Both TextWithName forms share one template, while TextWithValues scans
 * the text itself.
 */
#include "base/text_with_name.h"

namespace {

template <class Char>
std::basic_string<Char> textWithName(std::basic_string_view<Char> text,
                                     std::basic_string_view<Char> name) {
    constexpr Char kSlot[] = {Char('%'), Char('s')};
    std::basic_string<Char> out(text);
    // The length 2 is given explicitly because kSlot has no terminating NUL.
    if (const size_t at = text.find(std::basic_string_view<Char>(kSlot, 2));
        at != std::basic_string_view<Char>::npos)
        out.replace(at, 2, name);
    return out;
}

} // namespace

std::wstring TextWithName(std::wstring_view text, std::wstring_view name) {
    return textWithName(text, name);
}

std::string TextWithName(std::string_view text, std::string_view name) {
    return textWithName(text, name);
}

std::wstring TextWithValues(std::wstring_view text, const std::vector<std::wstring>& values) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        size_t end = i + 1;
        size_t number = 0;
        // Reads at most four digits, so number stays below 10000. With three values "%10" is not
        // cut down to "%1": the '%' is copied alone and the digits follow as ordinary text.
        while (text[i] == L'%' && end < text.size() && text[end] >= L'0' && text[end] <= L'9' &&
               end - i <= 4)
            number = number * 10 + static_cast<size_t>(text[end++] - L'0');
        if (end > i + 1 && number >= 1 && number <= values.size()) {
            out += values[number - 1];
            i = end - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}
