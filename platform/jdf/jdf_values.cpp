#include "jdf/jdf_values.h"

#include "jdf/exception.h"

#include <limits>

namespace JDF {

double JDFToDouble(const WString& text) {
    const WString t = text.trim();
    if (t == "INF")
        return std::numeric_limits<double>::max();
    if (t == "-INF")
        return std::numeric_limits<double>::lowest();
    return t.toDouble();
}

int JDFToInteger(const WString& text) {
    const WString t = text.trim();
    if (t == "INF")
        return std::numeric_limits<int>::max();
    if (t == "-INF")
        return std::numeric_limits<int>::min();
    return t.toIntegerStrict();
}

bool JDFToBoolean(const WString& text) {
    return text.trim() == "true";
}

bool JDFToStrictBoolean(const WString& text) {
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    throw IllegalArgumentException("not a boolean: \"" + text + "\"", text);
}

JDFEnumeration::JDFEnumeration(std::initializer_list<const char*> values) {
    values_.reserve(values.size());
    for (const char* v : values)
        values_.emplace_back(v);
}

int JDFEnumeration::GetEnum(const WString& text) const {
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (values_[i] == text)
            return static_cast<int>(i) + 1;
    return 0;
}

WString JDFEnumeration::GetName(int position) const {
    if (position < 1 || position > size())
        return WString("Unknown");
    return values_[static_cast<std::size_t>(position - 1)];
}

JDFNumberRange::JDFNumberRange(const WString& text) {
    const std::u16string& s = text.str();
    const std::size_t tilde = s.find(u'~');
    if (tilde == std::u16string::npos) {
        left_ = right_ = JDFToDouble(text);
        return;
    }
    if (s.find(u'~', tilde + 1) != std::u16string::npos)
        throw IllegalArgumentException("not a number range: \"" + text + "\"", text);
    left_ = JDFToDouble(WString(s.substr(0, tilde)));
    right_ = JDFToDouble(WString(s.substr(tilde + 1)));
}

} // namespace JDF
