/*
 * Flattens the catalogue's XML into plain strings once, so that lookups work on a map alone and
 * need no DOM. Loading turns each numbered Arg element into a "{n}" marker inside its text. A
 * lookup picks the entry by key, widens the language until one matches, and only then fills the
 * markers from the parameter list.
 */
#include "jobticket/get_text.h"

#include <xercesc/dom/DOM.hpp>

#include "infra/dbg_client.h"

namespace KJDF {

using JDF::KElement;
using JDF::WString;

ParmList::~ParmList() {
    clear();
}

WString ParmList::getParameter(int index) const {
    if (index < 0 || index >= getCount())
        return WString();
    return parameters_[static_cast<std::size_t>(index)];
}

GetText::GetText(int& status, const KElement& root) {
    status = fetchData(root) ? 0 : 2;
}

GetText::~GetText() = default;

bool GetText::fetchData(const KElement& root) {
    DBG_TRACE_SCOPE("GetText::fetchData");
    // Cleared before the checks, so a failed load leaves an empty catalogue, not the previous one.
    messages_.clear();
    if (root.isNull())
        return false;
    std::vector<KElement> containers = root.GetChildElements("properties");
    if (containers.empty())
        return false;
    for (const KElement& property : containers[0].GetChildElements("property")) {
        const WString key = property.GetAttribute("key");
        Entries entries;
        for (const KElement& text : property.GetChildElements("text")) {
            WString body;
            // Text and Arg nodes are joined in document order: "Page ", Arg n="0", " missing"
            // becomes "Page {0} missing". An Arg without a number adds nothing.
            for (const KElement::Node& n : text.GetChildNodes()) {
                if (n.kind == KElement::Node::kText) {
                    body += n.text;
                } else if (n.kind == KElement::Node::kElement) {
                    KElement child(n.element);
                    // Named as the catalogue's other elements are found: under any prefix.
                    if (!child.HasName("Arg"))
                        continue;
                    const WString number = child.GetAttribute("n").trim();
                    if (!number.empty())
                        body += "{" + number + "}";
                }
            }
            entries.emplace_back(text.GetAttribute("xml:lang"), body);
        }
        // emplace keeps the first property when a key occurs twice.
        messages_.emplace(key, std::move(entries));
    }
    return true;
}

int GetText::getMessage(const WString& key, WString& text, const WString& language) {
    DBG_TRACE_SCOPE("GetText::getMessage");
    return getMessage(key, text, ParmList(), language);
}

int GetText::getMessage(const WString& key, WString& text, const ParmList& parameters,
                        const WString& language) {
    DBG_TRACE_SCOPE("GetText::getMessage");
    // Set first, so both failure returns below leave the key as the text.
    text = key;
    auto it = messages_.find(key);
    if (it == messages_.end())
        return 3;
    WString lang = language;
    const Entries entries = it->second;
    for (;;) {
        bool found = false;
        for (const auto& [code, body] : entries)
            if (code == lang) {
                text = body;
                found = true;
                break;
            }
        if (found)
            break;
        // Fails only after the empty language was tried too, which ends the loop.
        if (!nextLanguage(lang))
            return 3;
    }
    // Markers numbered at or above the parameter count stay in the text.
    for (int i = 0; i < parameters.getCount(); ++i)
        replaceString(text, "{" + WString::valueOf(i) + "}", parameters.getParameter(i));
    return 0;
}

bool GetText::nextLanguage(WString& language) {
    DBG_TRACE_SCOPE("GetText::nextLanguage");
    if (language.empty())
        return false;
    // Cuts at the last underscore, so "zh_Hant_TW" gives "zh_Hant", then "zh", then empty.
    const long underscore = language.lastIndexOf(u'_');
    language =
        underscore < 0 ? WString() : language.substring(0, static_cast<std::size_t>(underscore));
    return true;
}

void GetText::replaceString(WString& text, const WString& placeholder, const WString& value) {
    DBG_TRACE_SCOPE("GetText::replaceString");
    if (placeholder.empty())
        return;
    std::u16string& s = text.str();
    std::size_t p = s.find(placeholder.str());
    while (p != std::u16string::npos) {
        if (p > 0 && s[p - 1] == u'\\') {
            s.erase(p - 1, 1);
            // The erase moved the placeholder to p - 1; searching resumes behind it, or it would
            // now be found unescaped and replaced. With value "x", "\{0} {0}" becomes "{0} x".
            p = s.find(placeholder.str(), p - 1 + placeholder.size());
        } else {
            s.replace(p, placeholder.size(), value.str());
            p = s.find(placeholder.str(), p + value.size());
        }
    }
}

} // namespace KJDF
