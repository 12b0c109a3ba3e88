/*
 * Measures the room a notebook's pages need and grows the notebook and its top-level window to it,
 * within the work area of the screen. FitPaletteNotebook takes the room from PaletteNotebookLeast,
 * which adds PaletteNotebookFrame to the largest page, then sets the window's size and minimum.
 * The page-change binding stands apart from this and keeps its state in a flag that the caller
 * owns.
 */
#include "toolui/palette_notebook.h"

#include <wx/aui/auibook.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "toolui/dialog_common.h"
#include "toolui/toolkit_sizes.h"

wxSize PaletteNotebookLeast(wxAuiNotebook* notebook, PageMinimums pageMinimums) {
    wxSize least(0, 0);
    // Width and height are raised separately: pages of 300x200 and 200x400 ask 300x400 before the
    // frame is added.
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        wxWindow* page = notebook->GetPage(i);
        if (pageMinimums == PageMinimums::Counted)
            least.IncTo(page->GetMinSize());
        if (wxSizer* sizer = page->GetSizer())
            least.IncTo(sizer->CalcMin());
    }
    return least + PaletteNotebookFrame(notebook);
}

wxSize PaletteNotebookFrame(wxAuiNotebook* notebook) {
    wxSize frame(0, notebook->GetTabCtrlHeight());
    // A 400x300 notebook around a 390x260 page has a frame of 10x40. A page without a height yet
    // would make the whole notebook count as frame.
    if (const wxWindow* shown = notebook->GetCurrentPage())
        if (shown->GetSize().y > 0)
            frame = notebook->GetSize() - shown->GetSize();
    return frame;
}

void FitPaletteNotebook(wxAuiNotebook* notebook, PageMinimums pageMinimums) {
    wxSize least = PaletteNotebookLeast(notebook, pageMinimums);
    const wxSize current = notebook->GetMinSize();
    if (least.x <= current.x && least.y <= current.y)
        return;
    // Where only one axis has to grow, the other keeps the minimum it already had.
    least.IncTo(current);
    notebook->SetMinSize(least);
    if (wxWindow* top = wxGetTopLevelParent(notebook)) {
        top->Layout();
        wxSize need = top->GetBestSize();
        // Never past the screen's work area (a laptop's, at a large text size), a window
        // manager's frame counted: the palette's message list and help button stay on the
        // screen, the notebook gives up what the palette cannot have.
        const int index = wxDisplay::GetFromWindow(top);
        wxSize area = wxDisplay(static_cast<unsigned>(index == wxNOT_FOUND ? 0 : index))
                          .GetClientArea()
                          .GetSize();
        if (auto* window = dynamic_cast<wxTopLevelWindow*>(top))
            if (const wxSize room = RoomOnItsScreen(window); room.y > 0)
                area = room;
        if (need.y > area.y) {
            // With a need of 1000, an area of 900 and a least height of 600, the notebook's
            // minimum drops to 500.
            notebook->SetMinSize(wxSize(least.x, std::max(0, least.y - (need.y - area.y))));
            need.y = area.y;
        }
        need.x = std::min(need.x, area.x);
        const wxSize have = top->GetSize();
        if (need.x > have.x || need.y > have.y)
            top->SetSize(wxSize(std::max(need.x, have.x), std::max(need.y, have.y)));
        // The need, not the present size, becomes the minimum, so a window that was larger can
        // still be made smaller down to it.
        top->SetMinSize(need);
    }
}

void BindPalettePageChange(wxAuiNotebook* notebook, DialogCommon* dialog, PageChange wanted,
                           bool& bound) {
    const bool on = wanted == PageChange::Bound;
    // The toolkit keeps each Bind as an entry of its own, so a second one would run the handler
    // twice for one page change.
    if (on == bound)
        return;
    if (on)
        notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged, dialog);
    else
        notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged, dialog);
    bound = on;
}
