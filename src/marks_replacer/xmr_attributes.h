// Attribute readings of the marks replacer's job readers, in the JDF library's own forms:
// its lenient boolean (absent or empty gives the default, else "true" ignoring case) and its
// strict numbers (absent or empty gives the default, any other non-number throws).
// The ...Or readings go by presence alone: an absent attribute gives the default, a present
// one is read even when empty, and a text that is not a number throws
// JDF::IllegalArgumentException as WString's own conversions do.
#pragma once

#include <array>
#include <optional>

#include "jdf/kelement.h"
#include "jdf/wstring.h"

namespace xmr {

// What an absent or empty boolean attribute reads as.
enum class IfUnset : bool { False, True };
bool jdfBool(const JDF::KElement& e, const JDF::WString& name, IfUnset ifUnset);
// Throws JDF::IllegalArgumentException for a text that is not one finite number.
double jdfReal(const JDF::KElement& e, const JDF::WString& name, double def);
// Set only when the attribute is present and exactly "true".
inline void flagTrue(const JDF::KElement& e, const JDF::WString& name, bool& member) {
    if (e.GetAttribute(name) == "true")
        member = true;
}
// The value when the attribute is present.
inline void takeText(const JDF::KElement& e, const JDF::WString& name, JDF::WString& member) {
    if (e.HasAttribute(name))
        member = e.GetAttribute(name);
}
inline JDF::WString textOr(const JDF::KElement& e, const JDF::WString& name,
                           const JDF::WString& def) {
    return e.HasAttribute(name) ? e.GetAttribute(name) : def;
}
// WString::toIntegerStrict of the value.
int intOr(const JDF::KElement& e, const JDF::WString& name, int def);
// WString::toDouble of the value.
double realOr(const JDF::KElement& e, const JDF::WString& name, double def);
// The value as a JDF XY pair ("x y").
std::array<double, 2> xyOr(const JDF::KElement& e, const JDF::WString& name,
                           const std::array<double, 2>& def);
// The value of the first of the two attributes that is present (a job's own override before
// the standard attribute); nothing when neither is.
std::optional<JDF::WString> firstPresent(const JDF::KElement& e, const JDF::WString& first,
                                         const JDF::WString& second);
// Blank, tab and line-feed separated parts.
JDF::vWString splitBlanks(const JDF::WString& text);
// The file name with extension (no folder) of a path; both separators count.
JDF::WString fileNameOf(const JDF::WString& path);

} // namespace xmr
