/*
 * Logs the order in which a small palette drives its panel and the panel drives its model, as one
 * text that a test can compare with what it expects. The palette passes document events on to the
 * panel, which attaches its model on entering the page and detaches it on leaving; the overrides
 * note themselves and hand the work to their base class. The log is shared by the whole program,
 * so a test takes it to start from an empty one.
 */
#include "test_panel.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "toolui/tool_run_context.h"

namespace tooltest {

std::string& panelLog() {
    static std::string log;
    return log;
}

std::string takePanelLog() {
    std::string out = panelLog();
    panelLog().clear();
    return out;
}

namespace {
// Each entry ends with a space, so a taken log that is not empty ends with one as well.
void note(const std::string& what) {
    panelLog() += what + " ";
}
} // namespace

bool TestData::AttachDocument(ToolRunContext* context, AVDoc doc) {
    note("model:attach");
    return DialogData::AttachDocument(context, doc);
}

void TestData::DetachDocument() {
    note("model:detach");
    DialogData::DetachDocument();
}

bool TestData::SetCurrentPage(int n) {
    const bool changed = DialogData::SetCurrentPage(n);
    // Noted after the base call, unlike the other model overrides, so the log shows the page the
    // model settled on rather than the one asked for.
    note("model:page" + std::to_string(GetCurrentPage()));
    return changed;
}

void TestData::OnPagesChanged(int from, int to, int operation) {
    note("model:pages" + std::to_string(operation));
    DialogData::OnPagesChanged(from, to, operation);
}

TestPanel::TestPanel(ToolRunContext* context, wxWindow* parent, wxSizer* container)
    : wxPanel(parent, wxID_ANY), DialogCommon(context),
      model_(ObjRef<TestData>::adopt(new TestData())) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    state = new wxStaticText(this, wxID_ANY, "no document");
    sizer->Add(state, 0, wxALL, 8);
    SetSizer(sizer);
    paletteSizer = container;
    container->Add(this, 1, wxEXPAND);
    // Hidden from the start, so the sizer gives it no room until it is shown.
    container->Show(this, false);
}

TestPanel::~TestPanel() {
    // Covers a panel destroyed while its model still has a document; this detach shows in the log
    // too.
    if (model_->documentView())
        model_->DetachDocument();
}

bool TestPanel::EnterPage() {
    note("enter");
    RegisterNotifications();
    // Attaching comes before the two calls below, as the page count and the label text are read
    // from the model.
    model_->AttachDocument(runContext, CurrentDocument());
    model_->InitPageRange(model_->GetNumPages());
    UpdateControls(ControlsUpdate::Full);
    return true;
}

bool TestPanel::LeavePage() {
    note("leave");
    // Notifications end first, so no document event arrives through them once the model is
    // detached.
    UnregisterNotifications();
    model_->DetachDocument();
    return true;
}

void TestPanel::UpdateControls(ControlsUpdate full) {
    // Only a full update sets the page range anew; a page update keeps it and logs, for example,
    // "controls:page pages=3 page=0".
    if (full == ControlsUpdate::Full)
        model_->InitPageRange(model_->GetNumPages());
    const std::string text = model_->documentView()
                                 ? "pages=" + std::to_string(model_->pageRange().pageCount()) +
                                       " page=" + std::to_string(model_->GetCurrentPage())
                                 : std::string("no document");
    state->SetLabel(text);
    note(std::string("controls:") + (full == ControlsUpdate::Full ? "full " : "page ") + text);
}

void TestPanel::UpdateEnabling() {
    note("enabling");
}

PalettePanel* makeTestPanel(ToolRunContext* context, wxWindow* parent, wxSizer* container) {
    return new TestPanel(context, parent, container);
}

TestPalette::TestPalette(ToolRunContext* context)
    : RCToolMain(nullptr, wxID_ANY, "palette", wxDefaultPosition, wxSize(500, 400),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      context_(context) {
    // One tool on the bar, as the palette has its tools.
    m_toolBar->AddTool(1, "Test", DialogWxBasic::LoadToolBitmap(126));
    m_toolBar->Realize();
    // The panel joins the sizer that holds the placeholder, which is hidden so that the panel can
    // take its place.
    wxSizer* container = m_placeholder->GetContainingSizer();
    m_placeholder->Hide();
    panel = new TestPanel(context, m_upperPane, container);
    m_list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT);
    m_list->SetColumnWidth(0, 400);
    messages = std::make_unique<ReportWxList>(m_list);
    // The context only borrows this pointer, while messages owns the list; the destructor
    // therefore has to take it back.
    if (context_)
        context_->reportList = messages.get();
    // A negative position counts from the lower edge: the list keeps a few rows, also when
    // the palette is made smaller (the upper pane gives way).
    m_splitter->SetSashPosition(-90);
    m_splitter->SetSashGravity(1.0);
    RegisterNotifications();
}

TestPalette::~TestPalette() {
    UnregisterNotifications();
    // Cleared only while it is still this palette's list, so one set by someone else in the
    // meantime stays.
    if (context_ && context_->reportList == messages.get())
        context_->reportList = nullptr;
}

void TestPalette::OnDocActivated(AVDoc doc) {
    AcrobatEvents::OnDocActivated(doc);
    panel->InitPageRange();
    panel->OnDocActivated(doc);
}

void TestPalette::OnDocDidClose(AVDoc doc) {
    // The panel comes before the base class here, the reverse of the order on activation.
    panel->OnDocDidClose(doc);
    AcrobatEvents::OnDocDidClose(doc);
}

} // namespace tooltest
