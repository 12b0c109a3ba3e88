// The first columns of the windows' lists that follow their windows (the palette's messages, the
// PDF/VT window's records and messages, the barcode editor's pages' messages), on a laptop's
// screen: each takes what the other columns leave of its list, again as rows come and go and as
// the window is made narrower and wide again, and past that only as far as its own texts need.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "shell_walk.h"
#include "support/test_support.h"

using namespace shellwalk;
namespace fs = std::filesystem;

namespace {

// The shown report lists of one column under w (lists whose windows share their width out
// between several columns in proportion are not among them).
void reportListsOf(wxWindow* w, std::vector<wxListCtrl*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (auto* list = dynamic_cast<wxListCtrl*>(c);
            list && list->InReportView() && !list->IsVirtual() && list->GetColumnCount() == 1)
            out.push_back(list);
        reportListsOf(c, out);
    }
}

// The list's rows as GTK lays them out: the scrolled window that holds them (the list's own,
// or its child's that scrolls).
GtkWidget* rowsOf(wxListCtrl* list) {
    if (auto* own = static_cast<GtkWidget*>(list->GetHandle()); own && GTK_IS_SCROLLED_WINDOW(own))
        return own;
    for (wxWindow* c : list->GetChildren()) {
        auto* w = static_cast<GtkWidget*>(c->GetHandle());
        if (w && GTK_IS_SCROLLED_WINDOW(w))
            return w;
    }
    return nullptr;
}

// The width the first column's texts need: each row's text as the list's font lays it out, and
// the margins a row draws it in (its icon's, where it has one).
int firstTextsNeed(wxListCtrl* list) {
    wxClientDC dc(list);
    dc.SetFont(list->GetFont());
    int need = 0;
    wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
    int icon = 0, ih = 0;
    if (images && images->GetImageCount() > 0)
        images->GetSize(0, icon, ih);
    for (long row = 0; row < list->GetItemCount(); ++row)
        need = std::max(need, dc.GetTextExtent(list->GetItemText(row)).x + 8 + icon + 5);
    return need;
}

// Where the list's columns do not take the room GTK gives its rows, "" where they do: the
// columns together as wide as the area the list's scrolled window shows them in (less a
// vertical bar's width where the rows scroll), past it (a horizontal bar) only as far as the
// first column's texts need.
std::string columnsOff(wxListCtrl* list) {
    GtkWidget* rows = rowsOf(list);
    GtkWidget* shown = rows ? gtk_bin_get_child(GTK_BIN(rows)) : nullptr;
    if (!shown)
        return "no rows' window; ";
    const int page = gtk_widget_get_allocated_width(shown);
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(rows));
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(rows));
    const bool sideways = gtk_adjustment_get_upper(h) > gtk_adjustment_get_page_size(h) + 0.5;
    const bool scrolls = gtk_adjustment_get_upper(v) > gtk_adjustment_get_page_size(v) + 0.5;
    int bar = 0;
    if (scrolls) {
        GtkWidget* vbar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(rows));
        int least = 0;
        gtk_widget_get_preferred_width(vbar, &least, &bar);
        bar = std::max(bar, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list));
    }
    int others = 0;
    for (int col = 1; col < list->GetColumnCount(); ++col)
        others += list->GetColumnWidth(col);
    const int first = list->GetColumnWidth(0);
    const int columns = first + others;
    const int need = firstTextsNeed(list);
    const std::string at = std::to_string(columns) + " px of columns (the first " +
                           std::to_string(first) + ", its texts " + std::to_string(need) +
                           ") in rows " + std::to_string(page) + " px wide" +
                           (scrolls ? " that scroll past a bar of " + std::to_string(bar) : "") +
                           (sideways ? ", a horizontal bar; " : "; ");
    // The vertical bar's room is kept as the toolkit measures it; GTK may count it once more in
    // the rows' area.
    if (columns < page - 2 * bar - 2)
        return "leaves room: " + at;
    if ((columns > page || sideways) && first > std::max(need, page - others))
        return "past the room more than its texts need: " + at;
    return "";
}

// Where the window's drawing of the list's row `row` does not reach the end of the first
// column's room, "" where it does: a row of a long text drawn to within a fifth of the room's
// end (cut there, or broken into rows at it).
std::string rowNotDrawnToTheEnd(wxListCtrl* list, long row, cairo_surface_t* drawn) {
    GtkWidget* rows = rowsOf(list);
    wxRect r;
    if (!rows || !list->GetItemRect(row, r))
        return "row not shown; ";
    const GdkRectangle at = rectInWindow(rows);
    const int room = std::min(at.width, list->GetColumnWidth(0));
    const GdkRectangle line{at.x + 4, at.y + r.y + 2, room - 4, std::max(r.height - 4, 1)};
    const std::vector<int> ink = inkColumns(drawn, line);
    const int reach = ink.empty() ? 0 : ink.back() + 1 - at.x;
    if (reach < room * 4 / 5)
        return "its long row drawn to " + std::to_string(reach) + " of " + std::to_string(room) +
               " px; ";
    return "";
}

// A message as long as a run's reports of files in deep folders are.
const std::string kLongEntry =
    "Die Datei /home/anwender/Auftraege/HKS 43 K Ultramarinblau gestrichen/Druckbogen vom 4. "
    "Januar 2027 fuer die Druckerei/Inhalt des Auftrags Broschuere Fruehjahr.pdf wurde geschrieben";

// Forty rows, the first of the long entry, added to the list; what it gives back takes them out.
std::function<void()> fillLong(wxListCtrl* list, long& first) {
    first = list->GetItemCount();
    for (int row = 0; row < 40; ++row) {
        const long at = list->InsertItem(list->GetItemCount(),
                                         row == 0 ? wxString::FromUTF8(kLongEntry)
                                                  : wxString::Format("Zeile %d", row));
        for (int col = 1; col < list->GetColumnCount(); ++col)
            list->SetItem(at, col, "100 %");
    }
    return [list, start = first] {
        while (list->GetItemCount() > start)
            list->DeleteItem(list->GetItemCount() - 1);
    };
}

// Records whose field names are long, as a spreadsheet exports a customer file.
constexpr const char* kRecords =
    "Vorname und Nachname des Empfaengers der Sendung;Strasse und Hausnummer der Lieferanschrift;"
    "Code\nAnna Beispiel;Hauptstrasse 1;400638133393\nBernd Beispiel;Nebenstrasse 2;"
    "400638133394\n";

constexpr int kMarkSourceEntry = 1098;

} // namespace

// The palette, the PDF/VT window and the barcode editor (its marks' page given records of long
// field names) on a laptop's screen, at 96 and 144 dpi, in English and German. In each window,
// each shown list of one column: its column takes the room GTK gives its rows as the window
// opens; forty rows added, one of a long message, and it takes it again (the long row drawn to
// the room's end in the window's own drawing); the rows taken out and it is as wide as before;
// the window made narrower and wide again by a drag of its frame, it takes the room at each
// size, as wide as at first where its list is. The frame lies in the work area throughout.
// (The barcode editor's lower pane draws no rows into its window's own drawing: its lists are
// read from GTK's layout alone.) Images: build/window_images/columns_<case>_<window>.png, each
// with its long rows shown.
TEST(ShellUI, TheFirstColumnsOfListsTakeWhatTheirWindowsLeave) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir made;
    const fs::path records = made / "Empfaenger.csv";
    fptest::writeFile(records.string(), kRecords);
    const std::vector<std::string> keys = {"palette", "pdfvt", "barcode-mark", "barcode-replace"};
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc, const Box& area) {
            auto quiet = [] { pumpUntil([] { return loopGoesQuiet(); }, 30000); };
            // The window's lists looked at under key, each step in turn.
            // `drawing`: whether the window's own drawing shows the list's rows (the barcode
            // editor's lower pane draws none into it).
            auto walk = [&](GtkWidget* w, const std::string& key, wxWindow* under, bool drawing) {
                wxWindow* top = wxOf(w);
                std::vector<wxListCtrl*> lists;
                reportListsOf(under ? under : top, lists);
                out << "lists." << key << "=" << lists.size() << "\n";
                std::string off, notBack, notDrawn;
                bool inArea = true;
                auto settle = [&] {
                    settledForAFrame(top);
                    quiet();
                    inArea = inArea && wholeIn(area, frameOf(w));
                };
                auto look = [&](const std::string& step) {
                    settle();
                    for (wxListCtrl* list : lists)
                        if (list->IsShownOnScreen())
                            if (const std::string why = columnsOff(list); !why.empty())
                                off += controlName(list) + " " + step + ": " + why;
                };
                settle();
                // Each list's first column and its rows' width as the window opened.
                std::map<wxListCtrl*, std::pair<int, int>> atFirst;
                auto rowsWidth = [](wxListCtrl* list) {
                    GtkWidget* rows = rowsOf(list);
                    GtkWidget* shown = rows ? gtk_bin_get_child(GTK_BIN(rows)) : nullptr;
                    return shown ? gtk_widget_get_allocated_width(shown) : 0;
                };
                for (wxListCtrl* list : lists)
                    atFirst[list] = {list->GetColumnWidth(0), rowsWidth(list)};
                look("opened");
                bool imaged = false;
                for (wxListCtrl* list : lists) {
                    showInBooks(top, list);
                    settle();
                    const int before = list->GetColumnWidth(0);
                    long first = 0;
                    const std::function<void()> emptied = fillLong(list, first);
                    look("filled");
                    list->EnsureVisible(first);
                    settle();
                    cairo_surface_t* drawn = drawnWindow(top);
                    if (const std::string why =
                            drawing ? rowNotDrawnToTheEnd(list, first, drawn) : "";
                        !why.empty())
                        notDrawn += controlName(list) + " " + why;
                    if (!imaged) {
                        imaged = true;
                        std::error_code madeFolder;
                        fs::create_directories(fptest::binaryDir() / "window_images", madeFolder);
                        cairo_surface_write_to_png(drawn, (fptest::binaryDir().string() +
                                                           "/window_images/columns_" + c.name +
                                                           "_" + key + ".png")
                                                              .c_str());
                    }
                    cairo_surface_destroy(drawn);
                    emptied();
                    look("emptied");
                    if (list->GetColumnWidth(0) != before)
                        notBack += controlName(list) + " " + std::to_string(before) + " -> " +
                                   std::to_string(list->GetColumnWidth(0)) + "; ";
                }
                // A drag of the frame narrower, then wider again.
                int width = 0, height = 0;
                gtk_window_get_size(GTK_WINDOW(w), &width, &height);
                for (int to : {width - 160, width}) {
                    gtk_window_resize(GTK_WINDOW(w), to, height);
                    pumpUntil(
                        [&] {
                            int now = 0, h = 0;
                            gtk_window_get_size(GTK_WINDOW(w), &now, &h);
                            return now == to && atItsAskedSize(w);
                        },
                        5000);
                    look("at " + std::to_string(to) + " px");
                }
                // A list as wide again as it opened: its first column as wide as then.
                for (wxListCtrl* list : lists)
                    if (rowsWidth(list) == atFirst[list].second &&
                        list->GetColumnWidth(0) != atFirst[list].first)
                        notBack += controlName(list) + " at its first size " +
                                   std::to_string(atFirst[list].first) + " -> " +
                                   std::to_string(list->GetColumnWidth(0)) + "; ";
                out << "off." << key << "=" << off << "\n";
                out << "back." << key << "=" << notBack << "\n";
                out << "drawn." << key << "=" << notDrawn << "\n";
                out << "area." << key << "=" << inArea << "\n";
            };

            GtkWidget* palette = nullptr;
            int shownTool = -1;
            showPaletteAfter(palette, shownTool, 0);
            if (palette)
                walk(palette, "palette", nullptr, true);

            if (GtkWidget* w = openFramedToolWindow("KRVS:PDFVTCtrlMenu21")) {
                walk(w, "pdfvt", nullptr, true);
                closeFramedToolWindow(w);
            }

            if (GtkWidget* w = openFramedToolWindow("KRVS:BarcodeMenu21")) {
                wxWindow* top = wxOf(w);
                wxWindow* mark = findOfType(top, "DlgMark");
                auto* source =
                    mark ? dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(kMarkSourceEntry, mark))
                         : nullptr;
                if (source) {
                    showInBooks(top, source);
                    quiet();
                    typeInto(source, wxString::FromUTF8(records.string()));
                    quiet();
                }
                if (mark)
                    walk(w, "barcode-mark", mark, false);
                if (wxWindow* replace = findOfType(top, "DlgVDPReplace")) {
                    showInBooks(top, replace);
                    quiet();
                    walk(w, "barcode-replace", replace, false);
                }
                closeFramedToolWindow(w);
            }
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
        for (const std::string& key : keys) {
            SCOPED_TRACE(key);
            EXPECT_NE(r["lists." + key], "") << "the window did not open";
            EXPECT_NE(r["lists." + key], "0") << "no list shown";
            EXPECT_EQ(r["off." + key], "") << "columns that do not take their list's room";
            EXPECT_EQ(r["back." + key], "") << "a first column that kept what it was given";
            EXPECT_EQ(r["drawn." + key], "");
            EXPECT_EQ(r["area." + key], "1") << "the frame past the work area";
        }
    }
}
