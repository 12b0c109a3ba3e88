// The settings-model base of every tool: the binding to one host document view with its page
// view and the panel's run context, the page selection of a run, the list of the tool's
// parameter-set files and the current set, the length and resolution units of its entries, the
// processing-log settings, and the flag that has the panel refresh all its pages at its next
// page switch. It owns no window. Host thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_lookup.h"
#include "base/object.h"
#include "fpsdk/calls.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_batch.h"
#include "pdf/doc/view_refresh.h"
#include "toolui/file_range.h"

class AnyAbort;
class AnyProgress;
class ColorBookList;
class DPartNode;
class FilePath;
class FPStringTable;
class PDFColMatch;
class PDFImageInfo;
class PDFTool;
class PDFToolX;
class SColor;
class SColTable;
class ToolRunContext;

class DialogData : public Object {
public:
    DialogData();
    DialogData(const DialogData& other);
    DialogData& operator=(const DialogData&) = delete;
    ~DialogData() override;

    // Copies the common settings (run context, binding, page selection, units, current set, set
    // names, log settings); a copy keeps its refresh flag on.
    void CopyFrom(const DialogData& other);

    virtual DialogData* Clone() const { return new DialogData(*this); }
    // Makes the named set current, appending it to the list when it is not listed (the disk is
    // not touched). A name that is no plain file name of the set folder (a separator, "..", a
    // root) is refused: false, nothing changes.
    virtual bool SelectSetByName(const char* name);
    // The common settings are equal (binding, set names and refresh flag are not compared).
    virtual bool IsEqual(const DialogData& other) const;
    // A valid index becomes current. Subclasses load the set's file here. Always true.
    virtual bool SelectSet(int index);
    // Deletes the current set's file and name and selects the neighbouring set; false with no
    // current set, when the name is not a plain file name of the set folder or the file does
    // not delete.
    virtual bool DeleteCurrentSet();
    // Binds the model (nothing is rebound while it has both); true when a view and its page view
    // were found. A protected document adds warning 224 to the context's messages.
    virtual bool AttachDocument(ToolRunContext* context, AVDoc documentView);
    virtual void DetachDocument();
    virtual std::string GetCurrentSetName() const;
    // The tool's parameter-set folder in the user-data folder; "" for the base.
    virtual const char* GetSetFolderName() const { return ""; }
    // The sets supplied with the tool: those the installation lists and the user's folder lacks.
    virtual bool IsFactorySet(const char* name) const { return IsInstalledSet(name); }
    virtual bool IsCurrentSetWritable() const;
    virtual PDFTool* GetPDFTool() const { return nullptr; }
    // Tools that edit one selected page object hand it out and apply themselves to it.
    virtual Object* GetSelection() const { return nullptr; }
    virtual bool ApplyToSelection(int /*kind*/, int /*value*/) { return false; }
    // Tools that pick one image hand out a new description of it (the caller deletes it; null:
    // none picked) and recompress it (kind: PDFImageInfo's methods, 0 no change).
    virtual PDFImageInfo* GetSelectedImageInfo() const { return nullptr; }
    virtual bool SetImageCompression(int /*kind*/, int /*quality*/) { return false; }
    // Tools with a page-view overlay refresh it (and with redraw have the host draw the view).
    virtual void UpdateView(ViewRedraw /*redraw*/) {}
    // A page list such as 1,3-5 (1-based); true when it parsed and the selection changed.
    virtual bool SetPageRangeText(const char* text);
    // 0 current page, 1 page list, 2 even pages, 3 odd pages; true when the selection changed.
    virtual bool SetPageRangeMode(int mode);
    // The bound document's page count; 0 without one.
    virtual int GetNumPages() const;
    virtual bool SetPageInterval(int first, int last);
    virtual int GetCurrentPage() const { return range_.current(); }
    // The current page (clamped into the document); true when it changed.
    virtual bool SetCurrentPage(int n);
    // Insert, delete, move, replace and the further page operations of the host: the binding is
    // made anew so that page view and page count are read afresh.
    virtual void OnPagesChanged(int from, int to, int operation);
    virtual void SetLengthUnit(int code) { lengthUnit_ = code; }
    virtual void SetResolutionUnit(int code) { resolutionUnit_ = code; }
    virtual void SetRefreshView(bool flag) { refreshPending_ = flag; }
    // Tools with a processing log open and close it here.
    virtual bool OpenProcessingLog() { return false; }
    virtual bool CloseProcessingLog() { return false; }
    // The module-wide colour-table source (global settings): the server, whether it is used,
    // the local pool.
    virtual bool SetMasterDataServer(const char* name);
    virtual bool SetMasterDataUse(bool flag);
    virtual void SetColorPoolFolder(const char* path);

    // The parameter-set list of the folder (none: GetSetFolderName), sorted without regard to
    // case; the folder is created when missing. The sets the installation ships for the folder
    // and the user's lacks are listed with them, so a new user finds them.
    void LoadSetNames(const char* folderName = nullptr);
    // The installation's set folder for a user set folder ("<plug-in folder><name>/"; the
    // colour sets' is "ColorManagement"), "" when the installation has none.
    static std::string InstalledSetFolder(const std::string& folderName);
    // Whether the name was listed from the installation (the user's folder has no such file).
    bool IsInstalledSet(const char* name) const;
    // The file of a listed set: the user's, or the installation's for an installed one.
    std::string SetFilePath(const std::string& name) const;
    // Where a file of the set folder is read from: the user's set folder, then the
    // installation's (InstalledSetFolder), as the batch commands read it.
    FileLookup SetFileLookup() const;
    // Index of the first name equal to `name`, or the count when there is none.
    int FindSet(const char* name) const;
    int AddSetName(const char* name);
    // Removes a valid index's name; the same index, or one less when it was the last.
    int RemoveSetName(int index);
    // "<user-data folder><set folder>/" and that plus the current set's name, in the shared
    // text buffer.
    const char* GetSettingsFolder() const;
    const char* GetSettingsPath() const;
    const std::vector<std::string>& setNames() const { return setNames_; }
    int currentSet() const { return currentSet_; }

    // Fills a still empty page count, keeping a selection that the new count still holds.
    void InitPageRange(int numPages);
    bool IsWholeDocumentSelected() const;
    // The bound document's file path, in the shared text buffer ("" without one).
    const char* GetDocumentFilePath() const;

    // Clears the context's message list first with clearList, then shows and empties the
    // context's messages (page >= 0: prefixed with the page).
    struct MessageDisplay {
        bool clearList = false;
        int page = -1;
    };
    void ShowMessages(MessageDisplay how);

    // The document may be changed: true without a document object (none: GetPDFTool).
    bool IsToolReady(PDFTool* tool = nullptr) const;
    // The bound view refuses changes.
    bool IsDocBad() const;
    bool CanRun() const { return IsToolReady() && !IsDocBad(); }
    // Adds error 224 (the document may not be changed) or 228 (the bound view is read-only) to
    // the context's messages; true when they then hold no error.
    bool CheckRun(PDFTool* tool = nullptr);
    // The selection a run works on: an all-pages selection of a variable-data document is
    // narrowed to its first record, or taken as selected.
    enum class RecordRange : bool { FirstRecord, AsSelected };
    void GetRunPageRange(PageRange& out, RecordRange records) const;
    // The record tree of a variable-data document, owned by the model (null: none).
    void SetRecordTree(std::unique_ptr<DPartNode> tree);
    DPartNode* recordTree() const { return recordTree_.get(); }
    // Takes a document object the model has just made: keeps its record tree (a variable-data
    // document) and shows its pages in full (ShowFullPages). Answers the page count.
    int32_t TakeNewTool(PDFTool& tool);
    // Every page of the document object shown in full, as a run reads it: a wire-frame view taken
    // back, then low-resolution images.
    static void ShowFullPages(PDFTool& tool, int32_t pages);

    // The document a run works on. Without a path: the model's own document object (GetPDFTool),
    // which the model keeps. With a path: a status line with the file name, then a new document
    // object on the file, handed to the caller through `opened` and answered as well; the range
    // is fitted to the file's pages (keep: the selection kept as far as the file has pages, else
    // all pages with current page 0) and the context's messages are emptied. A file that does
    // not open shows its messages (the list is not cleared) and answers null.
    PDFTool* OpenRunDocument(const char* path, PageRange& range, FileRange keep,
                             std::unique_ptr<PDFToolX>& opened);
    // The folder of the tool set's resources (fonts, CMaps) that document objects are given:
    // the plug-in's folder. "" without a tool environment.
    static std::string ResourceFolder();

    // Page view device points and page points through the host (0, 0 without a page view).
    void DeviceToPage(int x, int y, double& outX, double& outY) const;
    void PageToDevice(const double point[2], int& outX, int& outY) const;
    // Has the host redraw the page rectangle (x0, y0, x1, y1) grown by margin pixels.
    void InvalidatePageRect(const double rect[4], int margin) const;

    // An existing folder other than the current one becomes the log folder.
    void SetLogFolder(const char* path);

    // The colour tables, with a status line in the message list while the master-data server
    // is contacted, and a failure line when it did not answer.
    ColorBookList* LoadColorTable();
    // Clears the message list and says that the server did not answer.
    void ReportMasterDataFailure();

    // The ink-set conversions and names of ink_set_names.h with the model's run context, whose
    // message list then shows what the conversion reported.
    bool ConvertInksForInkSet(SColTable& inks, int channels, int option);
    bool ConvertInksToProfile(SColTable& inks, const char* profilePath, int option);
    // Names from the table given, else the run context's.
    std::string GetInkSetName(const SColTable* inks, FPStringTable* textTable = nullptr) const;
    std::string GetColorModelName(const SColor* color, FPStringTable* textTable = nullptr) const;
    // The run context's text table, or null.
    FPStringTable* contextTable() const;

    // A run over a list of files: clears the message list, then calls run for each file with a
    // share of the progress span of its own and the run context's abort, and stops after the file
    // during which the user aborted. Nothing happens without a run context.
    void RunEachFile(const std::vector<std::string>& paths,
                     const std::function<void(const char*, AnyProgress*, AnyAbort*)>& run);

    ToolRunContext* runContext() const { return context_; }
    AVDoc documentView() const { return doc_; }
    AVPageView pageView() const { return pageView_; }
    const PageRange& pageRange() const { return range_; }
    PageRange& pageRange() { return range_; }
    int lengthUnit() const { return lengthUnit_; }
    int resolutionUnit() const { return resolutionUnit_; }
    bool refreshPending() const { return refreshPending_; }

    int logDays = 10;
    bool paperA4 = true;
    bool logOn = false;
    bool annotations = false;
    std::string logFolder;

    // Equal texts; a missing text equals an empty one.
    static bool TextsEqual(const char* first, const char* second);

protected:
    // The host's "KRVSDisableView": the union of the values of the bound models, so that one
    // model's detach does not free the view while another is still bound.
    void setDisableView(int value);
    // A run's document opened from its file (hostFolder: the document's host folder, or empty):
    // its file name shown as the run's status, range given its pages (the selection's numbers
    // kept, or all of them) and the document made the caller's in opened. Null, with the
    // messages shown, when it does not open; null without a run context.
    PDFColMatch* OpenColorRunFile(const char* path, const FilePath& hostFolder, PageRange& range,
                                  FileRange keepRange, std::unique_ptr<PDFColMatch>& opened);

    ToolRunContext* context_ = nullptr;
    AVDoc doc_ = nullptr;
    AVPageView pageView_ = nullptr;
    PageRange range_{0, 0};
    int lengthUnit_ = 0;
    int resolutionUnit_ = 0;
    int currentSet_ = 0;
    std::vector<std::string> setNames_;
    std::string installedFolder_; // the installation's folder of the listed sets, or ""
    std::vector<std::string> installedNames_;
    bool refreshPending_ = true;
    std::unique_ptr<DPartNode> recordTree_;
};

// A tool panel's settings model, made on first use.
template <class Model>
Model* ModelMadeOnFirstUse(ObjRef<Model>& model) {
    if (!model)
        model = ObjRef<Model>::adopt(new Model());
    return model.get();
}
// What a tool panel does with its model as it goes: the model, where there is one, lets go of
// the document it is attached to.
void DetachModelDocument(DialogData* model);

// The module's run context of the host batch commands (tool code 1), made once with a table.
void CreateBatchRunContext(FPStringTable* textTable);
void DeleteBatchRunContext();
ToolRunContext* BatchRunContext();
// The hooks of a tool's batch command of this module: its messages go to the host's report in
// the module's run context; the tool gives its dialog, description and start and end steps.
BatchHooks ModuleBatchHooks(BatchHooks::Dialog dialog, int32_t dialogUser,
                            BatchHooks::Describe describe, BatchHooks::StartEnd start = nullptr,
                            BatchHooks::StartEnd end = nullptr);
