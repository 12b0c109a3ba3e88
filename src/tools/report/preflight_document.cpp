// The document checks of a preflight run: PDF version range, PDF/VT structure and size,
// creator and producer lists, permissions, file size, page count, layers, the output intent,
// and Trapped, Title and the dates, which a fix run may also set.
#include "tools/report/preflight_maker.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/text_convert.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"

namespace {

// A title from a file name: bytes 32 to 127 stay a plain string, anything else becomes
// UTF-16BE text with its byte-order mark (the name is UTF-8).
std::string titleStringOf(const std::string& name) {
    // An empty name never enters the loop, so it counts as plain and comes back empty.
    bool plain = true;
    for (unsigned char c : name)
        plain = plain && c >= 32 && c <= 127;
    if (plain)
        return name;
    std::string out("\xFE\xFF", 2);
    // Each UTF-16 unit goes out high byte first, to agree with the mark FE FF. The letter Ä,
    // U+00C4, becomes the bytes 00 C4. A character beyond U+FFFF takes two units, and so four
    // bytes.
    for (char16_t u : utf8ToUtf16(name)) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return out;
}

// The document information dictionary, or the null object.
CosObj infoDictOf(PDFTool& doc) {
    // The null object is the answer when fetching the dictionary raises an error, so a caller that
    // writes to the result must test its type first, as checkDocumentTitle does.
    CosObj info = CosNewNull();
    DURING
    info = CosDocGetInfoDict(doc.getCosDoc());
    HANDLER
    info = CosNewNull();
    END_HANDLER
    return info;
}

// Negative, zero or positive as the first version is lower than, equal to or higher than the
// second. The major number decides, and the minor counts only when the majors agree: 1.7 against
// 2.0 gives -1, 1.7 against 1.4 gives 1.
int compareVersions(int major, int minor, int otherMajor, int otherMinor) {
    if (major != otherMajor)
        return major < otherMajor ? -1 : 1;
    return minor < otherMinor ? -1 : minor > otherMinor ? 1 : 0;
}

} // namespace

// The PDF version against the profile's lowest and highest, and the PDF/VT records.
void PreflightMaker::checkDocumentVersion(PDFTool& doc, ReportMessage& scratch,
                                          DPartNode* records) {
    // Version 1.0 is the starting value, which stands wherever getPDFVersion writes nothing.
    int16_t major = 1, minor = 0;
    doc.getPDFVersion(&major, &minor);
    // Both bounds need two values, major and minor, and a check with fewer is skipped. The bounds
    // themselves pass: with a minimum of 1.4, a 1.4 file gives no finding and a 1.3 file does.
    const CheckItem& pdfMin = item(kGroupDocument, Check::PDFMin);
    if (pdfMin.severity && pdfMin.count() >= 2 &&
        compareVersions(major, minor, pdfMin.getInt(0), pdfMin.getInt(1)) < 0)
        addDocumentMessage(scratch, kGroupDocument, Check::PDFMin, pdfMin.severity,
                           format("IDS_PDFR_DOC_PDFMIN", {int(major), int(minor), pdfMin.getInt(0),
                                                          pdfMin.getInt(1)}));
    const CheckItem& pdfMax = item(kGroupDocument, Check::PDFMax);
    if (pdfMax.severity && pdfMax.count() >= 2 &&
        compareVersions(major, minor, pdfMax.getInt(0), pdfMax.getInt(1)) > 0)
        addDocumentMessage(scratch, kGroupDocument, Check::PDFMax, pdfMax.severity,
                           format("IDS_PDFR_DOC_PDFMAX", {int(major), int(minor), pdfMax.getInt(0),
                                                          pdfMax.getInt(1)}));

    // The records are optional, and a null pointer skips both PDF/VT checks. The pages counted
    // through the records must equal the document's page count; a difference either way is a
    // finding.
    const CheckItem& vtBad = item(kGroupDocument, Check::PDFVTBad);
    if (vtBad.severity && records && records->countPages() != doc.numPages())
        addDocumentMessage(scratch, kGroupDocument, Check::PDFVTBad, vtBad.severity,
                           text("IDS_PDFR_DOC_PDFVT_BAD").c_str());
    const CheckItem& vtSize = item(kGroupDocument, Check::PDFVTSize);
    if (vtSize.severity && records) {
        const int32_t count = records->countRecords();
        // Without a value in the profile the limit is 1000 records. Exactly 1000 still pass, and
        // 1001 are reported.
        const int32_t limit = vtSize.hasValues() ? vtSize.getInt(0) : 1000;
        if (count > limit)
            addDocumentMessage(scratch, kGroupDocument, Check::PDFVTSize, vtSize.severity,
                               format("IDS_PDFR_DOC_PDFVT_SIZE", {count}));
    }
}

// Creator and producer: known, on the allow list, not on the deny list.
void PreflightMaker::checkDocumentProducer(PDFTool& doc, ReportMessage& scratch) {
    // Both texts live in the shared work buffer, one slot of kInfoSlot bytes each, so nothing may
    // write to it until the last list has been matched. They start as empty strings, so the tests
    // below have something defined to read.
    char* creator = work;
    char* producer = work + kInfoSlot;
    creator[0] = producer[0] = 0;
    {
        CosObj info = infoDictOf(doc);
        getInfoText(info, creator, kInfoSlot, "Creator");
        getInfoText(info, producer, kInfoSlot, "Producer");
    }
    const CheckItem& unknown = item(kGroupDocument, Check::ProducerUnknown);
    // One missing entry is enough, and a document lacking both still gets a single finding.
    if (unknown.severity && (!creator[0] || !producer[0]))
        addDocumentMessage(scratch, kGroupDocument, Check::ProducerUnknown, unknown.severity,
                           text("IDS_PDFR_DOC_CREATOR_UNKNOWN").c_str());
    // Stays false when the allow list is off or empty, so that the deny list then applies in full.
    bool accepted = false;
    const CheckItem& allowList = item(kGroupDocument, Check::ProducerIs);
    if (allowList.severity && allowList.hasText()) {
        const char* list = allowList.text().c_str();
        // A match of either creator or producer accepts the document.
        accepted = matchesList(creator, list, LetterCase::Ignored) ||
                   matchesList(producer, list, LetterCase::Ignored);
        if (!accepted)
            addDocumentMessage(scratch, kGroupDocument, Check::ProducerIs, allowList.severity,
                               format("IDS_PDFR_DOC_CREATOR_POSLIST", {list}));
    }
    const CheckItem& denyList = item(kGroupDocument, Check::ProducerNot);
    // Acceptance by the allow list overrides the deny list: an allowed creator with a denied
    // producer gives no finding. A document that fails the first list and matches the second gets
    // both findings.
    if (denyList.severity && denyList.hasText() && !accepted) {
        const char* list = denyList.text().c_str();
        if (matchesList(creator, list, LetterCase::Ignored) ||
            matchesList(producer, list, LetterCase::Ignored))
            addDocumentMessage(scratch, kGroupDocument, Check::ProducerNot, denyList.severity,
                               format("IDS_PDFR_DOC_CREATOR_NEGLIST", {list}));
    }
}

// Permissions to change, save and print, and the file's size.
void PreflightMaker::checkDocumentPermissions(PDFTool& doc, bool mayModify,
                                              ReportMessage& scratch) {
    // This finding follows the caller's mayModify, while saving and printing below are asked of
    // the document itself.
    const CheckItem& changes = item(kGroupDocument, Check::DocChanges);
    if (changes.severity && !mayModify)
        addDocumentMessage(scratch, kGroupDocument, Check::DocChanges, changes.severity,
                           text("IDS_PDFR_DOC_CHANGES").c_str());
    const CheckItem& save = item(kGroupDocument, Check::DocSave);
    if (save.severity && !doc.checkPermissions({.save = true}))
        addDocumentMessage(scratch, kGroupDocument, Check::DocSave, save.severity,
                           text("IDS_PDFR_DOC_SAVE").c_str());
    const CheckItem& print = item(kGroupDocument, Check::DocPrint);
    if (print.severity && !doc.checkPermissions({.print = true}))
        addDocumentMessage(scratch, kGroupDocument, Check::DocPrint, print.severity,
                           text("IDS_PDFR_DOC_PRINT").c_str());
    const CheckItem& size = item(kGroupDocument, Check::DocSize);
    if (size.severity) {
        const int64_t bytes = doc.getFileSize();
        // Sizes are compared in whole MiB, rounded down: with a limit of 10, a file of 10.9 MiB
        // counts as 10 and passes, and one of 11 MiB is reported. A size of zero or less becomes 0
        // before the division, as a negative one would turn into a huge unsigned number.
        const uint64_t mib = bytes > 0 ? static_cast<uint64_t>(bytes) / 1048576u : 0;
        const int32_t limit = size.hasValues() ? size.getInt(0) : 1024;
        // The sign is tested first because a negative limit would become huge in the cast and let
        // everything pass. As written, a negative limit reports every file.
        if (limit < 0 || mib > static_cast<uint64_t>(limit))
            addDocumentMessage(scratch, kGroupDocument, Check::DocSize, size.severity,
                               format("IDS_PDFR_DOC_SIZE",
                                      {static_cast<int>(std::min<uint64_t>(mib, 2147483647u)),
                                       size.hasValues() ? size.getInt(0) : 0}));
    }
}

// The page count against the profile's, by its relation.
void PreflightMaker::checkPageCount(ReportMessage& scratch) {
    const CheckItem& number = item(kGroupPage, Check::PNumber);
    if (!number.severity || !number.hasValues())
        return;
    const int n = countedPages, c = number.getInt(0);
    // A missing second value means relation 0, the same as an explicit zero.
    const int compare = number.count() >= 2 && number.getInt(1) != 0 ? number.getInt(1) : 0;
    const char* relationKey = nullptr;
    // The relation names the condition that is reported, not the one that is wanted. With relation
    // 2 and a count of 4, three pages give a finding and four do not. A relation outside 0 to 3
    // leaves the key null and reports nothing.
    switch (compare) {
    case 0:
        relationKey = n != c ? "IDS_PDFR_NOTEQUAL" : nullptr;
        break;
    case 1:
        relationKey = n == c ? "IDS_PDFR_EQUAL" : nullptr;
        break;
    case 2:
        relationKey = n < c ? "IDS_PDFR_SMALLER" : nullptr;
        break;
    case 3:
        relationKey = n > c ? "IDS_PDFR_GREATER" : nullptr;
        break;
    default:
        break;
    }
    if (relationKey) {
        const std::string relation = text(relationKey);
        addDocumentMessage(scratch, kGroupPage, Check::PNumber, number.severity,
                           format("IDS_PDFR_PAGE_NUMBER", {n, relation.c_str(), c}));
    }
}

// Optional content (and variable-data layers): PDF/X-4 only.
void PreflightMaker::checkOptionalContent(PDFTool& doc, ReportMessage& scratch) {
    // The result selects the messages: 1 gives the first, 2 the second and 3 both. With 0 the
    // flags below stay untouched as well.
    const int layers = doc.findVDPMarksOCG();
    if (layers == 0)
        return;
    const CheckItem& layerCheck = item(kGroupContent, Check::OLayers);
    if (layerCheck.severity) {
        if (layers == 1 || layers == 3)
            addDocumentMessage(scratch, kGroupContent, Check::OLayers, layerCheck.severity,
                               text("IDS_PDFR_CONTENT_LAYERS").c_str());
        // This message goes out as information, whatever severity the profile gives the check.
        if (layers == 2 || layers == 3)
            addDocumentMessage(scratch, kGroupContent, Check::OLayers, kSevInfo,
                               text("IDS_PDFR_CONTENT_VDPLAYERS").c_str());
    }
    // Keeps at most the PDF/X-4 flag in the last entry. It stands outside the severity test, so
    // switching the finding off does not change the PDF/X result. A flag already cleared stays
    // cleared.
    if (!pdfxFlags.empty())
        pdfxFlags.back() &= kPDFX4;
}

// The output intent: present, embedded, and not on the profile's list.
void PreflightMaker::checkOutputIntent(PDFTool& doc, ReportMessage& scratch) {
    // Reuses the work buffer that held the creator and producer, so those texts must be finished
    // with by now.
    char* name = work;
    bool embedded = false;
    const bool hasIntent = doc.exportOutputIntentProfile(&embedded, name, nullptr);
    // The fingerprint is read whether or not the two checks below are switched on.
    if (hasIntent && embedded)
        readOutputProfileFingerprint(doc);
    const CheckItem& noIntent = item(kGroupPDFX, Check::XNoOI);
    if (noIntent.severity) {
        // A missing intent and one without an embedded profile exclude each other, so at most one
        // of these findings appears.
        if (!hasIntent)
            addDocumentMessage(scratch, kGroupPDFX, Check::XNoOI, noIntent.severity,
                               text("IDS_PDFR_PDFX_INTENT_MISSING").c_str());
        else if (!embedded)
            addDocumentMessage(scratch, kGroupPDFX, Check::XNoOI, noIntent.severity,
                               text("IDS_PDFR_PDFX_INTENT_NOTEMBEDDED").c_str());
    }
    const CheckItem& intentList = item(kGroupPDFX, Check::XOINot);
    // The list names the accepted intents: a name that matches none of them is reported. Without
    // an embedded profile the name is not compared at all.
    if (intentList.severity && intentList.hasText() && hasIntent && embedded &&
        !matchesList(name, intentList.text().c_str(), LetterCase::Ignored))
        addDocumentMessage(scratch, kGroupPDFX, Check::XOINot, intentList.severity,
                           format("IDS_PDFR_PDFX_INTENT_ISNOT", {intentList.text().c_str()}));
}

// The title: missing, it is set from the file's name where the run repairs.
void PreflightMaker::checkDocumentTitle(PDFTool& doc, bool repair, ReportMessage& scratch) {
    const CheckItem& title = item(kGroupPDFX, Check::XTitle);
    if (!title.severity)
        return;
    CosObj info = infoDictOf(doc);
    char titleText[kInfoSlot];
    // A title that is present ends the check; the file name never replaces it.
    if (getInfoText(info, titleText, sizeof titleText, "Title"))
        return;
    int severity = title.severity;
    std::string name;
    // The dictionary test matters because the new title is written into this object, and
    // infoDictOf may have returned null. If any condition fails, the finding keeps the profile's
    // severity.
    if (fixable(repair, title) && CosObjGetType(info) == CosDict &&
        doc.getFileName(&name, nullptr) && !name.empty()) {
        // The length test keeps a file called just ".pdf" from ending up with an empty title.
        // "Report.pdf" becomes "Report", while "Report.Pdf" stays whole, as only the two spellings
        // below are cut.
        if (name.size() > 4) {
            const std::string tail = name.substr(name.size() - 4);
            if (tail == ".pdf" || tail == ".PDF")
                name.resize(name.size() - 4);
        }
        const std::string value = titleStringOf(name);
        // Set only after the put has returned, so a store that breaks off inside the frame is not
        // reported as fixed.
        bool stored = false;
        doc.hostFrame([&] {
            CosDoc cos = doc.getCosDoc();
            CosDictPutKeyString(
                info, "Title",
                CosNewString(cos, false, value.data(), static_cast<ASTArraySize>(value.size())));
            stored = true;
        });
        if (stored)
            severity = kSevFixed;
    }
    addDocumentMessage(scratch, kGroupPDFX, Check::XTitle, severity,
                       text("IDS_PDFR_PDFX_TITLE").c_str());
}

// Runs the checks in a fixed order, which is also the order of their findings. The result is true
// whatever was found; problems show only in the messages and flags.
bool PreflightMaker::checkDocument(PDFTool& doc, Changes changes, FixUps fix,
                                   ReportMessage& scratch, DPartNode* records) {
    const bool mayModify = changes == Changes::Permitted;
    // Only a fix run on a document that may change sets Trapped, Title or the dates.
    const bool repair = mayModify && fix == FixUps::Applied;
    checkDocumentVersion(doc, scratch, records);
    checkDocumentProducer(doc, scratch);
    checkDocumentPermissions(doc, mayModify, scratch);
    checkPageCount(scratch);
    checkOptionalContent(doc, scratch);
    checkOutputIntent(doc, scratch);

    // Trapped, title and dates: a fix run may set them.
    const CheckItem& trapped = item(kGroupPDFX, Check::XTrapped);
    // Only the state 2 is a finding; other values pass silently.
    if (trapped.severity && doc.getTrapped() == 2) {
        int severity = trapped.severity;
        // setTrapped is called only when the fix is allowed, with the profile's first value or
        // else 0. The finding turns to fixed only if the call succeeds.
        if (fixable(repair, trapped) && doc.setTrapped(trapped.hasValues() ? trapped.getInt(0) : 0))
            severity = kSevFixed;
        addDocumentMessage(scratch, kGroupPDFX, Check::XTrapped, severity,
                           text("IDS_PDFR_PDFX_TRAPPED").c_str());
    }
    checkDocumentTitle(doc, repair, scratch);
    const CheckItem& dates = item(kGroupPDFX, Check::XDate);
    if (dates.severity) {
        CosObj info = infoDictOf(doc);
        char created[kInfoSlot], modified[kInfoSlot];
        // Both dates must be there, and a document lacking one or both gets one finding. ModDate
        // is read only after CreationDate was found.
        const bool both = getInfoText(info, created, sizeof created, "CreationDate") &&
                          getInfoText(info, modified, sizeof modified, "ModDate");
        if (!both) {
            int severity = dates.severity;
            // As with Trapped, the finding is sent either way, and success changes only its
            // severity.
            if (fixable(repair, dates) && doc.setDocInfo(nullptr, nullptr, nullptr))
                severity = kSevFixed;
            addDocumentMessage(scratch, kGroupPDFX, Check::XDate, severity,
                               text("IDS_PDFR_PDFX_DATE").c_str());
        }
    }
    return true;
}
