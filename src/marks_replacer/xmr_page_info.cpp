#include "marks_replacer/xmr_page_info.h"

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_number_list.h"

using JDF::KElement;
using JDF::WString;

namespace {

// Whether a "KVX:PgPlIdx" range list holds the index; malformed lists hold nothing.
bool pageIndexListHolds(const WString& text, int index) {
    if (text.empty())
        return false;
    try {
        const JDF::JDFIntegerRangeList list(text);
        for (const JDF::JDFIntegerRange& r : list.ranges())
            if (r.GetLeft() <= index && index <= r.GetRight())
                return true;
    } catch (const JDF::Exception&) {
    }
    return false;
}

} // namespace

void XMR_PageInfo::reset() {
    m_pageList = JDF::JDFResource();
    m_currentIndex = -1;
    m_pageData = KElement();
}

KElement XMR_PageInfo::findPageDataIn(const JDF::JDFResource& partition, int index) const {
    if (!pageIndexListHolds(partition.GetAttribute(u"KVX:PgPlIdx"), index))
        return KElement();
    const WString decimal = WString::valueOf(index);
    for (const KElement& data : partition.GetChildElements(u"PageData"))
        if (data.GetAttribute(u"KVX:PgPlIdx") == decimal)
            return data;
    return KElement();
}

bool XMR_PageInfo::getPageData(int index) {
    DBG_TRACE_SCOPE("XMR_PageInfo::getPageData");
    if (m_pageList.isNull())
        return false;
    if (index < 0) {
        m_pageData = KElement();
        m_currentIndex = index;
        return false;
    }
    if (index != m_currentIndex) {
        m_currentIndex = index;
        KElement found;
        if (!m_pageData.isNull())
            found = findPageDataIn(JDF::JDFResource(m_pageData.GetParentNode()), index);
        if (found.isNull()) {
            for (const JDF::JDFResource& leaf : m_pageList.GetLeaves()) {
                if (!pageIndexListHolds(leaf.GetAttribute(u"KVX:PgPlIdx"), index))
                    continue;
                found = findPageDataIn(leaf, index);
                break;
            }
        }
        m_pageData = found;
    }
    return !m_pageData.isNull();
}

std::vector<KElement> XMR_PageInfo::getElements(const WString& name) const {
    if (m_pageData.isNull())
        return {};
    std::vector<KElement> own = m_pageData.GetChildElements(name);
    if (!own.empty())
        return own;
    const KElement partition = m_pageData.GetParentNode();
    return partition.isNull() ? own : partition.GetChildElements(name);
}

bool XMR_PageInfo::getColors(int index, JDF::vWString& names) {
    DBG_TRACE_SCOPE("XMR_PageInfo::getColors");
    names.clear();
    if (!getPageData(index))
        return false;
    for (const KElement& separation : getElements(u"SeparationSpec"))
        names.push_back(separation.GetAttribute(u"Name"));
    return true;
}

bool XMR_PageInfo::getCMYKUsage(int index, bool usage[4]) {
    DBG_TRACE_SCOPE("XMR_PageInfo::getCMYKUsage");
    JDF::vWString names;
    if (!getColors(index, names))
        return false;
    static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i) {
        usage[i] = false;
        for (const WString& n : names)
            usage[i] = usage[i] || n == kProcess[i];
    }
    return true;
}
