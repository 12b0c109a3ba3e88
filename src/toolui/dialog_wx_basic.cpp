// The shared window helpers of the tool panels and dialogs.
#include "toolui/dialog_wx_basic.h"

#include <gtk/gtk.h>
#include <wx/anybutton.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "fpsdk/calls.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/scrolled_column.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_system.h"

int DialogWxBasic::ShowMessageDlg(wxWindow* parent, const wxString& text, long style) {
    KVFPMessageDlg dialog(parent, text, kMessageCaption, style,
                          parent ? parent->GetPosition() : wxDefaultPosition);
    return dialog.ShowModal();
}

int DialogWxBasic::ShowMessageDlgId(wxWindow* parent, const char* key, long style) {
    return ShowMessageDlg(parent, AppWxText(key), style);
}

void DialogWxBasic::ShowBusyCursor(bool on) {
    if (on)
        wxBeginBusyCursor(wxHOURGLASS_CURSOR);
    else if (wxIsBusy())
        wxEndBusyCursor();
}

int DialogWxBasic::CommitFocusedTextCtrl(wxWindow* window) {
    if (!window)
        return 0;
    auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    if (!text)
        return 0;
    wxFocusEvent event(wxEVT_KILL_FOCUS, text->GetId());
    event.SetEventObject(text);
    return text->GetEventHandler()->ProcessEvent(event) ? 1 : 0;
}

void DialogWxBasic::FillLengthUnitChoice(wxChoice* choice) {
    for (const char* unit : {"mm", "cm", "pt", "inch"})
        choice->Append(unit);
}

void DialogWxBasic::FillResolutionUnitChoice(wxChoice* choice) {
    for (const char* unit : {"dpi", "lcm"})
        choice->Append(unit);
}

void DialogWxBasic::FillPageBoxChoice(wxChoice* choice) {
    for (const char* key : {"IDS_STAT_MEDIA_BOX", "IDS_STAT_CROP_BOX", "IDS_STAT_BLEED_BOX",
                            "IDS_STAT_TRIM_BOX", "IDS_STAT_ART_BOX"})
        choice->Append(AppWxText(key));
}

void DialogWxBasic::DeselectListItems(wxListCtrl* list, long item) {
    if (!list)
        return;
    if (item >= 0) {
        list->SetItemState(item, 0, wxLIST_STATE_SELECTED);
        return;
    }
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
}

wxBitmap DialogWxBasic::LoadToolBitmap(int imageId) {
    const wxString path = wxString::FromUTF8(ToolEnvironment::Get()->GetImageName(imageId));
    if (!*ImageFileName(imageId) || !wxFileName::FileExists(path))
        return wxBitmap();
    wxBitmapType type = wxBITMAP_TYPE_PNG;
    if (path.Lower().EndsWith(".bmp"))
        type = wxBITMAP_TYPE_BMP;
    else if (path.Lower().EndsWith(".ico"))
        type = wxBITMAP_TYPE_ICO;
    wxBitmap bitmap;
    if (!bitmap.LoadFile(path, type))
        return wxBitmap();
    return bitmap;
}

wxBitmap DialogWxBasic::LoadImageFolderPng(const wchar_t* name) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxString file(QVXSystem::Instance().GetImageFile(name).getPath());
    wxImage image;
    if (!wxFileExists(file) || !image.LoadFile(file, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

void DialogWxBasic::SetButtonBitmaps(wxAnyButton* button, int imageId, int disabledImageId,
                                     const char* tooltipKey) {
    if (!button)
        return;
    wxBitmap normal = LoadToolBitmap(imageId);
    if (normal.IsOk())
        button->SetBitmap(normal);
    wxBitmap disabled = LoadToolBitmap(disabledImageId);
    if (disabled.IsOk())
        button->SetBitmapDisabled(disabled);
    if (tooltipKey)
        button->SetToolTip(AppWxText(tooltipKey));
}

void DialogWxBasic::FillBitmapWithColour(wxBitmap& bitmap, const wxColour& colour) {
    if (!bitmap.IsOk())
        return;
    wxMemoryDC dc(bitmap);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
}

wxColour DialogWxBasic::ColourOfRgb(const double rgb[3]) {
    return wxColour(static_cast<unsigned char>(std::clamp(rgb[0], 0.0, 1.0) * 255),
                    static_cast<unsigned char>(std::clamp(rgb[1], 0.0, 1.0) * 255),
                    static_cast<unsigned char>(std::clamp(rgb[2], 0.0, 1.0) * 255));
}

wxBitmap DialogWxBasic::MakeColourSwatchBitmap(int width, int height, const wxColour& colour) {
    return MakeSwatchBitmap(width, height, colour, wxColour(64, 64, 64));
}

wxBitmap DialogWxBasic::MakeSwatchBitmap(int width, int height, const wxColour& fill,
                                         const wxColour& frame) {
    wxBitmap bitmap(std::max(width, 1), std::max(height, 1), 24);
    wxMemoryDC dc(bitmap);
    dc.SetPen(wxPen(frame, 1));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    return bitmap;
}

void DialogWxBasic::DrawBitmapFrame(wxBitmap& bitmap, Bevel bevel) {
    if (!bitmap.IsOk())
        return;
    const bool raised = bevel == Bevel::Raised;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    wxMemoryDC dc(bitmap);
    const wxPen light(wxColour(128, 128, 128)), dark(wxColour(64, 64, 64));
    dc.SetPen(raised ? light : dark);
    dc.DrawLine(0, 0, w - 1, 0);
    dc.DrawLine(0, 0, 0, h - 1);
    dc.SetPen(raised ? dark : light);
    dc.DrawLine(0, h - 1, w, h - 1);
    dc.DrawLine(w - 1, 0, w - 1, h);
}

void DialogWxBasic::SetEllipsizedLabel(wxWindow* window, const wxString& text, int margin,
                                       LabelTip tip) {
    if (!window)
        return;
    const bool setToolTip = tip == LabelTip::FullText;
    const int room = window->GetSize().x - margin;
    wxString shown = text;
    if (window->GetTextExtent(text).x > room) {
        while (shown.length() > 5 && window->GetTextExtent(shown + "...").x > room)
            shown.RemoveLast();
        shown += "...";
        if (setToolTip)
            window->SetToolTip(text);
    } else if (setToolTip) {
        window->UnsetToolTip();
    }
    window->SetLabel(shown);
}

double DialogWxBasic::GetScreenDPI() {
    // GTK scales text by the screen's text resolution (a desktop's text scaling sets it); the
    // display's own resolution is only ever 96 times its whole scale factor.
    if (GdkScreen* screen = gdk_screen_get_default()) {
        const double text = gdk_screen_get_resolution(screen);
        if (text > 0)
            return text;
    }
    if (wxDisplay::GetCount() == 0)
        return 96;
    return wxDisplay(0u).GetPPI().y;
}

double DialogWxBasic::DisplayScaleOf(double dpi) {
    return dpi <= 100 ? 1.0 : dpi / 96.0 * 0.9;
}

double DialogWxBasic::GetDisplayScale() {
    return DisplayScaleOf(GetScreenDPI());
}

void DialogWxBasic::ScaleGridColLabelSize(wxGrid* grid) {
    const double scale = GetDisplayScale();
    if (grid && scale != 1.0)
        grid->SetColLabelSize(static_cast<int>(grid->GetColLabelSize() * scale));
}

void DialogWxBasic::UseLastingScrollBars(wxWindow* window) {
    auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (widget && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
}

int DialogWxBasic::GetGridFitHeight(wxGrid* grid) {
    if (!grid)
        return 0;
    const int rows = grid->GetNumberRows();
    const int rowHeight = rows > 0 ? grid->GetRowSize(0) : 17;
    const int visible = grid->GetGridWindow() ? grid->GetGridWindow()->GetClientSize().y : 0;
    return std::max(rows, 1) * rowHeight - visible + 5;
}

int DialogWxBasic::GetListFitHeight(wxListCtrl* list) {
    if (!list)
        return 0;
    const int header = list->HasFlag(wxLC_NO_HEADER) ? 4 : 22;
    int itemHeight = 15;
    wxRect r;
    if (list->GetItemCount() > 0 && list->GetItemRect(0, r) && r.height > 0)
        itemHeight = r.height;
    return header + list->GetItemCount() * itemHeight - list->GetSize().y;
}

int DialogWxBasic::GetListClientWidth(wxListCtrl* list, int height) {
    if (!list)
        return 0;
    int width = list->GetClientSize().x;
    int visibleRows = list->GetCountPerPage();
    if (height > 0) {
        int top = 24, rowHeight = 17;
        wxRect r;
        if (list->GetItemCount() > 0 && list->GetItemRect(0, r)) {
            if (r.y > 0)
                top = r.y;
            if (r.height >= 1 && r.height <= 29)
                rowHeight = r.height;
        }
        visibleRows = std::max(0, (height - top) / rowHeight);
    }
    if (list->GetItemCount() > visibleRows)
        width -= wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
    return width;
}

int DialogWxBasic::GetWholeTextWidth(wxGrid* grid, int col, Heading heading) {
    if (!grid || col < 0 || col >= grid->GetNumberCols())
        return 0;
    // The label draws its text inside a frame of two pixels either side, a cell's renderer
    // inside a margin; one more pixel either side keeps the text off them.
    constexpr int kLabelMargins = 2 * 3;
    constexpr int kCellMargins = 2 * 4;
    wxClientDC dc(grid);
    int need = 0;
    wxCoord w = 0, h = 0;
    if (heading == Heading::Counted && grid->GetColLabelSize() > 0 &&
        !grid->GetColLabelValue(col).empty()) {
        dc.SetFont(grid->GetLabelFont());
        dc.GetMultiLineTextExtent(grid->GetColLabelValue(col), &w, &h);
        need = w + kLabelMargins;
    }
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        const wxString text = grid->GetCellValue(row, col);
        if (text.empty() || grid->GetRowSize(row) <= 0)
            continue;
        dc.SetFont(grid->GetCellFont(row, col));
        dc.GetMultiLineTextExtent(text, &w, &h);
        need = std::max(need, w + kCellMargins);
    }
    return need;
}

int DialogWxBasic::GetWholeTextWidth(wxListCtrl* list, int col) {
    if (!list || !list->InReportView() || col < 0 || col >= list->GetColumnCount())
        return 0;
    // The header draws its text five pixels in from either edge, a row each cell's text eight
    // pixels narrower than its column (after the item's image and five more); one more pixel
    // either side of the heading keeps it off the edges.
    constexpr int kHeaderMargins = 2 * 6;
    constexpr int kCellMargins = 8;
    constexpr int kImageMargin = 5;
    wxClientDC dc(list);
    int need = 0;
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    if (list->GetColumn(col, column) && !column.GetText().empty()) {
        dc.SetFont(list->GetFont());
        need = dc.GetTextExtent(column.GetText()).x + kHeaderMargins;
    }
    for (long row = 0; row < list->GetItemCount(); ++row) {
        wxListItem item;
        item.SetId(row);
        item.SetColumn(col);
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
        if (!list->GetItem(item) || item.GetText().empty())
            continue;
        const wxFont font = list->GetItemFont(row);
        dc.SetFont(font.IsOk() ? font : list->GetFont());
        int width = dc.GetTextExtent(item.GetText()).x + kCellMargins;
        wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
        if (item.GetImage() >= 0 && images) {
            int iw = 0, ih = 0;
            images->GetSize(item.GetImage(), iw, ih);
            width += iw + kImageMargin;
        }
        need = std::max(need, width);
    }
    return need;
}

void DialogWxBasic::KeepTextsWhole(wxGrid* grid) {
    if (!grid)
        return;
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
        if (grid->GetColSize(col) <= 0)
            continue;
        const int need = GetWholeTextWidth(grid, col);
        if (grid->GetColSize(col) < need)
            grid->SetColSize(col, need);
    }
}

void DialogWxBasic::KeepTextsWhole(wxListCtrl* list) {
    if (!list || !list->InReportView())
        return;
    for (int col = 0; col < list->GetColumnCount(); ++col) {
        if (list->GetColumnWidth(col) <= 0)
            continue;
        const int need = GetWholeTextWidth(list, col);
        if (list->GetColumnWidth(col) < need)
            list->SetColumnWidth(col, need);
    }
}

bool DialogWxBasic::FitFirstColumn(wxListCtrl* list, FirstColumn kind, int least) {
    if (!list || !list->InReportView() || list->GetColumnCount() == 0)
        return false;
    if (kind == FirstColumn::TextsWhole)
        KeepTextsWhole(list);
    int others = 0;
    for (int col = 1; col < list->GetColumnCount(); ++col)
        others += list->GetColumnWidth(col);
    int need = least;
    if (kind == FirstColumn::TextsWhole)
        need = std::max(need, GetWholeTextWidth(list, 0));
    const int fill = std::max(need, GetListClientWidth(list, 0) - others);
    const bool changes = fill != list->GetColumnWidth(0);
    if (changes)
        list->SetColumnWidth(0, fill);
    // Measured anew from the columns as they stand, then with the first at its least.
    list->InvalidateBestSize();
    wxSize best = list->GetBestSize();
    best.x += need - fill;
    list->CacheBestSize(best);
    return changes;
}

struct DialogWxBasic::FirstColumnFill {
    wxListCtrl* list;
    FirstColumn kind;
    int least;
    std::function<void()> changed;
    bool due = false;
};

std::shared_ptr<DialogWxBasic::FirstColumnFill>
DialogWxBasic::FillFirstColumn(wxListCtrl* list, FirstColumn kind, int least,
                               std::function<void()> changed) {
    if (!list)
        return nullptr;
    auto fill = std::make_shared<FirstColumnFill>(
        FirstColumnFill{list, kind, least, std::move(changed)});
    // The list outlives its holder in some windows: a fill let go does nothing.
    const std::weak_ptr<FirstColumnFill> held = fill;
    auto now = [held] {
        if (const auto f = held.lock()) {
            f->due = false;
            if (FitFirstColumn(f->list, f->kind, f->least) && f->changed)
                f->changed();
        }
    };
    list->Bind(wxEVT_SIZE, [now](wxSizeEvent& event) {
        event.Skip();
        now();
    });
    // Rows come and go in runs (a message broken into rows, a list refilled): once after them,
    // when the vertical scroll bar shows or goes.
    auto rowsChanged = [held, now](wxListEvent& event) {
        event.Skip();
        const auto f = held.lock();
        if (!f || f->due)
            return;
        f->due = true;
        f->list->CallAfter(now);
    };
    for (const auto& type :
         {wxEVT_LIST_INSERT_ITEM, wxEVT_LIST_DELETE_ITEM, wxEVT_LIST_DELETE_ALL_ITEMS})
        list->Bind(type, rowsChanged);
    now();
    return fill;
}

int DialogWxBasic::GetGridFillColumnWidth(wxGrid* grid, int extraHeight) {
    if (!grid)
        return 0;
    int width = grid->GetSize().x - 6;
    const int rows = grid->GetNumberRows();
    if (rows > 0 && grid->GetGridWindow()) {
        const wxRect last = grid->CellToRect(rows - 1, 0);
        int x = 0, bottom = 0;
        grid->CalcScrolledPosition(0, last.GetBottom(), &x, &bottom);
        const int visible = grid->GetGridWindow()->GetClientSize().y;
        if (bottom > visible - 1 + extraHeight) {
            const double dpi = GetScreenDPI();
            double allowance = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + 2;
            if (dpi != 96)
                allowance += 4 * GetDisplayScale() * GetDisplayScale();
            width -= static_cast<int>(allowance + 0.5);
        }
    }
    return width;
}

wxSizer* DialogWxBasic::FindParentSizer(wxSizer* sizer, wxSizer* root) {
    if (!sizer || !root)
        return nullptr;
    for (wxSizerItem* item : root->GetChildren()) {
        wxSizer* child = item->GetSizer();
        if (!child)
            continue;
        if (child == sizer)
            return root;
        if (wxSizer* found = FindParentSizer(sizer, child))
            return found;
    }
    return nullptr;
}

int DialogWxBasic::FitPanelToWindow(wxWindow* panel, wxWindow* window, wxWindow* nextWindow,
                                    PanelFit fit) {
    const bool shrink = fit == PanelFit::GrowOrShrink;
    if (!panel || !window)
        return 0;
    wxWindow* top = wxGetTopLevelParent(panel);
    if (!top)
        return 0;
    // A panel in a scrolled column: the column takes the panel's new rows first.
    for (wxWindow* w = panel; w && w != top; w = w->GetParent())
        if (auto* pane = dynamic_cast<ScrolledColumn*>(w)) {
            pane->Refit();
            break;
        }
    auto bottomOf = [&](wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        return top->ScreenToClient(wxPoint(r.x, r.GetBottom())).y;
    };
    int bottom = bottomOf(window);
    if (nextWindow)
        bottom = std::max(bottom, bottomOf(nextWindow));
    constexpr int kFitMargin = 5;
    int needed = top->GetSize().y + bottom + kFitMargin - top->GetClientSize().y;
    // Never past the screen's work area: a scrolled column shows the rest.
    if (const wxSize room = RoomOnItsScreen(dynamic_cast<wxTopLevelWindow*>(top)); room.y > 0)
        needed = std::min(needed, room.y);
    const int height = top->GetSize().y;
    if (height < needed || (shrink && height > needed))
        top->SetSize(wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, needed);
    return needed;
}

namespace {

// The width a drop-down list's entries needed when its window last looked, on its GTK widget.
constexpr const char* kEntriesWidth = "fp-entries-width";
// A drop-down list cut to its window's room: its own tool tip (empty: none), kept on its widget.
constexpr const char* kCutToRoom = "fp-cut-to-room";
// The mark of a drop-down list given a width for longer entries than its window laid it out
// for: the height it had then, plus one.
constexpr const char* kWidened = "fp-widened";
// The size a window had before its drop-down lists grew it and the size they gave it
// (ListsSized), on its GTK widget.
constexpr const char* kSizeBeforeLists = "fp-size-before-lists";
struct ListsSized {
    wxSize before, given;
};

GtkWidget* GtkOf(wxWindow* window) {
    return static_cast<GtkWidget*>(window->GetHandle());
}

// The shown drop-down lists under w, outside other top-level windows.
void ShownDropDowns(wxWindow* w, std::vector<wxChoice*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (auto* choice = dynamic_cast<wxChoice*>(c); choice && GTK_IS_COMBO_BOX(GtkOf(c)))
            out.push_back(choice);
        ShownDropDowns(c, out);
    }
}

// GTK's natural width of a drop-down list, its size request set aside: what its longest entry
// needs (a list cut with "..." asks for less only as its least width).
int EntriesWidth(wxChoice* list) {
    GtkWidget* widget = GtkOf(list);
    int least = 0, natural = 0;
    GTK_WIDGET_GET_CLASS(widget)->get_preferred_width(widget, &least, &natural);
    return natural + gtk_widget_get_margin_start(widget) + gtk_widget_get_margin_end(widget);
}

// The chosen entry of a cut list whole in its tool tip, before the list's own tip.
void ShowChosenInToolTip(wxChoice* list) {
    const auto* own =
        static_cast<const wxString*>(g_object_get_data(G_OBJECT(GtkOf(list)), kCutToRoom));
    wxString tip = list->GetStringSelection();
    if (own && !own->empty())
        tip = tip.empty() ? *own : tip + "\n\n" + *own;
    if (list->GetToolTipText() != tip)
        list->SetToolTip(tip);
}

// Cuts the list's entries with "..." at their end, as wide as `width`; its chosen entry is
// shown whole in its tool tip from now on.
void CutToRoom(wxChoice* list, int width) {
    GtkWidget* widget = GtkOf(list);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
    for (GList* l = cells; l; l = l->next)
        if (GTK_IS_CELL_RENDERER_TEXT(l->data))
            g_object_set(l->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    g_list_free(cells);
    if (!g_object_get_data(G_OBJECT(widget), kCutToRoom))
        g_object_set_data_full(
            G_OBJECT(widget), kCutToRoom, new wxString(list->GetToolTipText()),
            +[](gpointer data) { delete static_cast<wxString*>(data); });
    wxSize best = list->GetBestSize();
    best.x = width;
    list->CacheBestSize(best);
    ShowChosenInToolTip(list);
}

// A list widened or cut for entries it no longer holds goes back to the width its entries need
// now: its entries drawn whole again and its own tool tip back; the height it had before it
// was widened.
int TakeBackWidth(wxChoice* list) {
    GtkWidget* widget = GtkOf(list);
    if (const auto* own =
            static_cast<const wxString*>(g_object_get_data(G_OBJECT(widget), kCutToRoom))) {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
        for (GList* l = cells; l; l = l->next)
            if (GTK_IS_CELL_RENDERER_TEXT(l->data))
                g_object_set(l->data, "ellipsize", PANGO_ELLIPSIZE_NONE, nullptr);
        g_list_free(cells);
        if (own->empty())
            list->UnsetToolTip();
        else
            list->SetToolTip(*own);
        g_object_set_data(G_OBJECT(widget), kCutToRoom, nullptr);
    }
    const int height = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kWidened)) - 1;
    g_object_set_data(G_OBJECT(widget), kWidened, nullptr);
    MeasureListAnew(widget);
    list->InvalidateBestSize();
    return height;
}

// Lays out the window (unless it was) and each panel between it and the controls, outer ones
// first: a panel whose own size stays lays out its controls only when asked.
enum class TopLaidOut : bool { No, Yes };
void LayOutDownTo(wxTopLevelWindow* top, const std::vector<wxChoice*>& controls,
                  TopLaidOut laidOut = TopLaidOut::Yes) {
    if (laidOut == TopLaidOut::Yes)
        top->Layout();
    for (wxChoice* c : controls) {
        std::vector<wxWindow*> chain;
        for (wxWindow* w = c->GetParent(); w && w != top; w = w->GetParent())
            chain.push_back(w);
        for (auto w = chain.rbegin(); w != chain.rend(); ++w)
            if ((*w)->GetSizer())
                (*w)->Layout();
    }
}

// How far the control reaches past the right edge of its top-level window's client area.
int PastRightEdge(wxTopLevelWindow* top, wxWindow* control) {
    const wxRect r = control->GetScreenRect();
    const int right = top->ScreenToClient(wxPoint(r.GetRight() + 1, r.y)).x;
    return right - top->GetClientSize().x;
}

// The shown window's frame (the window manager's counted) made as much smaller through GTK as it
// is larger than the area, never below GTK's least size of the window; the frame's size
// afterwards. For windows GTK sizes on its own: the toolkit leaves their sizes to GTK.
wxSize ShrinkThroughGtk(GtkWindow* window, const wxSize& frame, const wxRect& area) {
    const wxSize over(std::max(0, frame.x - area.width), std::max(0, frame.y - area.height));
    if (over == wxSize(0, 0) || gtk_window_is_maximized(window))
        return frame;
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    GtkRequisition least{};
    gtk_widget_get_preferred_size(GTK_WIDGET(window), &least, nullptr);
    const int toWidth = std::max(least.width, width - over.x);
    const int toHeight = std::max(least.height, height - over.y);
    if (toWidth == width && toHeight == height)
        return frame;
    gtk_window_resize(window, toWidth, toHeight);
    return frame - wxSize(width - toWidth, height - toHeight);
}

// A toolkit's window (`window`), or GTK's own shown one (`window` null), moved so that its frame
// lies whole in the work area of the display holding the frame's centre, made smaller first
// where larger than the area.
void PlaceWholeOnDisplay(wxTopLevelWindow* window, GtkWidget* widget) {
    if (wxDisplay::GetCount() == 0 || (window && window->IsMaximized()))
        return;
    wxRect r = window ? window->GetRect() : wxRect();
    // Once mapped, the window manager's frame (title bar, borders) counts as the window, read
    // from the screen: the toolkit learns a manager's placing only later.
    GtkWindow* mapped = nullptr;
    if (widget)
        if (GdkWindow* w = gtk_widget_get_window(widget); w && gdk_window_is_visible(w)) {
            GdkRectangle f{};
            gdk_window_get_frame_extents(w, &f);
            if (f.width > 0 && f.height > 0) {
                r = wxRect(f.x, f.y, f.width, f.height);
                mapped = GTK_WINDOW(widget);
            }
        }
    if (!window && !mapped)
        return;
    int index = wxDisplay::GetFromPoint(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    if (index == wxNOT_FOUND)
        index = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    r.SetSize(window ? DialogWxBasic::ShrinkToArea(window, r.GetSize(), area)
                     : ShrinkThroughGtk(mapped, r.GetSize(), area));
    wxPoint to = r.GetPosition();
    to.x = std::max(area.x, std::min(to.x, area.x + area.width - r.width));
    to.y = std::max(area.y, std::min(to.y, area.y + area.height - r.height));
    if (to == r.GetPosition())
        return;
    // A mapped window moves by its frame's corner.
    if (mapped)
        gtk_window_move(mapped, to.x, to.y);
    else
        window->Move(to);
}

// GTK lays out a panel anew only up to one already waiting for a layout of its own, which may
// never come: the controls stood at their old sizes. At the size it stands at, the window is
// laid out by GTK once more.
void AllocateAgain(wxTopLevelWindow* window) {
    GtkWidget* top = GtkOf(window);
    GtkAllocation given{};
    gtk_widget_get_allocation(top, &given);
    gtk_widget_size_allocate(top, &given);
}

// Whether GTK draws the list's chosen entry cut at the width its text cell has.
bool ChosenEntryCut(wxChoice* list) {
    GtkWidget* cell = gtk_bin_get_child(GTK_BIN(GtkOf(list)));
    if (!GTK_IS_CELL_VIEW(cell) || list->GetSelection() == wxNOT_FOUND)
        return false;
    int pad = 0;
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(GtkOf(list)));
    for (GList* l = cells; l; l = l->next)
        if (GTK_IS_CELL_RENDERER_TEXT(l->data))
            gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(l->data), &pad, nullptr);
    g_list_free(cells);
    PangoLayout* layout =
        gtk_widget_create_pango_layout(cell, list->GetStringSelection().utf8_str());
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width > gtk_widget_get_allocated_width(cell) - 2 * pad;
}

// How far the shown controls of the window (outside lists, grids and panes that scroll their
// content) reach past its right edge, and where: the screen rectangles of those that do.
int ReachPastRightEdge(wxTopLevelWindow* top, wxWindow* w, std::vector<wxRect>& past) {
    int most = 0;
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (dynamic_cast<wxListCtrl*>(c) || dynamic_cast<wxGrid*>(c) ||
            dynamic_cast<wxScrolledWindow*>(c) || dynamic_cast<wxScrolledCanvas*>(c))
            continue;
        if (dynamic_cast<wxControl*>(c))
            if (const int over = PastRightEdge(top, c); over > 0) {
                most = std::max(most, over);
                past.push_back(c->GetScreenRect());
            }
        most = std::max(most, ReachPastRightEdge(top, c, past));
    }
    return most;
}

// Lists filled after their window was laid out and before it showed (from the user's folder or
// the document, in a show or init handler): GTK draws them at the width the window gave them.
// A list that shows its chosen entry cut there, or that pushed the controls beside it past the
// window's edge, is cut with "..." to what it has (less what those lack), its chosen entry
// whole in its tool tip; whether one was.
bool CutListsFilledLate(wxTopLevelWindow* window, const std::vector<wxChoice*>& lists) {
    if (lists.empty())
        return false;
    std::vector<wxRect> past;
    const int over = ReachPastRightEdge(window, window, past);
    constexpr int kEdgeMargin = 5;
    std::vector<wxChoice*> cut;
    for (wxChoice* list : lists) {
        const wxRect at = list->GetScreenRect();
        // The controls pushed out lie beside the list, right of it.
        const bool pushes = std::any_of(past.begin(), past.end(), [&](const wxRect& r) {
            return r.x >= at.GetRight() && r.y < at.GetBottom() && r.GetBottom() > at.y;
        });
        const int least = list->GetCharWidth() * 8;
        if (pushes && list->GetSize().x - over - kEdgeMargin >= least) {
            CutToRoom(list, list->GetSize().x - over - kEdgeMargin);
            cut.push_back(list);
        } else if (ChosenEntryCut(list)) {
            CutToRoom(list, std::max(least, list->GetSize().x));
            cut.push_back(list);
        }
    }
    if (cut.empty())
        return false;
    for (wxChoice* list : cut) {
        // At the height GTK draws it, which the toolkit's measure falls short of.
        wxSize best = list->GetBestSize();
        best.IncTo(ToolkitLeastSize(*list));
        best.x = list->GetBestSize().x;
        list->CacheBestSize(best);
        for (wxWindow* w = list->GetParent(); w; w = w->IsTopLevel() ? nullptr : w->GetParent())
            w->InvalidateBestSize();
    }
    // Narrower only: the panes round the lists keep their sizes (the palette's sash its place).
    LayOutDownTo(window, cut, TopLaidOut::No);
    return true;
}

} // namespace

bool DialogWxBasic::FitToGrownLists(wxTopLevelWindow* window) {
    if (!window || !window->IsShown() || window->IsMaximized() || window->IsFullScreen())
        return false;
    std::vector<wxChoice*> lists;
    ShownDropDowns(window, lists);
    std::vector<wxChoice*> grown;
    // The heights narrowed lists had before they were widened.
    std::map<wxChoice*, int> heightBefore;
    bool narrowed = false;
    // Lists first seen: as their window laid them out, or filled after that.
    std::vector<wxChoice*> asSeen;
    for (wxChoice* list : lists) {
        GObject* widget = G_OBJECT(GtkOf(list));
        HearListEntries(GtkOf(list));
        const int now = EntriesWidth(list);
        const int seen = GPOINTER_TO_INT(g_object_get_data(widget, kEntriesWidth));
        g_object_set_data(widget, kEntriesWidth, GINT_TO_POINTER(now));
        // First seen, the list is as its window laid it out; later entries that need more
        // than it has came after that layout. A list widened for entries since taken out
        // goes back to what its entries need now.
        if (seen > 0 && now > seen && list->GetSize().x < now) {
            grown.push_back(list);
        } else if (seen == 0 && !g_object_get_data(widget, kCutToRoom)) {
            asSeen.push_back(list);
        } else if (seen > 0 && now < seen && g_object_get_data(widget, kWidened)) {
            heightBefore[list] = TakeBackWidth(list);
            grown.push_back(list);
            narrowed = true;
        } else if (g_object_get_data(widget, kCutToRoom)) {
            ShowChosenInToolTip(list);
        }
    }
    const bool cutAsSeen = CutListsFilledLate(window, asSeen);
    if (grown.empty())
        return cutAsSeen;
    for (wxChoice* list : grown) {
        wxSize best = list->GetBestSize();
        if (const auto was = heightBefore.find(list); was != heightBefore.end() && was->second > 0)
            best.y = was->second;
        const int height = best.y;
        best.x = std::max(best.x, EntriesWidth(list));
        best.IncTo(ToolkitLeastSize(*list));
        list->CacheBestSize(best);
        if (!g_object_get_data(G_OBJECT(GtkOf(list)), kWidened))
            g_object_set_data(G_OBJECT(GtkOf(list)), kWidened, GINT_TO_POINTER(height + 1));
        for (wxWindow* w = list->GetParent(); w; w = w->IsTopLevel() ? nullptr : w->GetParent())
            w->InvalidateBestSize();
    }
    // Wider as far as the screen has room, or narrower again where longer entries went, never
    // below the width the window had before its lists grew it; the height stays the window's.
    bool resized = false;
    if (wxSizer* sizer = window->GetSizer()) {
        GObject* top = G_OBJECT(GtkOf(window));
        int wanted = window->ClientToWindowSize(sizer->GetMinSize()).x;
        if (const wxSize room = RoomOnItsScreen(window); room.x > 0)
            wanted = std::min(wanted, room.x);
        if (const wxSize most = window->GetMaxSize(); most.x > 0)
            wanted = std::min(wanted, most.x);
        auto* sized = static_cast<ListsSized*>(g_object_get_data(top, kSizeBeforeLists));
        if (wanted > window->GetSize().x) {
            // Sized since by other than its lists (a page chosen): that size is the one to
            // go back to.
            if (!sized) {
                sized = new ListsSized{window->GetSize(), window->GetSize()};
                g_object_set_data_full(
                    top, kSizeBeforeLists, sized,
                    +[](gpointer data) { delete static_cast<ListsSized*>(data); });
            } else if (sized->given != window->GetSize()) {
                sized->before = window->GetSize();
            }
            window->SetSize(wxDefaultCoord, wxDefaultCoord, wanted, wxDefaultCoord);
            sized->given = window->GetSize();
            resized = true;
        } else if (narrowed && sized && sized->before.x < window->GetSize().x) {
            // Back to the size it had: controls that follow the window's width (a list's
            // columns) still ask for the width it grew to until they are laid out there.
            const int high = std::max({window->GetSize().y, sized->before.y,
                                       window->ClientToWindowSize(sizer->GetMinSize()).y});
            window->SetSize(wxDefaultCoord, wxDefaultCoord, sized->before.x, high);
            sized->given = window->GetSize();
            resized = true;
        }
    }
    LayOutDownTo(window, grown);
    // Past the room: a list still reaching past the window's edge, or given less than its
    // entries need, is cut to what it has; so is one whose window's controls need more than
    // the window has, those beside it pushed past the edge.
    std::vector<wxChoice*> cut;
    const int lacking =
        window->GetSizer() ? window->GetSizer()->GetMinSize().x - window->GetClientSize().x : 0;
    for (wxChoice* list : grown) {
        constexpr int kEdgeMargin = 5;
        // A list going back to its entries is not what the window lacks.
        const bool grew = !heightBefore.count(list);
        const int over = std::max({0, PastRightEdge(window, list) + kEdgeMargin,
                                   grew && lacking > 0 ? lacking + kEdgeMargin : 0});
        if (over > 0 || list->GetSize().x < EntriesWidth(list)) {
            CutToRoom(list, std::max(list->GetCharWidth() * 8, list->GetSize().x - over));
            cut.push_back(list);
        }
    }
    if (!cut.empty()) {
        for (wxChoice* list : cut)
            for (wxWindow* w = list->GetParent(); w; w = w->IsTopLevel() ? nullptr : w->GetParent())
                w->InvalidateBestSize();
        LayOutDownTo(window, cut);
    }
    // At a new size the window's allocation there lays it out.
    if (!resized)
        AllocateAgain(window);
    return true;
}

void DialogWxBasic::KeepOnDisplay(wxTopLevelWindow* window) {
    if (window)
        PlaceWholeOnDisplay(window, static_cast<GtkWidget*>(window->GetHandle()));
}

void DialogWxBasic::KeepOnDisplay(GtkWidget* window) {
    if (window && GTK_IS_WINDOW(window))
        PlaceWholeOnDisplay(nullptr, window);
}

wxSize DialogWxBasic::ShrinkToArea(wxTopLevelWindow* window, const wxSize& frame,
                                   const wxRect& area) {
    const wxSize over(std::max(0, frame.x - area.width), std::max(0, frame.y - area.height));
    if (!window || window->IsMaximized() || window->IsFullScreen() || over == wxSize(0, 0))
        return frame;
    // The toolkit's size may leave out a frame it has not yet learnt: the excess is taken off
    // whatever it counts.
    const wxSize now = window->GetSize();
    wxSize to = now - over;
    to.IncTo(window->GetMinSize());
    if (to == now)
        return frame;
    window->SetSize(to);
    return frame - (now - to);
}

bool DialogWxBasic::PointerButtonHeld(wxWindow* window) {
    return window && PointerButtonHeld(static_cast<GtkWidget*>(window->GetHandle()));
}

bool DialogWxBasic::PointerButtonHeld(GtkWidget* window) {
    GdkWindow* w = window ? gtk_widget_get_window(window) : nullptr;
    GdkSeat* seat = w ? gdk_display_get_default_seat(gdk_window_get_display(w)) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return false;
    GdkModifierType mask{};
    gdk_window_get_device_position(gdk_get_default_root_window(), pointer, nullptr, nullptr, &mask);
    return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

bool DialogWxBasic::FitWindowRectToDisplay(wxPoint& position, wxSize& size) {
    if (wxDisplay::GetFromPoint(position) == wxNOT_FOUND) {
        bool centred = false;
        AVDoc doc = AVAppGetActiveDoc();
        if (IsValidDocument(doc))
            if (AVPageView view = AVDocGetPageView(doc)) {
                AVDevRect aperture{};
                AVPageViewGetAperture(view, &aperture);
                int ox = 0, oy = 0;
                if (AVWindow w = AVDocGetAVWindow(doc))
                    if (auto* widget = static_cast<GtkWidget*>(AVWindowGetPlatformThing(w)))
                        if (GdkWindow* gw = gtk_widget_get_window(widget))
                            gdk_window_get_origin(gw, &ox, &oy);
                position.x = ox + (aperture.left + aperture.right) / 2 - size.x / 2;
                position.y = oy + (aperture.top + aperture.bottom) / 2 - size.y / 2;
                centred = true;
            }
        if (!centred && wxDisplay::GetCount() > 0) {
            const wxRect d = wxDisplay(0u).GetGeometry();
            position.x = d.width / 2 - size.x / 2;
            position.y = d.height / 2 - size.y / 2;
        }
    }
    int display = wxNOT_FOUND;
    for (int i = 2; i <= 18 && display == wxNOT_FOUND; i += 2)
        display =
            wxDisplay::GetFromPoint(wxPoint(position.x + size.x / 2, position.y + size.y / i));
    if (display == wxNOT_FOUND)
        display = wxDisplay::GetFromPoint(position);
    if (display == wxNOT_FOUND)
        return false;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    if (display == 0 && wxRect(position, size) == wxRect(area).Inflate(8))
        return true;
    auto clamp = [](int& at, int& extent, int start, int length) {
        if (at < start) {
            at = start;
            extent = std::min(extent, length);
        }
        if (at + extent > start + length) {
            at = std::max(start, start + length - extent);
            extent = start + length - at;
        }
    };
    clamp(position.x, size.x, area.x, area.width);
    clamp(position.y, size.y, area.y, area.height);
    return false;
}

void DialogWxBasic::IconizeToolMain(wxTopLevelWindow* palette, PaletteState wanted) {
    const bool iconize = wanted == PaletteState::Minimised;
    if (palette && palette->IsIconized() != iconize)
        palette->Iconize(iconize);
}

void DialogWxBasic::BringHostToFront() {
    if (auto* main = static_cast<GtkWidget*>(gHostMainWindow); main && GTK_IS_WINDOW(main))
        gtk_window_present(GTK_WINDOW(main));
}

void* DialogWxBasic::GetWindowHandle(wxWindow* dialog) {
    return dialog ? static_cast<void*>(dialog->GetHandle()) : nullptr;
}

void DialogWxBasic::RegisterModelessDialog(wxWindow* dialog, KeyboardInput input) {
    if (input == KeyboardInput::Passed && dialog)
        WinAppRegisterModelessDialog(GetWindowHandle(dialog));
}

void DialogWxBasic::UnregisterModelessDialog(wxWindow* dialog) {
    if (dialog)
        WinAppUnRegisterModelessDialog(GetWindowHandle(dialog));
}

wxString DialogWxBasic::PreviewTextAfterKey(int key, wxTextCtrl* textCtrl) {
    if (!textCtrl)
        return wxString();
    wxString text = textCtrl->GetValue();
    long from = 0, to = 0;
    textCtrl->GetSelection(&from, &to);
    const long insertion = textCtrl->GetInsertionPoint();
    const bool selection = to > from;
    if (key == 8) {
        if (selection)
            text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
        else if (insertion > 0)
            text.erase(static_cast<size_t>(insertion - 1), 1);
    } else if (key == 127) {
        if (selection)
            text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
        else if (insertion < static_cast<long>(text.length()))
            text.erase(static_cast<size_t>(insertion), 1);
    } else {
        long at = insertion;
        if (selection) {
            text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
            at = from;
        }
        text.insert(static_cast<size_t>(std::min<long>(at, static_cast<long>(text.length()))),
                    wxString(wxUniChar(key)));
    }
    return text;
}

int DialogWxBasic::CompareInts(const void* first, const void* second) {
    const int x = *static_cast<const int*>(first), y = *static_cast<const int*>(second);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void DialogWxBasic::PushTBEvtHandlers(wxWindow* window) {
    if (!window)
        return;
    for (wxWindow* child : window->GetChildren()) {
        child->PushEventHandler(new KVFPEvtHandler());
        if (!child->GetChildren().empty())
            PushTBEvtHandlers(child);
    }
}

void DialogWxBasic::PopTBEvtHandlers(wxWindow* window) {
    if (!window)
        return;
    for (wxWindow* child : window->GetChildren()) {
        if (dynamic_cast<KVFPEvtHandler*>(child->GetEventHandler())) {
            child->PopEventHandler(true);
            PopTBEvtHandlers(child);
        }
    }
}

KVFPEvtHandler::KVFPEvtHandler() {
    Bind(wxEVT_KEY_DOWN, &KVFPEvtHandler::OnKey, this);
    Bind(wxEVT_KEY_UP, &KVFPEvtHandler::OnKey, this);
}

KVFPEvtHandler::~KVFPEvtHandler() {
    Unbind(wxEVT_KEY_DOWN, &KVFPEvtHandler::OnKey, this);
    Unbind(wxEVT_KEY_UP, &KVFPEvtHandler::OnKey, this);
}

void KVFPEvtHandler::OnKey(wxKeyEvent& event) {
    event.Skip();
    // After the child's own handling the key goes on to its parent once.
    event.ResumePropagation(1);
}
