// Mark variables into the sheet document's dynamic-mark records.
#include "marks_replacer/marks_replacer.h"

#include "infra/dbg_client.h"

using JDF::KElement;
using JDF::WString;

bool MarksReplacer::ExtendedMarksReplacerFollows() const {
    return (m_sequenceType == "ImpositionProof" || m_sequenceType == "ImpositionOutput") &&
           m_toolType == "MarksReplacer";
}

void MarksReplacer::addKnownMark(const KElement& variable, int type, const WString* value,
                                 int lengthUnit) {
    DBG_TRACE_SCOPE("MarksReplacer::addKnownMark");
    WString text;
    const WString* chosen = nullptr;
    if (value && !value->empty()) {
        text = *value;
        chosen = &text;
    } else if (value) {
        if (variable.HasAttribute(u"ErrorMessage"))
            text = variable.GetAttribute(u"ErrorMessage");
        else if (ExtendedMarksReplacerFollows())
            return;
        chosen = &text;
    }
    if (variable.HasAttribute(u"Default"))
        addMarks(variable.GetAttribute(u"Default"), chosen, lengthUnit, type);
    const WString list = variable.GetAttribute(u"Variable");
    if (!list.empty())
        addMarks(list, chosen, lengthUnit, type);
}

void MarksReplacer::addMarks(const WString& placeholders, const WString* value, int lengthUnit,
                             int type) {
    constexpr const char* kName = "MarksReplacer::addMarks";
    DBG_TRACE_SCOPE(kName);
    try {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Dynamic mark(s): " << placeholders);
        if (value)
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Replacer: " << *value);
        // A list value: every ";" ends a text, and one more empty text closes the list.
        std::wstring copy;
        if (value) {
            copy = value->getWide();
            if (type == DynamicMark::kTypeList) {
                for (wchar_t& c : copy)
                    if (c == L';')
                        c = L'\0';
                copy.push_back(L'\0');
                copy.push_back(L'\0');
            }
        }
        const auto add = [&](const WString& name) {
            if (!m_PDFSheet)
                return;
            const DynamicMark mark(name.getWide().c_str(), type, value ? copy.c_str() : nullptr,
                                   lengthUnit);
            m_PDFSheet->addDynamicMark(mark);
        };
        WString collecting;
        for (const WString& word : placeholders.tokenize(u" ")) {
            if (word.startsWith(u"$[")) {
                if (word.endsWith(u"]"))
                    add(word);
                else
                    collecting += word;
            } else if (word.startsWith(u"$")) {
                add(word);
            } else {
                collecting += u' ';
                collecting += word;
                if (collecting.endsWith(u"]")) {
                    add(collecting);
                    collecting.clear();
                }
            }
        }
    } catch (const std::exception&) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "An error occured while adding dynamic mark(s) " << placeholders);
    }
}
