#include "barcode_editor/support/layout_readback.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <sstream>

#include "barcode_editor/barcode_preview.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "view/qvx_double_ctrl.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_percent_ctrl.h"
#include "view/qvx_view.h"

namespace fptest {

std::string layoutKindOf(wxWindow* w) {
    // Most specific first: the program's entries derive from wxTextCtrl, a bitmap button from
    // wxButton, the preview from the view (a panel).
    if (dynamic_cast<BarcodePreview*>(w))
        return "BarcodePreview";
    if (dynamic_cast<QVXView*>(w))
        return "QVXView";
    if (dynamic_cast<KVUITextPathCtrl*>(w))
        return "KVUITextPathCtrl";
    if (dynamic_cast<KVUIPercentCtrl*>(w))
        return "KVUIPercentCtrl";
    if (dynamic_cast<KVUIDbleCtrl*>(w))
        return "KVUIDbleCtrl";
    if (dynamic_cast<QVXIntCtrl*>(w))
        return "QVXIntCtrl";
    if (dynamic_cast<QVXLenCtrl*>(w))
        return "QVXLenCtrl";
    if (dynamic_cast<QVXDoubleCtrl*>(w))
        return "QVXDoubleCtrl";
    if (dynamic_cast<QVXPercentCtrl*>(w))
        return "QVXPercentCtrl";
    if (dynamic_cast<wxTextCtrl*>(w))
        return "wxTextCtrl";
    if (dynamic_cast<wxComboBox*>(w))
        return "wxComboBox";
    if (dynamic_cast<wxChoice*>(w))
        return "wxChoice";
    if (dynamic_cast<wxListBox*>(w))
        return "wxListBox";
    if (dynamic_cast<wxCheckBox*>(w))
        return "wxCheckBox";
    if (dynamic_cast<wxRadioButton*>(w))
        return "wxRadioButton";
    if (dynamic_cast<wxBitmapButton*>(w))
        return "wxBitmapButton";
    if (dynamic_cast<wxButton*>(w))
        return "wxButton";
    if (dynamic_cast<wxStaticText*>(w))
        return "wxStaticText";
    if (dynamic_cast<wxStaticBitmap*>(w))
        return "wxStaticBitmap";
    if (dynamic_cast<wxStaticLine*>(w))
        return "wxStaticLine";
    if (dynamic_cast<wxStaticBox*>(w))
        return "wxStaticBox";
    if (dynamic_cast<wxSpinButton*>(w))
        return "wxSpinButton";
    if (dynamic_cast<wxSlider*>(w))
        return "wxSlider";
    if (dynamic_cast<wxGauge*>(w))
        return "wxGauge";
    if (dynamic_cast<wxGrid*>(w))
        return "wxGrid";
    if (dynamic_cast<wxListCtrl*>(w))
        return "wxListCtrl";
    if (dynamic_cast<wxAuiNotebook*>(w))
        return "wxAuiNotebook";
    if (dynamic_cast<wxSplitterWindow*>(w))
        return "wxSplitterWindow";
    if (dynamic_cast<wxScrolledWindow*>(w))
        return "wxScrolledWindow";
    if (dynamic_cast<wxPanel*>(w))
        return "wxPanel";
    return "other";
}

bool isLayoutContainer(wxWindow* w) {
    // A view is a panel too, but one control of its own.
    return (dynamic_cast<wxPanel*>(w) && !dynamic_cast<QVXView*>(w)) ||
           dynamic_cast<wxSplitterWindow*>(w);
}

namespace {

void collectLayoutWindows(wxWindow* parent, std::vector<wxWindow*>& out) {
    for (wxWindow* c : parent->GetChildren()) {
        // A static box sizer's box is the sizer's, not a member.
        if (c->IsTopLevel() || dynamic_cast<wxStaticBox*>(c))
            continue;
        out.push_back(c);
        if (isLayoutContainer(c))
            collectLayoutWindows(c, out);
    }
}

} // namespace

std::vector<wxWindow*> layoutWindowsOf(wxWindow* layout) {
    std::vector<wxWindow*> out;
    collectLayoutWindows(layout, out);
    return out;
}

std::vector<LayoutControl> layoutControlsOf(wxWindow* layout) {
    std::vector<LayoutControl> out;
    for (wxWindow* c : layoutWindowsOf(layout))
        out.push_back({layoutKindOf(c), c->GetId() < 0 ? -1 : c->GetId(),
                       c->GetName().utf8_string(), c->GetLabel().utf8_string()});
    return out;
}

void expectLayoutControls(wxWindow* layout, const std::vector<LayoutControl>& expected) {
    const std::vector<LayoutControl> got = layoutControlsOf(layout);
    EXPECT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        const LayoutControl &g = got[i], &e = expected[i];
        EXPECT_TRUE(g == e) << "control " << i << ": got {" << g.kind << ", " << g.id << ", \""
                            << g.name << "\", \"" << g.label << "\"}, expected {" << e.kind
                            << ", " << e.id << ", \"" << e.name << "\", \"" << e.label << "\"}";
    }
}

namespace {

std::string flagText(int f) {
    std::string s;
    auto add = [&s](const char* t) {
        if (!s.empty())
            s += "|";
        s += t;
    };
    if ((f & wxALL) == wxALL) {
        add("ALL");
    } else {
        if (f & wxTOP)
            add("TOP");
        if (f & wxBOTTOM)
            add("BOTTOM");
        if (f & wxLEFT)
            add("LEFT");
        if (f & wxRIGHT)
            add("RIGHT");
    }
    if (f & wxEXPAND)
        add("EXPAND");
    if (f & wxSHAPED)
        add("SHAPED");
    if (f & wxFIXED_MINSIZE)
        add("FIXED_MINSIZE");
    if (f & wxRESERVE_SPACE_EVEN_IF_HIDDEN)
        add("RESERVE_SPACE");
    if (f & wxALIGN_RIGHT)
        add("RIGHT_ALIGN");
    if (f & wxALIGN_BOTTOM)
        add("BOTTOM_ALIGN");
    if (f & wxALIGN_CENTER_HORIZONTAL)
        add("CENTER_HORIZONTAL");
    if (f & wxALIGN_CENTER_VERTICAL)
        add("CENTER_VERTICAL");
    return s.empty() ? "0" : s;
}

void flexText(wxFlexGridSizer* f, int rows, std::ostringstream& s) {
    s << " gaps " << f->GetVGap() << "/" << f->GetHGap();
    std::string grows, gcols;
    for (int i = 0; i < rows; ++i)
        if (f->IsRowGrowable(i))
            grows += (grows.empty() ? "" : ",") + std::to_string(i);
    const int cols = f->GetCols() > 0 ? f->GetCols() : 64;
    for (int i = 0; i < cols; ++i)
        if (f->IsColGrowable(i))
            gcols += (gcols.empty() ? "" : ",") + std::to_string(i);
    if (!grows.empty())
        s << " growrows " << grows;
    if (!gcols.empty())
        s << " growcols " << gcols;
    const int dir = f->GetFlexibleDirection();
    if (dir != wxBOTH)
        s << " flexdir " << (dir == wxVERTICAL ? "VERTICAL" : dir == wxHORIZONTAL ? "HORIZONTAL"
                                                                                 : "NONE");
    const wxFlexSizerGrowMode mode = f->GetNonFlexibleGrowMode();
    if (mode != wxFLEX_GROWMODE_SPECIFIED)
        s << " growmode " << (mode == wxFLEX_GROWMODE_ALL ? "ALL" : "NONE");
}

int windowIndex(wxWindow* w, const std::vector<wxWindow*>& order) {
    const auto at = std::find(order.begin(), order.end(), w);
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

void treeText(wxSizer* sizer, const std::string& item, int depth,
              const std::vector<wxWindow*>& order, std::ostringstream& s) {
    s << std::string(depth * 2, ' ');
    if (auto* box = dynamic_cast<wxStaticBoxSizer*>(sizer)) {
        s << "staticbox " << (box->GetOrientation() == wxVERTICAL ? "vertical" : "horizontal")
          << " \"" << box->GetStaticBox()->GetLabel().utf8_string() << "\"";
    } else if (auto* bag = dynamic_cast<wxGridBagSizer*>(sizer)) {
        s << "gridbag";
        flexText(bag, 64, s);
    } else if (auto* flex = dynamic_cast<wxFlexGridSizer*>(sizer)) {
        s << "flexgrid " << flex->GetRows() << "x" << flex->GetCols();
        flexText(flex, flex->GetRows() > 0 ? flex->GetRows() : 64, s);
    } else if (auto* grid = dynamic_cast<wxGridSizer*>(sizer)) {
        s << "grid " << grid->GetRows() << "x" << grid->GetCols() << " gaps " << grid->GetVGap()
          << "/" << grid->GetHGap();
    } else if (auto* b = dynamic_cast<wxBoxSizer*>(sizer)) {
        s << (b->GetOrientation() == wxVERTICAL ? "vbox" : "hbox");
    } else {
        s << "sizer?";
    }
    s << item << "\n";
    const bool isBag = dynamic_cast<wxGridBagSizer*>(sizer) != nullptr;
    for (wxSizerItem* it : sizer->GetChildren()) {
        std::ostringstream place;
        place << " (";
        if (isBag) {
            auto* g = static_cast<wxGBSizerItem*>(it);
            place << g->GetPos().GetRow() << ":" << g->GetPos().GetCol();
            if (g->GetSpan() != wxGBSpan(1, 1))
                place << "/" << g->GetSpan().GetRowspan() << "x" << g->GetSpan().GetColspan();
        } else {
            place << it->GetProportion();
        }
        place << ", " << flagText(it->GetFlag()) << ", " << it->GetBorder() << ")";
        if (it->IsSizer()) {
            treeText(it->GetSizer(), place.str(), depth + 1, order, s);
            continue;
        }
        s << std::string((depth + 1) * 2, ' ');
        if (it->IsSpacer())
            s << "spacer " << it->GetMinSize().x << "x" << it->GetMinSize().y;
        else if (it->IsWindow())
            s << "#" << windowIndex(it->GetWindow(), order) << " "
              << layoutKindOf(it->GetWindow());
        s << place.str() << "\n";
    }
}

void lengthenIn(wxWindow* parent) {
    for (wxWindow* c : parent->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        const bool labelled = (dynamic_cast<wxStaticText*>(c) || dynamic_cast<wxButton*>(c) ||
                               dynamic_cast<wxCheckBox*>(c) || dynamic_cast<wxRadioButton*>(c) ||
                               dynamic_cast<wxStaticBox*>(c)) &&
                              !dynamic_cast<wxBitmapButton*>(c);
        // An empty entry gets a short number, as its owner would show, to be seen whole.
        if (auto* entry = dynamic_cast<wxTextCtrl*>(c); entry && entry->IsEmpty())
            entry->ChangeValue("12.5");
        if (labelled && !c->GetLabel().empty())
            c->SetLabel(wxString::FromUTF8(LongerTexts::lengthen(c->GetLabel().utf8_string())));
        if (isLayoutContainer(c)) {
            lengthenIn(c);
            // A pane fits its tree again, as its layout made it.
            if (c->GetSizer() && dynamic_cast<wxPanel*>(c))
                c->GetSizer()->Fit(c);
        }
    }
}

} // namespace

std::string sizerTreeText(wxSizer* root, wxWindow* layout) {
    std::ostringstream s;
    treeText(root, "", 0, layoutWindowsOf(layout), s);
    return s.str();
}

wxTopLevelWindow* framePanel(wxWindow* panel) {
    auto* frame = static_cast<wxFrame*>(panel->GetParent());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND, 0);
    frame->SetSizer(sizer);
    sizer->SetSizeHints(frame);
    return frame;
}

void lengthenLabels(wxWindow* window) {
    lengthenIn(window);
    for (wxWindow* w = window; w; w = w->GetParent()) {
        if (w->GetSizer())
            w->GetSizer()->Layout();
        w->Fit();
        if (w->GetSizer() && w->IsTopLevel())
            w->GetSizer()->SetSizeHints(w);
        if (w->IsTopLevel())
            break;
    }
}

void completeAsOwner(wxWindow* layout) {
    bool changed = false;
    for (wxWindow* w : layoutWindowsOf(layout)) {
        auto* book = dynamic_cast<wxAuiNotebook*>(w);
        if (!book || book->GetPageCount())
            continue;
        // Its pages are the owner's (the settings pages); the room for them is kept here.
        book->SetMinSize(wxSize(-1, 3 * book->GetTabCtrlHeight()));
        for (wxWindow* up = book->GetParent(); up && !up->IsTopLevel(); up = up->GetParent())
            if (up->GetSizer() && dynamic_cast<wxPanel*>(up))
                up->GetSizer()->Fit(up);
        changed = true;
    }
    for (wxWindow* w : layoutWindowsOf(layout)) {
        auto* splitter = dynamic_cast<wxSplitterWindow*>(w);
        if (!splitter || !splitter->IsSplit())
            continue;
        const int upper = splitter->GetWindow1()->GetBestSize().y;
        const int lower = splitter->GetWindow2()->GetBestSize().y;
        splitter->SetMinSize(wxSize(-1, upper + splitter->GetSashSize() + lower));
        splitter->SetSashPosition(upper);
        changed = true;
    }
    if (!changed)
        return;
    layout->Fit();
    wxWindow* top = wxGetTopLevelParent(layout);
    if (top->GetSizer())
        top->GetSizer()->SetSizeHints(top);
    for (wxWindow* w : layoutWindowsOf(layout))
        if (auto* splitter = dynamic_cast<wxSplitterWindow*>(w); splitter && splitter->IsSplit())
            splitter->SetSashPosition(splitter->GetWindow1()->GetBestSize().y);
}

std::vector<wxWindow*> focusableChildren(wxWindow* container) {
    std::vector<wxWindow*> out;
    for (wxWindow* c : container->GetChildren())
        if (!c->IsTopLevel() && c->IsShown() && c->IsEnabled() &&
            c->CanAcceptFocusFromKeyboard() && !isLayoutContainer(c))
            out.push_back(c);
    return out;
}

std::vector<wxWindow*> tabChainOf(wxWindow* container) {
    std::vector<wxWindow*> out;
    const std::vector<wxWindow*> children = focusableChildren(container);
    if (children.empty())
        return out;
    // The children's GTK container (the toolkit's client area of the container) and the chain
    // the toolkit gave it.
    GtkWidget* area = gtk_widget_get_parent(static_cast<GtkWidget*>(children.front()->GetHandle()));
    GList* chain = nullptr;
    if (!area || !GTK_IS_CONTAINER(area))
        return out;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const bool set = gtk_container_get_focus_chain(GTK_CONTAINER(area), &chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!set)
        return out;
    for (GList* l = chain; l; l = l->next) {
        auto* widget = static_cast<GtkWidget*>(l->data);
        // Only the widgets that take the focus now: GTK passes over the others.
        if (!gtk_widget_get_visible(widget) || !gtk_widget_is_sensitive(widget))
            continue;
        wxWindow* match = nullptr;
        for (wxWindow* c : layoutWindowsOf(container))
            if (c->GetHandle() == widget)
                match = c;
        if (match && match->GetParent() == container)
            out.push_back(match);
    }
    g_list_free(chain);
    return out;
}

} // namespace fptest
