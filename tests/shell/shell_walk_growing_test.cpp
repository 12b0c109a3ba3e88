// Dialogs that grow while they are shown (a page of a book chosen, a row opened), carried by a
// user into the lower right corner of a laptop's screen first: their frames stay whole on the
// screen. The screen has no window manager, as some desktops' managers leave a client's own
// resize alone: only the dialog's own placing keeps it there.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/generic/statbmpg.h>
#include <wx/listctrl.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "in_process_session.h"
#include "shell_walk.h"
#include "support/test_support.h"
#include "toolui/dialog_wx_basic.h"

using namespace shellwalk;
namespace fs = std::filesystem;

namespace {

// Every book control of the window, outer ones first.
void booksOf(wxWindow* w, std::vector<wxBookCtrlBase*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(c))
            out.push_back(book);
        booksOf(c, out);
    }
}

// Each shown sign of a row (the bitmap that opens it) under w clicked, as the mouse's release
// reaches it.
void openRows(wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (dynamic_cast<wxGenericStaticBitmap*>(c)) {
            wxMouseEvent up(wxEVT_LEFT_UP);
            up.SetId(c->GetId());
            up.SetEventObject(c);
            c->GetEventHandler()->ProcessEvent(up);
        }
        openRows(c);
    }
}

// The shown controls under w that can be given what a user's own settings fill them with, outside
// tool bars: drop-down lists (a set of a long name, chosen) and report lists (a table of many
// colours, one of a long name).
void fillableOf(wxWindow* w, std::vector<wxWindow*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen() || dynamic_cast<wxToolBar*>(c))
            continue;
        if (dynamic_cast<wxChoice*>(c) && c->IsEnabled())
            out.push_back(c);
        else if (auto* list = dynamic_cast<wxListCtrl*>(c);
                 list && list->InReportView() && !list->IsVirtual() && list->GetColumnCount() > 0)
            out.push_back(c);
        fillableOf(c, out);
    }
}

// A name as long as users give their sets and colours.
constexpr const char* kLongName = "HKS 43 K Ultramarinblau, gestrichen, Druckbogen vom 4. Januar";
// A name longer than a laptop's screen holds at either scale: a set named after its whole job.
const std::string kTooLongName = std::string(kLongName) + " / " + kLongName + " / " + kLongName +
                                 " / " + kLongName + " / " + kLongName;

// The control given a long entry (`name`) as its dialog's own filling gives it: a drop-down list
// the entry added and chosen (its best size follows its longest entry), a list forty rows, the
// first of the long name, each column then widened to its texts as the dialogs keep them whole.
// What it gives back takes them out again, the choice as it was: one long name at a time, as a
// user's one set of a long name.
std::function<void()> fillLong(wxWindow* c, const std::string& name = kLongName) {
    if (auto* choice = dynamic_cast<wxChoice*>(c)) {
        const int was = choice->GetSelection();
        const int added = choice->Append(wxString::FromUTF8(name));
        choice->SetSelection(added);
        return [choice, was, added] {
            choice->Delete(static_cast<unsigned>(added));
            choice->SetSelection(was);
        };
    }
    auto* list = dynamic_cast<wxListCtrl*>(c);
    if (!list)
        return [] {};
    const long first = list->GetItemCount();
    for (int row = 0; row < 40; ++row) {
        const long at = list->InsertItem(list->GetItemCount(),
                                         row == 0 ? wxString::FromUTF8(kLongName)
                                                  : wxString::Format("Sonderfarbe %d", row));
        for (int col = 1; col < list->GetColumnCount(); ++col)
            list->SetItem(at, col, "100 %");
    }
    DialogWxBasic::KeepTextsWhole(list);
    return [list, first] {
        while (list->GetItemCount() > first)
            list->DeleteItem(list->GetItemCount() - 1);
    };
}

// Where a filled control does not show its long entry within reach, "" where it does: a control
// lying past its window's edge, or a drop-down list narrower than its entries need whose tool
// tip does not hold the entry whole. Read from GTK's layout of the shown window (the control's
// place in it, the width GTK measures its entries at and its tool tip), not from the toolkit's
// own sizes.
std::string longEntryOutOfReach(wxWindow* c, const std::string& entry = kLongName) {
    auto* w = static_cast<GtkWidget*>(c->GetHandle());
    GtkWidget* top = gtk_widget_get_toplevel(w);
    GtkAllocation at{}, whole{};
    gtk_widget_get_allocation(w, &at);
    gtk_widget_get_allocation(top, &whole);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y);
    const Box place{x, y, at.width, at.height};
    std::string found;
    if (!wholeIn({0, 0, whole.width, whole.height}, place))
        found += "lies at " + boxText(place) + " in " + std::to_string(whole.width) + "x" +
                 std::to_string(whole.height) + "; ";
    if (GTK_IS_COMBO_BOX(w)) {
        int least = 0, natural = 0;
        GTK_WIDGET_GET_CLASS(w)->get_preferred_width(w, &least, &natural);
        gchar* tip = gtk_widget_get_tooltip_text(w);
        const bool tipped = tip && std::string(tip).find(entry) != std::string::npos;
        g_free(tip);
        if (at.width < natural && !tipped)
            found += "shows " + std::to_string(at.width) + " of the " + std::to_string(natural) +
                     " px its entry needs, with no tool tip of it; ";
    }
    return found;
}

// Where a drop-down list given an entry longer than its window has room for does not show it cut
// with "..." and whole in its tool tip, "" where it does: read from GTK's layout of the shown
// list (its text cell, how its renderer lays the entry out in the cell's width, its tool tip) and
// from the window's drawing (the cut text fills the cell: ink to its end).
std::string notCutToRoom(wxChoice* choice, cairo_surface_t* drawn, const std::string& entry) {
    auto* w = static_cast<GtkWidget*>(choice->GetHandle());
    std::string found;
    gchar* tip = gtk_widget_get_tooltip_text(w);
    if (!tip || std::string(tip).find(entry) == std::string::npos)
        found += "its tool tip does not hold the entry; ";
    g_free(tip);
    GtkWidget* cell = gtk_bin_get_child(GTK_BIN(w));
    if (!GTK_IS_CELL_VIEW(cell))
        return found + "shows no cell; ";
    GtkCellRendererText* text = nullptr;
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w));
    for (GList* l = cells; l; l = l->next)
        if (GTK_IS_CELL_RENDERER_TEXT(l->data))
            text = GTK_CELL_RENDERER_TEXT(l->data);
    g_list_free(cells);
    if (!text)
        return found + "has no text cell; ";
    PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
    g_object_get(text, "ellipsize", &mode, nullptr);
    int xpad = 0, ypad = 0;
    gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(text), &xpad, &ypad);
    const GdkRectangle at = rectInWindow(cell);
    const int room = at.width - 2 * xpad;
    PangoLayout* layout = gtk_widget_create_pango_layout(cell, entry.c_str());
    pango_layout_set_width(layout, room * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, mode);
    const bool ellipsized = pango_layout_is_ellipsized(layout);
    g_object_unref(layout);
    if (mode != PANGO_ELLIPSIZE_END || !ellipsized)
        found += "shows the entry in " + std::to_string(room) + " px with no \"...\" at its end; ";
    const std::vector<int> ink = inkColumns(drawn, at);
    const int reach = ink.empty() ? 0 : ink.back() + 1 - at.x;
    if (reach < room * 3 / 4)
        found += "draws ink to " + std::to_string(reach) + " of its " + std::to_string(room) +
                 " px cell; ";
    return found;
}

// The shown fields under w that the user cannot edit, whose text GTK lays out wider than the
// field's text area shows (a user can only scroll it), "" where none: each shows its text
// whole, or cut in its middle ("...") with the whole in its tool tip. Read from GTK's layout.
std::string fieldsCutOff(wxWindow* w) {
    std::string found;
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        found += fieldsCutOff(c);
        auto* entry = static_cast<GtkWidget*>(c->GetHandle());
        if (!GTK_IS_ENTRY(entry) || gtk_editable_get_editable(GTK_EDITABLE(entry)))
            continue;
        GdkRectangle area{};
        gtk_entry_get_text_area(GTK_ENTRY(entry), &area);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(entry)), &width, &height);
        const std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
        if (width > area.width)
            found += controlName(c) + " lays out " + std::to_string(width) + " px of text in " +
                     std::to_string(area.width) + "; ";
        gchar* tip = gtk_widget_get_tooltip_text(entry);
        const std::string tipText = tip ? tip : "";
        g_free(tip);
        // Cut as the toolkit cuts a text, with "..." (or its one letter).
        const bool cut =
            text.find("\u2026") != std::string::npos || text.find("...") != std::string::npos;
        if (cut && tipText.size() <= text.size())
            found += controlName(c) + " is cut with no tool tip of its whole text; ";
    }
    return found;
}

// The texts of the shown fields under w and their tool tips, one to a line.
void textsAndTips(wxWindow* w, std::string& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        auto* widget = static_cast<GtkWidget*>(c->GetHandle());
        if (GTK_IS_ENTRY(widget))
            out += std::string(gtk_entry_get_text(GTK_ENTRY(widget))) + "\n";
        if (gchar* tip = gtk_widget_get_tooltip_text(widget)) {
            out += std::string(tip) + "\n";
            g_free(tip);
        }
        textsAndTips(c, out);
    }
}

// Whether each shown drop-down list under w has the width GTK measures its entries at, and each
// report list the width of its columns.
bool listsFitted(wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (auto* list = dynamic_cast<wxListCtrl*>(c); list && list->InReportView()) {
            int columns = 0;
            for (int col = 0; col < list->GetColumnCount(); ++col)
                columns += list->GetColumnWidth(col);
            if (columns > list->GetClientSize().x)
                return false;
        }
        auto* widget = static_cast<GtkWidget*>(c->GetHandle());
        if (dynamic_cast<wxChoice*>(c) && GTK_IS_COMBO_BOX(widget)) {
            int least = 0, natural = 0;
            GTK_WIDGET_GET_CLASS(widget)->get_preferred_width(widget, &least, &natural);
            if (gtk_widget_get_allocated_width(widget) < natural)
                return false;
        }
        if (!listsFitted(c))
            return false;
    }
    return true;
}

bool mapped(GtkWidget* w) {
    return gtk_widget_get_mapped(w) && gdk_window_is_viewable(gtk_widget_get_window(w));
}

// Shown by the screen at the size the toolkit asked for (no manager frames it), or GTK for a
// window of its own (the file chooser).
bool standsAtItsSize(GtkWidget* w) {
    if (!mapped(w))
        return false;
    const Box f = frameOf(w);
    if (wxWindow* top = wxOf(w))
        return f.width == top->GetSize().x && f.height == top->GetSize().y;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w), &width, &height);
    return f.width == width && f.height == height;
}

// The imposition editor's tools that open its own dialogs, as its tool bar and its context menu
// send them to its frame.
constexpr int kEditorSubmit = 503;
constexpr int kEditorViewMode = 510;

// A dialog as the laptop walk reaches it (a palette page's button, a batch command's settings,
// a menu item or a tool of the window a menu item opens), and how it grows.
struct GrowingDialog {
    PageDialog opened;   // its key; a palette page's button where `tool` >= 0
    const char* command; // else the batch command whose settings it shows
    const char* item;    // else the menu item that opens it
    int editorTool;      // or, where not 0, the tool of the imposition editor `item` opens
    bool paged;          // it has pages to choose
    bool rows;           // its pages open rows at a click on their signs
    bool grows;          // in some case
    // Or, where set, the question the imposition editor asks as a job opens whose content file
    // is gone (the host opening the document a job's file lies beside).
    bool missingContent = false;
    // Its lists show their columns whole in their width before each long entry, the one that
    // grew them gone (the spot table's names' column takes what the others leave).
    bool keepsFit = false;
};

// clang-format off
const GrowingDialog kDialogs[] = {
    {{"preflight-profile-editor", 0, "PnlRepReport", 2107, 0}, nullptr, nullptr, 0, true, false, true},
    {{"geometry-box-sets", 1, "PnlGeomPageSizes", 2305, 0}, nullptr, nullptr, 0, false, false, false},
    {{"geometry-guide-lines", 1, "PnlGeomProofColor", 2331, 0}, nullptr, nullptr, 0, false, false, false},
    {{"separation-create", 2, "DlgSeparation", 3401, 0}, nullptr, nullptr, 0, false, false, false},
    {{"colour-management-set", 3, "PnlCmmPages", 0, 1}, nullptr, nullptr, 0, true, true, true},
    {{"spot-import", 4, "PnlSpotColor", 3528, 0}, nullptr, nullptr, 0, false, false, false},
    {{"spot-new-table", 4, "PnlSpotTable", 3566, 0}, nullptr, nullptr, 0, false, false, false, false, true},
    {{"coating-new-colour", 5, "DlgCoating", 3006, 0}, nullptr, nullptr, 0, false, false, false},
    {{"coating-template", 5, "DlgCoating", 3023, 0}, nullptr, nullptr, 0, false, false, false},
    {{"trapping-set", 6, "PnlTrapAuto", 3110, 0}, nullptr, nullptr, 0, true, false, false},
    {{"screening-new-set", 7, "PnlScreenSettings", 3315, 0}, nullptr, nullptr, 0, false, false, true},
    {{"batch-colour-management", -1}, "KRVS_BATCH_CMM_21", nullptr, 0, false, false, false},
    {{"batch-spot", -1}, "KRVS_BATCH_Spot_21", nullptr, 0, false, false, false},
    {{"batch-coating", -1}, "KRVS_BATCH_Varnish_21", nullptr, 0, false, false, false},
    {{"batch-trapping", -1}, "KRVS_BATCH_Trap_21", nullptr, 0, false, false, false},
    {{"imposition-editor", -1}, nullptr, "KRVS:NewLayout21", 0, true, false, false},
    {{"imposition-view-mode", -1}, nullptr, "KRVS:NewLayout21", kEditorViewMode, false, false, false},
    {{"imposition-submit", -1}, nullptr, "KRVS:NewLayout21", kEditorSubmit, false, false, false},
    {{"imposition-missing-file", -1}, nullptr, nullptr, 0, false, false, false, true},
};
// clang-format on

} // namespace

// The dialogs of the palette's pages (the set editors, the geometry tool's box sets and guide
// lines, separations, the spot tables, coating and its template chooser, screening), the four
// batch commands' settings, the imposition editor's frame and the dialogs its tools open (view
// mode, submit), each moved into the screen's lower right corner (a drag, reported to it step by
// step), then each page of each of its books chosen in turn and, where a page has them, its rows
// opened; then each entry of each drop-down list picked in turn, and each drop-down list and
// list given a long entry (a set of a long name, a table of many colours); last, the question the
// imposition editor asks as a job opens whose content file was moved away (a long path). Given a
// long entry, a shown drop-down list shows it whole, or cut with its whole text in its tool tip,
// and lies whole in its window: the preflight editor, the geometry tool's guide lines, the spot
// table, coating's new colour, screening's set editor, the four batch commands' settings and the
// editor's submit dialog kept their widths and cut the entry on the old code. The spot table's
// lists keep their columns within their width before each long entry, and it goes back to its
// size after each: its names' column followed the window's width and kept what a long name gave
// it, and the table stayed wider after the name went (710 -> 914 px at 96 dpi, 865 -> 1283 at
// 144). The preflight editor grows at its document page, colour management's as its rows open
// (wider and higher); they grew with their frames' corner kept, past the screen's foot and
// right edge, as nothing placed a dialog after it was shown. Screening's set editor grows as a system is picked (its unit
// labels lay past its right edge, as it kept its width). GTK sizes its file chooser from its
// fonts alone: 1096 x 822 at 96 dpi and 2430 x 1822 at 144, past the screen's foot. At each
// step no label lies against the edge of its page, box or window (colour management's
// tolerance labels did, on its general page). At 96 and 144 dpi, in English and German, on a
// 1366 x 768 screen of its own; the frame read from X after each step. Images:
// build/window_images/growing_<case>_<dialog>.png, as each stands after its last step.
TEST(ShellUI, TheDialogsStayOnTheScreenWhenTheyGrowAfterTheyWereMoved) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    std::set<std::string> grew;
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user, dir;
        const std::string pdf = (dir / "doc.pdf").string();
        fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
        // A job whose content lay in a folder of a long name and was moved away since: its
        // file lies beside the document the host opens, its ticket written as an order system
        // writes one.
        const fs::path content =
            dir / "Auftrag HKS 43 K Ultramarinblau gestrichen vom 4. Januar fuer die Druckerei" /
            "Inhalt des Auftrags Broschuere Fruehjahr 2027 Druckbogen.pdf";
        fs::create_directories(content.parent_path());
        fptest::writeFile(content, pdfOfSize(8, 595, 842));
        const fs::path ticket = dir / "Job.jdf";
        ASSERT_EQ(
            fptest::runProgram(
                {fptest::python3(),
                 (fptest::sourceDir() / "tests/impose_editor/support/fold_ticket.py").string(),
                 ticket.string(), content.string(), "Saddle", "595.2756", "841.8898", "1417.3228",
                 "992.126", "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"})
                .exitCode,
            0);
        fs::rename(content, dir / "Elsewhere.pdf");
        fptest::writeFile(dir / "Job.prd",
                          "JOBNAME=Job\nJOBID=12\nJTPATH=" + ticket.string() + "\n");
        const std::string jobDocument = (dir / "Job.pdf").string();
        fptest::writeFile(jobDocument, pdfOfSize(2, 595, 842));
        auto body = [&](std::ostream& out) {
            AVDoc doc = fphost::openDocumentThroughTable(pdf);
            pumpUntil([&] { return doc && mapped(doc->window); }, 20000);
            pump();
            const GdkRectangle a = workArea();
            const Box area{a.x, a.y, a.width, a.height};
            out << "area=" << boxText(area) << "\n";
            executeItem("KRVS:ReportMenu21");
            GtkWidget* palette = nullptr;
            pumpUntil([&] { return standsAtItsSize(palette = GTK_WIDGET(findPalette())); }, 20000);
            int shownTool = 0;
            // The imposition editor whose own dialogs are opened, open from the first of them on.
            GtkWidget* editor = nullptr;
            for (const GrowingDialog& d : kDialogs) {
                const std::string key = d.opened.key;
                std::function<void()> open;
                if (d.opened.tool >= 0) {
                    if (palette && d.opened.tool != shownTool) {
                        const std::string before = windowTitle(GTK_WINDOW(palette));
                        clickTool(GTK_WINDOW(palette), d.opened.tool);
                        pumpUntil([&] { return windowTitle(findPalette()) != before; });
                        palette = GTK_WIDGET(findPalette());
                        shownTool = d.opened.tool;
                    }
                    wxWindow* page = palette ? wxOf(palette) : nullptr;
                    wxWindow* control = page ? pageControl(page, d.opened) : nullptr;
                    pumpUntil([&] { return !g_main_context_pending(nullptr); }, 20000);
                    out << "control." << key << "=" << (control != nullptr) << "\n";
                    if (!control)
                        continue;
                    open = [control] { click(control); };
                } else if (d.command) {
                    open = [&d] {
                        if (AVCommand cmd = fphost::AVCommandNew(
                                fphost::Host::instance().atomFromString(d.command))) {
                            fphost::AVCommandShowDialog(cmd);
                            fphost::AVCommandDestroy(cmd);
                        }
                    };
                } else if (d.missingContent) {
                    open = [&] { fphost::openDocumentThroughTable(jobDocument); };
                } else if (d.editorTool) {
                    if (!editor) {
                        const std::set<GtkWidget*> before = shownToplevels();
                        executeItem(d.item);
                        pumpUntil(
                            [&] {
                                editor = newToolWindow(before);
                                return editor && standsAtItsSize(editor);
                            },
                            20000);
                    }
                    wxWindow* frame = editor ? wxOf(editor) : nullptr;
                    out << "editor." << key << "=" << (frame != nullptr) << "\n";
                    if (!frame)
                        continue;
                    open = [frame, &d] {
                        wxCommandEvent tool(wxEVT_TOOL, d.editorTool);
                        tool.SetEventObject(frame);
                        frame->ProcessWindowEvent(tool);
                    };
                } else {
                    open = [&d] { executeItem(d.item); };
                }
                auto look = [&](GtkWidget* w) {
                    // GTK lays out its own file chooser: it is carried and read, with nothing
                    // of the toolkit's to choose or fill.
                    wxWindow* top = wxOf(w);
                    if (!top && !GTK_IS_FILE_CHOOSER(w))
                        return;
                    auto settledWhole = [&] {
                        return standsAtItsSize(w) && wholeIn(area, frameOf(w)) &&
                               !g_main_context_pending(nullptr);
                    };
                    pumpUntil(settledWhole, 20000);
                    // Carried into the corner in steps, as a drag reports it.
                    carryIntoTheCorner(w, area, 6);
                    out << "moved." << key << "=" << boxText(frameOf(w)) << "\n";
                    // Each step's frame once the screen gave the size and the place that follow
                    // it; a frame that never comes whole is read as it stands. The labels are
                    // read at each step as well: none lies against its parent's edge.
                    int step = 0;
                    std::string atAnEdge;
                    auto record = [&] {
                        // Laid out first: a size the dialog asks for after a layout comes then.
                        if (top)
                            settledForAFrame(top);
                        pumpUntil(settledWhole, 5000);
                        out << "frame." << key << "." << step++ << "=" << boxText(frameOf(w))
                            << "\n";
                        if (top) {
                            settledForAFrame(top);
                            atAnEdge += labelsAtAnEdge(top) + labelsDrawnCut(top);
                        } else {
                            gtkSettled(w);
                        }
                        return wholeIn(area, frameOf(w));
                    };
                    bool whole = record();
                    std::vector<wxBookCtrlBase*> books;
                    std::vector<wxWindow*> fillable;
                    if (top) {
                        booksOf(top, books);
                        fillableOf(top, fillable);
                    }
                    for (size_t b = 0; whole && b < books.size(); ++b)
                        for (size_t at = 0; whole && at < books[b]->GetPageCount(); ++at) {
                            books[b]->SetSelection(at);
                            whole = record();
                            if (whole && d.rows) {
                                openRows(books[b]->GetPage(at));
                                whole = record();
                            }
                        }
                    // Then each drop-down list and list given a long entry in turn, as a
                    // user's sets and colours fill them.
                    // Each entry of each drop-down list chosen in turn as a user picks it
                    // (the dialog shows what the entry asks for), a window it opens closed.
                    for (wxWindow* f : fillable)
                        if (auto* choice = dynamic_cast<wxChoice*>(f))
                            for (unsigned at = 0; whole && at < choice->GetCount(); ++at) {
                                if (!choice->IsShownOnScreen() || !choice->IsEnabled())
                                    break;
                                closingWhatOpens([&] { choose(choice, static_cast<int>(at)); });
                                whole = record();
                            }
                    std::string outOfReach, notBack, notCut, unfitted;
                    bool filledImage = false, cutImage = false;
                    for (size_t f = 0; whole && f < fillable.size(); ++f) {
                        const Box sizeBefore = frameOf(w);
                        // As large as it was: "W x H".
                        auto sizeText = [](const Box& b) {
                            return std::to_string(b.width) + "x" + std::to_string(b.height);
                        };
                        // A dialog whose lists had less than their entries need before (a
                        // laptop's screen too small for it) may take more back.
                        const bool fitted = listsFitted(top);
                        if (d.keepsFit && !fitted)
                            unfitted += controlName(fillable[f]) + " " + sizeText(sizeBefore) + "; ";
                        auto sizeBack = [&] {
                            const Box now = frameOf(w);
                            return !fitted || (now.width == sizeBefore.width &&
                                               now.height == sizeBefore.height);
                        };
                        const std::function<void()> emptied = fillLong(fillable[f]);
                        whole = record();
                        // A control on a page not chosen now is filled unseen: its window fits
                        // itself to it as the page shows.
                        if (fillable[f]->IsShownOnScreen()) {
                            if (const std::string problem = longEntryOutOfReach(fillable[f]);
                                !problem.empty())
                                outOfReach += controlName(fillable[f]) + " " + problem;
                            // The first shown list as it stands with its long entry.
                            if (!filledImage && dynamic_cast<wxChoice*>(fillable[f])) {
                                filledImage = true;
                                std::error_code madeFolder;
                                fs::create_directories(fptest::binaryDir() / "window_images",
                                                       madeFolder);
                                cairo_surface_t* drawn = drawnWindow(top);
                                cairo_surface_write_to_png(drawn,
                                                           (fptest::binaryDir().string() +
                                                            "/window_images/growing_" + c.name +
                                                            "_" + key + "_filled.png")
                                                               .c_str());
                                cairo_surface_destroy(drawn);
                            }
                        }
                        emptied();
                        auto* choice = dynamic_cast<wxChoice*>(fillable[f]);
                        // A list's rows taken out: the dialog as it settles after them.
                        if (!choice && whole)
                            whole = record();
                        if (!choice || !whole)
                            continue;
                        // The long entry gone, the dialog is as large as it was before it.
                        whole = record();
                        if (!sizeBack())
                            notBack += controlName(choice) + " " + sizeText(sizeBefore) + " -> " +
                                       sizeText(frameOf(w)) + "; ";
                        // An entry longer than the screen: the dialog within the screen, the
                        // entry cut with "..." and whole in the tool tip.
                        if (!whole || !choice->IsShownOnScreen())
                            continue;
                        const std::function<void()> emptiedTooLong = fillLong(choice, kTooLongName);
                        whole = record();
                        if (whole && choice->IsShownOnScreen()) {
                            cairo_surface_t* drawn = drawnWindow(top);
                            if (const std::string problem =
                                    longEntryOutOfReach(choice, kTooLongName) +
                                    notCutToRoom(choice, drawn, kTooLongName);
                                !problem.empty())
                                notCut += controlName(choice) + " " + problem;
                            if (!cutImage) {
                                cutImage = true;
                                cairo_surface_write_to_png(drawn, (fptest::binaryDir().string() +
                                                                   "/window_images/growing_" +
                                                                   c.name + "_" + key + "_cut.png")
                                                                      .c_str());
                            }
                            cairo_surface_destroy(drawn);
                        }
                        emptiedTooLong();
                        whole = whole && record();
                        if (!sizeBack())
                            notBack += controlName(choice) + " after the longer " +
                                       sizeText(sizeBefore) + " -> " + sizeText(frameOf(w)) + "; ";
                    }
                    out << "reach." << key << "=" << outOfReach << "\n";
                    if (top) {
                        out << "fields." << key << "=" << fieldsCutOff(top) << "\n";
                        // The moved content file's whole path: shown, or in the tool tip.
                        if (d.missingContent) {
                            std::string held;
                            textsAndTips(top, held);
                            out << "path." << key << "="
                                << (held.find(content.string()) != std::string::npos) << "\n";
                        }
                    }
                    out << "back." << key << "=" << notBack << "\n";
                    out << "unfitted." << key << "=" << unfitted << "\n";
                    out << "cut." << key << "=" << notCut << "\n";
                    out << "filled." << key << "=" << fillable.size() << "\n";
                    out << "steps." << key << "=" << step << "\n";
                    out << "edge." << key << "=" << atAnEdge << "\n";
                    const std::string image = fptest::binaryDir().string() +
                                              "/window_images/growing_" + c.name + "_" + key +
                                              ".png";
                    if (!top) {
                        out << "drawn." << key << "=" << drawnPngProblem(w, image) << "\n";
                        return;
                    }
                    std::error_code madeFolder;
                    fs::create_directories(fs::path(image).parent_path(), madeFolder);
                    cairo_surface_t* drawn = drawnWindow(top);
                    cairo_surface_write_to_png(drawn, image.c_str());
                    cairo_surface_destroy(drawn);
                };
                const std::set<GtkWidget*> before = shownToplevels();
                const bool shown = openLookAndClose(open, mapped, look);
                out << "shown." << key << "=" << shown << "\n";
                pump();
                // The job opens once its question is answered: its window closed again.
                if (d.missingContent) {
                    GtkWidget* job = nullptr;
                    pumpUntil([&] { return (job = newToolWindow(before)) != nullptr; }, 20000);
                    if (job) {
                        closingWhatOpens([&] {
                            gtk_window_close(GTK_WINDOW(job));
                            pumpUntil([&] { return !shownToplevels().count(job); }, 20000);
                        });
                    }
                }
            }
            if (editor) {
                gtk_window_close(GTK_WINDOW(editor));
                pumpUntil([&] { return !shownToplevels().count(editor); }, 20000);
            }
        };
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, body, true, {1366, 768},
                              shelltest::PrivateDesktop::Manager::Absent);
        ASSERT_EQ(r["exit"], "0");
        ASSERT_EQ(r["desktop"], "1") << "no screen of its own";
        for (const auto& [key, value] : r)
            EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
        Box area;
        ASSERT_TRUE(readBox(r["area"], area));
        for (const GrowingDialog& d : kDialogs) {
            const std::string key = d.opened.key;
            SCOPED_TRACE(key);
            if (d.opened.tool >= 0)
                ASSERT_EQ(r["control." + key], "1") << "no such control on its page";
            if (d.editorTool)
                ASSERT_EQ(r["editor." + key], "1") << "the imposition editor did not open";
            ASSERT_EQ(r["shown." + key], "1") << "it did not open";
            Box moved;
            ASSERT_TRUE(readBox(r["moved." + key], moved)) << r["moved." + key];
            // The drag brought its corner to the screen's.
            EXPECT_EQ(moved.x + moved.width, area.x + area.width) << r["moved." + key];
            EXPECT_EQ(moved.y + moved.height, area.y + area.height) << r["moved." + key];
            const int steps = std::atoi(r["steps." + key].c_str());
            EXPECT_GT(steps, d.paged ? 1 : 0) << "no pages to choose";
            EXPECT_EQ(r["edge." + key], "");
            EXPECT_EQ(r["reach." + key], "") << "a long entry out of reach";
            EXPECT_EQ(r["back." + key], "") << "larger than before, its long entry gone";
            EXPECT_EQ(r["unfitted." + key], "") << "its lists' columns wider than the lists";
            EXPECT_EQ(r["fields." + key], "") << "a field's text cut off";
            if (d.missingContent)
                EXPECT_EQ(r["path." + key], "1") << "the moved file's path is not whole";
            EXPECT_EQ(r["cut." + key], "") << "an entry longer than the screen not cut to it";
            std::set<std::pair<int, int>> sizes{{moved.width, moved.height}};
            for (int step = 0; step < steps; ++step) {
                const std::string at = "frame." + key + "." + std::to_string(step);
                Box f;
                ASSERT_TRUE(readBox(r[at], f)) << at;
                sizes.insert({f.width, f.height});
                EXPECT_TRUE(wholeIn(area, f))
                    << "step " << step << ": " << r[at] << " reaches past " << r["area"];
            }
            if (sizes.size() > 1)
                grew.insert(key);
        }
    }
    // Each grew in some case (the preflight editor at 96 dpi), or the test shows nothing.
    for (const GrowingDialog& d : kDialogs)
        if (d.grows)
            EXPECT_TRUE(grew.count(d.opened.key)) << d.opened.key << " never grew";
}

namespace {

// Where a shown drop-down list under w does not show its chosen entry, "" where each does:
// whole in the width of its text cell (GTK's layout of the entry), or cut with "..." at its
// end, ink to the cell's end (the window's drawing, `drawn`) and whole in its tool tip.
std::string chosenEntriesCut(wxWindow* w, cairo_surface_t* drawn) {
    std::string found;
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        found += chosenEntriesCut(c, drawn);
        auto* choice = dynamic_cast<wxChoice*>(c);
        auto* widget = static_cast<GtkWidget*>(c->GetHandle());
        if (!choice || !GTK_IS_COMBO_BOX(widget) || choice->GetSelection() == wxNOT_FOUND)
            continue;
        GtkWidget* cell = gtk_bin_get_child(GTK_BIN(widget));
        if (!GTK_IS_CELL_VIEW(cell))
            continue;
        const std::string chosen = choice->GetStringSelection().utf8_string();
        int pad = 0;
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
        for (GList* l = cells; l; l = l->next)
            if (GTK_IS_CELL_RENDERER_TEXT(l->data))
                gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(l->data), &pad, nullptr);
        g_list_free(cells);
        PangoLayout* layout = gtk_widget_create_pango_layout(cell, chosen.c_str());
        int width = 0;
        pango_layout_get_pixel_size(layout, &width, nullptr);
        g_object_unref(layout);
        if (width <= gtk_widget_get_allocated_width(cell) - 2 * pad)
            continue;
        if (const std::string problem = notCutToRoom(choice, drawn, chosen); !problem.empty())
            found += controlName(c) + " \"" + chosen + "\" " + problem;
    }
    return found;
}

// The user's own sets of a long name, one in each tool's set folder that the installation
// ships one for: a copy of the installed set under the long name.
void giveLongSets(const fs::path& user) {
    const fs::path plugin = fptest::binaryDir() / "plug_ins";
    struct Set {
        const char* installed;
        const char* folder;
        const char* suffix;
    };
    const Set sets[] = {
        {"ColorManagement/Standard EURO", "ColorSets", ""},
        {"TrappingSets/defaultSet", "TrappingSets", ""},
        {"PageBoxSets/Din A4", "PageBoxSets", ""},
        {"PreflightSets/OffsetDefault.hpp", "PreflightSets", ".hpp"},
        {"SpotSets/Default", "SpotSets", ""},
        {"ColorTables/SCVarnish", "ColorTables", ""},
    };
    for (const Set& s : sets) {
        fs::create_directories(user / s.folder);
        fs::copy_file(plugin / s.installed, user / s.folder / (std::string(kLongName) + s.suffix));
    }
}

} // namespace

// A new user's folder given a set of a long name in each tool (colour management, trapping,
// page boxes, preflight, spot colours, coating's tables): the palette after each of its ten
// tools, and each dialog its pages open, fill their drop-down lists from it after the windows
// were laid out and before they show. Each shown list shows its chosen entry whole, or cut
// with "..." and whole in its tool tip; the window's frame lies in the work area, every control
// in reach and no label against an edge or drawn over. On the old code the preflight page at
// 144 dpi showed the long set cut off with no tool tip of it, and page geometry's box set
// lists pushed the sizes beside them past the palette's edge at either scale. Then the long set is
// chosen in each list that holds it, and the same holds. At 96 and 144 dpi, in English and
// German, on a 1366 x 768 screen under a window manager. Images:
// build/window_images/late_<case>_<key>.png.
TEST(ShellUI, ListsFilledFromTheUserFolderShowTheirEntriesAsTheWindowsOpen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string longName = kLongName;
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user, dir;
        giveLongSets(user.path());
        const std::string pdf = (dir / "doc.pdf").string();
        fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
        auto body = [&](std::ostream& out) {
            AVDoc doc = fphost::openDocumentThroughTable(pdf);
            pumpUntil([&] { return doc && framedOnTheDesktop(doc->window); }, 20000);
            pump();
            const GdkRectangle a = workArea();
            const Box area{a.x, a.y, a.width, a.height};
            out << "area=" << boxText(area) << "\n";
            std::error_code madeFolder;
            fs::create_directories(fptest::binaryDir() / "window_images", madeFolder);
            // The window as it first shows, then with the long set chosen in each list that
            // holds it, under key.
            auto look = [&](GtkWidget* w, const std::string& key) {
                wxWindow* top = wxOf(w);
                if (!top)
                    return;
                auto settled = [&] {
                    pumpUntil(
                        [&] {
                            return wholeIn(area, frameOf(w)) && atItsAskedSize(w) &&
                                   !g_main_context_pending(nullptr);
                        },
                        20000);
                    settledForAFrame(top);
                };
                auto record = [&](const std::string& at) {
                    settled();
                    out << "frame." << at << "=" << boxText(frameOf(w)) << "\n";
                    cairo_surface_t* drawn = drawnWindow(top);
                    out << "lists." << at << "=" << chosenEntriesCut(top, drawn) << "\n";
                    out << "edge." << at << "=" << labelsAtAnEdge(top) + labelsDrawnCut(top)
                        << "\n";
                    out << "unreachable." << at << "=" << unreachable(top) << "\n";
                    cairo_surface_write_to_png(drawn, (fptest::binaryDir().string() +
                                                       "/window_images/late_" + c.name + "_" +
                                                       at + ".png")
                                                          .c_str());
                    cairo_surface_destroy(drawn);
                };
                record(key);
                std::vector<wxWindow*> fillable;
                fillableOf(top, fillable);
                int held = 0;
                for (wxWindow* f : fillable)
                    if (auto* choice = dynamic_cast<wxChoice*>(f))
                        if (const int at = choice->FindString(wxString::FromUTF8(longName));
                            at != wxNOT_FOUND && choice->IsShownOnScreen()) {
                            ++held;
                            closingWhatOpens([&] { choose(choice, at); });
                        }
                out << "held." << key << "=" << held << "\n";
                if (held > 0)
                    record(key + "_chosen");
            };
            GtkWidget* palette = nullptr;
            int shownTool = -1;
            for (int tool = 0; tool < 10; ++tool) {
                showPaletteAfter(palette, shownTool, tool);
                if (!palette)
                    return;
                look(palette, "palette_" + std::to_string(tool));
            }
            // The dialogs the palette's pages open.
            for (const GrowingDialog& d : kDialogs) {
                if (d.opened.tool < 0)
                    continue;
                showPaletteAfter(palette, shownTool, d.opened.tool);
                wxWindow* page = palette ? wxOf(palette) : nullptr;
                wxWindow* control = page ? pageControl(page, d.opened) : nullptr;
                pumpUntil([&] { return !g_main_context_pending(nullptr); }, 20000);
                out << "control." << d.opened.key << "=" << (control != nullptr) << "\n";
                if (!control)
                    continue;
                const bool shown = openLookAndClose([control] { click(control); }, mapped,
                                                    [&](GtkWidget* w) { look(w, d.opened.key); });
                out << "shown." << d.opened.key << "=" << shown << "\n";
                pump();
            }
        };
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, body, true, {1366, 768});
        ASSERT_EQ(r["exit"], "0");
        ASSERT_EQ(r["desktop"], "1") << "no window manager (openbox) on the screen";
        for (const auto& [key, value] : r)
            EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
        Box area;
        ASSERT_TRUE(readBox(r["area"], area));
        for (const GrowingDialog& d : kDialogs)
            if (d.opened.tool >= 0) {
                EXPECT_EQ(r["control." + std::string(d.opened.key)], "1") << d.opened.key;
                EXPECT_EQ(r["shown." + std::string(d.opened.key)], "1") << d.opened.key;
            }
        // The long sets reached the lists of the preflight, page geometry, colour management,
        // spot colour and trapping pages, or the test shows nothing.
        for (int tool : {0, 1, 3, 4, 6})
            EXPECT_NE(r["held.palette_" + std::to_string(tool)], "0")
                << "the user's long set is not listed after tool " << tool;
        for (int tool = 0; tool < 10; ++tool)
            EXPECT_NE(r.find("frame.palette_" + std::to_string(tool)), r.end()) << tool;
        for (const auto& [key, value] : r) {
            if (key.rfind("frame.", 0) != 0)
                continue;
            const std::string at = key.substr(6);
            SCOPED_TRACE(at);
            Box f;
            ASSERT_TRUE(readBox(value, f)) << value;
            EXPECT_TRUE(wholeIn(area, f)) << value << " reaches past " << r["area"];
            EXPECT_EQ(r["lists." + at], "") << "a list's chosen entry cut off";
            EXPECT_EQ(r["edge." + at], "");
            EXPECT_EQ(r["unreachable." + at], "");
        }
    }
}
