// The content and mark objects of a surface placed onto the sheet document, the variant test,
// the transparency check and the amounts of the version table.
#include "marks_replacer/marks_replacer.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_number_list.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

namespace {

// "n n n n" of a page box text; false when it is not four numbers.
bool objFourNumbers(const WString& text, double out[4]) {
    try {
        const JDF::JDFNumberList list(text);
        if (list.size() != 4)
            return false;
        for (int i = 0; i < 4; ++i)
            out[i] = list[i];
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<double> objNumbers(const WString& text, size_t count) {
    const JDF::JDFNumberList list(text);
    if (list.size() != count)
        throw JDF::IllegalArgumentException(u"a matrix or box of the wrong length: " + text);
    return list.values();
}

std::wstring objWide(const WString& s) {
    return s.getWide();
}

// The file name without folder and extension.
std::wstring objDocumentName(const WString& path) {
    std::wstring name = xmr::fileNameOf(path).getWide();
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace

bool MarksReplacer::checkContentObject(const KElement& object, const WString& variant) {
    if (variant.empty())
        return true;
    const WString own = object.GetAttribute(u"KVX:Variant");
    return own.empty() || own == variant;
}

int MarksReplacer::getVersionTableAmount() const {
    return m_versionTable.isNull() ? -1 : xmr::intOr(m_versionTable, u"Amount", -1);
}

int MarksReplacer::getAmountfromVersionTable(const WString& attribute, const WString& value) const {
    if (m_versionTable.isNull())
        return -1;
    JDF::JDFAttributeMap map;
    map.put(attribute, value);
    const std::vector<KElement> products =
        m_versionTable.GetChildrenByTagName(u"Product", WString(), map);
    if (!products.empty()) {
        const KElement& p = products.front();
        return xmr::intOr(p, u"Amount", -1);
    }
    if (attribute == "Name" && value == m_productName)
        return getVersionTableAmount();
    return -1;
}

int MarksReplacer::getArticleAmount(const XMR_RunListEntry& entry) const {
    return entry.articleName.empty() ? -1 : getAmountfromVersionTable(u"Name", entry.articleName);
}

int MarksReplacer::getProcProductAmount() const {
    if (m_subProductName.empty())
        return getVersionTableAmount();
    const int amount = getAmountfromVersionTable(u"Name", m_subProductName);
    return amount >= 0 ? amount : getVersionTableAmount();
}

int MarksReplacer::getAmount(const KElement&, const XMR_RunListEntry& entry) const {
    const int article = getArticleAmount(entry);
    return article >= 0 ? article : getProcProductAmount();
}

int MarksReplacer::insertContentObject(const KElement& object, SheetSide side, const KElement&) {
    constexpr const char* kName = "MarksReplacer::insertContentObject";
    DBG_TRACE_SCOPE(kName);
    const int layer = xmr::intOr(object, u"LayerID", 0);
    int foldingID = 0;
    WString sectionNo;
    const JDF::vWString assembly = xmr::splitBlanks(object.GetAttribute(u"KVX:AssemblyIDs"));
    if (!assembly.empty()) {
        const auto it = std::find(m_assemblyIDs.begin(), m_assemblyIDs.end(), assembly.front());
        if (it != m_assemblyIDs.end()) {
            const size_t k = static_cast<size_t>(it - m_assemblyIDs.begin());
            foldingID = static_cast<int>(2 * k + 1) +
                        (object.GetAttribute(u"KVX:AssemblyFB").equalsIgnoreCase(u"Back") ? 1 : 0);
            if (k < m_sectionNumbers.size())
                sectionNo = m_sectionNumbers[k];
        }
    }
    if (!object.HasAttribute(u"CTM")) {
        DBG_TRACE(DBG::LEVEL_INFO, kName, "ContentObject: no CTM attribute available.");
        return XMR_AUTO_IMPOSITION;
    }
    const std::vector<double> matrix = objNumbers(object.GetAttribute(u"CTM"), 6);
    std::vector<double> clip;
    if (object.HasAttribute(u"ClipBox"))
        clip = objNumbers(object.GetAttribute(u"ClipBox"), 4);
    const std::string clipPath = object.GetAttribute(u"SourceClipPath").getUTF8();
    const char* clipPathText = object.HasAttribute(u"SourceClipPath") ? clipPath.c_str() : nullptr;
    WString posName = object.GetAttribute(u"DescriptiveName");
    const int ord = xmr::intOr(object, u"Ord", 0);
    const int hiddenBy = xmr::intOr(object, u"KVX:HiddenBy", -1);
    const WString ordID = object.GetAttribute(u"OrdID");
    const int orderNumber = xmr::intOr(object, u"OrdID", ord);
    const auto setRotationOf = [&](PlacedPDF& placed) {
        if (object.HasAttribute(u"KVX:PageOrientation")) {
            const int v = object.GetAttribute(u"KVX:PageOrientation").toIntegerStrict();
            placed.setRotation(v != 0 ? 360 - v : 0);
        }
    };

    const auto entry = std::find_if(m_contentObjects.begin(), m_contentObjects.end(),
                                    [&](const XMR_RunListEntry& e) { return e.pageIndex == ord; });
    if (entry == m_contentObjects.end()) {
        if (!m_PDFSheet || !m_useBlankPages || hiddenBy >= 0)
            return XMR_OK;
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Inserting empty ContentObject: LayerID: " << layer << ",   Ord: " << ord
                                                             << ",   OrdID: " << ordID
                                                             << ",   JobPart: " << 0);
        if (posName.empty())
            posName = WString::valueOf(orderNumber + 1);
        PlacedPDF placed(FilePath(), 0, PlacedPDF::Kind::Content, side, matrix.data(),
                         clip.empty() ? nullptr : clip.data(), clipPathText, nullptr,
                         objWide(posName).c_str(), objWide(m_pageListName).c_str(), nullptr,
                         nullptr, orderNumber);
        placed.foldingID = foldingID;
        placed.setSectionNo(objWide(sectionNo).c_str());
        setRotationOf(placed);
        const int amount = getAmount(object, XMR_RunListEntry());
        if (amount >= 0)
            placed.amount = amount;
        m_PDFSheet->addPlacedObject(placed);
        return XMR_OK;
    }

    m_articleIDs.push_back(entry->articleID);
    WString path;
    if (!urlToPath(entry->fileURL, path))
        path.clear();
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "ContentObject: " << path << ",   Page: " << entry->filePage << ",   LayerID: "
                                << layer << ",   Ord: " << ord << ",   OrdID: " << ordID
                                << ",   JobPart: " << 0);
    if (m_PDFSheet) {
        if (posName.empty())
            posName = WString::valueOf(entry->pageIndex + 1);
        WString comment = entry->comment;
        if (comment.empty())
            comment = object.GetAttribute(u"KVX:Comment");
        if (comment.empty())
            comment = object.GetAttribute(u"DescriptiveName");
        const bool emptyPages = isEmptyPagesFile(path);
        if (emptyPages)
            DBG_TRACE(DBG::LEVEL_INFO, kName, "is EmptyPages file");
        const std::wstring documentName = emptyPages ? std::wstring() : objDocumentName(path);
        PlacedPDF placed(emptyPages ? FilePath() : FilePath(path.getWide().c_str()),
                         emptyPages ? 0 : entry->filePage, PlacedPDF::Kind::Content, side,
                         matrix.data(), clip.empty() ? nullptr : clip.data(), clipPathText,
                         documentName.c_str(), objWide(posName).c_str(),
                         objWide(m_pageListName).c_str(), objWide(comment).c_str(),
                         objWide(entry->sourceJobID).c_str(), orderNumber);
        placed.layoutID = layer;
        placed.foldingID = foldingID;
        placed.setSectionNo(objWide(sectionNo).c_str());
        placed.setArticleID(objWide(entry->articleID).c_str());
        placed.setArticleName(objWide(entry->articleName).c_str());
        setRotationOf(placed);
        if (!emptyPages) {
            double box[4];
            if (!entry->trimBox.empty() && objFourNumbers(entry->trimBox, box))
                placed.setPageTrimBox(box);
            if (!entry->mediaBox.empty() && objFourNumbers(entry->mediaBox, box))
                placed.setPageMediaBox(box);
            placed.setPProfile(objWide(entry->outputProfile).c_str());
            placed.setCreator(objWide(entry->creator).c_str());
            placed.setProducer(objWide(entry->producer).c_str());
            placed.setTitle(objWide(entry->title).c_str());
            placed.setAuthor(objWide(entry->author).c_str());
            placed.setSubject(objWide(entry->subject).c_str());
            placed.setKeywords(objWide(entry->keywords).c_str());
            placed.setCreationDate(objWide(entry->creationDate).c_str());
            placed.setModDate(objWide(entry->modDate).c_str());
        }
        const int amount = getAmount(object, *entry);
        if (amount >= 0)
            placed.amount = amount;
        if (!std::all_of(m_processInksUsed.begin(), m_processInksUsed.end(),
                         [](bool b) { return b; })) {
            bool usage[4] = {true, true, true, true};
            if (entry->separationsKnown)
                std::copy(entry->cmykUsage.begin(), entry->cmykUsage.end(), usage);
            else if (entry->placementIndex >= 0 &&
                     !m_pageInfo.getCMYKUsage(entry->placementIndex, usage))
                std::fill(usage, usage + 4, true);
            for (int i = 0; i < 4; ++i)
                m_processInksUsed[i] = m_processInksUsed[i] || usage[i];
        }
        m_PDFSheet->addPlacedObject(placed);
        const WString variant = object.GetAttribute(u"KVX:Variant");
        if (std::find(m_variants.begin(), m_variants.end(), variant) == m_variants.end())
            m_variants.push_back(variant);
        ++m_placedOnSheet;
    }
    return XMR_OK;
}

int MarksReplacer::insertMarkObject(const KElement& object, SheetSide side, const KElement&) {
    constexpr const char* kName = "MarksReplacer::insertMarkObject";
    DBG_TRACE_SCOPE(kName);
    const std::optional<WString> matrixText = xmr::firstPresent(object, u"KVX:XMR_CTM", u"CTM");
    if (!matrixText) {
        DBG_TRACE(DBG::LEVEL_INFO, kName, "MarkObject: no CTM attribute available.");
        return XMR_AUTO_IMPOSITION;
    }
    const std::vector<double> matrix = objNumbers(*matrixText, 6);
    std::vector<double> clip;
    if (const auto clipText = xmr::firstPresent(object, u"KVX:XMR_ClipBox", u"ClipBox"))
        clip = objNumbers(*clipText, 4);
    const std::string clipPath = object.GetAttribute(u"SourceClipPath").getUTF8();
    if (!object.HasAttribute(u"Ord"))
        return XMR_OK;
    const int ord = object.GetAttribute(u"Ord").toIntegerStrict();
    const auto entry = std::find_if(m_markObjects.begin(), m_markObjects.end(),
                                    [&](const XMR_RunListEntry& e) { return e.pageIndex == ord; });
    if (entry == m_markObjects.end())
        return XMR_OK;
    WString path;
    if (!urlToPath(entry->fileURL, path))
        path.clear();
    DBG_TRACE(DBG::LEVEL_INFO, kName, "MarkObject: " << path << ", Page: " << entry->filePage);
    if (m_PDFSheet) {
        const PlacedPDF placed(FilePath(path.getWide().c_str()), entry->filePage,
                               PlacedPDF::Kind::Mark, side, matrix.data(),
                               clip.empty() ? nullptr : clip.data(),
                               object.HasAttribute(u"SourceClipPath") ? clipPath.c_str() : nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, -1);
        m_PDFSheet->addPlacedObject(placed);
        // The page being built is appended as the next page of the sheet document.
        if (m_previewMode && std::none_of(m_markObjectPages.begin(), m_markObjectPages.end(),
                                          [&](const auto& e) { return e.first == object; }))
            m_markObjectPages.emplace_back(object, m_PDFSheet->numPages());
    }
    ++m_placedOnSheet;
    return XMR_OK;
}

bool MarksReplacer::checkTransparencies(SheetSide side) {
    DBG_TRACE_SCOPE("MarksReplacer::checkTransparencies");
    const bool error = m_transparencyPolicy == "Error";
    if (!m_PDFSheet || (!error && m_transparencyPolicy != "Warning"))
        return true;
    const int32_t pages = m_PDFSheet->numPages();
    if (pages <= 0 || !m_PDFSheet->sheetHasTransparency(pages - 1, 1))
        return true;
    WString text = m_layoutName;
    if (!m_sheetName.empty()) {
        if (!text.empty())
            text += " / ";
        text += m_sheetName + " / " + (side == SheetSide::Front ? "Front" : "Back");
    }
    auditMessage(__FILE__, __LINE__, u"LayersHaveTransparencies", error ? 4 : 3, text);
    return !error;
}
