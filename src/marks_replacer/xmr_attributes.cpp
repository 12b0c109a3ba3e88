#include "marks_replacer/xmr_attributes.h"

namespace xmr {

bool jdfBool(const JDF::KElement& e, const JDF::WString& name, bool def) {
    const JDF::WString v = e.GetAttribute(name);
    return v.empty() ? def : v.equalsIgnoreCase(u"true");
}

double jdfReal(const JDF::KElement& e, const JDF::WString& name, double def) {
    const JDF::WString v = e.GetAttribute(name);
    return v.empty() ? def : v.toDouble();
}

JDF::vWString splitBlanks(const JDF::WString& text) {
    return text.tokenize(u" \t\n\r");
}

JDF::WString fileNameOf(const JDF::WString& path) {
    const std::u16string& s = path.str();
    const size_t cut = s.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : JDF::WString(s.substr(cut + 1));
}

} // namespace xmr
