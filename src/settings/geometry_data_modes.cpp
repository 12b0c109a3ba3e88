// The geometry model's modes: what entering and leaving a geometry page prepares and drops.
#include "settings/geometry_data.h"

#include <cstring>

#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/grid_data.h"
#include "settings/page_box_set.h"
#include "settings/split_data.h"
#include "toolui/tool_run_context.h"

namespace {

// An all-zero box stands for one not set yet. The runs zero editedBox after changing page
// geometry, and SelectMode then fills it again.
bool geoModeRectIsZero(const double r[4]) {
    return r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0;
}

} // namespace

// A negative measureCount means that no measuring is going on, so callers may call this without
// asking first.
void GeometryData::StopMeasuring() {
    if (measureCount < 0)
        return;
    InvalidateMeasureMarks();
    measureCount = -1;
    measureContinuous = false;
    if (context_)
        context_->ClearMessageList();
    if (pageView_) {
        // An exception from the viewer is swallowed: the measuring state is already reset, and
        // only the immediate redraw is lost.
        DURING
        AVPageViewDrawNow(pageView_);
        HANDLER
        END_HANDLER
    }
}

// The result is true on every path. Without a document or box set it returns before mode is
// changed.
bool GeometryData::SelectMode(int newMode) {
    StopMeasuring();
    // Done ahead of the document check; the switch below uses grid_ and split_ without testing
    // them.
    if (newMode == kModeProofColor || newMode == kModeMarks)
        EnsureGrid();
    if (newMode == kModeSplit)
        EnsureSplit();
    // Has to look at the old mode before it is overwritten below.
    if (mode == kModeBleed && newMode != kModeBleed)
        ClearBleedResults();
    if (!doc_ || !boxSet_)
        return true;
    if (newMode != mode)
        boxSet_->clear();
    mode = newMode;
    const int page = GetCurrentPage();
    const double* trim = pageBoxes[3];
    switch (newMode) {
    case kModeProofColor:
    case kModeMarks:
        grid_->owner = this;
        grid_->AttachDocument(context_, doc_);
        break;
    case kModeContent: {
        double box[4];
        // If no content box is found, contentBox keeps its former values.
        if (boxSet_->getContentBox(tool_.get(), page, lengthUnit_, box))
            for (int i = 0; i < 4; ++i)
                contentBox[i] = box[i];
        break;
    }
    case kModeSplit:
        split_->setOwner(this);
        // The length to divide is the trim width when splitting across, otherwise the height: a
        // 600 x 800 page gives 600 or 800.
        split_->FitToWidth(splitAcross ? trim[2] - trim[0] : trim[3] - trim[1]);
        split_->AttachDocument(context_, doc_);
        SelectTileSet(tileSet);
        break;
    case kModeFormat:
        SelectFormatSet(formatSet);
        break;
    case kModeBleed:
        AnalyseBleed();
        break;
    default:
        break;
    }
    if (newMode == kModeMarks) {
        // More than four entries means that inks were added to the process colours earlier. The
        // table is rebuilt so that inks of a page shown before do not pile up.
        if (markColors_->getCount() > 4) {
            markColors_->clear();
            markColors_->addProcessColors();
        }
        tool_->fillColorTable(markColors_.get(), page, page, InkOutput::Own);
        const char* name = markColor_ ? markColor_->getName() : nullptr;
        // A mark colour that this page's table does not hold is replaced by "All", the PDF name
        // for a colour that prints on all separations.
        if (!name || (strcmp(name, "All") != 0 && !markColors_->find(name)))
            markColor_ = std::make_unique<SColor>("All", 5, 0, nullptr, 0.0);
        UpdateAutoMarkOffset();
    }
    // Fills the box only while it is unset, so values already being edited survive entering the
    // mode again.
    if (newMode == kModeBoxes && geoModeRectIsZero(editedBox)) {
        const int count = static_cast<int>(setNames_.size());
        if (currentSet_ >= 0 && currentSet_ < count) {
            boxSet_->computeFormatBox(tool_.get(), page, lengthUnit_, editedBox);
        } else if (currentSet_ == kSetAutomatic || currentSet_ == kSetContent) {
            double automatic[4] = {0, 0, 0, 0};
            parseContentBoxes(contentBox, automatic);
            // The automatic box falls back to the content box when none could be derived.
            const double* from = currentSet_ == kSetContent || geoModeRectIsZero(automatic)
                                     ? contentBox
                                     : automatic;
            for (int i = 0; i < 4; ++i)
                editedBox[i] = from[i];
        } else if (currentSet_ == kSetDocument) {
            const double* box = pageBox(boxKind);
            for (int i = 0; i < 4; ++i)
                editedBox[i] = box[i];
        }
    }
    return true;
}

// Calling it again is harmless, since kModeNone skips all the steps. A custom box set does not
// outlive the mode and turns into the document's own.
bool GeometryData::LeaveMode() {
    if ((mode == kModeProofColor || mode == kModeMarks) && grid_)
        grid_->DetachDocument();
    if (mode == kModeBleed)
        ClearBleedResults();
    if (mode != kModeNone) {
        if (context_)
            context_->ClearMessageList();
        if (currentSet_ == kSetCustom)
            currentSet_ = kSetDocument;
        mode = kModeNone;
    }
    return true;
}
