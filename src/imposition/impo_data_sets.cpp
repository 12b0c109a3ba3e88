/*
 * Keeps the parameters, job pages and results of an imposition run, and moves each set between
 * reset, default and validated. A new ImpoDataIn is usable at once, because its constructor runs
 * invalidate, which ends in setDefault. Its validate repairs values in place where it can, refuses
 * the set where it can't, and records the outcome through set before the base class answers.
 * ImpoDataOut clears its results on a reset but keeps the display settings, and ImpoJobDataIn does
 * the same work for the page list and its segments. The overrides also call their base versions,
 * so the base state has to stay in step with the records held here.
 */
#include "imposition/impo_data_sets.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

// The record must exist before the body runs, since invalidate writes through params_ straight
// away.
ImpoDataIn::ImpoDataIn() : params_(std::make_unique<ImpoDataRec>()) {
    DBG_TRACE_SCOPE("ImpoDataIn::ImpoDataIn");
    ImpoDataIn::invalidate();
}

ImpoDataIn::~ImpoDataIn() {
    DBG_TRACE_SCOPE("ImpoDataIn::~ImpoDataIn");
}

// Does more than setDefault: the members written directly here are not touched by the defaults, so
// calling setDefault alone keeps whatever they held.
void ImpoDataIn::invalidate() {
    DBG_TRACE_SCOPE("ImpoDataIn::invalidate");
    DataIn::invalidate();
    // The members the defaults leave alone take their unset values here; everything else is
    // written by setDefault.
    ImpoMarksParams& m = params_->PrintLayout.Marks;
    m.ColorBar.rotationFlag = 0;
    m.ColorBar.flags[2] = 0;
    m.ColorBar.flags[3] = 0;
    m.registerMarkMode = -1;
    // Covers entries 2 to 7 only. Entries 0 and 1 get 0 from setImpoLayoutDefaults.
    std::fill(m.registerMarkValues + 2, m.registerMarkValues + 8, -1.0);
    // A scale of -1 would mirror every register mark drawn from it; the scale keeps 1.
    m.registerMarkScale = 1.0;
    setDefault();
}

namespace {

// Sizes are in points, 72 to the inch: 10000 mm / 25.4 * 72 is 28346.46, with the fraction
// dropped.
constexpr double kImpoOpenMediaWidth = 28346.0;   // 10 m
constexpr double kImpoOpenMediaHeight = 141732.0; // 50 m

// Gives a size so large that it stands for open media. Since the name is not FromSCB, a template's
// contents box leaves such a size alone until the name is changed.
void setImpoOpenMediaSize(MediaSize& size) {
    size.name = L"ProofOpenMediaSize";
    size.dimension[0] = kImpoOpenMediaWidth;
    size.dimension[1] = kImpoOpenMediaHeight;
    const double box[4] = {0, 0, kImpoOpenMediaWidth, kImpoOpenMediaHeight};
    std::copy(box, box + 4, size.printableArea);
}

// The target must have room for three values, always in the order offset, length, width. Nothing
// checks this, as the array arrives as a bare pointer.
void setImpoOWL(double* owl, double offset, double length, double width) {
    owl[0] = offset;
    owl[1] = length;
    owl[2] = width;
}

// Every default of one parameter set but its own reference and the page-proofer switch that
// only the record's construction sets.
void setImpoLayoutDefaults(ImpoLayoutParams& L) {
    // The values set from here on pass validate for method 1 as they stand: one master page, a 1
    // by 1 layout and media assignments of 0.
    ImpoMediaRec& media = L.Media;
    std::fill(media.theMAssign, media.theMAssign + 4, 0);
    media.numMediaTypes = 0;
    for (MediaSize* size : {&media.Body, &media.Cover, &media.Insert, &media.Insert1})
        setImpoOpenMediaSize(*size);
    media.theMConfigInfo.vMediaTypes.clear();
    // Must follow the loop above, because the types copy the sizes just set. Insert1 gets a size
    // but no type, so the list has three entries and numMediaTypes becomes 3.
    for (const MediaSize* size : {&media.Body, &media.Cover, &media.Insert}) {
        MediaTypeRec type;
        type.Resource.name = size->name;
        type.Resource.identifier = L"-1";
        std::copy(size->dimension, size->dimension + 2, type.dimension);
        std::copy(size->printableArea, size->printableArea + 4, type.printableArea);
        media.theMConfigInfo.vMediaTypes.push_back(type);
    }
    media.numMediaTypes = static_cast<int32_t>(media.theMConfigInfo.vMediaTypes.size());
    media.flag = 0;
    L.ExposingWindow = ExposingWindowRec();

    L.spreadType = 1;
    // An all-zero box has no area, and validate answers that by forcing fromPDFMode to 1, the
    // value also set below. A real box needs its third value above the first and its fourth above
    // the second.
    std::fill(L.spreadBox, L.spreadBox + 4, 0.0);
    L.spreadOrientation = 0;
    L.spreadAxis = 0;
    L.pdfTrimSize[0] = L.pdfTrimSize[1] = 0;
    L.pdfTrimSizeMode = 0;

    FoldingSchemaRec& schema = L.FoldingSchema;
    schema.name.clear();
    schema.numberUpX = schema.numberUpY = 1;
    schema.autoGaps = 0;
    schema.pages.clear();
    schema.rotate = 0;
    schema.alternateRotation = 0;
    schema.spareInt = 0; // the master page the run works on
    schema.gripper = 0;
    schema.gripperMargin = 0;

    L.numberUpX = L.numberUpY = 1;
    std::fill(L.signatureMargin, L.signatureMargin + 4, 0.0);
    L.signatureMarginMode = L"center";
    L.pageDistributionType = PageDistribution::kPerfectBound;
    L.pageDistributionMode = 1;
    L.spareFlags[0] = L.spareFlags[1] = 0;
    L.creepMode = L"off";
    L.creepValue = 0;
    L.creepFlag = 0;
    L.fromPDFMode = 1;
    L.pageProofer = 0;
    // Method 1 fails validation without a master page, so the defaults supply one. Assigning the
    // whole list replaces earlier pages, so repeated resets don't pile them up.
    ImpoMasterPage page;
    page.name = L"Default";
    page.sizeName = L"FromPDF";
    page.pagePositionMode = 5;
    page.swapLeftRightForEvenPages = 1;
    page.swapTopBottomForEvenPages = 0;
    L.vMasterPages = {page};
    L.signatureBleed = 0;
    L.signatureBleedMode.clear();

    L.ContentRef.name.clear();
    L.ContentRef.identifier = L"-1";
    L.ContentRef.path = OSPath();
    L.MarksRef.name = L"_Internal_Use_VIZZudZ_Template_01";
    L.MarksRef.identifier = L"-1";
    L.MarksRef.path = OSPath();
    L.markDocumentDirectory = OSPath();
    L.outputPath = OSPath();
    L.vReferencedFiles.clear();
    L.numReferencedFiles = 0;
    L.Sig = ImpoSignatureRec();

    L.stepDocsX = L.stepDocsY = 1;
    L.stepDocsFlag = 0;
    L.customNumberUp[0] = L.customNumberUp[1] = -1;
    L.stepDocsGutter[0] = L.stepDocsGutter[1] = 0;
    L.stepRepeatY = L.stepRepeatX = 0;
    L.sequentialStepRepeat = 1;
    // Must be 0 to fit the default spreadType of 1: validate switches it off for that type anyway.
    L.backOnFront = 0;

    ImpoMarksParams& m = L.Marks;
    m.markMode = 0;
    setImpoOWL(m.cutblockCutMarkOWL, 0, 24, 0.3);
    setImpoOWL(m.cutMarkOWL, 8, 24, 0.3);
    setImpoOWL(m.foldMarkOWL, 0, 24, 0.3);
    setImpoOWL(m.collatingMarkOWL, 1, 30, 5);
    m.collatingMarkMode = 0;
    TextMarkParams& info = m.InfoText;
    info.infoTextMethod.clear();
    const double infoPosition[4] = {36, 19, 36, 19};
    std::copy(infoPosition, infoPosition + 4, info.position);
    info.rotation = 1; // a quarter turn: the default 90 degrees as a rotation code
    info.positionCode = L"LL";
    TextMarkContent& text = info.Content;
    text.vInfoTextFields.clear();
    text.dateFormat = L"MM/DD/YY";
    text.timeFormat = L"HH:MM";
    text.numberFormat = L"IMPLICIT";
    text.frontSuffix = L"IMPLICIT";
    text.backSuffix = L"IMPLICIT";
    text.separator.clear();
    text.sheetNames = 0;
    text.jobCommentText.clear();
    text.targetProfileOn = 0;
    text.targetProfile.clear();
    text.sideBySide = 1;
    text.deviceNameOn = 0;
    text.deviceName.clear();
    text.jobIdOn = 0;
    text.jobId.clear();
    text.rasterInfoOn = 0;
    text.rasterInfo.clear();
    info.font = L"Helvetica-Bold";
    info.fontSize = 10;

    ColorBarParams& strip = m.ColorBar;
    strip.name.clear();
    strip.position[0] = 36;
    strip.position[1] = 21;
    strip.rotation = 0;
    // The strip's place without a code: the top of the sheet, the information line's its foot.
    strip.positionCode = L"UR";
    // The same reserved name by which IsControlStripMark recognises a control strip document; the
    // two have to change together.
    strip.Bar.name = L"ZUD_DensityStrip";
    strip.Bar.secondName.clear(); // the strip's mark file
    strip.Bar.vRects.clear();
    strip.Bar.vValues.clear();
    strip.Bar.scale = 1;
    strip.Bar.fieldSize[0] = 14.173; // 5 mm
    strip.Bar.fieldSize[1] = 22.677; // 8 mm
    // Entries 2 and 3 are left out here and reset only by invalidate.
    strip.flags[0] = strip.flags[1] = 0;

    m.vPDFMarks.clear();
    m.DynamicMarks.url.clear();
    m.DynamicMarks.vContents.clear();
    setImpoOWL(m.sheetLayOWL, 0, 30, 5);
    // Assigning a fresh object resets every member, including ones added to the type later, which
    // the member-by-member resets around it would miss.
    m.ColorPickerStrip = ColorPickerStripParams();
    m.registerMarkPlacement.clear();
    m.registerMarkValues[0] = m.registerMarkValues[1] = 0;
    m.PullLay = PullLayParams();
    m.marksColor.clear();
}

// Leaves name, identifier and sheets empty, so method 2 can't pass validate until a template has
// been filled in.
void setImpoTemplateDefaults(ImpoTemplateRef& t) {
    t.Template.name.clear();
    t.Template.identifier.clear();
    t.Template.path = OSPath();
    t.secondPath = OSPath();
    t.creepMode = L"off";
    t.creepValue = 0;
    t.Data.vFiles.clear();
    t.Data.numFiles = 0;
    t.Data.maxOrd = 0;
    t.Data.Sig = ImpoSignatureRec();
    t.Data.templateType = L"FromT";
    t.Data.vLayers.clear();
    t.Data.flag = 0;
    t.Data.titleSuffix.clear();
}

} // namespace

// Selects method 1, the one the layout defaults are complete for.
void ImpoDataIn::setDefault() {
    DBG_TRACE_SCOPE("ImpoDataIn::setDefault");
    DataIn::setDefault();
    ImpoDataRec& r = *params_;
    r.impoMethod = 1;
    r.optionsFlags = 0;
    setImpoLayoutDefaults(r.PrintLayout);
    setImpoTemplateDefaults(r.Template);
}

int32_t ImpoDataIn::get_impoMethod() const {
    DBG_TRACE_SCOPE("ImpoDataIn::get_impoMethod");
    return params_->impoMethod;
}

// Not a pure test: it rewrites assignments, layout counts and modes that are out of range, so the
// parameters may differ afterwards. Callers should use the values only after this has run.
bool ImpoDataIn::validate() {
    constexpr const char* kName = "ImpoDataIn::validate";
    DBG_TRACE_SCOPE(kName);
    ImpoDataRec& r = *params_;
    ImpoLayoutParams& L = r.PrintLayout;
    int32_t* assign = L.Media.theMAssign;
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Validating Parameter for Imposition Method: " << r.impoMethod);
    // Assignments are indexes into the media types. An out-of-range value first gets a fixed
    // fallback, 1 here and 2 for the next entry, and the loop below then fits it to the types that
    // exist.
    if (assign[0] < 0 || assign[0] > 2) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Validation Media Assignment (Media.theMAssign) failed! Set default: 1");
        assign[0] = 1;
    }
    if (assign[1] < 0 || assign[1] > 2) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Validation Media Assignment (Media.theMAssign) failed! Set default: 2");
        assign[1] = 2;
    }
    const int32_t n = L.Media.numMediaTypes;
    // With one or two types an index is cut to the last one; with none it becomes 0. For n = 1 an
    // assignment of 7 in entry 1 first becomes 2, then min(2, 0) = 0. Three or more types need no
    // cut, because 2 is then a valid index.
    for (int i = 0; i < 3; ++i) {
        if (n < 1)
            assign[i] = 0;
        else if (n <= 2)
            assign[i] = std::min(assign[i], n - 1);
    }
    bool valid = false;
    if (r.impoMethod == 1) {
        valid = true;
        const double* b = L.spreadBox;
        // Equal edges count as invalid too, so the default box of zeros lands here. The set stays
        // valid; only the mode changes.
        if (b[0] >= b[2] || b[1] >= b[3]) {
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "Found invalid Spread Box: " << b[0] << "," << b[1] << "," << b[2] << ","
                                                   << b[3] << " -> forcing 'FromPDF' mode.");
            L.fromPDFMode = 1;
        }
        if (L.spreadType == 1 && L.backOnFront) {
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "No Schema Backsurface specified for Work-and-turn or tumble (OneSidedFront "
                      "+ BackOnFront) -> forcing BackOnFront to 'false'...");
            L.backOnFront = 0;
        }
        // Lowers a count to the maximum and never raises one, writing through the reference into
        // the parameters. A consecutive layout with numberUpX 25 goes on with 20.
        auto limit = [&](int32_t& v, int32_t most, const char* axis, const char* type) {
            if (v > most) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Found " << axis << " > " << most << " for Page Distribution Type "
                                   << type << "! -> Restricted " << axis << " to " << most);
                v = most;
            }
        };
        switch (L.pageDistributionType) {
        case PageDistribution::kConsecutive:
            limit(L.numberUpX, 20, "Nx", "Consecutive");
            limit(L.numberUpY, 20, "Ny", "Consecutive");
            break;
        case PageDistribution::kPerfectBound:
            limit(L.numberUpX, 2, "Nx", "PerfectBound");
            limit(L.numberUpY, 2, "Ny", "PerfectBound");
            break;
        case PageDistribution::kSaddleStitched:
        case PageDistribution::kSaddleStitchedSecond:
            limit(L.numberUpX, 2, "Nx", "SaddleStitch");
            limit(L.numberUpY, 2, "Ny", "SaddleStitch");
            // Zero and negative counts pass through limit unchanged, so they need this test. No
            // substitute is chosen; the whole set is refused.
            if (L.numberUpX <= 0) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName, "Found invalid Nx <= 0");
                valid = false;
            }
            if (L.numberUpY <= 0) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName, "Found invalid Ny <= 0");
                valid = false;
            }
            break;
        // Other distribution types have no upper limit on their counts.
        default:
            break;
        }
        if (L.vMasterPages.empty()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "No Master Pages defined (vMasterPages.empty())");
            valid = false;
        }
        if (!valid)
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Validation of Parameters for Imposition Method: " << r.impoMethod
                                                                         << " failed!");
    } else if (r.impoMethod == 2) {
        const ImpoTemplateRef& t = r.Template;
        // The sheets are filled by reading the template, so this check can succeed only after that
        // read; the path alone isn't enough.
        const bool complete = !t.Template.identifier.empty() && !t.Template.name.empty() &&
                              !t.Data.Sig.vSheets.empty();
        if (complete) {
            if (t.Data.templateType == L"Unknown") {
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Validation of Parameters for Imposition Method "
                              << r.impoMethod
                              << ": Template Type unknown! -> Setting it to 'From Template'");
                // Written through r because t is a const reference. Both name the same record, so
                // t sees the new value.
                r.Template.Data.templateType = L"FromT";
            }
            // Reported only: unlike the template type, the mode is neither replaced nor a reason
            // to refuse the set.
            if (t.creepMode == L"Unknown")
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Validation of Parameters for Imposition Method " << r.impoMethod
                                                                            << ": Creep Mode unknown!");
            valid = true;
        } else {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Validation of Parameters for Imposition Method: " << r.impoMethod
                                                                         << " failed!");
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "<<< Actual Template Imposition Parameter >>>"
                          << "\nImposition Template Resource ID          : " << t.Template.identifier
                          << "\nImposition Template Resource Name        : " << t.Template.name
                          << "\n---------------------------------\nImposition Template File Name"
                             "            : "
                          << t.Template.path.getPath()
                          << "\nTemplate Type                            : " << t.Data.templateType
                          << "\nCreep Mode                               : " << t.creepMode
                          << "\nCreep Value                              : " << t.creepValue);
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Number of Sheets in Signature(s): " << t.Data.Sig.vSheets.size());
        }
    } else if (r.impoMethod != 0) {
        // Method 0 skips this warning, yet valid is still false for it as well.
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Invalid Method Selector");
    }
    set(valid);
    // The flag has to be set before this call, since the base class gives the final answer.
    return DataIn::validate();
}

ImpoDataWriter::ImpoDataWriter() {
    DBG_TRACE_SCOPE("ImpoDataWriter::ImpoDataWriter");
}

ImpoDataWriter::~ImpoDataWriter() {
    DBG_TRACE_SCOPE("ImpoDataWriter::~ImpoDataWriter");
}

// invalidate leaves the view and display settings alone, so they get their first values here and
// nowhere else in this class.
ImpoDataOut::ImpoDataOut() : result_(std::make_unique<ImpoOutputRec>()) {
    DBG_TRACE_SCOPE("ImpoDataOut::ImpoDataOut");
    ImpoDataOut::invalidate();
    ImpoOutputRec& r = *result_;
    r.viewMode = 0;
    r.viewScale = 1.0;
    r.sideDistance = 0;
    r.sheetNumber = r.displayFlag = r.displayKind = r.outputScope = 0;
    r.SelectedSurfaceVariants.clear();
    std::fill(r.SujetFrontBox, r.SujetFrontBox + 4, 0.0);
    std::fill(r.SujetBackBox, r.SujetBackBox + 4, 0.0);
}

ImpoDataOut::~ImpoDataOut() {
    DBG_TRACE_SCOPE("ImpoDataOut::~ImpoDataOut");
}

void ImpoDataOut::invalidate() {
    DBG_TRACE_SCOPE("ImpoDataOut::invalidate");
    DataOut::invalidate();
    // The editor's display settings, the selection, the sheet numbers and the colour lists
    // outlive a reset; the result itself does not.
    ImpoOutputRec& r = *result_;
    r.spareText.clear();
    r.vCreatedFiles.clear();
    r.vFiles.clear();
    r.vDocuments.clear();
    r.PrintLayout.vSignatures.clear();
    r.PrintLayout.vLayers.clear();
    r.PrintLayout.Sig.vSheets.clear();
    r.vSpareRects.clear();
    // File and document counts go to 0 to match the emptied lists, while the layout counts, sheet
    // counts and resultState go to -1, which no real count can be.
    r.numFiles = 0;
    r.numDocuments = 0;
    r.runValues[1] = 0;
    r.resultState = -1;
    r.PrintLayout.counts[0] = r.PrintLayout.counts[1] = -1;
    r.PrintLayout.Sig.numSheets = r.PrintLayout.Sig.numSurfaces = -1;
    std::fill(r.PDFTrimBox, r.PDFTrimBox + 4, 0.0);
    std::fill(r.SujetFrontBox, r.SujetFrontBox + 4, 0.0);
    std::fill(r.SujetBackBox, r.SujetBackBox + 4, 0.0);
}

// Either sheets or signatures are enough. With neither, set is not called, so the flag keeps its
// earlier state when the base class decides.
bool ImpoDataOut::validate() {
    constexpr const char* kName = "ImpoDataOut::validate";
    DBG_TRACE_SCOPE(kName);
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Validating Imposition Results");
    if (result_->PrintLayout.Sig.vSheets.empty() && result_->PrintLayout.vSignatures.empty())
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Validation failed!");
    else
        set(true);
    return DataOut::validate();
}

ImpoJobDataParser::ImpoJobDataParser() {
    DBG_TRACE_SCOPE("ImpoJobDataParser::ImpoJobDataParser");
}

ImpoJobDataParser::~ImpoJobDataParser() {
    DBG_TRACE_SCOPE("ImpoJobDataParser::~ImpoJobDataParser");
}

ImpoJobDataIn::ImpoJobDataIn() : pages_(std::make_unique<PagesMetaDataRec>()) {
    DBG_TRACE_SCOPE("ImpoJobDataIn::ImpoJobDataIn");
    ImpoJobDataIn::invalidate();
}

ImpoJobDataIn::~ImpoJobDataIn() {
    DBG_TRACE_SCOPE("ImpoJobDataIn::~ImpoJobDataIn");
}

// Sets state to -1, where setDefault sets 1, so an emptied page record can be told from one
// holding defaults although both have no pages.
void ImpoJobDataIn::invalidate() {
    DBG_TRACE_SCOPE("ImpoJobDataIn::invalidate");
    PagesMetaDataRec& p = *pages_;
    p.segmented = 0;
    p.vPages.clear();
    p.vSegmentStarts.clear();
    p.state = -1;
    p.vEntries.clear();
    JobDataIn::invalidate();
}

void ImpoJobDataIn::setDefault() {
    DBG_TRACE_SCOPE("ImpoJobDataIn::setDefault");
    PagesMetaDataRec& p = *pages_;
    p.vPages.clear();
    p.segmented = 0;
    p.vSegmentStarts.clear();
    p.state = 1;
    p.vEntries.clear();
    parser_.switches[1] = true;
    JobDataIn::setDefault();
}

// Starts from valid and withdraws that on the first segment that begins before its predecessor.
// Equal starts are allowed: 0, 8, 8, 16 passes, while 0, 8, 4 fails at the third entry because 4
// is below 8.
bool ImpoJobDataIn::validate() {
    constexpr const char* kName = "ImpoJobDataIn::validate";
    DBG_TRACE_SCOPE(kName);
    set(true);
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Validating Job Content Parameter");
    const std::vector<int32_t>& starts = pages_->vSegmentStarts;
    // Starting at 1 lets each entry look back at the one before, and a list with no entry or just
    // one passes without a comparison.
    for (std::size_t i = 1; i < starts.size(); ++i)
        if (starts[i] < starts[i - 1]) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Found invalid Job Segmentation! (Possibly a ZAD vPDF bookmark structure is "
                      "not intact)");
            set(false);
            break;
        }
    // An empty page list is only reported and does not clear the flag.
    if (pages_->vPages.empty())
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "No pages to impose!");
    return JobDataIn::validate();
}

} // namespace RIRI
