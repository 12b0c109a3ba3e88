// The separation tool's model: the page table and its scan, and the commands on the bound
// document.
#include "settings/separation_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_path.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/press_cmyk.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/separation_sets.h"
#include "settings/list_press.h"
#include "settings/sep_colour_list.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// Keeps a table with one entry for a page of the bound document and runs the separation commands
// on that document. AttachDocument makes the document object and the plate list, then Scan reads
// the document into entries_. The commands that create, combine, split or regroup pages change the
// document through tool_ and scan again, because the table is a copy that page changes make stale;
// RenamePlate patches the entries in place instead. Scan fills the table in page order and sorts
// it by separation set at the end, so afterwards an index into entries_ is not a page number.
constexpr const char* kSepPlateFile = "FXSepCreate";
// Ink texts stop growing at this length; a name that would pass it is left out.
constexpr size_t kSepInkTextLimit = 500;

} // namespace

SeparationData::SeparationData() = default;

// tool_ and plates_ stay null in a copy and the table stays empty, so commands on it return their
// early result until AttachDocument has run.
SeparationData::SeparationData(const SeparationData& other) : DialogData(other) {}

SeparationData::~SeparationData() = default;

// The cast turns away settings of another type. The table and the plate choice do not count
// towards equality.
bool SeparationData::IsEqual(const DialogData& other) const {
    return dynamic_cast<const SeparationData*>(&other) && DialogData::IsEqual(other);
}

PDFTool* SeparationData::GetPDFTool() const {
    return tool_.get();
}

std::string SeparationData::PlateChoicePath() {
    ToolEnvironment* env = ToolEnvironment::Get();
    // An empty path stands for "no Config folder", and SavePlateChoice refuses to write to it. The
    // file name is appended as it is, so the folder text has to end with its own separator.
    if (!env || env->ConfigFolder().empty())
        return std::string();
    return env->ConfigFolder() + kSepPlateFile;
}

bool SeparationData::SavePlateChoice() const {
    const std::string path = PlateChoicePath();
    return plates_ && !path.empty() && plates_->save(path.c_str());
}

bool SeparationData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool result = DialogData::AttachDocument(context, documentView);
    // Binding again while tool_ exists keeps the document object, the plate choice and the table,
    // selection included.
    if (result && !tool_ && context_) {
        ToolEnvironment* env = ToolEnvironment::Get();
        tool_ =
            std::make_unique<PDFToolX>(AVDocGetPDDoc(doc_), FilePath(DBG::tempFolder().c_str()),
                                       context_->info(), env ? env->HostFolder() : std::string());
        const int32_t n = TakeNewTool(*tool_);
        plates_ = std::make_unique<SepColourList>(PlateChoicePath().c_str(), kPlateCount);
        // Needs tool_ in place, and has to come before the counts below, which read the table it
        // fills.
        Scan();
        range_.reset(n, range_.current());
    }
    if (result && context_) {
        AnyInfo* info = context_->info();
        // These messages are added on a repeated binding too. Both kinds can appear together:
        // three unseparated pages, one of them with combined separations, give a separated count
        // of 0 and a combined count of 1.
        if (CountSeparated() == 0)
            info->addMessage(kInfoInformation, AnyInfo::kCodeKeyText, "IDS_SepNotSeparated",
                             kInfoMergeEqual);
        if (CountCombined() > 0) {
            info->addMessage(kInfoDetail, AnyInfo::kCodeKeyText, "IDS_Sep2CompBeg",
                             kInfoMergeEqual);
            info->addMessage(kInfoDetail, AnyInfo::kCodeKeyText, "IDS_Sep2CompEnd",
                             kInfoMergeEqual);
        }
    }
    ShowMessages({.clearList = true});
    return result;
}

void SeparationData::DetachDocument() {
    // Has to run before plates_ is reset, as SavePlateChoice writes nothing without a list. A
    // failed write does not stop the detaching.
    SavePlateChoice();
    entries_.clear();
    plates_.reset();
    tool_.reset();
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

// Group numbers are handed out in page order, so sets line up by the first page that was met.
// Entries that a cancelled scan did not reach still have page -1, and group -1 unless an earlier
// page's set included them; the latter sort to the front. This is why other methods test the page
// before using it.
void SeparationData::sortEntries() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const SepPageEntry& a, const SepPageEntry& b) {
                         return a.group != b.group ? a.group < b.group : a.page < b.page;
                     });
}

// Builds the text from the ink summary followed by the names of the inks that are not process
// colours, for example the summary, then " - Spot1".
void SeparationData::describeInks(SepPageEntry& entry, int32_t page) {
    SColTable inks(20);
    // RGB and Lab colours count for the plates the press prints them on.
    if (!press_)
        press_ = makeListPress(tool_->getTempFolder().osPath().c_str());
    tool_->setPressConversion(press_.get());
    tool_->getUsedColors(&inks, page, page);
    // The conversion is set for this one query and taken off again, so later calls on the tool do
    // not run with this press.
    tool_->setPressConversion(nullptr);
    std::string text = inks.getInkSummary();
    for (int i = 0; i < inks.getCount(); ++i) {
        const SColor* ink = inks.at(i);
        if (!ink || ink->IsProcessColor())
            continue;
        const char* name = ink->getName() ? ink->getName() : "";
        // The three characters of " - " are not counted: 480 characters and a name of 20 pass and
        // give 503, which still fits the entry's 511. After a long name is left out, a shorter one
        // further on can still be added.
        if (text.size() + std::strlen(name) <= kSepInkTextLimit)
            text += std::string(" - ") + name;
    }
    // A summary that is too long by itself is cut at 511 bytes, which leaves room for the closing
    // zero.
    const size_t n = std::min(text.size(), sizeof entry.text - 1);
    std::memcpy(entry.text, text.data(), n);
    entry.text[n] = 0;
}

// Starts from fresh entries, so a call drops the selection and makes pointers from GetEntryForPage
// invalid. Until sortEntries runs, the index of an entry is its page number, and the steps before
// it rely on that.
bool SeparationData::Scan() {
    const int32_t n = GetNumPages();
    entries_.assign(static_cast<size_t>(std::max(n, 0)), SepPageEntry());
    if (!tool_ || n <= 0)
        return true;
    std::unique_ptr<AnyAbort> abort(context_ ? context_->CreateAbort() : nullptr);
    std::unique_ptr<AnyProgress> progress(context_ ? context_->CreateProgress() : nullptr);
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (list)
        list->AddNarrowText(kReportStatus, "IDS_SpotRescan", ReportRepeat::Add);

    // With records of equal length it is enough to read the first one; its entries are copied to
    // the other pages below. A missing record or a range outside the document leaves the whole
    // document to be scanned.
    int32_t first = 0, last = n - 1;
    if (recordTree_ && !recordTree_->hasUnequalRecords()) {
        if (DPartNode* record = recordTree_->getRecord(0)) {
            int32_t a = -1, b = -1;
            record->getRecordRange(&a, &b);
            if (a >= 0 && b >= a && b < n) {
                first = a;
                last = b;
            }
        }
    }
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    std::vector<int32_t> set(static_cast<size_t>(n));
    ColorBookList* books = nullptr;
    bool booksLoaded = false;
    int32_t group = 0;
    bool aborted = false;
    for (int32_t h = first; h <= last; ++h) {
        if (abort && abort->isAborted()) {
            aborted = true;
            break;
        }
        SepPageEntry& e = entries_[static_cast<size_t>(h)];
        e.page = h;
        if (tool_->isSeparatedPage(h)) {
            e.kind = SepPageEntry::kSeparation;
            // The first page met of a set numbers all its members. If pages 0 to 3 form the first
            // set, page 0 gives the four entries group 0 and group moves on to 1; pages 1 to 3
            // then find their number set and skip the query.
            if (e.group < 0) {
                const int count =
                    tool_->getSeparationPages(h, set.data(), PDFTool::PlateSet::Declared);
                for (int i = 0; i < count; ++i)
                    if (set[static_cast<size_t>(i)] >= 0 && set[static_cast<size_t>(i)] < n)
                        entries_[static_cast<size_t>(set[static_cast<size_t>(i)])].group = group;
                ++group;
            }
            char name[sizeof e.text] = {0};
            const bool coloured = tool_->getPageSeparation(h, name, e.cmyk);
            std::memcpy(e.text, name, sizeof e.text);
            e.text[sizeof e.text - 1] = 0;
            if (!coloured && name[0]) {
                // A plate without a colour of its own: the colour books may know the name.
                if (!booksLoaded) {
                    // A flag of its own remembers the attempt, so a null result is not asked for
                    // again at the next uncoloured plate.
                    books = LoadColorTable();
                    booksLoaded = true;
                }
                std::unique_ptr<SColor> found =
                    books ? books->findColorByName(name, ColorBookList::NameOutput::Separate, 0,
                                                   nullptr, nullptr)
                          : nullptr;
                double cmyk[4] = {0, 0, 0, 0};
                if (found && found->getCMYK(cmyk)) {
                    std::copy(cmyk, cmyk + 4, e.cmyk);
                    // The colour found goes into the document as well as the table, so a scan can
                    // change the document. The null name leaves the plate name as it is.
                    tool_->setPageSeparation(h, nullptr, cmyk);
                }
            }
        } else {
            // A page that is no separation gets a group to itself, so sorting keeps it apart from
            // the sets.
            e.kind = tool_->hasSeparations(h) ? SepPageEntry::kCombined : SepPageEntry::kComposite;
            e.group = group++;
            describeInks(e, h);
        }
        // Maps the pages done onto the span given: with 0 to 100 and four pages the steps are 25,
        // 50, 75 and 100.
        if (progress)
            progress->setProgress(begin + (end - begin) * (h - first + 1) / (last - first + 1));
        // Asked again after the page's work, because a cancel during the last page would otherwise
        // count as a complete scan and the unfinished result would be repeated over the other
        // records.
        if (abort && abort->isAborted()) {
            aborted = true;
            break;
        }
    }
    if ((first > 0 || last < n - 1) && !aborted) {
        // The first record's entries repeat record by record.
        const int32_t length = last - first + 1;
        // Runs downwards so that the source is already filled: with the record on pages 4 and 5,
        // page 3 copies 5, page 2 copies 4, and page 1 then copies 3. The copy brings the source's
        // page number along, so it is set again.
        for (int32_t j = first - 1; j >= 0; --j) {
            entries_[static_cast<size_t>(j)] = entries_[static_cast<size_t>(j + length)];
            entries_[static_cast<size_t>(j)].page = j;
            entries_[static_cast<size_t>(j)].group = group++;
        }
        // Runs upwards for the same reason: with a record of four pages, page 4 copies page 0 and
        // page 8 copies page 4.
        for (int32_t i = last + 1; i < n; ++i) {
            entries_[static_cast<size_t>(i)] = entries_[static_cast<size_t>(i - length)];
            entries_[static_cast<size_t>(i)].page = i;
            entries_[static_cast<size_t>(i)].group = group++;
        }
    }
    // Comes last because the copying above finds entries by page number.
    sortEntries();
    progress.reset();
    abort.reset();
    if (list)
        list->RemoveLastIfLevel(kReportStatus);
    return true;
}

bool SeparationData::CreateSeparations() {
    if (!tool_ || !plates_)
        return false;
    const bool ok = plates_->stampSeparations(tool_.get());
    // Runs after a failed stamping too, so the table shows whatever state the document is in.
    Scan();
    ShowMessages({.clearList = true});
    return ok;
}

int SeparationData::MakeComposite() {
    if (!tool_)
        return 0;
    int32_t count = 0;
    // Works on declared sets, as Scan does; guessed sets are left to GroupAutomatically.
    tool_->SepsToComp(&count, nullptr, PDFTool::PlateSet::Declared);
    Scan();
    ShowMessages({.clearList = true});
    return count;
}

int SeparationData::Reseparate() {
    // Reads the keys held at the moment of the call; the other overload takes them as a value and
    // does the work.
    return Reseparate(AVSysGetModifiers());
}

int SeparationData::Reseparate(uint32_t modifierKeys) {
    if (!tool_ || !context_)
        return 0;
    // Either key is enough to keep the composite pages.
    const bool keep = (modifierKeys & (AV_SHIFT | AV_CONTROL)) != 0;
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    const int made = tool_->CompDocToSeps(progress.get(), abort.get(),
                                          keep ? PDFToolX::CompositePages::Kept
                                               : PDFToolX::CompositePages::Replaced);
    // Both are released before Scan, which asks the context for a pair of its own.
    progress.reset();
    abort.reset();
    Scan();
    ShowMessages({.clearList = true});
    return made;
}

// Relies on the sorted table, where the entries of one set are neighbours. Answers true even when
// there was nothing to regroup.
bool SeparationData::GroupAutomatically() {
    if (!tool_)
        return false;
    const int32_t n = static_cast<int32_t>(entries_.size());
    std::vector<int32_t> set(static_cast<size_t>(std::max(n, 1)));
    // The table is not rescanned during the walk, so the pages of a set just made still look
    // alone; asked again, each would rewrite the set with itself first.
    std::vector<uint8_t> joined(static_cast<size_t>(std::max(n, 1)), 0);
    bool changed = false;
    // One reading of the sets serves every group the walk makes.
    SeparationSetsRun sets(*tool_);
    // Stops before the last entry, which has no following entry to form a set with.
    for (int32_t a = 0; a < n - 1;) {
        const SepPageEntry& e = entries_[static_cast<size_t>(a)];
        if (e.kind != SepPageEntry::kSeparation ||
            (e.page >= 0 && e.page < n && joined[static_cast<size_t>(e.page)])) {
            ++a;
            continue;
        }
        // Counts the further members of this entry's set. With groups 0, 0, 1 the walk finds one
        // follower at index 0 and goes on at index 2.
        int32_t following = 0;
        while (a + 1 + following < n) {
            const SepPageEntry& f = entries_[static_cast<size_t>(a + 1 + following)];
            if (f.kind != SepPageEntry::kSeparation || f.group != e.group)
                break;
            ++following;
        }
        // Only a page alone in its group is tried, and here the tool may guess which pages belong
        // together. A result of one page is no set and changes nothing.
        if (following == 0 && e.page >= 0) {
            const int count =
                tool_->getSeparationPages(e.page, set.data(), PDFTool::PlateSet::MayGuess);
            if (count > 1 && tool_->regroupSeparationPages(count, set.data())) {
                changed = true;
                for (int i = 0; i < count; ++i)
                    if (set[static_cast<size_t>(i)] >= 0 && set[static_cast<size_t>(i)] < n)
                        joined[static_cast<size_t>(set[static_cast<size_t>(i)])] = 1;
            }
        }
        a += following + 1;
    }
    // Without a change the scan is saved and the selection survives.
    if (changed)
        Scan();
    ShowMessages({.clearList = true});
    return true;
}

// The pages are passed in table order, by group and then page, not in the order they were
// selected. An empty selection changes nothing and answers true.
bool SeparationData::GroupSelected() {
    std::vector<int32_t> pages;
    for (const SepPageEntry& e : entries_)
        if (e.selected && e.kind == SepPageEntry::kSeparation && e.page >= 0)
            pages.push_back(e.page);
    bool ok = true;
    if (!pages.empty() && tool_) {
        ok = tool_->regroupSeparationPages(static_cast<int>(pages.size()), pages.data());
        // Scan stands first so that it runs even when the regrouping failed; the failure still
        // reaches the caller through ok.
        ok = Scan() && ok;
    }
    ShowMessages({.clearList = true});
    return ok;
}

// oldName must not point into an entry's text, because the loop overwrites those texts while it
// still compares against it.
int SeparationData::RenamePlate(const char* oldName, const char* newName, const double* cmyk) {
    if (!tool_ || !oldName)
        return 0;
    // Null tells setPageSeparation to keep the name, so a call can change the colour alone.
    if (newName && (!*newName || std::strcmp(newName, oldName) == 0))
        newName = nullptr;
    int count = 0;
    for (SepPageEntry& e : entries_) {
        if (e.page < 0 || std::strcmp(e.text, oldName) != 0)
            continue;
        // An entry is changed only once the document has taken the change, which keeps both in
        // step without a scan and preserves the selection.
        if (!tool_->setPageSeparation(e.page, newName, cmyk))
            continue;
        if (newName) {
            std::strncpy(e.text, newName, sizeof e.text - 1);
            e.text[sizeof e.text - 1] = 0;
        }
        if (cmyk)
            std::copy(cmyk, cmyk + 4, e.cmyk);
        ++count;
    }
    ShowMessages({.clearList = true});
    return count;
}

bool SeparationData::GoToSelectedPage() {
    if (!pageView_)
        return false;
    for (const SepPageEntry& e : entries_) {
        if (!e.selected || e.page < 0)
            continue;
        // An exception from the viewer is swallowed here, so the page still becomes the current
        // one of the range and the answer is true.
        DURING
        AVPageViewGoTo(pageView_, e.page);
        HANDLER
        END_HANDLER
        range_.setCurrent(e.page);
        return true;
    }
    return false;
}

// Pages outside the table are moved to its nearest end, so -3 looks for page 0. The direct index
// hits while table order and page order agree; otherwise the table is searched. Null means an
// empty table or a page that a cancelled scan did not reach.
SepPageEntry* SeparationData::GetEntryForPage(int page) {
    const int n = static_cast<int>(entries_.size());
    if (n == 0)
        return nullptr;
    const int p = std::clamp(page, 0, n - 1);
    if (entries_[static_cast<size_t>(p)].page == p)
        return &entries_[static_cast<size_t>(p)];
    for (SepPageEntry& e : entries_)
        if (e.page == p)
            return &e;
    return nullptr;
}

bool SeparationData::AnySelected() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const SepPageEntry& e) { return e.selected != 0; });
}

bool SeparationData::AnySeparated() const {
    return CountSeparated() > 0;
}

bool SeparationData::AnySelectedSeparated() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const SepPageEntry& e) {
        return e.selected && e.kind == SepPageEntry::kSeparation;
    });
}

int SeparationData::CountSeparated() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return e.kind == SepPageEntry::kSeparation;
    }));
}

int SeparationData::CountCombined() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return e.kind == SepPageEntry::kCombined;
    }));
}

bool SeparationData::HasNonSeparatedPages() const {
    return CountSeparated() < GetNumPages();
}

// Looks for a separation whose neighbours are separations of other groups. Groups 0, 0, 1, 2, 2
// give true at index 2. The last entry is not tested by itself, so 0, 0, 1 gives false, in line
// with GroupAutomatically, which starts no set there.
bool SeparationData::HasLoneSeparation() const {
    const int n = static_cast<int>(entries_.size());
    auto sep = [&](int i) {
        return entries_[static_cast<size_t>(i)].kind == SepPageEntry::kSeparation;
    };
    auto grp = [&](int i) { return entries_[static_cast<size_t>(i)].group; };
    if (n >= 2 && sep(0) && sep(1) && grp(0) != grp(1))
        return true;
    for (int j = 1; j <= n - 2; ++j)
        if (sep(j - 1) && sep(j) && sep(j + 1) && grp(j) != grp(j - 1) && grp(j) != grp(j + 1))
            return true;
    return false;
}

bool SeparationData::HasColouredPages() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const SepPageEntry& e) {
        // Only the exact text "K" counts as uncoloured; "K - Spot1" makes the page a coloured one.
        return e.kind != SepPageEntry::kSeparation && std::strcmp(e.text, "K") != 0;
    });
}
