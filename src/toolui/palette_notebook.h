// The notebook of a palette tool's page: the room it needs and the page-change binding that the
// tools' main panels share.
#pragma once

#include <wx/gdicmn.h>

class DialogCommon;
class wxAuiNotebook;

// Whether a page's own minimum size counts beside what its sizer asks.
enum class PageMinimums : bool { Ignored, Counted };

// The room the notebook takes around its pages: its tabs and frame, as it shows its current
// page (the tabs' height before it is laid out).
wxSize PaletteNotebookFrame(wxAuiNotebook* notebook);

// The room the notebook needs: its largest page (by the page's sizer and, when counted, by the
// page's own minimum) and the tabs' frame. The notebook itself asks no room of its pages.
wxSize PaletteNotebookLeast(wxAuiNotebook* notebook,
                            PageMinimums pageMinimums = PageMinimums::Ignored);

// Grows the notebook to that room and the palette window to what it then needs; never shrinks.
void FitPaletteNotebook(wxAuiNotebook* notebook, PageMinimums pageMinimums = PageMinimums::Ignored);

// Whether the dialog's page-change handler is to hear the notebook.
enum class PageChange : bool { Unbound, Bound };

// Binds the dialog's page-change handler to the notebook, or unbinds it; bound keeps the state,
// so a second call of the same kind does nothing.
void BindPalettePageChange(wxAuiNotebook* notebook, DialogCommon* dialog, PageChange wanted,
                           bool& bound);
