/*
 * Reads a built wxWidgets window back into comparable data and checks it, through GoogleTest,
 * against a LayoutCase. The case's make callback builds the window under a plain parent frame, and
 * its rows callback then yields the control table that names windows in the sizer text, the focus
 * results and the failure traces. Sizer trees are compared as text, with both sides first brought
 * to one canonical form. Tab navigation is read from GTK's own focus widget, and handler calls
 * come from a list that the caller's recording subclasses fill. GTK and GLib messages go to one
 * list shared by the whole process, which each GtkMessages guard clears when it starts.
 */
#include "support/layout_check.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

#include "support/window_check.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_grid.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "view/qvx_double_ctrl.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_percent_ctrl.h"

namespace fptest {

namespace {

// Each instantiation has the same plain signature, so its address can sit in controlKind's table
// beside a class name. The cast also succeeds for classes derived from T.
template <class T>
bool readbackIs(wxWindow* w) {
    return dynamic_cast<T*>(w) != nullptr;
}

// Sizer flags in the order the canonical form writes them.
struct ReadbackFlag {
    int bits;
    const char* name;
};
// wxALL has to stand before the single sides: it is their union, and readbackFlagsText clears the
// bits it has named. With wxTOP first, a border on four sides would come out as four names and
// never as wxALL.
const ReadbackFlag kReadbackFlags[] = {
    {wxALL, "wxALL"},
    {wxTOP, "wxTOP"},
    {wxBOTTOM, "wxBOTTOM"},
    {wxLEFT, "wxLEFT"},
    {wxRIGHT, "wxRIGHT"},
    {wxEXPAND, "wxEXPAND"},
    {wxSHAPED, "wxSHAPED"},
    {wxFIXED_MINSIZE, "wxFIXED_MINSIZE"},
    {wxRESERVE_SPACE_EVEN_IF_HIDDEN, "wxRESERVE_SPACE_EVEN_IF_HIDDEN"},
    {wxALIGN_RIGHT, "wxALIGN_RIGHT"},
    {wxALIGN_BOTTOM, "wxALIGN_BOTTOM"},
    {wxALIGN_CENTER_HORIZONTAL, "wxALIGN_CENTER_HORIZONTAL"},
    {wxALIGN_CENTER_VERTICAL, "wxALIGN_CENTER_VERTICAL"},
};

// Names are taken greedily in table order, so equal flags give equal text however they were
// combined: wxEXPAND|wxRIGHT|wxLEFT comes out as "wxLEFT|wxRIGHT|wxEXPAND".
std::string readbackFlagsText(int flags) {
    std::string out;
    for (const ReadbackFlag& f : kReadbackFlags) {
        // The whole pattern must be present, so a border on three sides does not pass for wxALL.
        if ((flags & f.bits) != f.bits)
            continue;
        // Bits already named are cleared so that wxALL is not followed by its four sides, and so
        // that what remains after the loop is unnamed.
        flags &= ~f.bits;
        out += (out.empty() ? "" : "|") + std::string(f.name);
    }
    // Bits without a name are kept as a decimal number, so an unexpected flag shows up in a
    // comparison instead of vanishing.
    if (flags)
        out += (out.empty() ? "" : "|") + std::to_string(flags);
    return out.empty() ? "0" : out;
}

// Flag names as written by hand (alias spellings included) back to bits; -1 for an unknown one.
int readbackFlagsValue(const std::string& text) {
    // Left and top are wxWidgets' default alignments and have the value 0. They are listed so that
    // they count as known names while adding no bits.
    static const std::map<std::string, int> aliases = {
        {"wxALIGN_CENTRE_VERTICAL", wxALIGN_CENTER_VERTICAL},
        {"wxALIGN_CENTRE_HORIZONTAL", wxALIGN_CENTER_HORIZONTAL},
        {"wxALIGN_CENTER", wxALIGN_CENTER},
        {"wxALIGN_CENTRE", wxALIGN_CENTER},
        {"wxALIGN_LEFT", 0},
        {"wxALIGN_TOP", 0},
    };
    std::string t = text;
    if (t == "0" || t == "no flags")
        return 0;
    // An empty text yields no parts and so returns 0, the same as "0" or "no flags".
    int bits = 0;
    std::stringstream in(t);
    std::string part;
    while (std::getline(in, part, '|')) {
        // Trees written by hand may have spaces around the bars, as in "wxLEFT | wxTOP".
        part = std::regex_replace(part, std::regex("^\\s+|\\s+$"), "");
        // Kept apart from the bits, since a known name such as wxALIGN_LEFT may contribute nothing
        // to them.
        bool known = false;
        for (const ReadbackFlag& f : kReadbackFlags)
            if (part == f.name) {
                bits |= f.bits;
                known = true;
            }
        if (auto a = aliases.find(part); a != aliases.end()) {
            bits |= a->second;
            known = true;
        }
        // One unknown name rejects the whole text. canonicalTree then keeps the field as written,
        // so the name is still there to be compared and reported.
        if (!known)
            return -1;
    }
    return bits;
}

// Lists the growable indexes, counted from 0, as in "0,2"; the text is empty when there are none.
// The effective counts are needed because a grid may be declared with 0 rows or columns, meaning
// as many as its items require.
std::string readbackGrowable(wxFlexGridSizer* grid, bool cols) {
    std::string out;
    const int count = cols ? grid->GetEffectiveColsCount() : grid->GetEffectiveRowsCount();
    for (int i = 0; i < count; ++i)
        if (cols ? grid->IsColGrowable(i) : grid->IsRowGrowable(i))
            out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

// Describes a sizer without its items, for example "flexgrid 0x2 gaps=5/10 growcols=1", where the
// vertical gap comes before the horizontal one. The casts run from derived to base: a grid-bag
// sizer is also a flex grid, a flex grid is also a grid, and a static box sizer is also a box
// sizer. In another order the base's text would win.
std::string readbackSizerHead(wxSizer* sizer) {
    std::ostringstream out;
    if (auto* bag = dynamic_cast<wxGridBagSizer*>(sizer)) {
        out << "gridbag gaps=" << bag->GetVGap() << "/" << bag->GetHGap();
    } else if (auto* flex = dynamic_cast<wxFlexGridSizer*>(sizer)) {
        out << "flexgrid " << flex->GetRows() << "x" << flex->GetCols() << " gaps="
            << flex->GetVGap() << "/" << flex->GetHGap();
    } else if (auto* grid = dynamic_cast<wxGridSizer*>(sizer)) {
        out << "grid " << grid->GetRows() << "x" << grid->GetCols() << " gaps=" << grid->GetVGap()
            << "/" << grid->GetHGap();
    } else if (auto* box = dynamic_cast<wxStaticBoxSizer*>(sizer)) {
        out << "staticbox "
            << (box->GetOrientation() == wxVERTICAL ? "vertical" : "horizontal") << " label=\""
            << box->GetStaticBox()->GetLabel().utf8_string() << "\"";
    } else if (auto* box = dynamic_cast<wxBoxSizer*>(sizer)) {
        out << (box->GetOrientation() == wxVERTICAL ? "vbox" : "hbox");
    } else {
        out << "sizer?";
    }
    // This applies to grid-bag sizers too, as they derive from the flex grid. Each setting is
    // written only when it departs from the default, so a plain grid needs no extra words in the
    // expected tree.
    if (auto* flex = dynamic_cast<wxFlexGridSizer*>(sizer)) {
        const std::string cols = readbackGrowable(flex, true), rows = readbackGrowable(flex, false);
        if (!cols.empty())
            out << " growcols=" << cols;
        if (!rows.empty())
            out << " growrows=" << rows;
        if (flex->GetFlexibleDirection() != wxBOTH)
            out << " flexdir=" << flex->GetFlexibleDirection();
        if (flex->GetNonFlexibleGrowMode() != wxFLEX_GROWMODE_SPECIFIED)
            out << " growmode=" << static_cast<int>(flex->GetNonFlexibleGrowMode());
    }
    return out.str();
}

// Writes one line per item and descends into nested sizers. The root's own head is written by
// sizerTreeText without indentation, so items at depth 0 start with two spaces and each level adds
// two more.
void readbackSizer(wxSizer* sizer, const std::map<wxWindow*, std::string>& names, int depth,
                   std::ostringstream& out) {
    auto* bag = dynamic_cast<wxGridBagSizer*>(sizer);
    for (wxSizerItem* item : sizer->GetChildren()) {
        out << std::string(2 * (depth + 1), ' ');
        if (item->IsSpacer()) {
            out << "spacer " << item->GetMinSize().x << "x" << item->GetMinSize().y;
        } else if (item->IsWindow()) {
            auto n = names.find(item->GetWindow());
            // A window that no row names is written as "?", so a control missing from the table
            // still takes up a line in the tree.
            out << (n == names.end() ? std::string("?") : n->second);
        } else if (item->IsSizer()) {
            out << readbackSizerHead(item->GetSizer());
        }
        out << " (";
        if (bag) {
            // A grid-bag sizer holds items of this class only, so the type of the sizer justifies
            // the static cast.
            const auto* g = static_cast<wxGBSizerItem*>(item);
            const wxGBPosition p = g->GetPos();
            const wxGBSpan s = g->GetSpan();
            out << p.GetRow() << ":" << p.GetCol();
            // A span of one cell is left out: an item at row 2, column 0 reads "2:0", and
            // "2:0/1x3" when it covers three columns.
            if (s.GetRowspan() != 1 || s.GetColspan() != 1)
                out << "/" << s.GetRowspan() << "x" << s.GetColspan();
        } else {
            out << item->GetProportion();
        }
        // The line is finished before the recursion below, so that the nested sizer's items land
        // underneath it.
        out << ", " << readbackFlagsText(item->GetFlag()) << ", " << item->GetBorder() << ")\n";
        if (item->IsSizer())
            readbackSizer(item->GetSizer(), names, depth + 1, out);
    }
}

// A text control's content is its value, not its label, so expectControls can compare either kind
// through one label field.
std::string readbackLabel(wxWindow* w) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(w))
        return text->GetValue().utf8_string();
    return w->GetLabel().utf8_string();
}

} // namespace

std::string controlKind(wxWindow* w, ControlNamer extra) {
    // The caller's classes are asked first, because a control of such a class would otherwise be
    // reported under the wxWidgets base it derives from.
    if (extra) {
        const std::string own = extra(w);
        if (!own.empty())
            return own;
    }
    struct Kind {
        bool (*is)(wxWindow*);
        const char* name;
    };
    // Subclasses before their bases.
    static const Kind kinds[] = {
        {readbackIs<KVUIPercentCtrl>, "KVUIPercentCtrl"},
        {readbackIs<KVUIDbleCtrl>, "KVUIDbleCtrl"},
        {readbackIs<KVUIIntCtrl>, "KVUIIntCtrl"},
        {readbackIs<KVUITextPathCtrl>, "KVUITextPathCtrl"},
        {readbackIs<KVUIGrid>, "KVUIGrid"},
        {readbackIs<QVXPercentCtrl>, "QVXPercentCtrl"},
        {readbackIs<QVXLenCtrl>, "QVXLenCtrl"},
        {readbackIs<QVXIntCtrl>, "QVXIntCtrl"},
        {readbackIs<QVXDoubleCtrl>, "QVXDoubleCtrl"},
        {readbackIs<wxCheckBox>, "wxCheckBox"},
        {readbackIs<wxRadioButton>, "wxRadioButton"},
        {readbackIs<wxTextCtrl>, "wxTextCtrl"},
        {readbackIs<wxStaticText>, "wxStaticText"},
        {readbackIs<wxButton>, "wxButton"},
        {readbackIs<wxChoice>, "wxChoice"},
        {readbackIs<wxStaticBitmap>, "wxStaticBitmap"},
        {readbackIs<wxStaticLine>, "wxStaticLine"},
        {readbackIs<wxSlider>, "wxSlider"},
        {readbackIs<wxGauge>, "wxGauge"},
        {readbackIs<wxSpinButton>, "wxSpinButton"},
        {readbackIs<wxListCtrl>, "wxListCtrl"},
        {readbackIs<wxGrid>, "wxGrid"},
        {readbackIs<wxToolBar>, "wxToolBar"},
        {readbackIs<wxSplitterWindow>, "wxSplitterWindow"},
        {readbackIs<wxPanel>, "wxPanel"},
    };
    // The first match wins. A control derived from wxPanel that fits no earlier entry is reported
    // as "wxPanel", and "other" is left for windows that fit nothing in the table.
    for (const Kind& k : kinds)
        if (k.is(w))
            return k.name;
    return "other";
}

// Compares by position, so both the set of controls and their creation order are checked.
// Top-level children such as owned dialogs are left out, as they are not part of the layout.
void expectControls(wxWindow* parent, const std::vector<ControlRow>& rows, ControlNamer extra) {
    std::vector<wxWindow*> children;
    for (wxWindow* c : parent->GetChildren())
        if (!c->IsTopLevel())
            children.push_back(c);
    // The counts must agree before the loop, which indexes children by row. The fatal assertion
    // leaves only this function; the caller carries on with its own checks.
    ASSERT_EQ(children.size(), rows.size()) << "controls of " << parent->GetName();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ControlRow& r = rows[i];
        wxWindow* c = children[i];
        SCOPED_TRACE("control " + std::to_string(i) + " " + r.member);
        EXPECT_EQ(c, r.window) << "the member is not the control created at this place";
        EXPECT_EQ(controlKind(c, extra), r.kind);
        // wxWidgets gives controls created with wxID_ANY negative ids of its own choosing, so any
        // negative id is read as -1 to match the table.
        EXPECT_EQ(c->GetId() < 0 ? -1 : c->GetId(), r.id);
        EXPECT_EQ(c->GetName().utf8_string(), r.name);
        EXPECT_EQ(readbackLabel(c), r.label);
        // Only the bits the row asks for are required. Further bits, such as those the toolkit
        // adds by default, do not fail the check.
        EXPECT_EQ(c->GetWindowStyleFlag() & r.style, r.style) << "style bits missing";
    }
}

// Produces the text that sameTree takes as its actual side. A window without a sizer gives "(no
// sizer)", so the comparison fails with a readable line rather than on a null pointer.
std::string sizerTreeText(wxSizer* root, const std::vector<ControlRow>& rows) {
    std::map<wxWindow*, std::string> names;
    for (const ControlRow& r : rows)
        names[r.window] = r.member;
    std::ostringstream out;
    if (!root)
        return "(no sizer)\n";
    out << readbackSizerHead(root) << "\n";
    readbackSizer(root, names, 0, out);
    return out.str();
}

// Normalises line by line, keeping the indentation because it carries the nesting. For example "-
// ok (0, wxRIGHT | wxLEFT, 5)" becomes "ok (0, wxLEFT|wxRIGHT, 5)". The text from sizerTreeText
// goes through the same steps, so both sides end up in one spelling.
std::string canonicalTree(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    // Captures the indentation, the head and the content of a closing bracket group, and drops an
    // optional bullet. The head is matched lazily but must reach the end of the line, so only the
    // last group is taken as the fields and an earlier bracket stays in the head.
    static const std::regex item(R"(^(\s*)(?:- )?(.*?)\s*(?:\(([^()]*)\))?\s*$)");
    while (std::getline(in, line)) {
        // "×" (UTF-8) as "x".
        line = std::regex_replace(line, std::regex("\xc3\x97"), "x");
        // Blank lines carry no structure and are dropped, so a hand-written tree may begin or end
        // with a line break.
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        std::smatch m;
        if (!std::regex_match(line, m, item)) {
            out << line << "\n";
            continue;
        }
        std::string head = std::regex_replace(m[2].str(), std::regex("\\s+"), " ");
        // Sizes lose the spaces around the x, so "10 x 20" and "10x20" compare equal.
        head = std::regex_replace(head, std::regex("(\\d+) ?x ?(\\d+)"), "$1x$2");
        out << m[1].str() << head;
        if (m[3].matched) {
            std::string fields[3];
            std::stringstream parts(m[3].str());
            // Three fields are always written: position or proportion, flags, border. One that is
            // absent stays empty, so "(1)" becomes "(1, 0, )".
            for (std::string& f : fields) {
                std::getline(parts, f, ',');
                f = std::regex_replace(f, std::regex("^\\s+|\\s+$"), "");
            }
            // Flags are translated to bits and back, which settles their order and alias
            // spellings. An unknown name gives -1 and the field is kept as written.
            const int bits = readbackFlagsValue(fields[1]);
            out << " (" << fields[0] << ", " << (bits < 0 ? fields[1] : readbackFlagsText(bits))
                << ", " << fields[2] << ")";
        }
        out << "\n";
    }
    return out.str();
}

::testing::AssertionResult sameTree(const std::string& actual, const std::string& expected) {
    // The canonical texts are compared whole first; they are walked line by line only to find what
    // to report.
    const std::string a = canonicalTree(actual), e = canonicalTree(expected);
    if (a == e)
        return ::testing::AssertionSuccess();
    std::istringstream ia(a), ie(e);
    std::string la, le;
    int n = 1;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(ia, la));
        const bool ge = static_cast<bool>(std::getline(ie, le));
        if (!ga && !ge)
            break;
        // A text that ends early counts as a difference too and is shown as "(end)", so a missing
        // or surplus last item is reported at its line.
        if (!ga || !ge || la != le)
            return ::testing::AssertionFailure()
                   << "sizer trees differ at line " << n << ":\n  built:    "
                   << (ga ? la : "(end)") << "\n  expected: " << (ge ? le : "(end)")
                   << "\nwhole built tree:\n"
                   << a;
        ++n;
    }
    return ::testing::AssertionFailure() << "sizer trees differ";
}

namespace {

// Decides in both tabOrder and expectCreationTabOrder whether a control can take part, so the two
// leave out the same rows.
bool readbackFocusable(wxWindow* w) {
    return w->IsShown() && w->IsEnabled() && w->CanAcceptFocusFromKeyboard();
}

// The member whose widget holds GTK's focus widget of the window (a composite control's inner
// widget stands for the control); empty when none does.
std::string readbackFocused(wxWindow* top, const std::vector<ControlRow>& rows) {
    // This is the focus widget GTK stores for the window, which may be a widget deep inside a
    // composite control.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top->GetHandle()));
    if (!focus)
        return std::string();
    for (const ControlRow& r : rows) {
        auto* own = static_cast<GtkWidget*>(r.window->GetHandle());
        // Equality is tested separately because GTK does not count a widget as its own ancestor.
        if (own && (focus == own || gtk_widget_is_ancestor(focus, own)))
            return r.member;
    }
    return std::string();
}

} // namespace

// The result runs parallel to the rows. Every row starts from a focus set afresh, so one wrong
// step does not shift the results of the rows after it.
std::vector<std::string> tabOrder(wxWindow* top, const std::vector<ControlRow>& rows) {
    // Navigation is followed once the window has the keyboard: while another window holds it
    // (the host's frame, shown by an earlier test), the window's activation comes after the
    // Tab here and gives the focus back to the control set before it.
    auto* window = GTK_WINDOW(top->GetHandle());
    if (!gtk_window_is_active(window)) {
        gtk_window_present(window);
        waitForWindows([&] { return gtk_window_is_active(window); });
    }
    std::vector<std::string> out;
    for (const ControlRow& r : rows) {
        // A grid takes Tab for itself (from cell to cell).
        if (!readbackFocusable(r.window) || dynamic_cast<wxChoice*>(r.window) ||
            dynamic_cast<wxGrid*>(r.window)) {
            // An empty entry keeps the indexes aligned with the rows, and expectCreationTabOrder
            // leaves the same rows empty.
            out.emplace_back();
            continue;
        }
        // GTK keeps a focus widget per window whether or not the window has the keyboard, so
        // navigation is followed there, without a window manager.
        r.window->SetFocus();
        // The focus change has to be processed before the signal is sent, or the move could start
        // from the control focused before.
        pumpWindows();
        // The Tab key's own action: GTK moves along the focus chain the toolkit set up from
        // the children's order.
        g_signal_emit_by_name(top->GetHandle(), "move-focus", GTK_DIR_TAB_FORWARD);
        pumpWindows();
        out.push_back(readbackFocused(top, rows));
    }
    return out;
}

namespace {

// A plain frame to build a layout over, shown where a centred window of any of the layouts'
// sizes stays on the screen.
wxFrame* readbackParent() {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout parent", wxPoint(400, 300),
                              wxSize(800, 600));
    showAndSettle(frame);
    return frame;
}

// The built window goes before the frame that owns it. Destroying a top-level window only
// schedules its deletion, so events are pumped after each step. A null window is skipped.
void readbackDestroy(wxWindow* top, wxWindow* parent) {
    if (top)
        top->Destroy();
    pumpWindows();
    if (parent)
        parent->Destroy();
    pumpWindows();
}

// Gives a dialog itself, and for a panel the frame around it. Comparing the result with the built
// window is how the checks below tell the two cases apart.
wxTopLevelWindow* readbackTop(wxWindow* w) {
    return dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
}

void readbackNoGtkMessages(const GtkMessages& messages) {
    // Only the first text goes into the failure; readbackGtkLog has already printed them all to
    // stderr.
    EXPECT_EQ(messages.count(), 0) << "GTK warned: "
                                   << (messages.texts().empty() ? "" : messages.texts()[0]);
}

} // namespace

// The window is measured as built, without being shown. The message guard is created first and
// read after the destruction, so warnings from building and from teardown both count.
void expectLayoutAsDescribed(const LayoutCase& c) {
    GtkMessages messages;
    wxWindow* parent = readbackParent();
    wxWindow* w = c.make(parent);
    wxTopLevelWindow* top = readbackTop(w);
    ASSERT_NE(top, nullptr);
    const std::vector<ControlRow> rows = c.rows(w);
    expectControls(w, rows, c.extra);
    EXPECT_TRUE(sameTree(sizerTreeText(w->GetSizer(), rows), c.tree));
    // "dialog" is the name wxDialog takes when its constructor is given none.
    if (dynamic_cast<wxDialog*>(w)) {
        EXPECT_EQ(w->GetName(), "dialog");
    }
    // Controls must come up in their initial state: choices empty with nothing selected, boxes
    // unticked, bitmaps without an image.
    for (const ControlRow& r : rows) {
        SCOPED_TRACE(r.member);
        if (auto* choice = dynamic_cast<wxChoice*>(r.window)) {
            EXPECT_EQ(choice->GetCount(), 0u);
            EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
        }
        if (auto* check = dynamic_cast<wxCheckBox*>(r.window)) {
            EXPECT_FALSE(check->GetValue());
        }
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(r.window)) {
            EXPECT_FALSE(bitmap->GetBitmap().IsOk());
        }
    }
    if (c.defaultButton) {
        // The default button belongs to a top-level window, so a case that sets this callback must
        // build one itself and not a panel.
        auto* dialog = dynamic_cast<wxTopLevelWindow*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetDefaultItem(), c.defaultButton(w));
    }
    // The numeric entries are at least their designer width, widened on screens above 100 dpi.
    if (c.entries)
        for (const EntryWidth& e : c.entries(w)) {
            // The product is cut to whole pixels: a designer width of 50 at a scale of 1.25 asks
            // for at least 62.
            const int least =
                static_cast<int>(e.designer * DialogWxBasic::GetDisplayScale());
            EXPECT_GE(e.entry->GetMinSize().x, least) << e.entry->GetId();
            EXPECT_GE(e.entry->GetSize().x, least) << e.entry->GetId();
        }
    // For a panel the surrounding frame's size says nothing about the layout, so only a window of
    // its own is measured.
    if (w == top && c.fitted) {
        const wxSize tree = w->GetSizer()->GetMinSize();
        // A minimum width can widen the window but leaves its height to the tree: a tree of
        // 240x100 with a minimum width of 300 expects a client area of 300x100.
        if (c.minWidth > 0) {
            EXPECT_EQ(top->GetClientSize().y, tree.y);
            EXPECT_EQ(top->GetClientSize().x, std::max(tree.x, c.minWidth));
            EXPECT_EQ(top->GetMinSize().x, c.minWidth);
        } else {
            EXPECT_EQ(top->GetClientSize(), tree);
        }
    }
    if (c.fixedSize != wxDefaultSize) {
        // The size given, or where GTK's controls need more, the tree's minimum.
        const wxSize least = top->ClientToWindowSize(top->GetSizer()->GetMinSize());
        wxSize expected = c.fixedSize;
        // Each dimension grows on its own: a fixed 300x200 with a needed 320x180 expects 320x200.
        expected.IncTo(least);
        EXPECT_EQ(top->GetSize(), expected);
        // Growth is accepted, as the expected size already includes it, and is only printed so
        // that it can be noticed.
        if (least.x > c.fixedSize.x || least.y > c.fixedSize.y)
            std::printf("%s grows from %dx%d to %dx%d\n", c.name.c_str(), c.fixedSize.x,
                        c.fixedSize.y, top->GetSize().x, top->GetSize().y);
    }
    if (c.centred) {
        // The centres may differ by one pixel, because halving odd sizes rounds.
        const wxRect p = parent->GetRect(), r = top->GetRect();
        EXPECT_NEAR(r.x + r.width / 2, p.x + p.width / 2, 1);
        EXPECT_NEAR(r.y + r.height / 2, p.y + p.height / 2, 1);
    }
    readbackDestroy(top, parent);
    readbackNoGtkMessages(messages);
}

// Predicts from the rows alone where Tab should lead and compares that with what tabOrder
// observes. The window is shown first, since focus cannot be followed in a hidden one.
void expectCreationTabOrder(const LayoutCase& c) {
    GtkMessages messages;
    wxWindow* parent = readbackParent();
    wxWindow* w = c.make(parent);
    wxTopLevelWindow* top = readbackTop(w);
    ASSERT_TRUE(showAndSettle(top));
    const std::vector<ControlRow> rows = c.rows(w);
    // GTK's Tab chain here: a choice (a combo box) takes no focus from the keyboard, and of a
    // radio group Tab reaches the first button only (the arrow keys move within the group).
    auto inChain = [](wxWindow* w) {
        return readbackFocusable(w) && !dynamic_cast<wxChoice*>(w);
    };
    // Rows that Tab can land on, in ascending order. They differ from the rows it can start from:
    // a grid is a target but no start, while a later radio button of a group is a start but no
    // target.
    std::vector<size_t> targets;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A radio button directly after another one belongs to the same group unless it carries
        // wxRB_GROUP, which opens a new group.
        const bool groupFollower = i > 0 && dynamic_cast<wxRadioButton*>(rows[i].window) &&
                                   dynamic_cast<wxRadioButton*>(rows[i - 1].window) &&
                                   !rows[i].window->HasFlag(wxRB_GROUP);
        if (inChain(rows[i].window) && !groupFollower)
            targets.push_back(i);
    }
    std::vector<std::string> expected(rows.size());
    // Without any target all expectations stay empty, and the test on targets keeps front() from
    // being called on an empty vector.
    for (size_t i = 0; i < rows.size() && !targets.empty(); ++i) {
        if (!inChain(rows[i].window) || dynamic_cast<wxGrid*>(rows[i].window))
            continue;
        // Finds the first target strictly after row i, or wraps to the first. With a text entry,
        // two radio buttons of one group and a check box, the targets are 0, 1 and 3: rows 1 and 2
        // both lead to 3, and row 3 leads back to 0.
        auto next = std::upper_bound(targets.begin(), targets.end(), i);
        expected[i] = rows[next == targets.end() ? targets.front() : *next].member;
    }
    EXPECT_EQ(tabOrder(top, rows), expected);
    readbackDestroy(top, parent);
    readbackNoGtkMessages(messages);
}

// Sends made-up events straight to each control's event handler and compares the recorded calls
// with the connections listed for that control and event type. No real focus or keyboard is
// needed.
void expectConnections(const LayoutCase& c, std::vector<std::string>& calls) {
    GtkMessages messages;
    wxWindow* parent = readbackParent();
    wxWindow* w = c.make(parent);
    wxTopLevelWindow* top = readbackTop(w);
    const std::vector<ControlRow> rows = c.rows(w);
    // The callback may be unset, and calling an empty std::function throws, so that case becomes
    // an empty list. Every event is then expected to reach no handler.
    const std::vector<LayoutConnection> connections =
        c.connections ? c.connections(w) : std::vector<LayoutConnection>{};
    for (const ControlRow& r : rows) {
        // These types are sent even where nothing is connected, which is what exposes a handler
        // attached to the wrong control or event.
        std::vector<wxEventType> types{wxEVT_KILL_FOCUS};
        if (dynamic_cast<wxTextCtrl*>(r.window) || dynamic_cast<wxListCtrl*>(r.window))
            types.insert(types.end(), {wxEVT_CHAR, wxEVT_KEY_UP});
        if (dynamic_cast<wxChoice*>(r.window))
            types.push_back(wxEVT_CHOICE);
        if (dynamic_cast<wxRadioButton*>(r.window))
            types.push_back(wxEVT_RADIOBUTTON);
        // Connected types outside the basic set are added, each once, so that every connection on
        // a listed control is exercised.
        for (const LayoutConnection& k : connections)
            if (k.control == r.window &&
                std::find(types.begin(), types.end(), k.type) == types.end())
                types.push_back(k.type);
        for (wxEventType type : types) {
            // Handlers are expected in the order of the connections list. An event with no
            // connection expects an empty list.
            std::vector<std::string> expected;
            for (const LayoutConnection& k : connections)
                if (k.control == r.window && k.type == type)
                    expected.push_back(k.handler);
            // Cleared before each event, so that the comparison sees only the calls this event
            // caused.
            calls.clear();
            bool handled = false;
            if (type == wxEVT_CHAR || type == wxEVT_KEY_UP) {
                wxKeyEvent e(type);
                e.m_keyCode = '5';
                e.m_uniChar = '5';
                // The toolkit did not create this event, so its source and id are filled in by
                // hand for handlers that look at them.
                e.SetEventObject(r.window);
                e.SetId(r.window->GetId());
                handled = r.window->GetEventHandler()->ProcessEvent(e);
            } else if (type == wxEVT_KILL_FOCUS) {
                wxFocusEvent e(type, r.window->GetId());
                e.SetEventObject(r.window);
                handled = r.window->GetEventHandler()->ProcessEvent(e);
            } else {
                wxCommandEvent e(type, r.window->GetId());
                e.SetEventObject(r.window);
                e.SetInt(0);
                handled = r.window->GetEventHandler()->ProcessEvent(e);
            }
            SCOPED_TRACE(r.member + " event " + std::to_string(type));
            EXPECT_EQ(calls, expected);
            // The handlers skip: the control's own handling and the window's still see it.
            if (!expected.empty()) {
                EXPECT_FALSE(handled);
            }
        }
    }
    // Leaves the caller's list empty, so that nothing recorded here counts in a later check.
    calls.clear();
    readbackDestroy(top, parent);
    readbackNoGtkMessages(messages);
}

// Covers the time when the layout's own destructor has run but its child controls still exist. An
// event arriving then must not reach a handler of the layout.
void expectQuietDestruction(const LayoutCase& c, std::vector<std::string>& calls) {
    wxWindow* parent = readbackParent();
    wxWindow* w = c.make(parent);
    wxTopLevelWindow* top = readbackTop(w);
    ASSERT_TRUE(showAndSettle(top));
    const std::vector<ControlRow> rows = c.rows(w);
    const std::vector<LayoutConnection> connections =
        c.connections ? c.connections(w) : std::vector<LayoutConnection>{};
    // One focused control is enough: the first with a focus-loss connection is chosen, so that the
    // deletion takes the focus from a control that has a handler.
    for (const LayoutConnection& k : connections)
        if (k.type == wxEVT_KILL_FOCUS) {
            k.control->SetFocus();
            break;
        }
    pumpWindows();
    // When the first control goes (the children go in creation order, after the layout's own
    // destructor), every other connected control loses the focus once more and gets a key.
    if (!rows.empty())
        rows.front().window->Bind(wxEVT_DESTROY, [&connections](wxWindowDestroyEvent& e) {
            for (const LayoutConnection& k : connections) {
                // The control being destroyed is left out; only those still standing get events.
                if (k.control == e.GetEventObject())
                    continue;
                if (k.type == wxEVT_KILL_FOCUS) {
                    wxFocusEvent f(k.type, k.control->GetId());
                    f.SetEventObject(k.control);
                    k.control->GetEventHandler()->ProcessEvent(f);
                } else if (k.type == wxEVT_CHAR || k.type == wxEVT_KEY_UP) {
                    wxKeyEvent f(k.type);
                    f.m_keyCode = '5';
                    f.SetEventObject(k.control);
                    k.control->GetEventHandler()->ProcessEvent(f);
                }
            }
            // Lets any other handler of the destroy event run as usual.
            e.Skip();
        });
    // Drops the calls made while the focus was being set; only those during the deletion matter.
    calls.clear();
    // Deleted at once: Destroy would hide the window first, and the focus would leave the entry
    // while the layout still stands (a call then is right).
    delete top;
    pumpWindows();
    // The message is evaluated only on failure, when the list has at least one entry to index.
    EXPECT_TRUE(calls.empty()) << "a handler was called while the layout went: " << calls[0];
    parent->Destroy();
    pumpWindows();
}

// Runs the window check twice, first with the layout's own texts and then with lengthened ones.
// Each pass has its own settings, name and message guard, so a failure can be traced to its pass.
void expectWindowCheck(const LayoutCase& c) {
    wxWindow* parent = readbackParent();
    for (bool longer : {false, true}) {
        WindowCheck check;
        check.name = c.name + (longer ? "_longer" : "");
        check.rejectPlaceholders = false; // a layout alone shows its owner's placeholders
        check.longerTexts = false;        // the texts are lengthened here, not by the text table
        // Other sizes are tried only for fitted windows, and only in the pass with the original
        // texts.
        check.resize = c.fitted && !longer;
        check.mayDrawNothing = c.mayDrawNothing;
        check.leastRows = c.leastRows;
        GtkMessages messages;
        const WindowCheckReport report = checkWindow(
            [&] {
                wxWindow* w = c.make(parent);
                // The owner's texts are set before the lengthening, so labels that start empty are
                // lengthened as well.
                if (c.ownerTexts)
                    c.ownerTexts(w);
                if (longer) {
                    for (const ControlRow& r : c.rows(w)) {
                        // Entries hold values rather than labels, and an empty label has nothing
                        // to lengthen.
                        if (dynamic_cast<wxTextCtrl*>(r.window) || r.window->GetLabel().empty())
                            continue;
                        r.window->SetLabel(wxString::FromUTF8(
                            LongerTexts::lengthen(r.window->GetLabel().utf8_string())));
                    }
                    wxTopLevelWindow* top = readbackTop(w);
                    if (c.fitted && w == top) {
                        w->GetSizer()->Fit(w);
                    } else if (w != top && top->GetSizer()) {
                        // A panel in a frame of its own: the frame makes room as an owner
                        // would, fitted round a fitted panel, else grown to the panel's needs.
                        if (c.fitted) {
                            top->GetSizer()->Fit(top);
                        } else {
                            // The frame only ever grows here: a client area of 400x300 with a need
                            // of 350x320 becomes 400x320. The panel's own sizer is asked as well
                            // as the frame's.
                            wxSize room = top->GetClientSize();
                            room.IncTo(top->GetSizer()->GetMinSize());
                            if (w->GetSizer())
                                room.IncTo(w->GetSizer()->GetMinSize());
                            top->SetClientSize(room);
                            top->Layout();
                        }
                    } else {
                        // A window that is not fitted keeps its size, so the longer texts must
                        // find room within it.
                        w->Layout();
                    }
                }
                return w;
            },
            check);
        EXPECT_TRUE(report.ok()) << check.name << ": " << report.text();
        // A check that found no controls would report no problems either, so at least one is
        // required.
        EXPECT_GT(report.controls, 0);
        readbackNoGtkMessages(messages);
    }
    parent->Destroy();
    pumpWindows();
}

namespace {

// Points to the list while a guard lives and is null otherwise; readbackGtkLog then prints without
// recording.
std::vector<std::string>* g_gtkMessages = nullptr;

// GLib calls this for the domains a guard has registered. The domain and the message may be null
// and are replaced by empty text, since building a std::string from null is not allowed.
void readbackGtkLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    const std::string text = std::string(domain ? domain : "") +
                             ((level & G_LOG_LEVEL_CRITICAL) ? "-CRITICAL: " : "-WARNING: ") +
                             (message ? message : "");
    std::fprintf(stderr, "%s\n", text.c_str());
    if (g_gtkMessages)
        g_gtkMessages->push_back(text);
}

// The log callback is a plain function, so the texts live here rather than in the guard. All
// guards share this list, so they have to live one after another and not nested.
std::vector<std::string> g_gtkTexts;

} // namespace

// Starts from an empty list and registers one handler per domain, storing the ids in the order of
// the domains. The fatal and recursion bits are in the mask because messages carrying them would
// otherwise pass this handler by.
GtkMessages::GtkMessages() {
    g_gtkTexts.clear();
    g_gtkMessages = &g_gtkTexts;
    for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject"})
        handlers_.push_back(g_log_set_handler(
            domain,
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                        G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            readbackGtkLog, nullptr));
}

GtkMessages::~GtkMessages() {
    // GLib removes a handler by domain and id together, so this list must keep the constructor's
    // order. A domain added there has to be added here at the same place.
    const char* domains[] = {"Gtk", "Gdk", "GLib", "GLib-GObject"};
    for (size_t i = 0; i < handlers_.size(); ++i)
        g_log_remove_handler(domains[i], handlers_[i]);
    g_gtkMessages = nullptr;
}

int GtkMessages::count() const {
    return static_cast<int>(g_gtkTexts.size());
}

// Refers to the shared list, so the contents change as messages arrive and are cleared when the
// next guard is created.
const std::vector<std::string>& GtkMessages::texts() const {
    return g_gtkTexts;
}

} // namespace fptest
