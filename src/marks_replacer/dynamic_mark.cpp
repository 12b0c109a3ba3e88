#include "marks_replacer/dynamic_mark.h"

#include <cwchar>

DynamicMark::DynamicMark(const wchar_t* name, int type, const wchar_t* value, int unit)
    : name_(name ? name : L""), hasValue_(value != nullptr), type_(type), unit_(unit) {
    if (!value)
        return;
    if (type != kTypeList) {
        entries_.emplace_back(value);
        return;
    }
    // Up to and including the closing empty text, which is not kept as an entry.
    for (const wchar_t* p = value; *p; p += std::wcslen(p) + 1)
        entries_.emplace_back(p);
}

const std::wstring& DynamicMark::value() const {
    static const std::wstring kNone;
    return entries_.empty() ? kNone : entries_.front();
}

std::wstring DynamicMark::findListValue(const std::wstring& key) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] == key)
            return i + 1 < entries_.size() ? entries_[i + 1] : std::wstring();
    return std::wstring();
}
