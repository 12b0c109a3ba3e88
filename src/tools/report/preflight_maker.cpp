// The preflight maker's per-run state and the run's preparation: report options from the
// profile, the per-page arrays, the document ink table, page inks, the output profile's
// fingerprint and the annotation judgement.
#include "tools/report/preflight_maker.h"

#include <cstring>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/press_cmyk.h"
#include "graphics/obj_font.h"
#include "pdf/content/page_annotations.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sep_raster.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_page.h"

namespace {

// Prepares and clears what one preflight run keeps. The profile is copied and turned into report
// options, allocPageState sizes the page-indexed arrays, and buildDocumentInkTable fills the
// document's ink table. That order matters: collectPageInks indexes the arrays by page and then
// overlays the definitions held in documentInks. resetAnalysis empties the same state again, and
// the destructor relies on it.
const char* const kProcessInkNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

} // namespace

PreflightMaker::PreflightMaker(const PreflightProfile* profile)
    : PDFReport({.labRGB = false,
                 .a4 = true,
                 .language = 0,
                 .lengthUnit = kMillimetre,
                 .resolutionUnit = kDotsPerInch,
                 .showFolder = false,
                 .coverageMax = 1}) {
    if (profile) {
        profile_ = *profile;
        applyProfileSettings();
    }
}

PreflightMaker::~PreflightMaker() {
    resetAnalysis();
    dropFontSets();
}

void PreflightMaker::dropFontSets() {
    Object::Release(glyphFonts_);
    // The pointer is cleared so that a second call does not release the same object again.
    glyphFonts_ = nullptr;
    documentFonts_.reset();
}

void PreflightMaker::newStore(int pageCount) {
    store_ = std::make_unique<ReportMessageStore>(pageCount, language());
}

void PreflightMaker::applyProfileSettings() {
    paperWidth = profile_.paperWidth;
    paperHeight = profile_.paperHeight;
    resolutionUnit = profile_.resolutionUnit;
    lengthUnit = profile_.lengthUnit;
    showFolder = (profile_.reportFlags & PreflightProfile::kFlagFolder) != 0;
    const CheckItem& labRGBCheck = item(kGroupColor, Check::CLabRGB);
    // Only a warning or error severity turns the option on; any other severity of the check leaves
    // it off.
    labRGB = labRGBCheck.severity == kSevWarning || labRGBCheck.severity == kSevError;
    const CheckItem& dotArea = item(kGroupColor, Check::CDotArea);
    // With the check ignored, the limit keeps the value set in the constructor. It is a factor,
    // not a percentage: 3.2 allows 320 % ink.
    if (dotArea.severity != kSevIgnore)
        coverageMax = dotArea.getReal(0, 1);
}

void PreflightMaker::allocPageState(int pageCount, int initialFlags) {
    // A negative count becomes 0, because converted to size_t it would ask for an enormous array.
    pageCount_ = pageCount < 0 ? 0 : pageCount;
    const size_t n = static_cast<size_t>(pageCount_);
    mediaBoxes.assign(n, {0, 0, 0, 0});
    trimBoxes.assign(n, {0, 0, 0, 0});
    // For three pages this gives slots 0 to 3, with 3 for the document, while the box arrays above
    // end at 2. An index valid here can therefore be out of range there.
    pdfxFlags.assign(n + 1, initialFlags);
    separatedPages.assign(n + 1, 0);
    pageInks.clear();
    // The clear before it matters: resize alone would keep the tables an earlier run left in the
    // slots.
    pageInks.resize(n + 1);
    colorSpaceSets.clear();
    colorSpaceSets.resize(n + 1);
    inkedPlates.assign(n + 1, {0, 0, 0, 0});
    coverage.clear();
    // Without the flag the vector stays empty, so it must not be indexed by page unless its size
    // is checked.
    if (profile_.reportFlags & PreflightProfile::kFlagInkCov)
        coverage.resize(n);
    separatedPageCount = 0;
}

SColTable* PreflightMaker::buildDocumentInkTable(PDFTool* doc, DPartNode* root, int records,
                                                 ColorBookLookup lookup, void* lookupData) {
    if (!doc)
        return nullptr;
    // The member owns the table. The pointer returned is borrowed and ends with the next call of
    // this method or with resetAnalysis.
    documentInks = std::make_unique<SColTable>(20);
    SColTable* table = documentInks.get();
    auto collect = [&](int32_t first, int32_t last) {
        // A document without pages arrives here as the range 0 to -1 and is dropped.
        if (first < 0 || last < first)
            return;
        doc->fillColorTable(table, first, last, InkOutput::Own);
        doc->adaptInks(table, first, last);
    };
    if (root) {
        for (int32_t r = 0; r < records; ++r) {
            DPartNode* record = root->getRecord(r);
            if (!record)
                break;
            // Room for a first and a last page per range, plus one spare pair: three ranges give
            // eight entries, and a record without ranges still has a valid buffer.
            std::vector<int32_t> ranges(static_cast<size_t>(record->countRanges()) * 2 + 2);
            const int32_t n = record->listPageRanges(ranges.data());
            for (int32_t i = 0; i < n; ++i)
                collect(ranges[static_cast<size_t>(2 * i)], ranges[static_cast<size_t>(2 * i + 1)]);
        }
    } else {
        collect(0, doc->numPages() - 1);
    }
    if (lookup) {
        for (int i = 0; i < table->getCount(); ++i) {
            SColor* ink = table->at(i);
            if (!ink || !ink->getName())
                continue;
            std::unique_ptr<SColor> found = lookup(ink->getName(), lookupData);
            if (!found)
                continue;
            // The book decides kind, overprint, purpose, table name and alias; the ink's colour
            // values are not taken from it.
            ink->setType(found->getType());
            ink->setOverprint(found->getOverprint());
            ink->setPurpose(found->getPurpose());
            ink->setTableName(found->getTableName());
            ink->setAlias(found->getAlias());
            // Layer 1 records that the book knows the ink. checkSpotColor reports an ink whose
            // layer is 0 as missing from the tables.
            ink->setLayer(1);
        }
    }
    return table;
}

void PreflightMaker::collectPageInks(SColTable& table, int page, DieLines dieLines) {
    // The page index may equal pageCount_, which selects the document's own slot.
    if (page < 0 || page > pageCount_)
        return;
    const size_t slot = static_cast<size_t>(page);
    for (int plate = 0; plate < 4; ++plate)
        if (inkedPlates[slot][static_cast<size_t>(plate)] &&
            !table.contains(kProcessInkNames[plate]))
            table.add(std::make_unique<SColor>(kProcessInkNames[plate], kColorNormal, 0, nullptr,
                                               0));
    // A finished ink table for the slot takes precedence; the colour-space record is used only
    // when there is none.
    if (pageInks[slot])
        table.merge(*pageInks[slot], SColTable::Merged::All);
    else if (colorSpaceSets[slot])
        table.addColorSpaces(*colorSpaceSets[slot],
                             {.processOutput = false, .includeProcessNames = false});
    // The matching inks take the document table's definitions (values, kind and purpose,
    // overprint, output, layer).
    if (documentInks)
        table.takeSettings(*documentInks, {.values = true,
                                           .typeAndPurpose = true,
                                           .overprint = true,
                                           .output = true,
                                           .layer = true});
    // This has to follow takeSettings, which brings in both the type tested here and an output
    // setting that would overwrite this one.
    if (dieLines == DieLines::Marked)
        for (int i = 0; i < table.getCount(); ++i)
            if (table.at(i) && table.at(i)->getType() == kColorDieline)
                table.at(i)->setOutput(kOutputIgnore);
}

void PreflightMaker::readOutputProfileFingerprint(PDFTool& doc) {
    CosObj profile = CosNewNull();
    if (!doc.hostFrame([&] {
            CosObj intent = PDFTool::getGTSOutputIntent(doc.getCosDoc());
            if (CosObjGetType(intent) == CosDict)
                profile = pdfDictGet(intent, "DestOutputProfile");
        }))
        return;
    if (CosObjGetType(profile) != CosStream)
        return;
    std::vector<char> header;
    // An ICC header is 128 bytes long; a shorter stream leaves the fingerprint as it was.
    if (!pdfReadStreamData(profile, header, 128) || header.size() < 128)
        return;
    outputProfileFingerprint = iccProfileIdNumber(reinterpret_cast<const uint8_t*>(header.data()));
}

int PreflightMaker::checkAnnotations(PDFTool& doc, int page, bool clearPrint) {
    // Unlike collectPageInks, this refuses the document slot, since trimBoxes has no entry for it.
    if (page < 0 || page >= pageCount_)
        return 0;
    return doc.hostFrame(5, [&] {
        int state = 0;
        PageHolder holder(doc.getPDDoc(), page);
        state = judgePageAnnotations(holder.obj(), trimBoxes[static_cast<size_t>(page)].data(),
                                     clearPrint);
        return state;
    });
}

void PreflightMaker::resetAnalysis() {
    mediaBoxes.clear();
    trimBoxes.clear();
    pdfxFlags.clear();
    separatedPages.clear();
    pageInks.clear();
    colorSpaceSets.clear();
    inkedPlates.clear();
    coverage.clear();
    documentInks.reset();
    separatedPageCount = 0;
    fixCount = 0;
    // With the count at 0 the page range tests refuse real pages, so the emptied arrays are not
    // indexed until allocPageState has run again.
    pageCount_ = 0;
}
