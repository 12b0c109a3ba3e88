// Attribute readings of the marks replacer's job readers, in the JDF library's own forms:
// its lenient boolean (absent or empty gives the default, else "true" ignoring case) and its
// strict numbers (absent or empty gives the default, any other non-number throws).
#pragma once

#include "jdf/kelement.h"
#include "jdf/wstring.h"

namespace xmr {

bool jdfBool(const JDF::KElement& e, const JDF::WString& name, bool def);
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
// Blank, tab and line-feed separated parts.
JDF::vWString splitBlanks(const JDF::WString& text);
// The file name with extension (no folder) of a path; both separators count.
JDF::WString fileNameOf(const JDF::WString& path);

} // namespace xmr
