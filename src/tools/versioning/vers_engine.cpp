/*
 * Keeps a folder's PDF files as a list of entries and works out which are compared and in what
 * role. scanFolder lists and selects the files, openDocuments opens them and collects their inks,
 * and assignRoles then picks base, master and compared version and fits the mode to the page
 * counts. Roles are indexes into entries_, with -1 for none, so code that removes or rebuilds
 * entries must adjust them. Views and results are freed before the documents close, and the role
 * setters free the views they affect.
 */
#include "tools/versioning/vers_engine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_sys.h"
#include "color/s_col_table.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/version_options.h"

namespace {

// Fails when either string is too short for its span, so callers need not check the length first.
// tolower is undefined for negative values, which bytes above 127 can give, hence the casts.
bool versEqualNoCase(const std::string& a, size_t aFrom, const std::string& b, size_t bFrom,
                     size_t length) {
    if (a.size() < aFrom + length || b.size() < bFrom + length)
        return false;
    for (size_t k = 0; k < length; ++k)
        if (std::tolower(static_cast<unsigned char>(a[aFrom + k])) !=
            std::tolower(static_cast<unsigned char>(b[bFrom + k])))
            return false;
    return true;
}

bool versEndsWithPdf(const std::string& name) {
    return name.size() >= 5 && versEqualNoCase(name, name.size() - 4, ".pdf", 0, 4);
}

// Names that mark an ink as carrying the version's content (case-sensitive, as given).
constexpr const char* kVersVersionInkWords[] = {"Black", "Text", "text", "TEXT",
                                                "Version", "version", "VERSION"};

// Runs from 0 for black to 1 for white, with red, green and blue weighted. An ink with RGB 0.2,
// 0.1, 0 comes to 0.06 + 0.059 = 0.119, just above the 0.1 up to which collectInks takes an ink
// for version content.
double versInkBrightness(const SColor& ink) {
    double gray = 0;
    if (ink.isGray() && ink.getGray(&gray))
        return gray;
    double rgb[3] = {1, 1, 1};
    ink.getRGB(rgb);
    return 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2];
}

// Two sizes count as equal up to this difference: 595.28 and 595.32 match, 595.2 and 595.4 do not.
constexpr double kVersFormatTolerance = 0.1;

bool versTrimSize(PDFTool* document, int page, double* width, double* height) {
    double box[4] = {0, 0, 0, 0};
    // The format a reader shows: a trim box past the media counts as its part on the media.
    document->getShownPageBox(page, "TrimBox", box);
    *width = std::fabs(box[2] - box[0]);
    *height = std::fabs(box[3] - box[1]);
    return true;
}

} // namespace

VersEngine::VersEngine(AnyInfo* messages, const FilePath& tempFolder)
    : messages_(messages), tempFolder_(tempFolder),
      sources_(std::make_unique<VersSources>(messages, tempFolder)) {}

VersEngine::~VersEngine() {
    reset();
}

// The static string keeps the returned reference valid for an index out of range. The other
// lookups answer such an index with false or null, so -1 for an unfilled role may be passed.
const std::string& VersEngine::name(int index) const {
    static const std::string none;
    return valid(index) ? entries_[static_cast<size_t>(index)].name : none;
}

FilePath VersEngine::pathOf(int index) const {
    FilePath path(folder_.c_str());
    path.appendUtf8(name(index).c_str());
    return path;
}

bool VersEngine::isSelected(int index) const {
    return valid(index) && entries_[static_cast<size_t>(index)].selected;
}

void VersEngine::setSelected(int index, bool on) {
    if (valid(index))
        entries_[static_cast<size_t>(index)].selected = on;
}

PDFTool* VersEngine::document(int index) const {
    return valid(index) ? entries_[static_cast<size_t>(index)].document : nullptr;
}

SColTable* VersEngine::inksOf(int index) const {
    return valid(index) ? entries_[static_cast<size_t>(index)].inks.get() : nullptr;
}

bool VersEngine::usesOverprint(int index) const {
    return valid(index) && entries_[static_cast<size_t>(index)].usesOverprint;
}

bool VersEngine::usesZeroInk(int index) const {
    return valid(index) && entries_[static_cast<size_t>(index)].usesZeroInk;
}

const VersFile* VersEngine::fileOf(int index) const {
    return valid(index) ? entries_[static_cast<size_t>(index)].file.get() : nullptr;
}

bool VersEngine::errorPending() const {
    return messages_ && messages_->hasErrors();
}

// The documents close while their entries still exist, because closeDocuments walks entries_. The
// result is false when the folder holds no PDF.
bool VersEngine::scanFolder(const std::string& folder, const std::string& name) {
    folder_ = folder;
    if (folder_.empty() || (folder_.back() != '/' && folder_.back() != '\\' && folder_.back() != ':'))
        folder_ += '/';
    closeDocuments();
    entries_.clear();
    sources_->clear();
    for (const std::string& file : FileSys::list(folder_, FileSys::Entries::Files))
        if (versEndsWithPdf(file)) {
            Entry e;
            e.name = file;
            entries_.push_back(std::move(e));
        }
    selectSiblings(name);
    return !entries_.empty();
}

bool VersEngine::scanDocumentFolder(_t_PDDoc* document) {
    std::string folder, name;
    if (!document || !PDFTool::getDocFilePath(document, &folder, &name) || folder.empty() ||
        name.empty())
        return false;
    return scanFolder(folder, name);
}

void VersEngine::selectSiblings(const std::string& name) {
    for (Entry& e : entries_)
        e.selected = true;
    if (name.empty())
        return;
    const size_t n = name.size();
    size_t i = versEndsWithPdf(name) ? n - 4 : n;
    // A page or part number before the extension belongs to the tail (0 and 9 stay in the stem).
    while (i > 0 && name[i - 1] >= '1' && name[i - 1] <= '8')
        --i;
    if (i > 2 && versEqualNoCase(name, i - 2, "_p", 0, 2))
        i -= 2;
    const size_t tailLength = n - i;
    // The stem ends at the last full stop, space or underscore before the tail.
    long cut = static_cast<long>(i) - 1;
    // Without a separator the search ends at 0, and then no sibling is selected: Flyer.pdf stands
    // alone.
    while (cut > 0 && name[static_cast<size_t>(cut)] != '.' &&
           name[static_cast<size_t>(cut)] != ' ' && name[static_cast<size_t>(cut)] != '_')
        --cut;
    for (size_t j = 0; j < entries_.size(); ++j) {
        Entry& e = entries_[j];
        if (e.name == name) {
            e.selected = true;
            masterIndex_ = baseIndex_ = static_cast<int>(j);
            continue;
        }
        // The length test must come before the subtraction, which would wrap round for a name
        // shorter than the tail.
        e.selected = cut > 0 && mode_ != kOneFile &&
                     versEqualNoCase(e.name, 0, name, 0, static_cast<size_t>(cut)) &&
                     e.name.size() >= tailLength &&
                     versEqualNoCase(e.name, e.name.size() - tailLength, name, i, tailLength);
    }
}

// Skips documents already open, so the checks below can call it repeatedly. It is all or nothing:
// an error or an abort closes every document, including those that were open before the call.
bool VersEngine::openDocuments(Entries which, AnyProgress* progress, AnyAbort* abort) {
    const bool all = which == Entries::All;
    const int begin = progress ? progress->spanBegin : 0;
    const int end = progress ? progress->spanEnd : 100;
    const int n = count();
    bool failed = false;
    for (int j = 0; j < n && !failed; ++j) {
        Entry& e = entries_[static_cast<size_t>(j)];
        if (!e.document && (e.selected || all)) {
            const FilePath path = pathOf(j);
            if (!e.file)
                e.file = std::make_unique<VersFile>(sources_.get(), path);
            // A composite file yields a document the entry owns; otherwise the entry just points
            // to one held by the file's source.
            if (e.file->isComposite()) {
                e.ownDocument = e.file->openDocument(path, abort, nullptr);
                e.document = e.ownDocument.get();
            } else {
                e.document = e.file->source(0);
            }
            e.inks.reset();
            if (!errorPending() && e.document) {
                if (fromDescription_ && !e.file->isComposite())
                    e.document->setTargetPath(path);
                // Sits inside the opening branch, so a document that was already open does not go
                // through it again.
                for (int p = 0; p < e.document->numPages(); ++p) {
                    int former = 0;
                    e.document->applyPageRotation(p, &former);
                }
            }
        }
        if (e.document && !e.inks && !errorPending() && !(abort && abort->isAborted())) {
            e.inks = std::make_unique<SColTable>(20);
            bool knockout = false;
            e.document->getUsedColors(e.inks.get(), 0, e.document->numPages() - 1,
                                      &e.usesOverprint, &knockout, &e.usesZeroInk, 0);
        }
        // Maps the entries onto the caller's span: from 20 to 60 with 4 files, the second reports
        // 20 + 2 * 40 / 4 = 40.
        if (progress)
            progress->setProgress(begin + (j + 1) * (end - begin) / std::max(n, 1));
        // An entry that should have opened and did not is an error of its own, whatever the
        // opening reported.
        if ((e.selected || all) && !e.document && !errorPending() && messages_)
            messages_->addMessageUTF8(kInfoError, 56, pathOf(j).getUtf8().c_str(), kInfoAddNew);
        failed = errorPending() || (abort && abort->isAborted());
    }
    if (failed) {
        closeDocuments();
        return false;
    }
    return true;
}

// Goes from dependent to owner: parts and results, then the pointer, then the document it may
// point to, and last the file behind a borrowed one. Name and selection stay, so the entry can be
// opened again.
void VersEngine::closeEntry(Entry& e) {
    freeEntryParts(e, kAllParts);
    e.results.clear();
    e.inks.reset();
    e.usesOverprint = e.usesZeroInk = false;
    e.document = nullptr;
    e.ownDocument.reset();
    e.file.reset();
}

void VersEngine::closeDocuments() {
    freeCompareResults();
    freeViews(kBothViews);
    for (Entry& e : entries_)
        closeEntry(e);
    sources_->clear();
}

void VersEngine::reset() {
    freeCompareResults();
    closeDocuments();
    lastInks_.reset();
    entries_.clear();
    baseIndex_ = masterIndex_ = comparedIndex_ = -1;
    displayType_ = 1;
}

// Very dark inks and those with a telling word anywhere in the name, such as Text DE, go to layer
// 1. If opening fails, the documents have been closed, so the table comes back empty.
bool VersEngine::collectInks(SColTable* table) {
    if (!table)
        return false;
    table->clear();
    const bool opened = openDocuments(VersEngine::Entries::Selected, nullptr, nullptr);
    for (const Entry& e : entries_)
        if (e.selected && e.document && e.inks)
            table->merge(*e.inks, SColTable::Merged::All);
    table->sort();
    for (int k = 0; k < table->getCount(); ++k) {
        SColor* ink = table->at(k);
        const char* inkName = ink->getName() ? ink->getName() : "";
        bool version = versInkBrightness(*ink) <= 0.1;
        for (const char* word : kVersVersionInkWords)
            version = version || std::strstr(inkName, word) != nullptr;
        if (version)
            ink->setLayer(1);
    }
    // A processed part names its inks' layers itself.
    for (const Entry& e : entries_)
        if (e.selected && e.document) {
            bool base = false;
            e.document->readVersionInfo(0, table, static_cast<int*>(nullptr), &base);
        }
    return opened;
}

// Documents are measured against the first selected one. In kBaseAndOneFile the longer must be a
// whole multiple of the shorter: 4 and 12 pages pass, 4 and 10 do not.
bool VersEngine::checkPageCounts() {
    if (!openDocuments(VersEngine::Entries::Selected, nullptr, nullptr))
        return false;
    int first = -1;
    for (const Entry& e : entries_) {
        if (!e.selected || !e.document)
            continue;
        const int pages = e.document->numPages();
        if (first < 0) {
            first = pages;
            continue;
        }
        if (mode_ == kBaseAndOneFile) {
            const int small = std::min(first, pages), large = std::max(first, pages);
            if (small <= 0 || large % small != 0)
                return false;
        } else if (pages != first) {
            return false;
        }
    }
    return true;
}

bool VersEngine::checkPageFormats() {
    if (!openDocuments(VersEngine::Entries::Selected, nullptr, nullptr))
        return false;
    PDFTool* first = nullptr;
    for (const Entry& e : entries_) {
        if (!e.selected || !e.document)
            continue;
        if (!first) {
            first = e.document;
            continue;
        }
        // Stops at the shorter document, so with 4 and 12 pages the last 8 are not compared.
        for (int p = 0; p < first->numPages() && p < e.document->numPages(); ++p) {
            double w0 = 0, h0 = 0, w = 0, h = 0;
            versTrimSize(first, p, &w0, &h0);
            versTrimSize(e.document, p, &w, &h);
            if (std::fabs(w - w0) > kVersFormatTolerance || std::fabs(h - h0) > kVersFormatTolerance)
                return false;
        }
    }
    return true;
}

// A document that is not open or has no pages leaves 0 by 0; pages of differing size leave the
// first page's size and return false.
bool VersEngine::getTrimSize(int index, double* width, double* height) {
    *width = *height = 0;
    PDFTool* d = document(index);
    if (!d || d->numPages() <= 0)
        return false;
    versTrimSize(d, 0, width, height);
    for (int p = 1; p < d->numPages(); ++p) {
        double w = 0, h = 0;
        versTrimSize(d, p, &w, &h);
        if (std::fabs(w - *width) > kVersFormatTolerance ||
            std::fabs(h - *height) > kVersFormatTolerance)
            return false;
    }
    return true;
}

void VersEngine::dropUnselected() {
    // Runs from the end, so erasing does not move entries still to be visited.
    for (int j = count() - 1; j >= 0; --j) {
        if (entries_[static_cast<size_t>(j)].selected)
            continue;
        closeEntry(entries_[static_cast<size_t>(j)]);
        entries_.erase(entries_.begin() + j);
        // Roles behind the removed entry move with their files: master 4 becomes 3 when entry 3
        // goes, then 2 when entry 1 goes.
        for (int* index : {&baseIndex_, &masterIndex_, &comparedIndex_})
            if (*index >= j)
                --*index;
    }
}

int VersEngine::firstSelectedOtherThan(int skipped, int alsoSkipped) const {
    for (int j = 0; j < count(); ++j)
        if (j != skipped && j != alsoSkipped && isSelected(j) && isOpen(j))
            return j;
    return -1;
}

// Keeps roles whose files are still selected and fills the others. Base and master must stand
// before the page counts are read, and the mode must be settled before the compared version is
// chosen, as some modes have none.
int VersEngine::assignRoles() {
    openDocuments(VersEngine::Entries::Selected, nullptr, nullptr);
    if (!isSelected(baseIndex_))
        baseIndex_ = -1;
    if (!isSelected(masterIndex_))
        masterIndex_ = -1;
    // First pass: unprocessed documents, or the part of the kind the role wants.
    for (int j = 0; j < count() && (baseIndex_ < 0 || masterIndex_ < 0); ++j) {
        if (!isSelected(j) || !isOpen(j))
            continue;
        bool basePart = false;
        // A processed file goes to the role it was made for. An unprocessed one passes both tests,
        // so one file can take both roles here; the ink count below separates them.
        const bool processed = document(j)->hasVersionInfo(0, &basePart);
        if (baseIndex_ < 0 && (!processed || basePart) && hasBaseFile())
            setBase(j);
        if (masterIndex_ < 0 && (!processed || !basePart))
            setMaster(j);
    }
    // Second pass: any open document fills a missing role.
    for (int j = 0; j < count() && (baseIndex_ < 0 || masterIndex_ < 0); ++j) {
        if (!isSelected(j) || !isOpen(j))
            continue;
        if (baseIndex_ < 0 && hasBaseFile())
            setBase(j);
        if (masterIndex_ < 0)
            setMaster(j);
    }
    if (hasBaseFile()) {
        // The document with the most inks is the base when base and master coincide.
        int richest = -1, most = -1;
        for (int j = 0; j < count(); ++j)
            if (isSelected(j) && isOpen(j) && inksOf(j) && inksOf(j)->getCount() > most) {
                most = inksOf(j)->getCount();
                richest = j;
            }
        // With both roles on entry 0 and ink counts 4, 6, 4, entry 1 becomes the base and entry 0
        // stays master. With 6, 4, 4 entry 0 is the base and the master moves to entry 1.
        if (baseIndex_ == masterIndex_ && richest >= 0) {
            baseIndex_ = richest;
            for (int j = 0; j < count() && masterIndex_ == baseIndex_; ++j)
                if (isSelected(j) && isOpen(j) && j != baseIndex_)
                    masterIndex_ = j;
        }
        displayType_ = 3;
    } else {
        baseIndex_ = masterIndex_;
    }
    if (mode_ == kOneFile && isOpen(masterIndex_)) {
        PDFTool* master = document(masterIndex_);
        // In PDF/VT the first record's page count is taken as the length of a version. With fewer
        // than two records, or an empty first one, the mode falls back to kVersionFiles.
        if (master->isPDFVT()) {
            std::unique_ptr<DPartNode> tree = master->readDPartTree();
            DPartNode* first = tree && tree->countRecords() > 1 ? tree->getRecord(0) : nullptr;
            if (first && first->countPages() > 0)
                pagesPerVersion_ = first->countPages();
            else
                mode_ = kVersionFiles;
        } else if (master->numPages() <= 1) {
            mode_ = kVersionFiles;
        } else if (master->numPages() < 2 * pagesPerVersion_) {
            // Two versions of the set length would not fit, as with 6 pages at 4 per version.
            pagesPerVersion_ = 1;
        }
    }
    // The shorter document is the base, and its page count is the length of a version: 4 and 12
    // pages give 4.
    if (mode_ == kBaseAndOneFile && isOpen(baseIndex_) && isOpen(masterIndex_)) {
        if (document(masterIndex_)->numPages() < document(baseIndex_)->numPages())
            std::swap(baseIndex_, masterIndex_);
        if (document(masterIndex_)->numPages() == document(baseIndex_)->numPages())
            mode_ = kBaseAndVersionFiles;
        else
            pagesPerVersion_ = document(baseIndex_)->numPages();
    }
    // Modes with bit 2 have no compared file. In the others, one that has become base or master
    // gives way to the next candidate.
    if ((mode_ & 2) || comparedIndex_ == masterIndex_ || comparedIndex_ == baseIndex_)
        comparedIndex_ = -1;
    if (!(mode_ & 2) && comparedIndex_ < 0)
        comparedIndex_ = firstSelectedOtherThan(masterIndex_, baseIndex_);
    return masterIndex_;
}

void VersEngine::setBase(int index) {
    if (index == baseIndex_ || !hasBaseFile())
        return;
    baseIndex_ = index;
    freeViews(kBothViews);
}

// If the new master was the compared file, another takes that role. The base index is updated
// first, so the search skips the right entries.
void VersEngine::setMaster(int index) {
    if (index != masterIndex_)
        freeViews(kBothViews);
    masterIndex_ = index;
    if (!hasBaseFile())
        baseIndex_ = index;
    if (index == comparedIndex_)
        comparedIndex_ = firstSelectedOtherThan(masterIndex_, baseIndex_);
}

// Refusing files that already hold a role keeps the compared one distinct from base and master.
// The master's view is kept.
void VersEngine::setCompared(int index) {
    if (index < 0 || index == masterIndex_ || index == baseIndex_ || index == comparedIndex_)
        return;
    comparedIndex_ = index;
    freeViews({.compared = true});
}

// Matches by name, because the folder is read anew and its indexes may differ. A file the other
// engine does not list ends unselected, and a role whose file is gone stays at -1.
void VersEngine::copySelection(const VersEngine& other) {
    mode_ = other.mode_;
    pagesPerVersion_ = other.pagesPerVersion_;
    scanFolder(other.folder_, std::string());
    baseIndex_ = masterIndex_ = comparedIndex_ = -1;
    for (int j = 0; j < count(); ++j) {
        Entry& e = entries_[static_cast<size_t>(j)];
        e.selected = false;
        for (int k = 0; k < other.count(); ++k) {
            if (other.name(k) != e.name)
                continue;
            e.selected = other.isSelected(k);
            if (k == other.baseIndex_)
                baseIndex_ = j;
            if (k == other.masterIndex_)
                masterIndex_ = j;
            if (k == other.comparedIndex_)
                comparedIndex_ = j;
        }
    }
}

// Views are freed on a real change, so setting the same value again keeps them.
bool VersEngine::setMultiply(bool on) {
    const bool changed = multiply_ != on;
    multiply_ = on;
    if (changed)
        freeViews(kBothViews);
    return changed;
}

bool VersEngine::setApplySettings(bool on) {
    const bool changed = applySettings_ != on;
    applySettings_ = on;
    if (changed)
        freeViews(kBothViews);
    return changed;
}

// Unlike the setters around it, this one leaves the views in place.
bool VersEngine::setHideVersionInks(bool on) {
    const bool changed = hideVersionInks_ != on;
    hideVersionInks_ = on;
    return changed;
}

bool VersEngine::setHighlight(bool on, const double* colour) {
    bool changed = highlight_ != on;
    highlight_ = on;
    if (colour)
        for (int k = 0; k < 3; ++k) {
            // A new colour counts as a change even while highlighting is off; a null colour keeps
            // the present one.
            changed = changed || highlightColour_[k] != colour[k];
            highlightColour_[k] = colour[k];
        }
    // The highlight page is the views' third page.
    if (changed)
        freeViews(kBothViews);
    return changed;
}
