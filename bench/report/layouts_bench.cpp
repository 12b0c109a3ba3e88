// The report tool's parameter dialog built from its generated layouts: the dialog, its
// description, document and PDF/X pages and the five page books with their seventeen check pages
// (about 400 controls), laid out and destroyed; the profile editor itself opened over a report
// model bound to a document open in the host, every check panel entered as its tab shows it, and
// closed; beside GTK building the same widgets directly, three to a row on the same pages. Time,
// peak memory and its growth over each benchmark (peak memory is the process's, so the later one
// starts from the earlier's). Needs a display, as the toolkit does: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statline.h>

#include <functional>
#include <memory>
#include <vector>

#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "tools/report/dlg_report_para.h"
#include "tools/report/pnl_rep_para_general.h"
#include "tools/report/report_data.h"
#include "tools/report/support/report_model_fixture.h"
#include "toolui/acrobat_frame.h"
#include "toolui/tool_run_context.h"
#include "tools/report/rc_rep_para.h"
#include "tools/report/rc_rep_para_color_space.h"
#include "tools/report/rc_rep_para_colors1.h"
#include "tools/report/rc_rep_para_colors2.h"
#include "tools/report/rc_rep_para_colors3.h"
#include "tools/report/rc_rep_para_colors4.h"
#include "tools/report/rc_rep_para_content1.h"
#include "tools/report/rc_rep_para_content2.h"
#include "tools/report/rc_rep_para_content3.h"
#include "tools/report/rc_rep_para_descr.h"
#include "tools/report/rc_rep_para_doc.h"
#include "tools/report/rc_rep_para_font_char.h"
#include "tools/report/rc_rep_para_fonts1.h"
#include "tools/report/rc_rep_para_fonts2.h"
#include "tools/report/rc_rep_para_images1.h"
#include "tools/report/rc_rep_para_images2.h"
#include "tools/report/rc_rep_para_page_nb.h"
#include "tools/report/rc_rep_para_pages1.h"
#include "tools/report/rc_rep_para_pages2.h"
#include "tools/report/rc_rep_para_pdfx.h"

namespace {

// Builds a many-paged settings dialog three ways and reports the control count and peak memory of
// each beside its time: from the generated layout classes alone, through the live editor on a
// bound model, and from plain GTK widgets. buildDialog() serves two of them: the first benchmark
// times it, and pageWidgets() walks its result to list the widget kinds that the GTK benchmark
// then creates. Each benchmark asks haveHostWindows() first and returns when it is false, since
// SkipWithError() only marks the run and does not leave the function. main() starts the window
// host before any of them runs.
bool haveHostWindows(benchmark::State& state) {
    if (!fptest::windowHostReady())
        state.SkipWithError("no display");
    return fptest::windowHostReady();
}

// The process's high-water mark, in KiB on Linux before the division. It never falls, so a
// benchmark that stays below an earlier one's peak shows a growth of 0.
double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

using PageMaker = std::function<wxWindow*(wxWindow*)>;

// Binds a layout class and a size into a maker that creates the page only when it is given a
// parent. That lets buildDialog() list its pages before the notebooks that will hold them exist.
// The size is captured by value because the maker outlives this call. A -1 in a size leaves that
// dimension to the toolkit.
template <class L>
PageMaker page(wxSize size) {
    return [size](wxWindow* parent) -> wxWindow* {
        return new L(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL, wxEmptyString);
    };
}

// The parameter dialog as its owner fills it: the page books in the order of the dialog's tabs.
RCRepPara* buildDialog() {
    // The dialog has no parent, so the caller owns it and must delete it. Every page below is
    // created as a child of a notebook inside it and goes with it.
    auto* d = new RCRepPara(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(498, 480),
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    wxAuiNotebook* book = d->m_bookParameters;
    book->AddPage(page<RCRepParaDescr>({454, 302})(book), "description");
    book->AddPage(page<RCRepParaDoc>(wxDefaultSize)(book), "document");
    book->AddPage(page<RCRepParaPDFX>({547, 295})(book), "PDF/X");
    // One inner list per page book, in tab order: 2 + 2 + 3 + 5 + 3 = 15 pages. With the document
    // and PDF/X pages above that makes seventeen check pages.
    const std::vector<std::vector<PageMaker>> books = {
        {page<RCRepParaPages1>({550, 400}), page<RCRepParaPages2>({500, -1})},
        {page<RCRepParaImages1>(wxDefaultSize), page<RCRepParaImages2>(wxDefaultSize)},
        {page<RCRepParaFonts1>(wxDefaultSize), page<RCRepParaFontChar>(wxDefaultSize),
         page<RCRepParaFonts2>(wxDefaultSize)},
        {page<RCRepParaColors1>(wxDefaultSize), page<RCRepParaColorSpace>({500, -1}),
         page<RCRepParaColors2>({500, -1}), page<RCRepParaColors3>({500, -1}),
         page<RCRepParaColors4>(wxDefaultSize)},
        {page<RCRepParaContent1>(wxDefaultSize), page<RCRepParaContent2>({474, -1}),
         page<RCRepParaContent3>(wxDefaultSize)}};
    for (const auto& pages : books) {
        // Two levels of notebook: the page book is a tab of the dialog's notebook, and its check
        // pages are created with its own m_bookChecks as parent, the window they are then added
        // to.
        auto* nb = new RCRepParaPageNB(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL, wxEmptyString);
        for (const PageMaker& make : pages)
            nb->m_bookChecks->AddPage(make(nb->m_bookChecks), "checks");
        book->AddPage(nb, "category");
    }
    // Runs once, after the last page is in, so the sizers see the full contents.
    d->Layout();
    return d;
}

// Counts the controls below w, not w itself. A window that matches several of the casts still
// counts once. Notebooks are wxControls and count too; plain panels do not, but their children are
// visited.
int countControls(wxWindow* w) {
    int n = 0;
    for (wxWindow* c : w->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(c) || dynamic_cast<wxControl*>(c) ||
            dynamic_cast<wxListCtrl*>(c))
            ++n;
        n += countControls(c);
    }
    return n;
}

void pump() {
    fptest::pumpWindows();
}

void BM_ReportParameterDialog(benchmark::State& state) {
    if (!haveHostWindows(state))
        return;
    const double peakBefore = peakMegabytes();
    int controls = 0;
    for (auto _ : state) {
        RCRepPara* d = buildDialog();
        // Asking for the best size makes the sizers work out the whole dialog; DoNotOptimize keeps
        // the result in use.
        benchmark::DoNotOptimize(d->GetBestSize());
        // The counting walk is only for the counter, so the clock stands still for it.
        state.PauseTiming();
        controls = countControls(d);
        state.ResumeTiming();
        // The dialog was never shown, so it is deleted directly; the editor benchmark, which shows
        // its dialog, uses Destroy() instead.
        delete d;
        pump();
    }
    state.counters["controls"] = controls;
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["peak_growth_MB"] = peakMegabytes() - peakBefore;
}
BENCHMARK(BM_ReportParameterDialog)->Unit(benchmark::kMillisecond)->Iterations(10);

// A user-data folder of the run's own, a one-page ReportLab document open in the host and a
// report model bound to it, made once.
struct EditorModel {
    // If the Python script fails, the constructor returns early with view empty and bound false,
    // so users must test bound before they touch the model.
    EditorModel() {
        const int made = reporttest::python("import sys\n"
                                            "from reportlab.pdfgen import canvas\n"
                                            "c = canvas.Canvas(sys.argv[1])\n"
                                            "c.drawString(100, 700, 'job')\n"
                                            "c.save()\n",
                                            {(dir.path() / "job.pdf").string()})
                             .exitCode;
        if (made != 0)
            return;
        view = std::make_unique<settingstest::HostView>(dir.path() / "job.pdf");
        // The report list is set before AttachDocument() is handed the run context, so it is there
        // from the start of the call.
        run.reportList = &list;
        model = ObjRef<ReportData>::adopt(new ReportData());
        bound = model->AttachDocument(&run, view->view());
    }
    // Members are built in this order: install comes before the model is made, and dir exists
    // before the constructor body has job.pdf written into it.
    reporttest::ModelInstall install;
    fptest::TempDir dir;
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{reporttest::englishUiTable()};
    reporttest::RecordingList list;
    ObjRef<ReportData> model;
    bool bound = false;
};

// Every tab and every check panel of the editor shown and entered, as the user visits them;
// answers the check panels entered (every page but the description).
int visitEditorPanels(DlgReportPara* dialog) {
    int panels = 0;
    wxAuiNotebook* book = dialog->m_bookParameters;
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        book->SetSelection(i);
        if (auto* nb = dynamic_cast<PnlRepParaPageNB*>(book->GetPage(i))) {
            for (size_t j = 0; j < nb->m_bookChecks->GetPageCount(); ++j) {
                // The inner page is selected first, because EnterPage() is called on the page book
                // and not on the inner page itself.
                nb->m_bookChecks->SetSelection(j);
                nb->EnterPage();
                ++panels;
            }
        } else if (auto* page = dynamic_cast<DialogBasic*>(book->GetPage(i))) {
            page->EnterPage();
            // The description page is entered like the others but left out of the count.
            if (!dynamic_cast<PnlRepParaDescr*>(page))
                ++panels;
        }
    }
    return panels;
}

void BM_ProfileEditorOverABoundModel(benchmark::State& state) {
    if (!haveHostWindows(state))
        return;
    // Made on the first call and never deleted. A static object would be destroyed only after
    // main() has returned, when the window host is already stopped.
    static EditorModel* editor = new EditorModel();
    if (!editor->bound) {
        state.SkipWithError("no document bound to the model");
        return;
    }
    // Read after the model exists, so the growth covers the dialogs and not the document and model
    // under them.
    const double peakBefore = peakMegabytes();
    int controls = 0, panels = 0;
    for (auto _ : state) {
        auto* dialog = new DlgReportPara(GetAcrobatFrame(), editor->model.get());
        dialog->EnterPage();
        // Show() returns at once, where a modal dialog would hold the loop until someone closed
        // it.
        dialog->Show();
        panels = visitEditorPanels(dialog);
        pump();
        state.PauseTiming();
        controls = countControls(dialog);
        state.ResumeTiming();
        // Destroy() on a shown top-level window puts its deletion off until the event loop is
        // idle. The pump() that follows keeps that work inside the timed iteration.
        dialog->Destroy();
        pump();
    }
    state.counters["controls"] = controls;
    state.counters["check_panels"] = panels;
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["peak_growth_MB"] = peakMegabytes() - peakBefore;
}
BENCHMARK(BM_ProfileEditorOverABoundModel)->Unit(benchmark::kMillisecond)->Iterations(10);

// What the pages hold, in GTK's own widgets: the kinds of one built dialog's controls per page.
enum class Widget { Label, Combo, Check, Choice, Button, Entry, Line, List, Book };

std::vector<std::vector<Widget>> pageWidgets() {
    std::vector<std::vector<Widget>> pages;
    RCRepPara* d = buildDialog();
    // A std::function, because the lambda has to call itself through the captured name.
    std::function<void(wxWindow*, std::vector<Widget>&)> walk = [&](wxWindow* w,
                                                                   std::vector<Widget>& out) {
        for (wxWindow* c : w->GetChildren()) {
            // The order of the tests matters: in wxGTK a wxBitmapComboBox is also a wxChoice,
            // through wxComboBox, and would be listed as Choice if that were asked first. A
            // control that matches none of the tests is left out of the list.
            if (dynamic_cast<wxStaticText*>(c))
                out.push_back(Widget::Label);
            else if (dynamic_cast<wxBitmapComboBox*>(c))
                out.push_back(Widget::Combo);
            else if (dynamic_cast<wxCheckBox*>(c))
                out.push_back(Widget::Check);
            else if (dynamic_cast<wxChoice*>(c))
                out.push_back(Widget::Choice);
            else if (dynamic_cast<wxButton*>(c) || dynamic_cast<wxBitmapButton*>(c))
                out.push_back(Widget::Button);
            else if (dynamic_cast<wxTextCtrl*>(c))
                out.push_back(Widget::Entry);
            else if (dynamic_cast<wxStaticLine*>(c))
                out.push_back(Widget::Line);
            else if (dynamic_cast<wxListCtrl*>(c))
                out.push_back(Widget::List);
            else if (dynamic_cast<wxBookCtrlBase*>(c))
                out.push_back(Widget::Book);
            if (dynamic_cast<wxPanel*>(c) && !dynamic_cast<wxBookCtrlBase*>(c)) {
                pages.emplace_back();
                walk(c, pages.back());
            } else if (dynamic_cast<wxBookCtrlBase*>(c)) {
                walk(c, out);
            }
        }
    };
    std::vector<Widget> top;
    walk(d, top);
    // The controls that sit outside any panel form the last entry.
    pages.push_back(top);
    // The lists hold only enum values, so they stay usable once the dialog is gone.
    delete d;
    pump();
    return pages;
}

// Returns a new widget with a floating reference, which the box it is packed into takes over.
// Widgets of one kind are all made alike, whatever the captions in the dialog were.
GtkWidget* gtkWidget(Widget w) {
    switch (w) {
    case Widget::Label: return gtk_label_new("Schriftzeichen ist nicht vorhanden?");
    case Widget::Combo: {
        GtkListStore* store = gtk_list_store_new(2, GDK_TYPE_PIXBUF, G_TYPE_STRING);
        GtkWidget* combo = gtk_combo_box_new_with_model(GTK_TREE_MODEL(store));
        // The combo box holds its own reference to the store, so dropping this one leaves the
        // store to be freed with the combo box.
        g_object_unref(store);
        GtkCellRenderer* pix = gtk_cell_renderer_pixbuf_new();
        gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), pix, false);
        GtkCellRenderer* text = gtk_cell_renderer_text_new();
        gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), text, true);
        return combo;
    }
    case Widget::Check: return gtk_check_button_new_with_label("Check Me!");
    case Widget::Choice: return gtk_combo_box_text_new();
    case Widget::Button: return gtk_button_new_with_label("Speichern?");
    case Widget::Entry: return gtk_entry_new();
    case Widget::Line: return gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    case Widget::List: return gtk_tree_view_new();
    case Widget::Book: return gtk_notebook_new();
    }
    // Not reached for the nine listed kinds, which all return above; it gives any other value a
    // result.
    return gtk_label_new("");
}

// The peer: the same widgets, a vertical box of rows per page in one notebook, measured and
// destroyed.
void BM_GtkSameWidgets(benchmark::State& state) {
    if (!haveHostWindows(state))
        return;
    // Runs before the timed loop and before peakBefore is read, so neither the time nor the growth
    // includes building the wx dialog.
    const std::vector<std::vector<Widget>> pages = pageWidgets();
    const double peakBefore = peakMegabytes();
    int widgets = 0;
    for (auto _ : state) {
        // Reset for each window, so the counter gives the widgets of one window and not of all ten
        // iterations.
        widgets = 0;
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* book = gtk_notebook_new();
        gtk_container_add(GTK_CONTAINER(window), book);
        for (const std::vector<Widget>& p : pages) {
            GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            GtkWidget* row = nullptr;
            for (size_t i = 0; i < p.size(); ++i) {
                // Starts a new row at i = 0, 3, 6 and so on: seven widgets make rows of 3, 3 and
                // 1. As i = 0 always starts one, row is set before anything is packed into it; an
                // empty page gets a column without rows.
                if (i % 3 == 0) {
                    row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
                    gtk_box_pack_start(GTK_BOX(column), row, false, true, 5);
                }
                gtk_box_pack_start(GTK_BOX(row), gtkWidget(p[i]), false, false, 5);
                ++widgets;
            }
            gtk_notebook_append_page(GTK_NOTEBOOK(book), column, nullptr);
        }
        GtkRequisition minimum{}, natural{};
        gtk_widget_get_preferred_size(window, &minimum, &natural);
        benchmark::DoNotOptimize(natural);
        // GTK keeps its own reference to a top-level window, so it takes gtk_widget_destroy() to
        // end it; the notebook, boxes and widgets inside go with it.
        gtk_widget_destroy(window);
        pump();
    }
    state.counters["controls"] = widgets;
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["peak_growth_MB"] = peakMegabytes() - peakBefore;
}
BENCHMARK(BM_GtkSameWidgets)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

// Takes the place of BENCHMARK_MAIN(), because the window host has to be started before the
// benchmarks and stopped after them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize() has removed the flags it knows, so whatever is left is an error. This return
    // comes before the host starts, so there is nothing to stop.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fptest::startWindowHost();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fptest::stopWindowHost();
    return 0;
}
