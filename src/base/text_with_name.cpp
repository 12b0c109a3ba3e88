#include "base/text_with_name.h"

namespace {

template <class Char>
std::basic_string<Char> textWithName(std::basic_string_view<Char> text,
                                     std::basic_string_view<Char> name) {
    constexpr Char kSlot[] = {Char('%'), Char('s')};
    std::basic_string<Char> out(text);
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
