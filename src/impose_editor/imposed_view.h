// The least sheet view of the editor: draws the imposed result's sheets side by side, each
// surface's placed pages (with their page numbers) and marks, scaled to the window. Zooming,
// selection and the graphic-object delegates wait for the editor's full sheet view.
#pragma once

#include <wx/window.h>

#include "jobticket/impo_output_rec.h"

class ImposedView : public wxWindow {
public:
    explicit ImposedView(wxWindow* parent);

    // Takes a copy of the result and redraws.
    void SetResult(const ImpoOutputRec& result);
    const ImpoOutputRec& GetResult() const { return result_; }
    // The number of surfaces drawn.
    int GetSurfaceCount() const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    ImpoOutputRec result_;
};

// Rebuilds the sheet view from a result.
namespace SheetViewer {
void Create(ImposedView* view, const ImpoOutputRec* result);
}
