// What the generated layouts (scripts/gen_layouts.py) need beyond the toolkit: designer sizes
// that bound a control from below without ever clipping what it shows.
//
// The sizes in the layout descriptions come from layouts measured on another platform. Taken as
// fixed sizes they would cut off a longer label or translation, so a control keeps its designer
// size only where that is larger than what it shows: its best size (labels, buttons, choices,
// bitmaps, whose best size follows their texts and items) or the size that shows a given text
// whole (text entries, whose best size says nothing about their content). A list, a tree or a
// grid is also never lower than the height that shows a few of its rows.
#pragma once

#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/string.h>
#include <wx/window.h>

#include <algorithm>
#include <utility>

enum class LayoutBound {
    Best, // grows with the control's best size
    Text, // grows with the text given as `fits`
};

struct LayoutSize {
    wxSize designer; // -1 on an axis: that axis is the control's best size
    LayoutBound bound = LayoutBound::Best;
    wxString fits;
    int rows = 0; // a list's, tree's or grid's rows shown at least, at the current font
};

// The rows every list, tree and grid of the layouts shows at least.
constexpr int kLayoutLeastRows = 4;

// The height in which the list, tree or grid shows `rows` rows below its heading and above a
// horizontal scroll bar; 0 for other controls.
int LayoutRowsHeight(const wxWindow& control, int rows);

// The least size of the control: the designer size per axis (a numeric entry's width and a
// gauge's size grown with the text resolution), raised to `best` (Best) or to the
// size that shows `fits` (Text); an axis without designer size is best's; the height at least
// LayoutRowsHeight(rows).
wxSize LayoutMinSize(const wxWindow& control, const LayoutSize& size, const wxSize& best);

// Whether LayoutLeastSize is measuring: lists, trees and grids then answer a modest width.
bool LayoutMeasuringLeast();

// The width a list, tree or grid is counted at in a least size: a few words of its font (its
// columns scroll), never more than its best width.
int LayoutModestWidth(const wxWindow& control, int best);

// The least size of a window's sizer with its lists, trees and grids counted at a modest width:
// what shows its labels and controls whole. Their best width asks room for all their columns,
// which would make a pane as wide as the screen.
wxSize LayoutLeastSize(wxWindow& window);

// A toolkit control whose minimum size follows LayoutMinSize, also after its texts change.
template <class W>
class LayoutSized : public W {
public:
    template <class... Args>
    explicit LayoutSized(LayoutSize size, Args&&... args)
        : W(std::forward<Args>(args)...), size_(std::move(size)) {
        W::InvalidateBestSize();
        W::SetSize(W::GetEffectiveMinSize());
    }

    wxSize GetMinSize() const override {
        // The toolkit's best size asks the minimum size in turn: while it measures, the
        // control has none of its own.
        if (measuring_)
            return W::GetMinSize();
        measuring_ = true;
        const wxSize best = W::GetBestSize();
        measuring_ = false;
        const wxSize own = W::GetMinSize();
        const int rows = LayoutRowsHeight(*this, size_.rows);
        if (size_.rows > 0 && size_.designer == wxDefaultSize && size_.fits.empty()) {
            // Only the rows bound the list: otherwise its minimum is what its owner sets, as
            // for a plain control (its width the best one where none is set).
            wxSize out(own.x, std::max(own.y != wxDefaultCoord ? own.y : best.y, rows));
            if (LayoutMeasuringLeast())
                out.x = std::max(own.x, LayoutModestWidth(*this, best.x));
            return out;
        }
        wxSize out = LayoutMinSize(*this, size_, best);
        // A list's owner may ask more rows than the least (a height it sets).
        if (size_.rows > 0) {
            out.y = std::max(out.y, own.y);
            if (LayoutMeasuringLeast())
                out.x = std::max(own.x, LayoutModestWidth(*this, out.x));
        }
        return out;
    }

private:
    LayoutSize size_;
    mutable bool measuring_ = false;
};

// A splitter's pane: never lower than its sizer needs (a list in it showing its rows), nor than
// a minimum its owner sets; its width stays the owner's. The splitter keeps its sash to the
// pane's minimum size, which a panel otherwise leaves unset, but only when the sash is set: a
// pane left lower than it needs, once its controls grew (texts and fonts set after the split),
// sets it again.
template <class W>
class LayoutPane : public W {
public:
    template <class... Args>
    explicit LayoutPane(Args&&... args) : W(std::forward<Args>(args)...) {
        W::Bind(wxEVT_SIZE, &LayoutPane::OnPaneSize, this);
    }

    wxSize GetMinSize() const override {
        wxSize out = W::GetMinSize();
        if (wxSizer* sizer = W::GetSizer())
            out.y = std::max(out.y, W::ClientToWindowSize(sizer->GetMinSize()).y);
        return out;
    }

private:
    void OnPaneSize(wxSizeEvent& event) {
        event.Skip();
        auto* splitter = dynamic_cast<wxSplitterWindow*>(W::GetParent());
        if (!splitter || !splitter->IsSplit() || pending_ ||
            splitter->GetSplitMode() != wxSPLIT_HORIZONTAL || event.GetSize().y >= GetMinSize().y)
            return;
        pending_ = true;
        W::CallAfter([this, splitter] {
            pending_ = false;
            if (splitter->IsSplit())
                splitter->SetSashPosition(splitter->GetSashPosition());
        });
    }

    bool pending_ = false;
};
