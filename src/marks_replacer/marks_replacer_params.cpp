// The job parameters of the marks replacer: the reading order, the ancestor pool's job,
// product and customer texts, the job's language and the simple resource readers.
#include "marks_replacer/marks_replacer.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <utility>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

namespace {

// A JDF dateTime ("2026-12-19T10:30:00+01:00", seconds fractions and "Z" allowed; a date
// alone is midnight UTC) as seconds since the epoch. Anything else throws.
std::time_t xmrParseJDFDateTime(const WString& text) {
    // The text is read as date, then time, then zone, with pos marking how much of it has been
    // used. Each sscanf also reports through %n how many characters it consumed, and that count
    // must be the full fixed width: "2026-1-19" gives three numbers, but n is 9 and not 10, so it
    // is refused.
    const std::string s = text.trim().getUTF8();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, n = 0;
    auto bad = [&]() { return JDF::IllegalArgumentException("bad dateTime: " + s); };
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3 || n != 10)
        throw bad();
    size_t pos = 10;
    long offset = 0;
    if (pos < s.size()) {
        int m = 0;
        if (s[pos] != 'T' ||
            std::sscanf(s.c_str() + pos + 1, "%2d:%2d:%2d%n", &h, &mi, &sec, &m) != 3 || m != 8)
            throw bad();
        // This steps over the "T" and the eight characters of the time, so pos goes from 10 to 19.
        pos += 9;
        if (pos < s.size() && s[pos] == '.') {
            // The fraction is passed over and does not reach the result, yet a point without a
            // digit after it is refused.
            ++pos;
            const size_t digits = pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
                ++pos;
            if (pos == digits)
                throw bad();
        }
        // A time with neither "Z" nor an offset leaves offset at 0 and so counts as UTC.
        if (pos < s.size() && s[pos] == 'Z') {
            ++pos;
        } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
            int oh = 0, om = 0, k = 0;
            if (std::sscanf(s.c_str() + pos + 1, "%2d:%2d%n", &oh, &om, &k) != 2 || k != 5 ||
                oh > 14 || om > 59)
                throw bad();
            // The sign is read from s[pos] before pos moves on. "+01:00" gives 3600 and "-05:30"
            // gives -19800.
            offset = (s[pos] == '-' ? -1 : 1) * (oh * 3600L + om * 60L);
            pos += 6;
        }
        // Text left over after the zone makes the whole value bad.
        if (pos != s.size())
            throw bad();
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60)
        throw bad();
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    // The braces zero the members that are not set here.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = sec;
    const std::time_t utc = ::timegm(&t);
    // timegm normalises impossible days (31 February) instead of refusing them.
    if (t.tm_mday != d || t.tm_mon != mo - 1)
        throw bad();
    // The fields were taken as if they were UTC, so the offset has to come off: 10:30 at +01:00 is
    // 09:30 UTC, 3600 seconds less.
    return utc - offset;
}

// "%x" of a local time in a locale of its own, never the process's.
WString xmrShortDate(std::time_t when, const std::string& localeName) {
    // The calendar day is that of the process's time zone and can differ from the day in the JDF
    // text: 23:30 UTC on 19 December is already 20 December one hour east.
    std::tm local{};
    ::localtime_r(&when, &local);
    // A separate locale object leaves the process-wide locale alone, which other threads may be
    // using. A locale that is not installed falls back to "C.UTF-8" and then to "C", where "%x"
    // writes month/day/year, as in 12/19/26.
    locale_t loc = ::newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (!loc)
        loc = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!loc)
        loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char buffer[128];
    // strftime_l returns 0 when the text does not fit, and n is also 0 without a locale, so the
    // result is then empty and the unfilled buffer is not read.
    const size_t n = loc ? ::strftime_l(buffer, sizeof buffer, "%x", &local, loc) : 0;
    if (loc)
        ::freelocale(loc);
    return WString::fromUTF8(std::string_view(buffer, n));
}

} // namespace

// The whole code has to match an entry, so "en" gives "enu" while "en-US" gives an empty string.
// Callers must expect the empty result.
WString MarksReplacer::getLocaleID(const WString& code) {
    static const char* const kLanguages[][2] = {
        {"de", "deu"}, {"en", "enu"}, {"fr", "fra"}, {"es", "esp"}, {"it", "ita"},
        {"ja", "jpn"}, {"zh", "cht"}, {"ko", "kor"}, {"pt", "ptg"}};
    for (const auto& [language, name] : kLanguages)
        if (code == language)
            return WString(name);
    return WString();
}

// A node without a NodeInfo gives an empty string, but a NodeInfo without NaturalLang counts as
// German and gives "deu". A language missing from the table gives an empty string too.
WString MarksReplacer::getLocaleID(const KElement& node) const {
    const KElement nodeInfo =
        m_jdfUtil.getLinkedResource(JDF::JDFNode(node), u"NodeInfo", WString(), WString());
    if (nodeInfo.isNull())
        return WString();
    WString language = nodeInfo.GetAttribute(u"NaturalLang");
    if (language.empty())
        language = u"de";
    return getLocaleID(language);
}

// Names that are not in the table, the empty one included, end at "C.UTF-8", so the result can go
// straight to xmrShortDate.
std::string MarksReplacer::localeNameFor(const WString& name) {
    static const char* const kLocales[][2] = {
        {"deu", "de_DE.UTF-8"}, {"enu", "en_US.UTF-8"}, {"fra", "fr_FR.UTF-8"},
        {"esp", "es_ES.UTF-8"}, {"ita", "it_IT.UTF-8"}, {"jpn", "ja_JP.UTF-8"},
        {"cht", "zh_TW.UTF-8"}, {"kor", "ko_KR.UTF-8"}, {"ptg", "pt_PT.UTF-8"}};
    for (const auto& [windowsName, glibcName] : kLocales)
        if (name == windowsName)
            return glibcName;
    return "C.UTF-8";
}

// The ancestors are read in document order into members that keep their values between rounds, so
// order decides what wins. With all names empty at the start and the Products "Book" and "Cover",
// the job name stays "Book" while the product and sub-product names both end as "Cover".
void MarksReplacer::getParamsFromAncestorPool() {
    constexpr const char* kName = "MarksReplacer::getParamsFromAncestorPool";
    DBG_TRACE_SCOPE(kName);
    const KElement pool = m_node.GetElement(u"AncestorPool");
    if (pool.isNull())
        return;
    const std::vector<KElement> ancestors = pool.GetChildElements(u"Ancestor");
    for (size_t i = 0; i < ancestors.size(); ++i) {
        const KElement& ancestor = ancestors[i];
        // The delivery date comes from the first ancestor alone. It is read ahead of the Type
        // test, so an ancestor without a Type can still supply it.
        if (i == 0) {
            const KElement nodeInfo = ancestor.GetElement(u"NodeInfo");
            if (!nodeInfo.isNull()) {
                try {
                    const WString date =
                        xmr::firstPresent(nodeInfo, u"End", u"LastEnd").value_or(WString());
                    if (!date.empty()) {
                        const std::time_t when = xmrParseJDFDateTime(date);
                        // The language is taken from the job's own node, not from the ancestor
                        // whose date is being formatted.
                        const WString language = getLocaleID(m_node);
                        m_deliveryDate = xmrShortDate(
                            when, language.empty() ? std::string("C") : localeNameFor(language));
                    }
                } catch (const std::exception&) {
                    // A date that cannot be read costs just the date: it is emptied and the rest
                    // of the ancestor is still evaluated.
                    m_deliveryDate.clear();
                    DBG_TRACE(DBG::LEVEL_WARNING, kName,
                              "bad delivery date read, it will be ignored in marks "
                              "replacement");
                }
            }
        }
        if (!ancestor.HasAttribute(u"Type"))
            continue;
        const WString type = ancestor.GetAttribute(u"Type");
        if (type == "Product") {
            // The first file name found is kept, whereas a later ProjectID that is not empty
            // replaces an earlier one.
            if (m_productFileName.empty())
                m_productFileName = ancestor.GetAttribute(u"FileName");
            if (ancestor.HasAttribute(u"DescriptiveName")) {
                const WString name = ancestor.GetAttribute(u"DescriptiveName");
                if (!m_productName.empty())
                    m_subProductName = name;
                m_productName = name;
                if (m_jobName.empty())
                    m_jobName = name;
            }
            const WString project = ancestor.GetAttribute(u"ProjectID");
            if (!project.empty())
                m_projectID = project;
            const KElement customer = ancestor.GetElement(u"CustomerInfo");
            // The names and the project above are already stored, so leaving here skips the
            // customer's data and nothing else.
            if (customer.isNull())
                continue;
            xmr::takeText(customer, u"CustomerJobName", m_customerJobName);
            xmr::takeText(customer, u"CustomerID", m_customerID);
            xmr::takeText(customer, u"CustomerOrderID", m_customerOrderID);
            KElement contact;
            // ContactTypes is a list, so it is compared token by token: "Billing Customer"
            // matches, "CustomerService" does not. The first matching contact is used.
            for (const KElement& c : customer.GetChildElements(u"Contact")) {
                const JDF::vWString types = c.GetAttribute(u"ContactTypes").tokenize(u" \t\n\r");
                if (std::find(types.begin(), types.end(), WString(u"Customer")) != types.end()) {
                    contact = c;
                    break;
                }
            }
            if (contact.isNull())
                continue;
            const KElement company = contact.GetElement(u"Company");
            if (!company.isNull()) {
                xmr::takeText(company, u"OrganizationName", m_customerName);
                xmr::takeText(company, u"DescriptiveName", m_customerNickName);
            }
            // These fallbacks fill empty members only. With no company names and a contact
            // described as "Smith Print", both the nickname and the customer name become "Smith
            // Print".
            if (m_customerNickName.empty())
                m_customerNickName = contact.GetAttribute(u"DescriptiveName");
            if (m_customerName.empty())
                m_customerName = m_customerNickName;
        } else if (type == "ProcessGroup") {
            // The sequence type read here later steers handlePDFSheet and readOutputStamp.
            xmr::takeText(ancestor, u"DescriptiveName", m_sequenceTemplate);
            xmr::takeText(ancestor, u"KVX:SequenceType", m_sequenceType);
        }
    }
}

// The ancestor pool has to be read first, because the product name it finds is the substitute for
// a missing JobID.
void MarksReplacer::getParamsFromJDFNode() {
    DBG_TRACE_SCOPE("MarksReplacer::getParamsFromJDFNode");
    getParamsFromAncestorPool();
    m_jobID = xmr::textOr(m_node, u"JobID", m_productName);
    m_toolType = m_node.GetAttribute(u"KVX:ToolType");

    getRenderingParams();
    getScreeningParams(WString(), WString());
    getTransferFunctionControl();
    getColorantControl();
    getKVXImposerParams();
    getInterpretingParams();
    getSequenceParams();
    getColorSpaceConversionParams();
    getProofingParams();
    getPaperMedia();
    getSheetParams();
    getAssemblyResource();
    getVersionTable();
    getPageInfo();
    getImageCompressionParams();

    // Each lookup below changes its member only when the resource exists; otherwise the member
    // keeps the value it had before the call.
    const auto first = [&](const char16_t* name) {
        return m_jdfUtil.getLinkedResource(m_node, name, WString(), WString());
    };
    if (const KElement r = first(u"ApprovalParams"); !r.isNull())
        m_approvalParams = r;
    // The flag is only switched on here. Any value other than "true" leaves it as it was, and
    // prepareSurfaceSheet passes it on as removeTraps.
    if (const KElement r = first(u"TrappingDetails");
        !r.isNull() && r.GetAttribute(u"KVX:TrappingRetrap") == "true")
        m_trappingRetrap = true;
    if (const KElement r = first(u"ConventionalPrintingParams"); !r.isNull())
        m_conventionalPrintingParams = r;
    if (const KElement r = first(u"KVX:MessagingParams"); !r.isNull())
        m_messagingParams = r;
    // The presence of the resource is all that counts; handlePDFSheet makes its view images
    // because of it.
    if (!first(u"KVX:CDMSParams").isNull())
        m_cdmsRequested = true;
    if (const KElement r = first(u"NodeInfo"); !r.isNull())
        m_nodeInfo = r;
    if (!m_nodeInfo.isNull())
        xmr::takeText(m_nodeInfo, u"NaturalLang", m_naturalLang);
}

namespace {

// The first resource of that name linked to the node into member, when there is one.
void xmrTakeFirst(const XMR_JDFUtil& util, const JDF::JDFNode& node, const char16_t* name,
                  KElement& member) {
    const KElement r = util.getLinkedResource(node, name, WString(), WString());
    if (!r.isNull())
        member = r;
}

} // namespace

void MarksReplacer::getColorantControl() {
    DBG_TRACE_SCOPE("MarksReplacer::getColorantControl");
    xmrTakeFirst(m_jdfUtil, m_node, u"ColorantControl", m_colorantControl);
}

// The page info is emptied before the lookup, so a node without a PageList does not keep the pages
// of an earlier one.
void MarksReplacer::getPageInfo() {
    DBG_TRACE_SCOPE("MarksReplacer::getPageInfo");
    m_pageInfo.reset();
    const KElement list = m_jdfUtil.getLinkedResource(m_node, u"PageList", WString(), WString());
    if (list.isNull())
        return;
    m_pageInfo.reset();
    m_pageInfo.setPageList(JDF::JDFResource(list));
}

void MarksReplacer::getSheetParams() {
    DBG_TRACE_SCOPE("MarksReplacer::getSheetParams");
    // Names are paired with pointers to the members, so one loop fills them in place. A further
    // linked resource needs one more row.
    const std::pair<const char16_t*, KElement*> linked[] = {
        {u"KVX:SheetInfo", &m_sheetInfo},
        {u"StrippingParams", &m_strippingParams},
        {u"FoldingParams", &m_foldingParams},
        {u"BoxFoldingParams", &m_boxFoldingParams},
        {u"ShapeCuttingParams", &m_shapeCuttingParams}};
    for (const auto& [name, member] : linked)
        xmrTakeFirst(m_jdfUtil, m_node, name, *member);
}

void MarksReplacer::getVersionTable() {
    DBG_TRACE_SCOPE("MarksReplacer::getVersionTable");
    // This assigns without a test, unlike xmrTakeFirst, so a node that links no version table
    // replaces an earlier table with a null element.
    m_versionTable = m_jdfUtil.getLinkedResource(m_node, u"KVX:VersionTable", WString(), WString());
}
