// What a built layout is, read back from the toolkit for comparison with a hand-written table:
// its controls in creation order (class, id, creation name, label) and its sizer tree as text,
// one line per item, so that a differing line names the place where a layout went wrong.
#pragma once

#include <string>
#include <vector>

class wxSizer;
class wxTopLevelWindow;
class wxWindow;

namespace fptest {

struct LayoutControl {
    std::string kind;  // the most specific class of the layouts' vocabulary
    int id;            // -1 for wxID_ANY
    std::string name;  // creation name
    std::string label; // placeholder label (UTF-8)
    bool operator==(const LayoutControl& o) const {
        return kind == o.kind && id == o.id && name == o.name && label == o.label;
    }
};

std::string layoutKindOf(wxWindow* w);
// Whether the layout's controls go on inside the window (its panels and splitters).
bool isLayoutContainer(wxWindow* w);
// The layout's windows in creation order: its children, each container followed by its own.
std::vector<wxWindow*> layoutWindowsOf(wxWindow* layout);
// Those windows as table rows.
std::vector<LayoutControl> layoutControlsOf(wxWindow* layout);
// Each mismatch as a gtest failure, naming the control's index.
void expectLayoutControls(wxWindow* layout, const std::vector<LayoutControl>& expected);

// The tree below `root`, one line per sizer, spacer or control, indented two spaces per level:
//   vbox | hbox | staticbox vertical|horizontal "label"
//   flexgrid RxC gaps V/H [growrows I,..] [growcols I,..] [flexdir ..] [growmode ..]
//   gridbag gaps V/H ... ; grid RxC gaps V/H
//   spacer WxH
//   #N Kind           the N-th window of the layout (layoutWindowsOf)
// each followed (not for the root) by " (proportion, flags, border)" or, in a grid-bag sizer,
// " (R:C/RSxCS, flags, border)". Flags are written in one order: the border sides (ALL when all
// four), then EXPAND, SHAPED, FIXED_MINSIZE, then the alignments.
std::string sizerTreeText(wxSizer* root, wxWindow* layout);

// A panel layout is built into a plain frame of this test program, which the frame fits.
wxTopLevelWindow* framePanel(wxWindow* panel);

// Every static text, button, check and radio label of the window (and its panels) made a third
// longer, the way a translation would be, each empty entry given a short number, then the window
// fitted again as its owner would.
void lengthenLabels(wxWindow* window);

// What an owner does with a layout before it shows it, where the layout alone would show nothing:
// an empty notebook keeps room for its pages, and of panes that share a splitter the upper one keeps its own
// height and the lower one gets the height it needs (the layout's sash position -1 leaves the
// lower pane at the splitter's least pane size); the window is fitted to them.
void completeAsOwner(wxWindow* layout);

// The children of one container in the order Tab visits them: the focus chain the toolkit gives
// GTK's container of the children (GTK's Tab follows that chain), shown and sensitive ones only.
std::vector<wxWindow*> tabChainOf(wxWindow* container);
// The container's children that take the focus from the keyboard, in creation order.
std::vector<wxWindow*> focusableChildren(wxWindow* container);

} // namespace fptest
