// DynamicMark: one mark variable of the job as the sheet document receives it: the
// placeholder searched for in mark texts ("$[ProductName]"), the type code that says how its
// text is computed, its value and the unit of length values.
#pragma once

#include <string>
#include <vector>

class DynamicMark {
public:
    // The per-separation list type: its value is a list of consecutive zero-terminated texts
    // closed by an empty text (name, value, name, value, ...).
    static constexpr int kTypeList = 19;
    enum Unit { kMillimetres = 0, kCentimetres = 1, kPoints = 2, kInches = 3 };

    // value may be null (no value).
    DynamicMark(const wchar_t* name, int type, const wchar_t* value, int unit);
    DynamicMark(const DynamicMark&) = default;
    DynamicMark& operator=(const DynamicMark&) = delete;
    virtual ~DynamicMark() = default;

    const std::wstring& name() const { return name_; }
    int type() const { return type_; }
    int unit() const { return unit_; }
    bool hasValue() const { return hasValue_; }
    // The value text (the first entry of a list); empty when there is none.
    const std::wstring& value() const;
    // The entries of a list value, closing empty text excluded.
    const std::vector<std::wstring>& entries() const { return entries_; }
    // The entry after the first one equal to key; empty when none matches or there is no value.
    std::wstring findListValue(const std::wstring& key) const;

private:
    std::wstring name_;
    std::vector<std::wstring> entries_;
    bool hasValue_ = false;
    int type_ = 0;
    int unit_ = 0;
};
