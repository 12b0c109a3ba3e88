// KJDF::GetText: the message catalogue of the job-ticket code. Loaded once from the root
// element of a parsed catalogue document ("Messages.xml": properties/property[@key]/
// text[@xml:lang] with Arg[@n] placeholders); hands out a key's text in a language with
// fallback from specific to general languages ("de_AT" -> "de" -> language-neutral) and fills
// the numbered placeholders "{0}", "{1}", ... from a KJDF::ParmList. The catalogue keeps no
// reference to the document it was loaded from. Nothing here throws for bad catalogue content.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "jdf/kelement.h"
#include "jdf/wstring.h"

namespace KJDF {

class ParmList {
public:
    ParmList() = default;
    virtual ~ParmList();
    void clear() { parameters_.clear(); }
    int getCount() const { return static_cast<int>(parameters_.size()); }
    // A copy of parameter index; empty when out of range.
    JDF::WString getParameter(int index) const;
    void add(const JDF::WString& value) { parameters_.push_back(value); }

private:
    std::vector<JDF::WString> parameters_;
};

class GetText {
public:
    // status: 0 when loaded, 2 when the root is null or has no "properties" (then empty).
    GetText(int& status, const JDF::KElement& root);
    virtual ~GetText();

    bool fetchData(const JDF::KElement& root);
    // 0 when found (text filled), 3 when not (text holds the key).
    int getMessage(const JDF::WString& key, JDF::WString& text, const JDF::WString& language);
    int getMessage(const JDF::WString& key, JDF::WString& text, const ParmList& parameters,
                   const JDF::WString& language);
    // "de_DE" -> "de" -> ""; false when the code was empty already.
    bool nextLanguage(JDF::WString& language);
    // Replaces every placeholder not preceded by a backslash (that backslash is removed and
    // the placeholder stays); inserted values are not searched again.
    void replaceString(JDF::WString& text, const JDF::WString& placeholder,
                       const JDF::WString& value);

private:
    using Entries = std::vector<std::pair<JDF::WString, JDF::WString>>; // language, text
    std::map<JDF::WString, Entries> messages_;
};

} // namespace KJDF
