/*
 * Reads typed values from JDF element attributes and splits texts and paths. The functions keep no
 * state and differ mainly in whether an empty attribute counts as unset.
 */
#include "marks_replacer/xmr_attributes.h"

#include "jdf/jdf_number_list.h"

namespace xmr {

// Once there is a text, ifUnset no longer matters: "TRUE" is true, while "1" or "yes" is false.
bool jdfBool(const JDF::KElement& e, const JDF::WString& name, IfUnset ifUnset) {
    const JDF::WString v = e.GetAttribute(name);
    return v.empty() ? ifUnset == IfUnset::True : v.equalsIgnoreCase(u"true");
}

double jdfReal(const JDF::KElement& e, const JDF::WString& name, double def) {
    const JDF::WString v = e.GetAttribute(name);
    return v.empty() ? def : v.toDouble();
}

int intOr(const JDF::KElement& e, const JDF::WString& name, int def) {
    return e.HasAttribute(name) ? e.GetAttribute(name).toIntegerStrict() : def;
}

double realOr(const JDF::KElement& e, const JDF::WString& name, double def) {
    return e.HasAttribute(name) ? e.GetAttribute(name).toDouble() : def;
}

std::array<double, 2> xyOr(const JDF::KElement& e, const JDF::WString& name,
                           const std::array<double, 2>& def) {
    if (!e.HasAttribute(name))
        return def;
    const JDF::JDFXYPair p(e.GetAttribute(name));
    return {p.GetX(), p.GetY()};
}

std::optional<JDF::WString> firstPresent(const JDF::KElement& e, const JDF::WString& first,
                                         const JDF::WString& second) {
    // Presence decides, so an empty first attribute still hides the second.
    if (e.HasAttribute(first))
        return e.GetAttribute(first);
    if (e.HasAttribute(second))
        return e.GetAttribute(second);
    return std::nullopt;
}

JDF::vWString splitBlanks(const JDF::WString& text) {
    // A carriage return separates parts as well.
    return text.tokenize(u" \t\n\r");
}

JDF::WString fileNameOf(const JDF::WString& path) {
    const std::u16string& s = path.str();
    // The last separator of either kind counts: "a/b\c.pdf" gives "c.pdf", and a path ending in a
    // separator gives an empty name.
    const size_t cut = s.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : JDF::WString(s.substr(cut + 1));
}

} // namespace xmr
