// The colour management tool's pages page.
#include "tools/colour_management/pnl_cmm_pages.h"

#include <wx/grid.h>
#include <wx/tooltip.h>

#include <cmath>
#include <memory>
#include <vector>

#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "tools/colour_management/cmm_col_info.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/dlg_cmm_para.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/kv_page_range_validator.h"
#include "toolui/kvui_grid.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The text of key with the number of spaces of that kind: "<text> (<n>)".
wxString pagesCounted(const char* key, int count) {
    // Only the "before" texts of the profiled spaces use this; a count of 3 gives the key's text
    // followed by " (3)".
    return AppWxText(key) + wxString::Format(" (%d)", count);
}

// Shows a two-step change in one cell: the text of key is what the space is read as first, target
// is where it ends up.
wxString pagesVia(const char* key, const wxString& target) {
    return AppWxText(key) + " -> " + target;
}

// Only the starting width; UpdatePage shares out the real width between the two columns.
constexpr int kPagesColumnWidth = 211;
// AddSeparationRows uses this both to count the swatch rows and to pick the inks of each row, so
// the two agree for any value above zero.
constexpr int kPagesInksPerRow = 10;

} // namespace

// model and hostEvents may both be null, and the methods test them before use. Both are kept as
// plain pointers and the destructor is defaulted, so neither is deleted here.
PnlCmmPages::PnlCmmPages(wxWindow* parent, CmmData* model, ToolRunContext* context,
                         AcrobatEvents* hostEvents)
    : RCCmmPages(parent), DialogCommon(context), model_(model), hostEvents_(hostEvents) {
    CreateControls();
    FillParameterSetChoice(m_choiceSets, model_, {.clearFirst = true});
    Layout();
    if (model_)
        model_->SetRefreshView(true);
}

PnlCmmPages::~PnlCmmPages() = default;

DialogData* PnlCmmPages::GetDialogData() {
    return model_;
}

// Sets everything that does not depend on the model: texts, fonts, the entries of the range choice
// and the look of the grid. It runs once, before the parameter sets are filled in.
void PnlCmmPages::CreateControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    m_lblSettings->SetLabel(AppWxText("IDS_STAT_SETTINGS"));
    m_lblSettings->SetFont(GetDialogFont(DialogWeight::Bold));
    m_lblFrom->SetLabel(AppWxText("IDS_STAT_PAGE_FROM"));
    m_lblTo->SetLabel(AppWxText("IDS_STAT_PAGE_TO"));
    m_btnDelete->SetLabel(AppWxText("IDS_BUTT_DELETE_PT"));
    m_btnDelete->SetToolTip(AppWxText("IDS_CMM_PAGES_REMOVE_TIP"));
    m_btnEdit->SetLabel(AppWxText("IDS_BUTT_EDIT_PT"));
    m_btnEdit->SetToolTip(AppWxText("IDS_CMM_PAGES_EDIT_TIP"));
    m_btnApply->SetLabel(AppWxText("IDS_BUTT_APPLY") + " (" + AppWxText("IDS_STAT_PAGES") + ")");
    m_btnApply->SetToolTip(AppWxText("IDS_CMM_PAGES_TIP") + " " +
                           AppWxText("IDS_STAT_MULTI_FILES_YES_TIP"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_choiceSets, m_lblFrom, m_intFrom, m_lblTo,
                                                        m_intTo, m_txtPageList, m_choiceRange,
                                                        m_btnDelete, m_btnEdit, m_btnApply})
        w->SetFont(normal);
    m_choiceRange->Clear();
    // The order of these entries is part of the logic: OnChoice passes the selected index to
    // UpdatePageRangeControls, so 0 means the current page, 1 all pages, 2 even, 3 odd and 4 the
    // list.
    for (const char* key : {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even",
                            "IDS_Page_Odd", "IDS_STAT_LIST"})
        m_choiceRange->Append(AppWxText(key));
    m_choiceRange->SetSelection(wxNOT_FOUND);
    m_gridColors->SetDefaultCellFont(normal);
    m_gridColors->SetLabelFont(normal);
    m_gridColors->SetSelectionMode(wxGrid::wxGridSelectRows);
    // A pen width of 0 stops wxGrid from drawing its frame round the current cell, both for
    // editable and for read-only cells; only whole rows look selected.
    m_gridColors->SetCellHighlightPenWidth(0);
    m_gridColors->SetCellHighlightROPenWidth(0);
    ScaleGridColLabelSize(m_gridColors);
    for (int col = 0; col < 2; ++col) {
        // SetColAttr takes over the attribute's reference, so each column needs an object of its
        // own and nothing here releases it.
        auto* attr = new wxGridCellAttr();
        attr->SetReadOnly(true);
        attr->SetFont(normal);
        m_gridColors->SetColAttr(col, attr);
        m_gridColors->SetColSize(col, kPagesColumnWidth);
        m_gridColors->SetColLabelValue(col, wxEmptyString);
    }
}

// Brings the controls in line with the model each time the page is shown. The Refresh call also
// undoes what LeavePage did: it sets the Apply button's state again and rebuilds the swatch cells
// with new renderers.
bool PnlCmmPages::EnterPage() {
    // The last argument is -1 because no range entry was picked here; OnChoice passes the picked
    // index in its place.
    UpdatePageRangeControls(m_intFrom, m_intTo, m_choiceRange, model_, m_lblFrom, m_lblTo,
                            m_txtPageList, -1);
    // wxChoice accepts only an index it has an entry for, so a current set beyond the filled list
    // leaves the selection alone.
    if (model_ && model_->currentSet() < static_cast<int>(m_choiceSets->GetCount()))
        m_choiceSets->SetSelection(model_->currentSet());
    Refresh(true);
    m_btnApply->SetDefault();
    return true;
}

// Disables Apply and turns off the swatches that AddSeparationRows put into the grid. Cells with a
// plain text renderer are passed over by the cast.
bool PnlCmmPages::LeavePage() {
    m_btnApply->Enable(false);
    for (int row = 0; row < m_gridColors->GetNumberRows(); ++row)
        for (int col = 0; col < 2; ++col) {
            // GetCellRenderer hands out a counted reference, so each non-null result must be
            // released with DecRef, whatever kind of renderer it is. Without that the renderers
            // would outlive the grid.
            wxGridCellRenderer* renderer = m_gridColors->GetCellRenderer(row, col);
            if (auto* swatches = dynamic_cast<MyColRectRenderer*>(renderer))
                swatches->ShowSwatches(false);
            if (renderer)
                renderer->DecRef();
        }
    return true;
}

// This hides wxWindow::Refresh: calling Refresh(true) on this page rebuilds the list and the
// buttons, it does not just repaint. The argument is not read. Without a document view both
// headings are emptied and all rows removed.
void PnlCmmPages::Refresh(bool) {
    ShowBusyCursor(true);
    if (model_ && model_->documentView()) {
        RefreshLists();
    } else {
        m_gridColors->SetColLabelValue(0, wxEmptyString);
        m_gridColors->SetColLabelValue(1, wxEmptyString);
        if (m_gridColors->GetNumberRows() > 0)
            m_gridColors->DeleteRows(0, m_gridColors->GetNumberRows());
    }
    UpdateButtons();
    ShowBusyCursor(false);
}

// Apply needs a document view and a model that can run, while Edit needs only a current parameter
// set. Call this after anything that changes one of these; the Delete button is not handled here.
void PnlCmmPages::UpdateButtons() {
    m_btnApply->Enable(model_ && model_->documentView() && model_->CanRun());
    m_btnEdit->Enable(model_ && model_->paraSet());
}

void PnlCmmPages::UpdatePage(int hint, bool) {
    // hint corrects the measured free width. With 400 measured and a hint of 1, free is 401 and
    // each column gets 200, the odd pixel being dropped.
    const int free = GetGridFillColumnWidth(m_gridColors, 0) + hint;
    // During early layout the grid can be too narrow to divide; the columns then keep the widths
    // they have.
    if (free < 6)
        return;
    m_gridColors->SetColSize(0, free / 2);
    m_gridColors->SetColSize(1, free / 2);
    // A colour space's name longer than half the grid widens its column; the grid scrolls.
    KeepTextsWhole(m_gridColors);
    m_gridColors->ForceRefresh();
}

void PnlCmmPages::RefreshLists() {
    // The order matters: UpdateColumnLabels clears the cell values, so running it second would
    // wipe the rows just written.
    UpdateColumnLabels();
    FillColorSpaceList();
}

void PnlCmmPages::UpdateColumnLabels() {
    m_gridColors->ClearSelection();
    m_gridColors->ClearGrid();
    if (!model_)
        return;
    // The model counts pages from 0 and the headings from 1. Current page 4 gives " (5)", and a
    // range from 0 to 9 gives " (1-10)". Modes other than the current page show only the first and
    // last page, even if pages between them are left out.
    const PageRange& range = model_->pageRange();
    const wxString pages = range.mode() == PageRange::kCurrentPage
                               ? wxString::Format(" (%d)", range.current() + 1)
                               : wxString::Format(" (%d-%d)", range.first() + 1, range.last() + 1);
    m_gridColors->SetColLabelValue(0, AppWxText("IDS_STAT_ACTUAL") + pages);
    m_gridColors->SetColLabelValue(
        1, model_->documentView() ? AppWxText("IDS_STAT_AFTER_APPLY") + pages : wxString());
}

// Maps a row code to blue for an option, red for a notice and green for a conversion. kCodeSame
// and unknown codes give wxNullColour, which is not a usable colour; SetListRow tests for that and
// takes the grid's default text colour.
wxColour PnlCmmPages::CodeColour(int code) {
    switch (code) {
    case kCodeOption:
    case kCodeOptionOther:
        return wxColour(0, 0, 255);
    case kCodeNotice:
        return wxColour(255, 0, 0);
    case kCodeConverted:
    case kCodeConvertedVia:
    case 6:
    case 7:
        return wxColour(0, 127, 0);
    default:
        return wxNullColour;
    }
}

// Writes one line of the list and returns the index of the next one. At most one row is appended,
// so row may not be larger than the current number of rows; callers keep to this by passing on the
// returned index.
int PnlCmmPages::SetListRow(int row, const wxString& before, const wxString& after, int codeBefore,
                            int codeAfter) {
    if (row >= m_gridColors->GetNumberRows())
        m_gridColors->AppendRows(1);
    // The colour is set even for unchanged texts, because a cell keeps the colour an earlier fill
    // gave it.
    const wxColour fallback = m_gridColors->GetDefaultCellTextColour();
    m_gridColors->SetCellValue(row, 0, before);
    const wxColour first = CodeColour(codeBefore);
    m_gridColors->SetCellTextColour(row, 0, first.IsOk() ? first : fallback);
    // An empty after text leaves the second cell's value and colour untouched, which relies on the
    // grid having been cleared before the fill.
    if (!after.empty()) {
        m_gridColors->SetCellValue(row, 1, after);
        const wxColour second = CodeColour(codeAfter);
        m_gridColors->SetCellTextColour(row, 1, second.IsOk() ? second : fallback);
    }
    return row + 1;
}

// What the rows of the colour space list are written from: the set, the scan's findings and
// the row to write next.
struct PnlCmmPages::SpaceRows {
    // FillColorSpaceList initialises these fields by position, so their order must match its
    // braces. Several neighbours are bool, and swapping two of them would still compile. row is
    // left out there and starts at 0.
    PnlCmmPages& panel;
    const CmmPara& set;
    CMMColInfo& info;
    bool attached;  // a converted view: the after column is shown
    bool targetSet; // the set's output profile gives a target colour space
    wxString targetText;
    bool cmyk, rgb, gray; // the set converts that family
    bool grayViaCMYK;
    // Gray ends in the target, either through its own profiles or by way of the CMYK ones.
    bool grayReaches;
    bool anyIgnore;
    int row = 0;

    // A family counts as used as soon as either its graphics or its images count is not zero.
    bool used(int family) const {
        const auto& use = info.familyUse();
        return use[family].graphics != 0 || use[family].images != 0;
    }
    int count(int family) const { return static_cast<int>(info.countSpaces(family)); }
    // The one place where rows are written and row moves on. Without a document view the after
    // text is replaced by an empty one, so the callers can always work out both texts.
    void put(const wxString& before, const wxString& after, int codeBefore, int codeAfter) {
        row = panel.SetListRow(row, before, attached ? after : wxString(), codeBefore, codeAfter);
    }
    void same(const char* key) { put(AppWxText(key), AppWxText(key), 0, 0); }
};

// The device families, the spot families and All.
void PnlCmmPages::AddDeviceSpaceRows(SpaceRows& r) {
    // Device CMYK that stays as it is counts as normal and keeps the default colour, unlike RGB
    // below.
    if (r.used(CMMColInfo::kFamilyCMYK)) {
        if (!r.targetSet || !r.cmyk)
            r.same("IDS_CMM_UsesCMYK");
        else
            r.put(AppWxText("IDS_CMM_UsesCMYK"), r.targetText, 0, kCodeConverted);
    }
    // RGB that is not converted repeats its own text but in red, so it stands out as something
    // left over in the result.
    if (r.used(CMMColInfo::kFamilyRGB))
        r.put(AppWxText("IDS_CMM_UsesRGB"),
              !r.targetSet || !r.rgb ? AppWxText("IDS_CMM_UsesRGB") : r.targetText, 0,
              !r.targetSet || !r.rgb ? kCodeNotice : kCodeConverted);
    if (r.used(CMMColInfo::kFamilyGray)) {
        // Gray stays as it is unless there is a target and either gray itself converts or CMYK
        // converts and gray may go that way. With gray false, cmyk true and grayViaCMYK true the
        // row shows the target in green.
        if (!r.targetSet || (!r.gray && (!r.cmyk || !r.grayViaCMYK)))
            r.same("IDS_CMM_UsesGray");
        else
            r.put(AppWxText("IDS_CMM_UsesGray"), r.targetText, 0, kCodeConverted);
    }
    // The three spot families show the same text on both sides whatever the set says; their inks
    // are listed by AddSeparationRows.
    if (r.used(CMMColInfo::kFamilySeparation))
        r.same("IDS_CMM_UsesSeparation");
    if (r.used(CMMColInfo::kFamilyDeviceN))
        r.same("IDS_CMM_UsesDeviceN");
    if (r.used(CMMColInfo::kFamilyNChannel))
        r.same("IDS_CMM_UsesNChannel");
    // Deleting takes precedence: with both allDelete and allMap set, the row shows the ignore text
    // and not "K".
    if (r.used(CMMColInfo::kFamilyAll)) {
        if (r.set.allDelete)
            r.put(AppWxText("IDS_CMM_UsesAll"), AppWxText("IDS_CMM_IGNORE"), 0, kCodeOption);
        else if (r.set.allMap)
            r.put(AppWxText("IDS_CMM_UsesAll"), "K", 0, kCodeOption);
        else
            r.same("IDS_CMM_UsesAll");
    }
}

// Lab, the calibrated and the ICC-based spaces, one row each. A space goes to the target where
// the set converts its family. Where the set ignores that family's embedded profiles it is read
// as the device family: through it to the target where that family converts, else as it.
void PnlCmmPages::AddProfiledSpaceRows(SpaceRows& r) {
    struct Row {
        int family;
        const char* key;       // the space itself
        const char* deviceKey; // what it is read as where its profile is ignored
        bool converts;         // the set converts the device family
        bool ignored;          // the set ignores the profile
        int ignoredCode;       // the after text's colour where it is ignored and not converted
    };
    // The order here is the order of the rows in the list. Lab and the other ICC spaces have no
    // device text, so their ignored field must stay false: deviceKey is read only in the branches
    // for ignored profiles.
    const Row rows[] = {
        {CMMColInfo::kFamilyLab, "IDS_CMM_UsesLab", nullptr, true, false, kCodeNotice},
        {CMMColInfo::kFamilyCalRGB, "IDS_CMM_UsesCalRGB", "IDS_CMM_UsesRGB", r.rgb, r.set.ignoreRGB,
         kCodeNotice},
        {CMMColInfo::kFamilyCalGray, "IDS_CMM_UsesCalGray", "IDS_CMM_UsesGray", r.grayReaches,
         r.set.ignoreGray, kCodeOption},
        {CMMColInfo::kFamilyICCCMYK, "IDS_CMM_UsesICCCMYK", "IDS_CMM_UsesCMYK", r.cmyk,
         r.set.ignoreCMYK, kCodeOption},
        {CMMColInfo::kFamilyICCRGB, "IDS_CMM_UsesICCRGB", "IDS_CMM_UsesRGB", r.rgb, r.anyIgnore,
         kCodeNotice},
        {CMMColInfo::kFamilyICCGray, "IDS_CMM_UsesICCGray", "IDS_CMM_UsesGray", r.grayReaches,
         r.anyIgnore, kCodeOption},
        {CMMColInfo::kFamilyICCOther, "IDS_CMM_UsesICCBased", nullptr, true, false, kCodeNotice},
    };
    for (const Row& row : rows) {
        if (!r.used(row.family))
            continue;
        // Only the before text carries the count, so it differs from the after text even where the
        // space stays what it is.
        const wxString before = pagesCounted(row.key, r.count(row.family));
        // Four outcomes, tested in this order. An ignored profile whose device family converts
        // shows "device -> target"; ignored without conversion shows the device text. A profile
        // that is kept goes to the target whenever there is one, even if converts is false: CalRGB
        // with rgb false and ignoreRGB false still shows the target in green. With no target the
        // space repeats its own text in red.
        if (r.targetSet && row.converts)
            row.ignored ? r.put(before, pagesVia(row.deviceKey, r.targetText), 0, kCodeConvertedVia)
                        : r.put(before, r.targetText, 0, kCodeConverted);
        else if (row.ignored)
            r.put(before, AppWxText(row.deviceKey), 0, row.ignoredCode);
        else if (r.targetSet)
            r.put(before, r.targetText, 0, kCodeConverted);
        else
            r.put(before, AppWxText(row.key), 0, kCodeNotice);
    }
}

// Patterns, neutral RGB and the overprints the set may change.
void PnlCmmPages::AddOverprintRows(SpaceRows& r) {
    if (r.used(CMMColInfo::kFamilyPattern))
        r.same("IDS_CMM_CIPattern");
    // This row and the two overprint rows below come from findings of the scan, not from a
    // family's use. Their before text is red, and the after text changes only through the matching
    // option of the set, with or without a target profile.
    if (r.info.neutralRGB())
        r.put(AppWxText("IDS_CMM_UsesRGBGray"),
              AppWxText(r.set.toGrayRGB ? "IDS_CMM_UsesGray" : "IDS_CMM_UsesRGBGray"), kCodeNotice,
              r.set.toGrayRGB ? kCodeOptionOther : kCodeNotice);
    if (r.info.whiteOverprint())
        r.put(AppWxText("IDS_CMM_UsesWhiteOP"),
              AppWxText(r.set.whiteKO ? "IDS_CMM_UsesWhiteKO" : "IDS_CMM_UsesWhiteOP"), kCodeNotice,
              r.set.whiteKO ? kCodeOption : kCodeNotice);
    if (r.info.grayOverprint())
        r.put(AppWxText("IDS_CMM_UsesGrayOP"),
              AppWxText(r.set.ovpGray ? "IDS_CMM_UsesCMYKGrayOP" : "IDS_CMM_UsesGrayOP"),
              kCodeNotice, r.set.ovpGray ? kCodeOptionOther : kCodeNotice);
}

// Rebuilds the whole list from the scan's findings and the current set. The column headings are
// left alone, so a change of the set alone can call this without UpdateColumnLabels.
void PnlCmmPages::FillColorSpaceList() {
    m_gridColors->ClearGrid();
    // All rows but the first are deleted and their formatting goes with them; the first one is
    // kept and reset by hand below.
    if (m_gridColors->GetNumberRows() > 1)
        m_gridColors->DeleteRows(1, m_gridColors->GetNumberRows() - 1);
    if (m_gridColors->GetNumberRows() == 0)
        m_gridColors->AppendRows(1);
    // Cells written before keep their renderers and colours; the first row starts plain.
    for (int col = 0; col < 2; ++col) {
        // The grid takes over the reference to a renderer, so each cell gets a new one and nothing
        // is deleted here.
        m_gridColors->SetCellRenderer(0, col, new wxGridCellStringRenderer());
        m_gridColors->SetCellTextColour(0, col, m_gridColors->GetDefaultCellTextColour());
    }
    m_gridColors->ForceRefresh();
    CMMColInfo* info = model_ ? model_->colorInfo() : nullptr;
    const CmmPara* set = model_ ? model_->paraSet() : nullptr;
    // With no scan result or no set the list stays at one blank row.
    if (!info || !set)
        return;
    const bool attached = model_->documentView() != nullptr;
    // 12 stands for "no target" throughout this method. A set without an output profile gets it
    // whatever its targetCS says, and a set whose targetCS is itself 12 is treated alike.
    const int target = set->profileNameOf(CmmPara::kOutput) ? set->targetCS : 12;
    const bool targetSet = target != 12;
    const wxString targetText =
        targetSet ? wxString::FromUTF8(CmmData::GetColorSpaceTypeText(target, model_->textTable()))
                  : AppWxText("IDS_CMM_SC_UNDEFINED");
    // A slot counts only if it is switched on and also names a profile; a ticked slot with no name
    // converts nothing.
    auto inUse = [&](int slot) { return set->profileUse[slot] && set->profileNameOf(slot); };
    // One of the two slots is enough. If only RGB images have a profile in use, the RGB row is
    // shown as converted although it also stands for graphics.
    const bool cmyk = inUse(CmmPara::kCMYKImage) || inUse(CmmPara::kCMYKGraphic);
    const bool rgb = inUse(CmmPara::kRGBImage) || inUse(CmmPara::kRGBGraphic);
    const bool gray = inUse(CmmPara::kGrayImage) || inUse(CmmPara::kGrayGraphic);
    // A Lab slot in use rules out the way through CMYK even when the set asks for it.
    const bool grayViaCMYK = set->grayGraUseCMYK && !inUse(CmmPara::kLab);
    const bool grayReaches = gray || (cmyk && grayViaCMYK);
    const bool anyIgnore = set->ignoreCMYK || set->ignoreRGB || set->ignoreGray;
    SpaceRows rows{*this, *set, *info, attached,    targetSet,   targetText,
                   cmyk,  rgb,  gray,  grayViaCMYK, grayReaches, anyIgnore};
    // The three steps share rows and each continues at rows.row. The separations come last because
    // they take that index by value and do not move it on.
    AddDeviceSpaceRows(rows);
    AddProfiledSpaceRows(rows);
    AddOverprintRows(rows);
    AddSeparationRows(rows.row);
    ReportInkSum();
    m_gridColors->ForceRefresh();
}

// Adds a summary line with the ink names, then rows of colour swatches, ten inks to a row. With no
// inks in use nothing is written and row comes back unchanged. Both tables belong to this method
// and are freed on return.
int PnlCmmPages::AddSeparationRows(int row) {
    std::unique_ptr<SColTable> before(model_->GetUsedInks());
    if (!before || before->getCount() == 0)
        return row;
    std::unique_ptr<SColTable> after(model_->GetOutputInks(before.get()));
    // The inks after conversion appear only if the model could run now; otherwise the second
    // column stays empty in all these rows.
    const bool showAfter = model_->documentView() && model_->CanRun() && after;
    const wxString head = AppWxText("IDS_CMM_Separations") + ": ";
    row = SetListRow(row, head + wxString::FromUTF8(before->getInkSummary()),
                     showAfter ? head + wxString::FromUTF8(after->getInkSummary()) : wxString(), 0,
                     0);
    // Collects the colours of up to n inks from first on and stops at the end of the table. With
    // 23 inks the third row starts at 20 and gets 3 colours.
    auto swatches = [](const SColTable& inks, int first, int n) {
        std::vector<wxColour> colours;
        for (int i = first; i < first + n && i < inks.getCount(); ++i) {
            // White is the starting value, so it remains for any component getRGB does not write.
            double rgb[3] = {1, 1, 1};
            inks.at(i)->getRGB(rgb);
            // Components from 0 to 1 become bytes by cutting off the fraction: 1 gives 255 and 0.5
            // gives 127.
            colours.emplace_back(static_cast<unsigned char>(rgb[0] * 255),
                                 static_cast<unsigned char>(rgb[1] * 255),
                                 static_cast<unsigned char>(rgb[2] * 255));
        }
        return colours;
    };
    // Division rounded up: 10 inks give 19 / 10 = 1 row, 23 inks give 32 / 10 = 3 rows.
    const int rowsBefore = (before->getCount() + kPagesInksPerRow - 1) / kPagesInksPerRow;
    const int rowsAfter =
        showAfter ? (after->getCount() + kPagesInksPerRow - 1) / kPagesInksPerRow : 0;
    // The longer side sets the number of rows. If 4 inks become 12, the first column has swatches
    // in one row and the second in two.
    const int rows = rowsBefore > rowsAfter ? rowsBefore : rowsAfter;
    for (int r = 0; r < rows; ++r) {
        if (row + r >= m_gridColors->GetNumberRows())
            m_gridColors->AppendRows(1);
        if (r < rowsBefore) {
            const auto colours = swatches(*before, r * kPagesInksPerRow, kPagesInksPerRow);
            m_gridColors->SetCellRenderer(
                row + r, 0,
                new MyColRectRenderer(static_cast<int>(colours.size()), colours.data()));
        }
        if (r < rowsAfter) {
            const auto colours = swatches(*after, r * kPagesInksPerRow, kPagesInksPerRow);
            m_gridColors->SetCellRenderer(
                row + r, 1,
                new MyColRectRenderer(static_cast<int>(colours.size()), colours.data()));
        }
    }
    return row + rows;
}

// Keeps the total ink line in the report up to date. It runs on every fill of the list, so it must
// not pile up lines when the user switches between sets.
void PnlCmmPages::ReportInkSum() {
    ReportList* list = runContext ? runContext->reportList : nullptr;
    CMMColInfo* info = model_ ? model_->colorInfo() : nullptr;
    if (!list || !info)
        return;
    const std::string label = AppText("IDS_CMM_InkSum");
    // The sum is a fraction of 1 and adding 0.5 rounds it to the nearest percent: 3.256 becomes
    // 326.1 and is shown as 326%.
    const long percent = static_cast<long>(info->maxInkSum() * 100 + 0.5);
    const wxString line = wxString::FromUTF8(label) + wxString::Format(": %ld%%", percent);
    const int rows = list->GetRowCount();
    // Only the last line of the report is compared. The same text is left alone, an older ink sum
    // is replaced, and after any other message a new line is added.
    if (rows > 0) {
        const wxString last(list->GetRowText(rows - 1));
        if (last == line)
            return;
        if (last.StartsWith(wxString::FromUTF8(label)))
            list->RemoveLastMessages(1);
    }
    list->AddText(kReportInfo, line.wc_str(), ReportRepeat::Add);
}

void PnlCmmPages::OnButton(wxCommandEvent& event) {
    const wxObject* source = event.GetEventObject();
    if (source == m_btnDelete && model_) {
        DeleteParameterSet(m_choiceSets, model_, m_choiceSets->GetSelection(), 0);
        FillParameterSetChoice(m_choiceSets, model_, {.clearFirst = true});
        Refresh(true);
    } else if (source == m_btnEdit && model_ && model_->paraSet()) {
        // The dialog is a wxWidgets window and so is released with Destroy, not delete. The result
        // is copied before that and can still be tested afterwards.
        auto* editor = new DlgCmmPara(this, model_);
        editor->EnterPage();
        const int result = ShowModalDialog(editor);
        editor->Destroy();
        // Only saving under a new name refills the choice of sets. Any result but cancel rebuilds
        // the list, since the edited set can change what the after column shows.
        if (result == DlgCmmPara::kSaveAs)
            FillParameterSetChoice(m_choiceSets, model_, {.clearFirst = true});
        if (result != DlgCmmPara::kCancel)
            Refresh(true);
    } else if (source == m_btnApply && m_btnApply->IsShownOnScreen()) {
        // Apply is the default button, so the Enter key can trigger it while a page number is
        // still being typed. The entry is committed first so that the run uses the typed value.
        CommitFocusedTextCtrl(this);
        wxToolTip::Enable(false);
        // This is the header's Shift case: with the lowest modifier bit set the user chooses
        // files, otherwise the bound document is converted.
        Apply((AVSysGetModifiers() & 1) != 0 ? RunTarget::ChosenFiles : RunTarget::BoundDocument);
        wxToolTip::Enable(true);
    }
    event.Skip();
}

void PnlCmmPages::Apply(RunTarget target) {
    const bool withFiles = target == RunTarget::ChosenFiles;
    if (!model_)
        return;
    std::vector<std::string> files;
    FileRange keepRange = FileRange::AllPages;
    // Cancelling must return here, before the notifications are switched off, because nothing
    // later on this path would switch them on again.
    if (withFiles &&
        !ChooseInputFiles(this, model_, files, "IDS_LIC_CMM_KRVS", &keepRange, nullptr, nullptr, 4))
        return;
    // The host's notifications are off while the model runs. No return may be added between this
    // and RegisterNotifications, or the page would stop hearing from the host.
    if (hostEvents_)
        hostEvents_->UnregisterNotifications();
    if (withFiles)
        model_->RunFiles(files, keepRange);
    else
        model_->Run(nullptr, nullptr, nullptr, FileRange::AllPages);
    if (hostEvents_)
        hostEvents_->RegisterNotifications();
    Refresh(true);
}

void PnlCmmPages::OnChoice(wxCommandEvent& event) {
    if (!model_) {
        event.Skip();
        return;
    }
    if (event.GetEventObject() == m_choiceSets) {
        // Another set changes neither the pages nor the headings, so only the rows are rebuilt.
        // The buttons are updated in any case, since CanRun and paraSet may answer differently
        // now.
        if (model_->SelectSet(m_choiceSets->GetSelection()) && model_->documentView())
            FillColorSpaceList();
        UpdateButtons();
    } else if (event.GetEventObject() == m_choiceRange) {
        ShowBusyCursor(true);
        if (hostEvents_)
            hostEvents_->UnregisterNotifications();
        // Notifications are switched back on whether or not the range changed; only a true result
        // rebuilds the list.
        if (UpdatePageRangeControls(m_intFrom, m_intTo, m_choiceRange, model_, m_lblFrom, m_lblTo,
                                    m_txtPageList, m_choiceRange->GetSelection()))
            Refresh(true);
        if (hostEvents_)
            hostEvents_->RegisterNotifications();
        ShowBusyCursor(false);
    }
    event.Skip();
}

// Takes over a page entry when the focus leaves it, so no extra confirmation is needed.
void PnlCmmPages::OnKillFocus(wxFocusEvent& event) {
    wxObject* source = event.GetEventObject();
    if (model_ && (source == m_intFrom || source == m_intTo)) {
        auto* entry = static_cast<KVUIIntCtrl*>(source);
        if (entry->IsModified()) {
            // The fields count pages from 1 and the model from 0, so a typed 3 is passed as 2. The
            // flag tells which end of the interval was edited.
            const auto [first, last] = model_->pageRange().editedInterval(
                source == m_intFrom, entry->GetValue() - 1, model_->GetNumPages());
            if (model_->SetPageInterval(first, last)) {
                // The messages are cleared before the lists are rebuilt, because ReportInkSum
                // writes its line during the rebuild.
                if (runContext)
                    runContext->ClearMessageList();
                RefreshLists();
            }
            UpdateButtons();
            // Both fields are rewritten from the model whether or not the interval was accepted. A
            // refused number disappears, and the other end is shown correctly if it moved too.
            m_intFrom->SetValue(model_->pageRange().first() + 1);
            m_intTo->SetValue(model_->pageRange().last() + 1);
            // Comes after SetValue so that the entry counts as unedited and the next loss of focus
            // does nothing.
            entry->SetModified(false);
        }
    } else if (model_ && source == m_txtPageList) {
        // Text that fails validation never reaches the model. TransferToWindow runs in both cases
        // and writes the validator's value back over what was typed.
        if (wxValidator* validator = m_txtPageList->GetValidator()) {
            if (validator->Validate(this) && validator->TransferFromWindow()) {
                if (runContext)
                    runContext->ClearMessageList();
                Refresh(true);
            }
            validator->TransferToWindow();
        }
    }
    // wxWidgets needs focus events to be skipped, or the native control misses its own handling of
    // the focus change.
    event.Skip();
}
