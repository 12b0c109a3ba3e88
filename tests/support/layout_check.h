// The generated layouts read back from a built window, for comparison with the description each
// was written from:
//
//   - the window's controls in creation order, each with its member, class, id, window name,
//     label and the style bits it must carry (expectControls against a table of ControlRow);
//   - its sizer tree as text in the notation of the layout descriptions (sizerTreeText), which
//     sameTree compares with a tree written by hand: flags in any order, "no flags" for 0, "x"
//     or "×" in sizes, optional "- " bullets;
//   - navigation from each focusable control to the next (tabOrder);
//   - GTK warnings and criticals counted while a Gtk/GLib guard lives (GtkMessages).
#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/gdicmn.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class wxSizer;
class wxWindow;

namespace fptest {

// The most specific class of the layouts' vocabulary a control is ("KVUIDbleCtrl", "wxChoice",
// ...); `extra` names classes of a caller's folder first (empty when it does not know w).
using ControlNamer = std::string (*)(wxWindow* w);
std::string controlKind(wxWindow* w, ControlNamer extra = nullptr);

struct ControlRow {
    std::string member;
    wxWindow* window; // the member's pointer
    std::string kind;
    int id;                // -1 for wxID_ANY
    std::string name;      // the window name
    std::string label;     // label or text, UTF-8
    long style = 0;        // bits that must be set
};

// The window's child controls are exactly the rows, in their order (creation order), with
// their members' pointers, classes, ids, names, labels and style bits.
void expectControls(wxWindow* parent, const std::vector<ControlRow>& rows,
                    ControlNamer extra = nullptr);

// The sizer tree, one line per sizer, spacer or member, children indented by two spaces; each
// item below the root followed by (proportion, flags, border) or, in a grid-bag sizer,
// (R:C[/RSxCS], flags, border). Members are named from the rows; other windows "?".
std::string sizerTreeText(wxSizer* root, const std::vector<ControlRow>& rows);
// A tree written by hand in the same notation, brought to the reader's canonical form.
std::string canonicalTree(const std::string& text);
// Both texts in canonical form compared line by line (the first difference reported).
::testing::AssertionResult sameTree(const std::string& actual, const std::string& expected);

// Where the Tab key's action leads from each focusable control of the rows (choices and grids,
// which take Tab for their cells, left out):
// for row i, the member the focus reaches (empty: none of them). Needs a shown window.
std::vector<std::string> tabOrder(wxWindow* top, const std::vector<ControlRow>& rows);

// Counts the warnings and criticals of the Gtk, Gdk, GLib and GLib-GObject domains while it lives
// (and prints them); the earlier handlers are restored afterwards.
class GtkMessages {
public:
    GtkMessages();
    ~GtkMessages();
    GtkMessages(const GtkMessages&) = delete;
    GtkMessages& operator=(const GtkMessages&) = delete;
    int count() const;
    const std::vector<std::string>& texts() const;

private:
    std::vector<unsigned> handlers_;
};

// One layout as its description gives it, for the checks below. `make` builds it over the parent
// given (not shown): a dialog, or a panel in a plain frame.
struct LayoutConnection {
    wxWindow* control;
    wxEventType type;
    std::string handler; // as the recording subclass records it
};
struct EntryWidth {
    wxWindow* entry;
    int designer; // the width the description gives the numeric entry
};
struct LayoutCase {
    LayoutCase(std::string name_, std::function<wxWindow*(wxWindow*)> make_,
               std::function<std::vector<ControlRow>(wxWindow*)> rows_, std::string tree_)
        : name(std::move(name_)), make(std::move(make_)), rows(std::move(rows_)),
          tree(std::move(tree_)) {}
    std::string name; // image stem
    std::function<wxWindow*(wxWindow* parent)> make;
    std::function<std::vector<ControlRow>(wxWindow*)> rows;
    std::string tree;
    std::function<std::vector<LayoutConnection>(wxWindow*)> connections; // unset: none
    std::function<std::vector<EntryWidth>(wxWindow*)> entries;             // numeric entries
    std::function<wxWindow*(wxWindow*)> defaultButton;                     // unset: not checked
    bool fitted = true;                // the window is its tree's minimum size
    bool centred = false;              // centred over its parent
    wxSize fixedSize = wxDefaultSize;  // the size it keeps when not fitted (grown to its tree's
                                       // minimum where that is larger)
    int minWidth = -1;                 // a minimum width of its own
    ControlNamer extra = nullptr;
    std::vector<std::string> mayDrawNothing;
    // Rows its lists, trees and grids show at least (WindowCheck::leastRows).
    int leastRows = 4;
    // What the owner shows before the window check looks (texts of labels that start empty).
    std::function<void(wxWindow*)> ownerTexts;
};

// Controls in order with their initial states, the sizer tree, the window name, the default
// button, the numeric entries' widths (at this screen's resolution), the size and the centring.
void expectLayoutAsDescribed(const LayoutCase& c);
// Forward navigation (the Tab key's action) from each focusable control reaches the next one in
// creation order, from the last the first; choices and the later buttons of a radio group are
// not in GTK's Tab chain, and a grid keeps Tab for its cells.
void expectCreationTabOrder(const LayoutCase& c);
// Every connected event reaches its handler once and passes on; other controls' events and other
// event types reach no handler. `calls` is what the recording subclasses append to.
void expectConnections(const LayoutCase& c, std::vector<std::string>& calls);
// Destroyed while an entry has the focus, and with a focus loss sent to every control as it goes,
// the layout calls no handler.
void expectQuietDestruction(const LayoutCase& c, std::vector<std::string>& calls);
// The window check at the default size (and smallest and large for fitted windows), then again
// with every label a third longer (fitted windows fitted again, as their owners do).
void expectWindowCheck(const LayoutCase& c);

} // namespace fptest
