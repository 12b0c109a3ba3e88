// The editor's starting imposition: a four-page fold "F4-1 2x1" on a 35 by 50 cm sheet of a
// "QP 74" press, two-sided, one A4 master page, information line, colour bar, register and
// pull-lay marks. Every value the editor does not set keeps the engine's unset value.
#include "impose_editor/job_res.h"

#include <algorithm>
#include <vector>

#include "impose_editor/settings.h"
#include "imposition/impo_data_sets.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"
#include "view/qvx_properties.h"

namespace {

constexpr double kSheetWidth = 1417.3228; // 500 mm
constexpr double kSheetHeight = 992.1260; // 350 mm
constexpr double kA4Width = 595.2756;     // 210 mm
constexpr double kA4Height = 841.8898;    // 297 mm

void emptySignature(ImpoSignatureRec& sig) {
    sig.Head.dimensionX = 0;
    sig.Head.dimensionY = 0;
    sig.vSheets.clear();
    sig.numSheets = 0;
}

void setMedia(ImpoMediaRec& media) {
    const int32_t assign[4] = {1, 2, 2, 0};
    std::copy(assign, assign + 4, media.theMAssign);
    media.numMediaTypes = 3;
    MediaTypeRec type;
    type.Resource.name = L"35x50";
    type.Resource.identifier.clear();
    type.Resource.path = OSPath();
    type.flag = 0;
    type.dimension[0] = kSheetWidth;
    type.dimension[1] = kSheetHeight;
    const double area[4] = {0, 0, kSheetWidth, kSheetHeight};
    std::copy(area, area + 4, type.printableArea);
    type.spareDouble = 0;
    type.spareInt = -1;
    media.theMConfigInfo.vMediaTypes.assign(3, type);
    media.flag = 1;
}

// The press's exposing window and the media's imaging area are one description (the sheet's
// offset in the window, the window's width and height): set together here, so the sheets
// written hold the medium where the window places it and their content inside their boxes.
void setPressWindow(ImpoLayoutParams& layout, const double window[4], const wchar_t* press) {
    ImpoNamedRect& area = layout.Media.ImagingArea;
    std::copy(window, window + 4, area.rect);
    area.secondName = press;
    ExposingWindowRec& w = layout.ExposingWindow;
    w.name.clear();
    w.x = window[0];
    w.y = window[1];
    w.width = window[2];
    w.height = window[3];
    w.sizeName = press;
}

// The body medium and the press window as a ticket of these defaults reads back: without them
// the engine would lay a new job out on its open proof medium of 10 by 50 metres.
void setBodyAndWindow(ImpoLayoutParams& layout) {
    ImpoMediaRec& media = layout.Media;
    const MediaTypeRec& first = media.theMConfigInfo.vMediaTypes.front();
    media.Body.name = first.Resource.name;
    media.Body.dimension[0] = first.dimension[0];
    media.Body.dimension[1] = first.dimension[1];
    std::copy(first.printableArea, first.printableArea + 4, media.Body.printableArea);
    // The sheet 49 mm up in the window of 525 by 459 mm of the "QP 74" press.
    const double window[4] = {0, 138.8976, 1488.1890, 1301.1024};
    setPressWindow(layout, window, L"QP 74");
}

void setFolding(ImpoLayoutParams& layout) {
    layout.spreadType = 2;
    layout.spreadOrientation = 0;
    layout.spreadAxis = 0;
    FoldingSchemaRec& schema = layout.FoldingSchema;
    schema.name = L"F4-1 2x1";
    schema.numberUpX = 2;
    schema.numberUpY = 1;
    schema.spareDoubles[0] = schema.spareDoubles[1] = 0;
    schema.autoGaps = 1;
    schema.pages.clear();
    const int32_t index[4] = {3, 0, 1, 2};
    for (int32_t page = 1; page <= 4; ++page) {
        FoldingPagePos pos;
        pos.index = index[page - 1];
        pos.masterPageIndex = 0;
        schema.pages[page] = pos;
    }
    layout.numberUpX = 1;
    layout.numberUpY = 1;
    std::fill(layout.signatureMargin, layout.signatureMargin + 4, 0.0);
    layout.signatureMarginMode = L"center";
    layout.spareDoubles[0] = layout.spareDoubles[1] = 0;
    layout.spareText = L"default";
    layout.pageDistributionType = PageDistribution::kSaddleStitched;
    layout.pageDistributionMode = 1;
    layout.spareFlags[0] = layout.spareFlags[1] = 0;
    layout.creepMode = L"off";
    layout.creepValue = 0;
    layout.masterPageSizeGiven = 1;
    layout.signatureBleed = 0;
    layout.signatureBleedMode.clear();
}

void setPagesAndFiles(ImpoLayoutParams& layout) {
    layout.vMasterPages.clear();
    ImpoMasterPage master;
    master.name = QVXProperties::Instance().GetString("IDS_DLG_DEFAULT");
    master.size[0] = kA4Width;
    master.size[1] = kA4Height;
    master.sizeName = L"FromPDF";
    master.pagePositionMode = 5;
    std::fill(master.extraSpace, master.extraSpace + 4, 0.0);
    master.swapLeftRightForEvenPages = 1;
    master.swapTopBottomForEvenPages = 0;
    master.bleed = 0;
    layout.vMasterPages.push_back(master);

    layout.MarksRef.name = L"Markfiles";
    layout.MarksRef.identifier = L"-1";
    layout.MarksRef.path = OSPath();
    layout.markDocumentDirectory = OSPath::getTempPath();
    layout.vReferencedFiles.clear();
    layout.numReferencedFiles = 0;
    emptySignature(layout.Sig);
    layout.stepDocsX = 1;
    layout.stepDocsY = 1;
    std::fill(layout.spareDoubles2, layout.spareDoubles2 + 4, 0.0);
    layout.stepDocsGutter[0] = layout.stepDocsGutter[1] = 0;
    layout.stepRepeatY = 1;
    layout.stepRepeatX = 1;
    layout.sequentialStepRepeat = 0;
    layout.backOnFront = 0;
}

void setMarks(ImpoMarksParams& marks) {
    marks.markMode = 3;
    marks.vPDFMarks.clear();
    marks.registerMarkPlacement.clear();
    marks.registerMarkMode = 2;
    marks.registerMarkValues[0] = 14;
    marks.registerMarkValues[1] = 14;
    marks.registerMarkScale = 1.0;
    marks.PullLay.type.clear();
    marks.PullLay.sides = 1;
    marks.PullLay.frontPosition = 1;
    marks.PullLay.backPosition = 1;
    marks.PullLay.offset = 144.0;

    TextMarkParams& info = marks.InfoText;
    info.infoTextMethod.clear();
    const double at[4] = {36, 19, 36, 19};
    std::copy(at, at + 4, info.position);
    info.rotation = 0;
    info.positionCode = L"LL";
    TextMarkContent& text = info.Content;
    text.vLines = {L"<<KVX Job Information Line from System>>",
                   L"<<JobName>> <<InstanceNo>><<SheetNo>><<Surface>> <<Date>> <<Time>> "
                   L"<<JobComment>>"};
    text.dateFormat = L"MM/DD/YY";
    text.timeFormat = L"HH:MM";
    text.numberFormat = L"IMPLICIT";
    text.frontSuffix = L"IMPLICIT";
    text.backSuffix = L"IMPLICIT";
    text.jobCommentText.clear();

    ColorBarParams& bar = marks.ColorBar;
    bar.name.clear();
    bar.position[0] = 36;
    bar.position[1] = 19;
    bar.rotation = 0;
    bar.positionCode = L"UR";
    bar.Bar.vRects.clear();
    bar.Bar.scale = 1.0;
    std::vector<ColorBarSetting> bars;
    Settings::Instance()->GetColorBars(bars);
    // Without a colour bar in the settings the engine's unset name and flag stay.
    if (!bars.empty()) {
        bar.Bar.name = bars.front().name;
        bar.flags[0] = bars.front().repeat ? 1 : 0;
    }
}

} // namespace

void JobRes::setDefault() {
    DBG_TRACE_SCOPE("JobRes::setDefault");
    RIRI::ImpoDataIn engine;
    impoData = engine.params();
    jobData = engine.jobData();

    jobData.jobName.clear();
    jobData.printRangeMode = 0;
    jobData.vPrintRanges.clear();
    jobData.spareInt = 0;
    jobData.printRangeSurfaces = 2;
    jobData.flag = 0;

    impoData.impoMethod = 1;
    impoData.optionsFlags = 0;
    impoData.templateCreationPages = 4;

    ImpoLayoutParams layout = impoData.PrintLayout;
    setMedia(layout.Media);
    setBodyAndWindow(layout);
    setFolding(layout);
    setPagesAndFiles(layout);
    setMarks(layout.Marks);
    impoData.PrintLayout = layout;
    // No imposition template: the engine's unset one, its signature without a size.
    emptySignature(impoData.Template.Data.Sig);
}
