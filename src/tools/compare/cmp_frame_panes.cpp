// The compare window's panes: the three splitters and the frame size keeping the document
// lists, the colour list and the compare view in proportion, the colour list's columns and
// clicks, and the context menus of the view, the document lists and the list.
#include <wx/bmpbuttn.h>
#include <wx/grid.h>
#include <wx/splitter.h>

#include <algorithm>

#include "infra/dbg_client.h"
#include "tools/compare/cmp_doc_set.h"
#include "tools/compare/cmp_docs_view.h"
#include "tools/compare/cmp_frame.h"
#include "tools/compare/cmp_view.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_grid.h"
#include "toolui/layout_support.h"
#include "view/page_view_menu.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace {

// The widths of the check-box and mark columns: the list's images, at least the toolkit's
// usual 23 and 21 pixels, and the mark titles in the list's font.
int cmpCheckColumnWidth(const wxSize& image) {
    return std::max(23, image.GetWidth() + 7);
}

int cmpMarkColumnWidth(wxGrid* grid, const wxSize& image) {
    int w = 0, h = 0;
    const wxFont font = grid->GetDefaultCellFont();
    grid->GetTextExtent("[2]", &w, &h, nullptr, nullptr, &font);
    return std::max({21, image.GetWidth() + 5, w + 6});
}

} // namespace

// --- Columns ---

void CMPFrame::LayoutColumns(int dw, int dh) {
    if (!grid_)
        return;
    const int f = DialogWxBasic::GetGridFillColumnWidth(grid_, dh);
    if (listMode_) {
        if (grid_->GetNumberCols() == 2) {
            grid_->AppendCols(2);
            for (int c = 2; c < 4; ++c) {
                auto* attr = new wxGridCellAttr;
                attr->SetReadOnly(true);
                attr->SetFont(GetDialogFont(DialogWeight::Normal));
                grid_->SetColAttr(c, attr);
                grid_->SetColLabelValue(c, "");
            }
        }
        const int check = cmpCheckColumnWidth(listImageSize_);
        const int mark = cmpMarkColumnWidth(grid_, listImageSize_);
        const int w = f + dw - 2 * mark;
        grid_->SetColSize(0, check);
        grid_->SetColSize(1, std::max(check, w - check));
        grid_->SetColSize(2, mark);
        grid_->SetColSize(3, mark);
    } else {
        const int half = std::max(20, (f + dw) / 2);
        if (grid_->GetNumberCols() == 4)
            grid_->DeleteCols(2, 2);
        grid_->SetColSize(0, half);
        grid_->SetColSize(1, half);
    }
}

void CMPFrame::OnGridSize(wxSizeEvent& event) {
    event.Skip();
    // The list's columns fill its width once the toolkit sized it.
    const uint32_t frameId = id();
    CallAfter([frameId] {
        if (auto* f = dynamic_cast<CMPFrame*>(BaseFrame::FromId(frameId)))
            f->LayoutColumns(0, 0);
    });
}

// --- Splitters and size ---

int CMPFrame::ComputeListSash() {
    if (!grid_ || !sideSplitter_ || !addButton_)
        return listSash_;
    int n = grid_->GetNumberRows();
    const int e = n < 7 ? 0 : n == 8 ? 6 : 5;
    const int o = grid_->GetPosition().y - addButton_->GetPosition().y + 5 + e;
    // An empty list keeps the room of its least rows too: the documents to compare go there.
    n = std::clamp(n, kLayoutLeastRows + 1, 10);
    const int rowHeight = grid_->GetDefaultRowSize();
    const int label = grid_->GetColLabelSize();
    listSash_ = sideSplitter_->GetClientSize().GetHeight() - (n + 1) * rowHeight - label - o;
    return listSash_;
}

void CMPFrame::CentreDocSplitter() {
    if (!docSplitter_ || !docSplitter_->IsSplit())
        return;
    const bool vertical = docSplitter_->GetSplitMode() == wxSPLIT_VERTICAL;
    const int length = vertical ? docSplitter_->GetClientSize().GetWidth()
                                : docSplitter_->GetClientSize().GetHeight();
    docSplitter_->SetSashPosition((length - docSplitter_->GetSashSize()) / 2);
}

void CMPFrame::WidenDocumentLists() {
    if (!mainSplitter_ || !docSplitter_ || !docsA_ || !docsB_)
        return;
    // Side by side the lists share the pane evenly; one above the other each has all of it.
    const int rows = std::max(docsA_->RowsWidth(), docsB_->RowsWidth());
    const int lists = layoutNormal_ ? 2 * rows + docSplitter_->GetSashSize() : rows;
    const int most = GetClientSize().GetWidth() - mainSplitter_->GetSashSize() -
                     mainSplitter_->GetMinimumPaneSize();
    const int wanted = std::min(lists, most);
    if (wanted > mainSplitter_->GetSashPosition()) {
        mainSplitter_->SetSashPosition(wanted);
        docsWidth_ = wanted;
    }
}

void CMPFrame::OnSize(wxSizeEvent& event) {
    const wxSize now = event.GetSize();
    if (frameSize_.GetWidth() > 0 && sideSplitter_ && view_) {
        const int dh = now.GetHeight() - frameSize_.GetHeight();
        // The view keeps its page fitted itself once it has its new size (here it still has
        // its old one).
        if (dh != 0) {
            const int p = sideSplitter_->GetSashPosition() + dh;
            if (p < frameSize_.GetHeight() && dh < 100) {
                // The panes take the new size first, so that the sash can go below the old end.
                Layout();
                sideSplitter_->SetSashPosition(p);
                if (docSplitter_->IsSplit() && docSplitter_->GetSplitMode() == wxSPLIT_HORIZONTAL)
                    docSplitter_->SetSashPosition(p / 2);
            } else if (listSash_ == 0) {
                wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, sideSplitter_);
                moved.SetSashPosition(p);
                moved.SetEventObject(sideSplitter_);
                GetEventHandler()->ProcessEvent(moved);
                listSash_ = frameSize_.GetHeight() - sideSplitter_->GetSashPosition();
            }
        }
    }
    frameSize_ = now;
    event.Skip();
}

void CMPFrame::OnSplitterPosChanged(wxSplitterEvent& event) {
    DBG_TRACE_SCOPE("CMPFrame::OnSplitterPosChanged");
    int d = 0;
    if (event.GetEventObject() == mainSplitter_) {
        const int width = event.GetSashPosition();
        d = width - docsWidth_;
        if (d != 0) {
            LayoutColumns(d, 0);
            if (d < 1)
                grid_->ForceRefresh();
            else
                sideSplitter_->Refresh();
            docsWidth_ = width;
            if (docSplitter_->IsSplit() && docSplitter_->GetSplitMode() == wxSPLIT_VERTICAL)
                docSplitter_->SetSashPosition((width - docSplitter_->GetSashSize()) / 2);
        }
    } else if (event.GetEventObject() == docSplitter_) {
        const bool vertical = docSplitter_->GetSplitMode() == wxSPLIT_VERTICAL;
        const int length = vertical ? docsWidth_ : listSash_;
        if (length > 0)
            event.SetSashPosition((length - docSplitter_->GetSashSize()) / 2);
        d = 0;
    }
    // The lists fit their thumbnails to their new widths themselves, once they have them.
}

void CMPFrame::OnHorizSplitterPosChanged(wxSplitterEvent& event) {
    DBG_TRACE_SCOPE("CMPFrame::OnHorizSplitterPosChanged");
    if (event.GetEventObject() != sideSplitter_)
        return;
    const int p = event.GetSashPosition();
    if (layoutNormal_ == false && docSplitter_->IsSplit())
        docSplitter_->SetSashPosition(p / 2);
    LayoutColumns(0, listSash_ - p);
    listSash_ = p;
}

void CMPFrame::OnSplitterDClick(wxSplitterEvent& event) {
    DBG_TRACE_SCOPE("CMPFrame::OnSplitterDClick");
    // A double click never unsplits a pane.
    event.Veto();
    if (event.GetEventObject() == sideSplitter_)
        sideSplitter_->SetSashPosition(ComputeListSash());
    if (event.GetEventObject() == sideSplitter_ || event.GetEventObject() == docSplitter_)
        CentreDocSplitter();
}

// --- Grid events ---

void CMPFrame::OnGridClick(wxGridEvent& event) {
    if (grid_->IsCellEditControlEnabled() &&
        (event.GetCol() == 1 || grid_->IsReadOnly(event.GetRow(), event.GetCol())))
        grid_->DisableCellEditControl();
    if (!event.ControlDown() && event.GetCol() == 0)
        ToggleColorRow(event.GetRow());
    event.Skip();
}

void CMPFrame::OnCellChanged(wxGridEvent& event) {
    grid_->SelectRow(event.GetRow());
    if (event.GetCol() != 0)
        event.Skip();
}

void CMPFrame::OnColSize(wxGridSizeEvent& event) {
    // Only the names' column follows the mouse; the others keep the widths of their images.
    if (event.GetRowOrCol() != 1) {
        event.Veto();
        LayoutColumns(0, 0);
        return;
    }
    event.Skip();
}

wxMenu* CMPFrame::ListMenuAt(const wxPoint& clientPoint, MenuDisplay display) {
    if (!gridMenu_) {
        gridMenu_ = std::make_unique<QVXPopupMenu>(this);
        gridMenu_->AddItem(kListReset, QVXProperties::Instance().GetString("IDS_DLG_RESET"), L"",
                           L"", QVXPopupMenu::kNormal, 0);
    }
    // The inks of the pages have nothing to reset.
    if (listMode_)
        return nullptr;
    if (display == MenuDisplay::Shown)
        gridMenu_->Show(clientPoint.x, clientPoint.y);
    return &gridMenu_->Menu();
}

void CMPFrame::OnGridRightClick(wxGridEvent& event) {
    if (!ListMenuAt(ScreenToClient(wxGetMousePosition()), MenuDisplay::Shown))
        event.Skip();
}

// --- Context menus ---

wxMenu* CMPFrame::ContextMenuAt(const wxPoint& clientPoint, MenuDisplay display) {
    menuPoint_ = clientPoint;
    contextMenu_ = std::make_unique<QVXPopupMenu>(this);
    const wxPoint screen = ClientToScreen(clientPoint);
    if (ShowsScreenPoint(view_, screen)) {
        FillPageViewMenu(*view_, screen, *contextMenu_);
    } else {
        CMPDocsView* docs = ShowsScreenPoint(docsB_, screen) ? docsB_ : docsA_;
        if (docs) {
            GEVPoint page;
            docs->ScreenToPagePoint(screen, page);
            docs->OnContextMenu(page, *contextMenu_);
        }
    }
    if (display == MenuDisplay::Shown)
        contextMenu_->Show(clientPoint.x, clientPoint.y);
    return &contextMenu_->Menu();
}

void CMPFrame::OnContextMenu(wxContextMenuEvent& event) {
    // The list has its own menu (right click in point mode).
    if (grid_ && event.GetEventObject() &&
        (event.GetEventObject() == grid_ ||
         static_cast<wxWindow*>(event.GetEventObject())->GetParent() == grid_))
        return;
    ContextMenuAt(ContextMenuClientPoint(*this, event), MenuDisplay::Shown);
}

void CMPFrame::OnMenuId(int id) {
    if (id == kListReset) {
        UpdateColorList();
        return;
    }
    const wxPoint screen = ClientToScreen(menuPoint_);
    auto inside = [&](wxWindow* w) { return w && w->GetScreenRect().Contains(screen); };
    if (inside(view_)) {
        RunPageViewMenu(*view_, screen, id);
    } else if (inside(docsB_) || inside(docsA_)) {
        CMPDocsView* docs = inside(docsB_) ? docsB_ : docsA_;
        GEVPoint page;
        docs->ScreenToPagePoint(screen, page);
        docs->OnMenuCommand(page, id);
    }
}

void CMPFrame::OnMenu(wxCommandEvent& event) {
    OnMenuId(event.GetId());
}
