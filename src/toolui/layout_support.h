// What the generated layouts (scripts/gen_layouts.py) need beyond the toolkit: designer sizes
// that bound a control from below without ever clipping what it shows.
//
// The sizes in the layout descriptions come from layouts measured on another platform. Taken as
// fixed sizes they would cut off a longer label or translation, so a control keeps its designer
// size only where that is larger than what it shows: its best size (labels, buttons, choices,
// bitmaps, whose best size follows their texts and items) or the size that shows a given text
// whole (text entries, whose best size says nothing about their content).
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <utility>

enum class LayoutBound {
    Best, // grows with the control's best size
    Text, // grows with the text given as `fits`
};

struct LayoutSize {
    wxSize designer; // -1 on an axis: that axis is the control's best size
    LayoutBound bound = LayoutBound::Best;
    wxString fits;
};

// The least size of the control: the designer size per axis, raised to `best` (Best) or to the
// size that shows `fits` (Text); an axis without designer size is best's.
wxSize LayoutMinSize(const wxWindow& control, const LayoutSize& size, const wxSize& best);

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
        return LayoutMinSize(*this, size_, best);
    }

private:
    LayoutSize size_;
    mutable bool measuring_ = false;
};
