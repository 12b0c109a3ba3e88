// The working half of the versioning document set: base and version parts, the compare of the
// base parts, combining and splitting.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_sys.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/version_options.h"
#include "tools/versioning/vers_engine.h"

namespace {

// A null abort object means the caller gave no way to cancel, so the work counts as not aborted.
bool versAborted(AnyAbort* abort) {
    return abort && abort->isAborted();
}

// Sets the progress span for a step and puts the caller's back at the end.
class VersSpan {
public:
    // With a null progress both constructor and destructor do nothing, so callers need no check of
    // their own. The span is changed for as long as the object lives, so it has to be a named
    // local in the block whose work it covers.
    VersSpan(AnyProgress* progress, int begin, int end) : progress_(progress) {
        if (progress_) {
            begin_ = progress_->spanBegin;
            end_ = progress_->spanEnd;
            progress_->spanBegin = begin;
            progress_->spanEnd = end;
        }
    }
    ~VersSpan() {
        if (progress_) {
            progress_->spanBegin = begin_;
            progress_->spanEnd = end_;
        }
    }
    // Not copyable, because a second destructor would put the saved span back again, possibly over
    // one set in the meantime.
    VersSpan(const VersSpan&) = delete;
    VersSpan& operator=(const VersSpan&) = delete;

private:
    AnyProgress* progress_;
    int begin_ = 0, end_ = 0;
};

// Without a progress object the span falls back to 0 to 100, so the callers' division into steps
// works the same either way.
void versSpanOf(AnyProgress* progress, int* begin, int* end) {
    *begin = progress ? progress->spanBegin : 0;
    *end = progress ? progress->spanEnd : 100;
}

} // namespace

// The result is a pure shift, with no scaling or rotation, that brings the lower left trim corner
// of the top page onto that of the page under it. With the corners at (20, 30) under and (5, 5) on
// top, matrix becomes {1, 0, 0, 1, 15, 25}.
void VersEngine::trimAlignment(PDFTool& under, int n, PDFTool& top, int m, double matrix[6]) {
    double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    // Aligned as readers show the trim boxes: a trim box past its media aligns by its visible part.
    under.getShownPageBox(n, "TrimBox", a);
    top.getShownPageBox(m, "TrimBox", b);
    // Taking the smaller of the two coordinates finds the lower left corner even when a box lists
    // its corners in another order.
    const double dx = std::min(a[0], a[2]) - std::min(b[0], b[2]);
    const double dy = std::min(a[1], a[3]) - std::min(b[1], b[3]);
    const double m6[6] = {1, 0, 0, 1, dx, dy};
    std::copy(m6, m6 + 6, matrix);
}

bool IsPdfFileName(const std::string& name) {
    if (name.size() <= 3 || name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // The cast to unsigned char comes first because tolower is undefined for negative values,
    // which a plain char holding a UTF-8 byte can have.
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".pdf";
}

// The pointer is borrowed. It leads either to a part built here or to the entry's own document,
// and it is null for an invalid index or a part not prepared yet. It goes stale once the parts are
// freed.
PDFTool* VersEngine::basePart(int index) const {
    return valid(index) ? entries_[static_cast<size_t>(index)].basePart : nullptr;
}

PDFTool* VersEngine::versionPart(int index) const {
    return valid(index) ? entries_[static_cast<size_t>(index)].versionPart : nullptr;
}

PDFTool* VersEngine::compareDocument(int index) const {
    return valid(index) ? entries_[static_cast<size_t>(index)].compareDoc : nullptr;
}

void VersEngine::freeEntryParts(Entry& e, PartKinds kinds) {
    if (kinds.base) {
        // Only the own pointer owns anything. basePart may point at the entry's document itself,
        // so it is just set to null and the document stays open.
        e.ownBasePart.reset();
        e.basePart = nullptr;
    }
    if (kinds.version) {
        e.ownVersionPart.reset();
        e.versionPart = nullptr;
    }
}

void VersEngine::freeParts(PartKinds kinds) {
    // This has to come first: putting the compared pages back works through basePart, which the
    // loop below clears.
    freeCompareResults();
    for (Entry& e : entries_)
        freeEntryParts(e, kinds);
    // Views copy pages of the parts: with the settings applied they show the parts.
    if (applySettings_)
        freeViews(kBothViews);
}

void VersEngine::freeCompareResults() {
    for (Entry& e : entries_) {
        // A base part that was compared carries view images and parked page data: put the
        // pages back as they were.
        if (e.selected && e.basePart && haveResults_) {
            // The range is inclusive and zero based, hence the page count less one.
            const int last = e.basePart->numPages() - 1;
            e.basePart->restoreSavedTools(0, last);
            e.basePart->removeViewImages(0, last, {.images = true});
        }
        e.ownCompareDoc.reset();
        e.compareDoc = nullptr;
        e.results.clear();
    }
    // Cleared after the loop, since each entry tests the flag to know whether its pages need
    // putting back.
    haveResults_ = false;
}

// Makes the requested parts of one entry and keeps those it already has. A document that carries
// version info on its first page serves directly as its own base or version part; other parts are
// built from a full copy of the document. True means that every requested part is there and no
// error is pending.
bool VersEngine::prepareDocument(int index, BasePart base, VersionPart version, SColTable* inks,
                                 const VersionOptions& options, AnyProgress* progress,
                                 AnyAbort* abort, VersionParts versionParts) {
    if (!valid(index) || !inks)
        return false;
    const bool buildBase = base == BasePart::Needed;
    const bool buildVersion = version == VersionPart::Needed;
    Entry& e = entries_[static_cast<size_t>(index)];
    if (!e.document || !e.inks)
        return false;
    bool isBase = false;
    const bool processed = e.document->hasVersionInfo(0, &isBase);
    if (processed && isBase && buildBase && !e.basePart)
        e.basePart = e.document;
    if (processed && !isBase && buildVersion && !e.versionPart)
        e.versionPart = e.document;
    // Rebuilding drops only a version part that was built here. A document standing in as its own
    // version part has no own pointer and stays in use.
    if (versionParts == VersionParts::Rebuilt && e.ownVersionPart) {
        e.ownVersionPart.reset();
        e.versionPart = nullptr;
    }
    const int pages = e.document->numPages();
    int begin = 0, end = 100;
    versSpanOf(progress, &begin, &end);
    // The span is halved only when two parts really have to be built: from 0 to 100 the base part
    // then runs from 0 to 50 and the version part from 50 to 100. A single part gets the whole
    // span.
    const bool both = buildBase && !e.basePart && buildVersion && !e.versionPart;
    auto build = [&](PDFToolX::VersionRole role, int from, int to) -> std::unique_ptr<PDFTool> {
        VersSpan span(progress, from, to);
        auto part = std::make_unique<PDFTool>(*e.document, FilePath(), 0, pages - 1, abort,
                                              progress, true);
        // A copy with fewer pages than the document counts as failed, since pages are later
        // matched by their number alone.
        bool ok = !errorPending() && part->numPages() == pages;
        if (ok) {
            part->setTargetPath(pathOf(index));
            PDFToolX reducer(*part);
            ok = reducer.makeVersion(0, pages - 1, options, *inks, role, e.name.c_str(), -1, abort,
                                     progress);
        }
        // The part is parked only once it is reduced, because parking writes it out and may hand
        // back a different object. Any failure yields null, which leaves the entry without that
        // part.
        return ok && !errorPending() ? park(std::move(part), index) : nullptr;
    };
    if (buildBase && !e.basePart && !versAborted(abort)) {
        e.ownBasePart =
            build(PDFToolX::VersionRole::Base, begin, both ? begin + (end - begin) / 2 : end);
        e.basePart = e.ownBasePart.get();
    }
    if (buildVersion && !e.versionPart && !versAborted(abort) && !errorPending()) {
        e.ownVersionPart =
            build(PDFToolX::VersionRole::Version, both ? begin + (end - begin) / 2 : begin, end);
        e.versionPart = e.ownVersionPart.get();
    }
    return !errorPending() && (!buildBase || e.basePart) && (!buildVersion || e.versionPart);
}

std::unique_ptr<PDFTool> VersEngine::park(std::unique_ptr<PDFTool> part, int index) {
    // A part made in memory holds every page it was made of; written out and opened again from
    // its file it reads a page when asked, so a set keeps only the pages in work. The file is
    // unlinked at once: the open document still reads it, and nothing is left behind.
    std::string folder = tempFolder_.getUtf8();
    // The engine's own folder goes first, then TMPDIR if it is set and not empty, then /tmp.
    if (folder.empty()) {
        const char* tmp = getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
    }
    if (folder.back() != '/')
        folder += '/';
    std::string temp = folder + "fpvers-part-XXXXXX";
    // mkstemp replaces the six X's in the string itself and creates the file, so temp holds the
    // final name only after this call.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return part; // kept in memory
    // The descriptor served only to claim the name; saving and opening again both go by path.
    close(fd);
    const FilePath path(temp.c_str());
    part->setTargetPath(path);
    // A part that cannot be parked stays in memory: what the try reported (a full temporary
    // folder, naming the working file) is no failure of the run and goes again.
    const int reported = messages_ ? messages_->count() : 0;
    const bool saved = part->save(PDFTool::Save::Full) && !errorPending();
    std::unique_ptr<PDFTool> reopened;
    if (saved) {
        reopened = std::make_unique<PDFTool>(path, FilePath(), tempFolder_, messages_, nullptr,
                                             nullptr, FilePath());
        // The reopened file must have as many pages as the part, otherwise it is dropped and the
        // part in memory is used instead.
        if (errorPending() || reopened->numPages() != part->numPages())
            reopened.reset();
    }
    unlink(temp.c_str());
    // Only messages added since the count was taken are removed, so earlier ones survive a failed
    // try.
    while (!reopened && messages_ && messages_->count() > reported)
        messages_->removeLast();
    if (!reopened) {
        part->setTargetPath(pathOf(index));
        return part;
    }
    // Whichever object is returned, its target path is the entry's own again and not the temporary
    // file's.
    reopened->setTargetPath(pathOf(index));
    return reopened;
}

// baseSelector decides who gets a base part: 0 nobody, 1 only the master, anything larger each
// entry handled below. Version parts are wanted when buildVersions is above 0.
bool VersEngine::prepareAll(int baseSelector, int buildVersions, SColTable* inks,
                            const VersionOptions& options, AnyProgress* progress, AnyAbort* abort,
                            VersionParts versionParts) {
    if (!inks)
        return false;
    const VersionPart version = buildVersions > 0 ? VersionPart::Needed : VersionPart::Unneeded;
    int begin = 0, end = 100;
    versSpanOf(progress, &begin, &end);
    // Opening takes the first quarter of the span and the parts share the rest.
    const int opened = begin + (end - begin) / 4;
    bool ok = false;
    {
        VersSpan span(progress, begin, opened);
        ok = openDocuments(VersEngine::Entries::Selected, progress, abort);
    }
    // Parts made with other inks or options no longer fit the request. They have to go before the
    // loop, because prepareDocument keeps any part it finds.
    if (lastInks_ && lastOptions_ && (options != *lastOptions_ || !inks->isEqual(*lastInks_)))
        freeParts(kAllParts);
    int selected = 0;
    for (int j = 0; j < count(); ++j)
        selected += isSelected(j) ? 1 : 0;
    int done = 0;
    for (int j = 0; j < count() && ok && !versAborted(abort); ++j) {
        // The base file is not split into parts; it only serves as the ground that others are laid
        // on.
        if (!isSelected(j) || !isOpen(j) || (hasBaseFile() && j == baseIndex_))
            continue;
        const BasePart base = baseSelector > 1 || (baseSelector == 1 && j == masterIndex_)
                                  ? BasePart::Needed
                                  : BasePart::Unneeded;
        // With a span of 0 to 100 and three selected entries the steps are 25 to 50, 50 to 75 and
        // 75 to 100. Multiplying before dividing keeps integer rounding from adding up.
        VersSpan span(progress, opened + (end - opened) * done / std::max(selected, 1),
                      opened + (end - opened) * (done + 1) / std::max(selected, 1));
        ++done;
        ok = prepareDocument(j, base, version, inks, options, progress, abort, versionParts);
    }
    // Copies are kept rather than pointers, so a table the caller changes later still shows up as
    // different on the next call.
    lastInks_ = std::make_unique<SColTable>(*inks);
    lastOptions_ = std::make_unique<VersionOptions>(options);
    return ok && !versAborted(abort);
}

// Returns a new document with the base file's pages underneath and the part's pages on top,
// aligned by their trim boxes. It is null when the part or the base is missing, the base has no
// pages, or a step fails.
std::unique_ptr<PDFTool> VersEngine::addBaseFile(int index) {
    PDFTool* part = basePart(index);
    PDFTool* base = document(baseIndex_);
    if (!part || !base || base->numPages() <= 0)
        return nullptr;
    const int pages = part->numPages();
    // When one document holds the versions one after another, only the first pagesPerVersion_ base
    // pages are repeated, so each version starts on base page 0 again.
    const int unit = (mode_ & 2) ? std::min(pagesPerVersion_, base->numPages()) : pages;
    auto under = std::make_unique<PDFTool>(*base, FilePath(), 0, std::min(unit, base->numPages()) - 1,
                                           nullptr, nullptr, true);
    // With pagesPerVersion_ at 2, a base of at least two pages and a part of six pages, the copy
    // starts with two pages and two more rounds append two each. The inner minimum trims the last
    // round. If adding fails the loop ends short, which the page count below catches.
    while (!errorPending() && under->numPages() < pages &&
           under->addPage(base, 0, std::min(unit, pages - under->numPages()) - 1, nullptr, nullptr,
                          PDFTool::kOwnCopyCache)) {
    }
    bool ok = !errorPending() && under->numPages() >= pages;
    for (int p = 0; p < pages && ok; ++p) {
        double matrix[6];
        trimAlignment(*under, p, *part, p, matrix);
        // The placing is opened on the first page and closed on the last, so the pages have to be
        // placed in order and in one run.
        ok = under->encloseContents(p) &&
             under->placePage(p, part, p, nullptr, matrix, nullptr, nullptr, nullptr,
                              {.open = p == 0, .close = p == pages - 1}, nullptr,
                              PDFTool::Stacking::OnTop, nullptr, nullptr,
                              PDFTool::FormCache::Bypass);
    }
    return ok && !errorPending() ? std::move(under) : nullptr;
}

// With bit 2 of the mode set, the results of all versions sit in the master's entry; otherwise
// each compared document has its own.
int VersEngine::resultsIndex() const {
    return (mode_ & 2) ? masterIndex_ : comparedIndex_;
}

// Prepares base parts, renders their views and compares them page by page with the master. Returns
// the number of differing pages; 0 also comes back when preparing fails, an error is pending or
// the run is aborted before the comparing starts.
int VersEngine::compare(SColTable* inks, const VersionOptions& options, double resolution,
                        const char* box, CompareInputs inputs, AnyProgress* progress,
                        AnyAbort* abort) {
    const auto [ignoreImages, useBaseFile] = inputs;
    freeCompareResults();
    int begin = 0, end = 100;
    versSpanOf(progress, &begin, &end);
    const int d = end - begin;
    bool ok = false;
    {
        // Preparing takes two fifths of the span, rendering the next two, comparing the last: 0 to
        // 40, 40 to 80 and 80 to 100.
        VersSpan span(progress, begin, begin + 2 * d / 5);
        ok = prepareAll(count(), 0, inks, options, progress, abort, VersionParts::Kept);
    }
    if (!ok)
        return 0;
    // Set before any view is made, so that freeCompareResults also puts pages back after a run
    // that stopped halfway.
    haveResults_ = true;
    for (int j = 0; j < count(); ++j) {
        Entry& e = entries_[static_cast<size_t>(j)];
        // Without a combined document the base part itself is compared, so compareDoc may borrow
        // from either owner.
        e.compareDoc = e.basePart;
        if (useBaseFile && e.selected && e.basePart && j != baseIndex_) {
            e.ownCompareDoc = addBaseFile(j);
            if (e.ownCompareDoc)
                e.compareDoc = e.ownCompareDoc.get();
        }
    }
    if (errorPending())
        return 0;
    auto compared = [&](int j) {
        return isSelected(j) && compareDocument(j) && !(hasBaseFile() && j == baseIndex_);
    };
    int renderedCount = 0;
    for (int j = 0; j < count(); ++j)
        renderedCount += compared(j) ? 1 : 0;
    const int renderBegin = begin + 2 * d / 5, renderEnd = begin + 4 * d / 5;
    int rendered = 0;
    for (int j = 0; j < count() && !errorPending() && !versAborted(abort); ++j) {
        if (!compared(j))
            continue;
        PDFTool* doc = compareDocument(j);
        VersionViewParams params{0,
                                 doc->numPages() - 1,
                                 box,
                                 resolution,
                                 hasBaseFile() && !useBaseFile,
                                 ignoreImages,
                                 progress,
                                 abort};
        VersSpan span(progress,
                      renderBegin + (renderEnd - renderBegin) * rendered / std::max(renderedCount, 1),
                      renderBegin +
                          (renderEnd - renderBegin) * (rendered + 1) / std::max(renderedCount, 1));
        ++rendered;
        doc->makeVersionViews(params);
    }
    if (errorPending() || versAborted(abort))
        return 0;
    int differing = 0;
    // A page gets an entry only when it is unequal and the compare left a message. The messages
    // are copied and the shared list is emptied after every page, so no page inherits those of the
    // one before.
    auto record = [&](Entry& e, int page, bool equal) {
        if (!equal && messages_ && messages_->count() > 0) {
            e.results[static_cast<size_t>(page)] = std::make_unique<AnyInfo>(*messages_);
            ++differing;
        }
        if (messages_)
            messages_->clear();
    };
    if (mode_ & 2) {
        if (isOpen(masterIndex_) && compareDocument(masterIndex_)) {
            Entry& e = entries_[static_cast<size_t>(masterIndex_)];
            PDFTool* doc = e.compareDoc;
            const int pages = doc->numPages();
            e.results.clear();
            e.results.resize(static_cast<size_t>(pages));
            // Every later version is held against the first. With two pages per version and six
            // pages, pages 2 and 4 are compared with 0, then 3 and 5 with 1. The first two results
            // stay null.
            for (int k = 0; k < pagesPerVersion_ && !versAborted(abort); ++k)
                for (int p = pagesPerVersion_ + k; p < pages && !versAborted(abort);
                     p += pagesPerVersion_)
                    record(e, p,
                           doc->compareRenderedPage(p, *doc, k, box, PDFTool::Mismatches::Warnings,
                                                    PDFTool::DifferenceImage::Stored));
        }
    } else if (PDFTool* master = compareDocument(masterIndex_)) {
        for (int j = 0; j < count() && !versAborted(abort); ++j) {
            if (j == masterIndex_ || j == baseIndex_ || !compared(j))
                continue;
            Entry& e = entries_[static_cast<size_t>(j)];
            const int pages = e.compareDoc->numPages();
            e.results.clear();
            e.results.resize(static_cast<size_t>(pages));
            // Only pages both documents have are compared. With four master pages and six here,
            // results 4 and 5 stay null and so count as not differing.
            for (int k = 0; k < pages && k < master->numPages(); ++k)
                record(e, k,
                       e.compareDoc->compareRenderedPage(k, *master, k, box,
                                                         PDFTool::Mismatches::Warnings,
                                                         PDFTool::DifferenceImage::Stored));
        }
    }
    if (progress) {
        progress->setProgress(end);
    }
    return differing;
}

// Pages out of range give false, which getDiffPageList relies on when it asks for the neighbours
// of the first and last page.
bool VersEngine::pageDiffers(int index, int page) const {
    if (!valid(index))
        return false;
    const auto& results = entries_[static_cast<size_t>(index)].results;
    return page >= 0 && page < static_cast<int>(results.size()) &&
           results[static_cast<size_t>(page)] != nullptr;
}

// Gives one-based page numbers with runs drawn together, or "-" when nothing differs. If the
// zero-based pages 0, 1, 2 and 4 differ, page 0 writes "1", page 1 nothing, page 2 "-3" and page 4
// ",5", giving "1-3,5".
std::string VersEngine::getDiffPageList(int index) const {
    const int j = (mode_ & 2) ? masterIndex_ : index;
    if (!valid(j))
        return "-";
    const int pages = static_cast<int>(entries_[static_cast<size_t>(j)].results.size());
    std::string text;
    char buf[24];
    for (int p = 0; p < pages; ++p) {
        if (!pageDiffers(j, p))
            continue;
        if (!pageDiffers(j, p - 1)) {
            std::snprintf(buf, sizeof buf, text.empty() ? "%d" : ",%d", p + 1);
            text += buf;
        } else if (!pageDiffers(j, p + 1)) {
            std::snprintf(buf, sizeof buf, "-%d", p + 1);
            text += buf;
        }
    }
    return text.empty() ? "-" : text;
}

int VersEngine::countDiffPages(int index) const {
    const int j = (mode_ & 2) ? masterIndex_ : index;
    if (!valid(j))
        return 0;
    int n = 0;
    for (const auto& r : entries_[static_cast<size_t>(j)].results)
        n += r ? 1 : 0;
    return n;
}

int VersEngine::firstDiffPage() const {
    // The search starts after the page given, so one less than the first comparable page is
    // passed.
    return nextDiffPage(((mode_ & 2) ? pagesPerVersion_ : 0) - 1);
}

int VersEngine::lastDiffPage() const {
    const int j = resultsIndex();
    // The number of results is one past the last page, so the backward search begins on the last
    // page itself.
    return valid(j) ? previousDiffPage(static_cast<int>(entries_[static_cast<size_t>(j)].results.size()))
                    : -1;
}

int VersEngine::nextDiffPage(int page) const {
    const int j = resultsIndex();
    if (!valid(j))
        return -1;
    // Pages of the first version are the reference and have no results, so the search never starts
    // among them.
    const int from = std::max(page + 1, (mode_ & 2) ? pagesPerVersion_ : 0);
    for (int p = from; p < static_cast<int>(entries_[static_cast<size_t>(j)].results.size()); ++p)
        if (pageDiffers(j, p))
            return p;
    return -1;
}

int VersEngine::previousDiffPage(int page) const {
    const int j = resultsIndex();
    if (!valid(j))
        return -1;
    const int least = (mode_ & 2) ? pagesPerVersion_ : 0;
    for (int p = page - 1; p >= least; --p)
        if (pageDiffers(j, p))
            return p;
    return -1;
}
