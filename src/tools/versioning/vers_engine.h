// The versioning document set: the language or version variants of one print product, which of
// them is the master (the version the others are compared with), the base file and the version
// shown beside the master, how the set is laid out (separate files or all versions in one file),
// the open documents with their inks, and which ink belongs to the base and which to the version
// layer. Filled from a folder scan or from a version description file (".ptv").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "tools/versioning/vers_file.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class PDFTool;
class SColTable;
class VersionOptions;
struct _t_PDDoc;

class VersEngine {
public:
    // Layouts of a set: bit 0 a separate base file, bit 1 all versions in one file.
    enum Mode : int { kVersionFiles = 0, kBaseAndVersionFiles = 1, kOneFile = 2, kBaseAndOneFile = 3 };

    VersEngine(AnyInfo* messages, const FilePath& tempFolder);
    ~VersEngine();
    VersEngine(const VersEngine&) = delete;
    VersEngine& operator=(const VersEngine&) = delete;

    // Filling. The entries of a folder are its ".pdf" files (any case); the siblings of name
    // (the variants named like it) are selected, and name itself becomes master and base.
    bool scanFolder(const std::string& folder, const std::string& name);
    bool scanDocumentFolder(_t_PDDoc* document);
    void selectSiblings(const std::string& name);
    // Fills the set from a version description file; false (with message 56 and the path or
    // key at fault) when a listed file is missing or a key is out of bounds.
    bool readDescription(const FilePath& path);

    // Opening and checks: the documents of the selected entries, or of all.
    enum class Entries : bool { Selected, All };
    bool openDocuments(Entries which, AnyProgress* progress, AnyAbort* abort);
    void closeDocuments();
    void dropUnselected();
    void reset();
    bool collectInks(SColTable* table);
    bool checkPageCounts();
    bool checkPageFormats();
    bool getTrimSize(int index, double* width, double* height);

    // Roles.
    int assignRoles();
    void setBase(int index);
    void setMaster(int index);
    void setCompared(int index);
    bool hasBaseFile() const { return (mode_ & 1) != 0; }
    void copySelection(const VersEngine& other);

    // View flags; each answers whether the value changed.
    bool setMultiply(bool on);
    bool setApplySettings(bool on);
    bool setHideVersionInks(bool on);
    bool setHighlight(bool on, const double* colour);

    // Processing: every document splits into its base part (the common graphics) and its version
    // part (what the version inks paint); the base parts are compared page by page; base and
    // versions are combined into complete documents, or complete documents split into one base
    // and one version document each. The inks carry their layer; the parts are kept until the
    // inks or the options change.
    // Whether a version part the engine built before is kept, or thrown away and built again (the
    // split of a set that has a base file asks for that).
    enum class VersionParts : bool { Kept, Rebuilt };
    // Whether a call must end with the document's base part, or its version part, at hand
    // (built when the engine has none yet).
    enum class BasePart : bool { Unneeded, Needed };
    enum class VersionPart : bool { Unneeded, Needed };
    bool prepareDocument(int index, BasePart base, VersionPart version, SColTable* inks,
                         const VersionOptions& options, AnyProgress* progress, AnyAbort* abort,
                         VersionParts versionParts);
    // baseSelector > 1: base parts of all documents, 1: of the master only, 0: none.
    bool prepareAll(int baseSelector, int buildVersions, SColTable* inks,
                    const VersionOptions& options, AnyProgress* progress, AnyAbort* abort,
                    VersionParts versionParts);
    // The parts a call takes: the base parts, the version parts.
    struct PartKinds {
        bool base = false;
        bool version = false;
    };
    static constexpr PartKinds kAllParts{.base = true, .version = true};
    void freeParts(PartKinds kinds);
    void freeCompareResults();

    // What the versioning window shows of a page. The master view holds the master's base
    // part of the page (page 1) and its version part (page 2), the compared view the same of
    // the compared version; a third page is the highlight page (what the version paints at
    // 0 %, in the highlight colour). They are built for one page at a time and never saved.
    // The view pages a call takes: the master's, the compared version's.
    struct ViewPages {
        bool master = false;
        bool compared = false;
    };
    static constexpr ViewPages kBothViews{.master = true, .compared = true};
    bool buildViewPages(int page, SColTable* inks, const VersionOptions* options, ViewPages which);
    void freeViews(ViewPages which);
    // The document and page (in: the set's page, out: the page to show) of a display type:
    // 1 the master, 2 the compared version, 3 the master's version over its base, 4 the
    // compared version over the master's base, 5 and 6 the base parts of master and compared
    // version (over the base file when the set has one). Null when the documents it needs are
    // not open.
    PDFTool* getViewDocument(int displayType, int* page);
    // The view of an odd (master) or even (compared) display type with its highlight page as
    // page 3 (out); null when highlighting is off or the page has no highlight.
    PDFTool* getHighlightDocument(int displayType, int* page);
    bool buildHighlightPage(bool forMaster, int page);
    // With the version inks hidden: each version ink is added to the table with output Ignore,
    // so a renderer given the table leaves them out.
    void addHiddenInks(SColTable* table) const;
    // A new one-page document: page of document with page2 of document2 placed over it, the
    // TrimBox corners aligned; with Spots::Mapped the inks the table maps are mapped on it.
    enum class Spots : bool { Kept, Mapped };
    std::unique_ptr<PDFTool> overlayPages(PDFTool* document, int page, PDFTool* document2,
                                          int page2, Spots spots);
    // What a compare leaves out and takes in: the images, the base file's pages.
    struct CompareInputs {
        bool ignoreImages = false;
        bool useBaseFile = false;
    };
    // Answers the number of pages with differences.
    int compare(SColTable* inks, const VersionOptions& options, double resolution, const char* box,
                CompareInputs inputs, AnyProgress* progress, AnyAbort* abort);
    bool hasCompareResults() const { return haveResults_; }
    // Pages with differences of the entry (the master in one-file sets), as "1,3-5"; "-" for none.
    std::string getDiffPageList(int index) const;
    int countDiffPages(int index) const;
    bool pageDiffers(int index, int page) const;
    // Navigation over the pages with differences; -1 when there is none.
    int firstDiffPage() const;
    int lastDiffPage() const;
    int nextDiffPage(int page) const;
    int previousDiffPage(int page) const;
    // The written files are refused (message 57 and the path) when they would replace a
    // source of the set or exceed the path limit; each is written beside its name and moved
    // over it, so a failed save keeps an older file. Written files stay closed or are opened
    // through the file opener.
    enum class WrittenFiles : bool { Closed, Opened };
    bool combine(const std::string& suffix, SColTable* inks, const VersionOptions& options,
                 AnyProgress* progress, AnyAbort* abort, const std::string& subfolder,
                 WrittenFiles written);
    bool split(const std::string& baseFileName, const std::string& suffix, SColTable* inks,
               const VersionOptions& options, AnyProgress* progress, AnyAbort* abort,
               const std::string& subfolder, WrittenFiles written);
    // Cleanup of a description job with a base entry: each changed version part replaces the
    // pages of its version in the source files, which are saved only when every write-back
    // worked (else no file changes); then the cleanup report (".ptr") lists versions and inks.
    bool canCleanUp() const;
    bool writeBackVersionParts(AnyProgress* progress, AnyAbort* abort);
    bool writeCleanupReport(const FilePath& path, const SColTable& inks);

    PDFTool* basePart(int index) const;
    PDFTool* versionPart(int index) const;
    PDFTool* compareDocument(int index) const;
    // How a written file is opened in the host (none: written files stay closed).
    void setFileOpener(std::function<void(const FilePath&)> opener) { opener_ = std::move(opener); }

    // The set.
    int count() const { return static_cast<int>(entries_.size()); }
    const std::string& folder() const { return folder_; }
    const std::string& name(int index) const;
    FilePath pathOf(int index) const;
    bool isSelected(int index) const;
    void setSelected(int index, bool on);
    PDFTool* document(int index) const;
    SColTable* inksOf(int index) const;
    bool usesOverprint(int index) const;
    bool usesZeroInk(int index) const;
    const VersFile* fileOf(int index) const;
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode >= 0 && mode <= 3 ? mode : 0; }
    int pagesPerVersion() const { return pagesPerVersion_; }
    void setPagesPerVersion(int n) { pagesPerVersion_ = n > 0 ? n : 1; }
    int baseIndex() const { return baseIndex_; }
    int masterIndex() const { return masterIndex_; }
    int comparedIndex() const { return comparedIndex_; }
    int displayType() const { return displayType_; }
    void setDisplayType(int type) { displayType_ = type >= 1 && type <= 8 ? type : 1; }
    bool fromDescription() const { return fromDescription_; }
    bool multiply() const { return multiply_; }
    bool applySettings() const { return applySettings_; }
    bool hideVersionInks() const { return hideVersionInks_; }
    bool highlight() const { return highlight_; }
    const double* highlightColour() const { return highlightColour_; }
    AnyInfo* messages() const { return messages_; }

private:
    struct Entry {
        std::string name;
        bool selected = false;
        std::unique_ptr<VersFile> file;
        std::unique_ptr<PDFTool> ownDocument; // a composite entry's assembled document
        PDFTool* document = nullptr;          // ownDocument or the single source
        std::unique_ptr<SColTable> inks;
        bool usesOverprint = false;
        bool usesZeroInk = false;
        // Parts: the owned ones, or the document itself when it already is such a part.
        std::unique_ptr<PDFTool> ownBasePart, ownVersionPart, ownCompareDoc;
        PDFTool* basePart = nullptr;
        PDFTool* versionPart = nullptr;
        PDFTool* compareDoc = nullptr;
        // Per page: the messages of the difference found there, null for none.
        std::vector<std::unique_ptr<AnyInfo>> results;
    };

    bool valid(int index) const { return index >= 0 && index < count(); }
    bool isOpen(int index) const { return valid(index) && entries_[static_cast<size_t>(index)].document; }
    bool errorPending() const;
    void closeEntry(Entry& e);
    int firstSelectedOtherThan(int skipped, int alsoSkipped) const;
    void freeEntryParts(Entry& e, PartKinds kinds);
    // The part written to a temporary file and opened from it (the part itself when that
    // fails), its target the entry's path.
    std::unique_ptr<PDFTool> park(std::unique_ptr<PDFTool> part, int index);
    int resultsIndex() const;
    std::unique_ptr<PDFTool> addBaseFile(int index);
    std::unique_ptr<PDFTool> buildCombinedBase(const FilePath& output, SColTable* inks,
                                               const VersionOptions& options,
                                               AnyProgress* progress, AnyAbort* abort);
    bool placeVersionPages(int index, PDFTool& combined, AnyAbort* abort);
    bool outputPath(const std::string& subfolder, const std::string& name, size_t limit,
                    FilePath* out);
    // Errors beyond errorsBefore make the save fail.
    bool saveOutput(PDFTool& document, const FilePath& output, int errorsBefore);
    std::string outputName(int index, const std::string& suffix) const;
    // The translation that puts the TrimBox lower-left corner of page m of top onto that of
    // page n of under.
    static void trimAlignment(PDFTool& under, int n, PDFTool& top, int m, double matrix[6]);
    // The view of one side (master or compared) built for a page; the cached overlays of
    // display types 3 to 6 with the page they show.
    std::unique_ptr<PDFTool> buildView(int source, int page, const char* target);
    PDFTool* cachedOverlay(int type, int page, PDFTool* under, int underPage, PDFTool* top,
                           int topPage, Spots spots);

    AnyInfo* messages_;
    FilePath tempFolder_;
    std::string folder_;
    std::vector<Entry> entries_;
    std::unique_ptr<VersSources> sources_;
    int mode_ = kVersionFiles;
    int pagesPerVersion_ = 1;
    int baseIndex_ = -1;
    int masterIndex_ = -1;
    int comparedIndex_ = -1;
    int displayType_ = 1;
    bool hideVersionInks_ = false;
    bool multiply_ = false;
    bool highlight_ = false;
    bool fromDescription_ = false;
    bool applySettings_ = false;
    double highlightColour_[3] = {0, 1, 0};
    bool haveResults_ = false;
    std::unique_ptr<SColTable> lastInks_;
    std::unique_ptr<VersionOptions> lastOptions_;
    std::function<void(const FilePath&)> opener_;
    std::unique_ptr<PDFTool> masterView_, comparedView_;
    int masterViewPage_ = -1, comparedViewPage_ = -1;
    std::unique_ptr<PDFTool> overlays_[4];
    int overlayPages_[4] = {-1, -1, -1, -1};
};

// A name longer than 3 characters ending in ".pdf" in any case.
bool IsPdfFileName(const std::string& name);
