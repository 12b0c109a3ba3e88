/*
 * Keeps an owned, ordered list of variable-data marks together with its CSV sources and image
 * folder, and moves it all between memory, settings files and pages. writeSettings turns the set
 * into key-value text and readSettings takes it back; the settings-file and page functions are
 * wrappers around these two. The marks fill the first count_ slots of marks_ without gaps, the
 * slots behind them are null, and the index loops rely on that. Pruning asks the document's
 * barcodes which mark names they use, and isStoredAlike compares two sets as pruned, sorted text.
 */
#include "marks/vdp_mark_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/text_convert.h"
#include "marks/barcode_data.h"
#include "marks/vdp_csv_reader.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_messages.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Bounds the settings text in both directions: Format is given one byte less, 262143, so the
// zero-filled buffer keeps a terminator, and read passes it on as the limit for the page's stream.
constexpr size_t kStoredTextSize = 262144;

void reportMarkSetException(PDFTool& tool, const char* operation) {
    if (AnyInfo* info = tool.getInfo())
        info->addMessage(kInfoError, kVDPLibException, operation, kInfoMergeEqual);
}

// Sort rank of a type code: counter, random, date, time, field, job data.
int typeRank(int type) {
    // Indexed by type code, so a field (0) ranks 4 and a counter (1) ranks 0. Codes outside 0 to 5
    // rank 6 and sort behind job data.
    static const int rank[6] = {4, 0, 1, 2, 3, 5};
    return type >= 0 && type <= 5 ? rank[type] : 6;
}

// The first source uses the bare key and the second a 2: "VDP_SOURCE" for i = 0, "VDP_SOURCE2" for
// i = 1.
std::string indexedKey(const char* base, int i) {
    if (i == 0)
        return base;
    char key[40];
    std::snprintf(key, sizeof key, "%s%d", base, i + 1);
    return key;
}

} // namespace

// A capacity of zero or less becomes 10. From here on marks_ has exactly capacity_ slots, and
// those from count_ upward are null.
VDPMarkSet::VDPMarkSet(int32_t capacity) {
    capacity_ = capacity > 0 ? capacity : 10;
    marks_.assign(size_t(capacity_), nullptr);
}

// Marks and CSV readers are duplicated, so each set can change or delete its own. callbackData_ is
// copied as a bare pointer and shared by both sets. The check lists and the record-run pointers
// are not taken over and start empty.
VDPMarkSet::VDPMarkSet(const VDPMarkSet& other)
    : capacity_(other.capacity_), count_(other.count_), configText_(other.configText_),
      language_(other.language_), cutAndStack_(other.cutAndStack_), ivdp_(other.ivdp_),
      previewRecord_(other.previewRecord_), imageFolder_(other.imageFolder_),
      imageResolution_(other.imageResolution_), imageCallback_(other.imageCallback_),
      beforeFile_(other.beforeFile_), afterFile_(other.afterFile_),
      callbackData_(other.callbackData_) {
    for (int i = 0; i < 2; ++i) {
        sourcePaths_[i] = other.sourcePaths_[i];
        sourceUNC_[i] = other.sourceUNC_[i];
        if (other.readers_[i])
            readers_[i] = std::make_unique<VDPCSVReader>(*other.readers_[i]);
        encodings_[i] = other.encodings_[i];
        csvModes_[i] = other.csvModes_[i];
        used_[i] = other.used_[i];
    }
    std::memcpy(dataSourceVersion_, other.dataSourceVersion_, sizeof dataSourceVersion_);
    marks_.assign(size_t(capacity_), nullptr);
    for (int32_t i = 0; i < count_; ++i)
        marks_[size_t(i)] = other.marks_[size_t(i)]->clone();
}

VDPMarkSet::~VDPMarkSet() {
    clear();
}

// The caller owns the set returned.
VDPMarkSet* VDPMarkSet::clone() const {
    return new VDPMarkSet(*this);
}

void VDPMarkSet::setCallbacks(ImageCallback image, BeforeFileCallback before,
                              AfterFileCallback after, void* data) {
    imageCallback_ = image;
    beforeFile_ = before;
    afterFile_ = after;
    callbackData_ = data;
}

// ---------------------------------------------------------------------------------------------
// Mark list

void VDPMarkSet::grow(int32_t by) {
    capacity_ += by;
    marks_.resize(size_t(capacity_), nullptr);
}

// Takes ownership of mark and returns its index, or -1 for null. With capacity 10 and 10 marks
// held, the list first grows to 20 slots, then the mark goes to index 10.
int32_t VDPMarkSet::append(VDPMark* mark) {
    if (!mark)
        return -1;
    if (count_ >= capacity_)
        grow(10);
    marks_[size_t(count_)] = mark;
    return count_++;
}

// Stores a copy, so the caller keeps its own mark. With SameName::Reused a name already held ends
// the call before anything is cloned or moved.
int32_t VDPMarkSet::addMark(const VDPMark& mark, SameName sameName) {
    if (sameName == SameName::Reused) {
        const int32_t found = indexOf(mark.name(), 0);
        if (found >= 0)
            return found;
    }
    // Cloned before removeType runs, because mark may refer to a job-data mark of this very set
    // that removeType deletes.
    VDPMark* copy = mark.clone();
    // With a configuration loaded, the job-data marks are taken out before the append and made
    // again after it; otherwise the new mark would land behind them.
    if (hasConfiguration())
        removeType(VDPMark::kJobData);
    // The index is taken after the job-data marks are gone, so it already counts without them.
    const int32_t index = append(copy);
    if (hasConfiguration())
        addJobDataKeys();
    return index;
}

// Returns the first match in list order, so with duplicate names the later ones are not reachable
// by name.
int32_t VDPMarkSet::indexOf(const char* name, int32_t length) const {
    for (int32_t i = 0; i < count_; ++i)
        if (marks_[size_t(i)]->nameEquals(name, length))
            return i;
    return -1;
}

int32_t VDPMarkSet::indexOfW(const wchar_t* name) const {
    std::string utf8 = name ? wideToUtf8(name) : std::string();
    if (utf8.size() > 8192)
        utf8.resize(8192);
    // A null name is passed on as null and not as an empty string, which leaves the difference to
    // nameEquals.
    return indexOf(name ? utf8.c_str() : nullptr, 0);
}

VDPMark* VDPMarkSet::findMark(const char* name, int32_t length) const {
    const int32_t i = indexOf(name, length);
    return i >= 0 ? marks_[size_t(i)] : nullptr;
}

int32_t VDPMarkSet::countType(int type) const {
    int32_t n = 0;
    for (int32_t i = 0; i < count_; ++i)
        n += marks_[size_t(i)]->getType() == type;
    return n;
}

// An index out of range is ignored. Pointers to the removed mark dangle afterwards, and the
// indexes of all later marks drop by one.
void VDPMarkSet::removeAt(int32_t index) {
    if (index < 0 || index >= count_)
        return;
    delete marks_[size_t(index)];
    // With four marks and index 1, slots 2 and 3 move to 1 and 2; slot 3 is then set to null and
    // count_ becomes 3. Without the reset, slot 3 would still point to a mark that slot 2 owns.
    std::move(marks_.begin() + index + 1, marks_.begin() + count_, marks_.begin() + index);
    marks_[size_t(--count_)] = nullptr;
}

void VDPMarkSet::replaceAt(int32_t index, const VDPMark& mark) {
    if (index < 0 || index >= count_)
        return;
    // The copy is made before the old mark is deleted, so mark may be the one being replaced.
    VDPMark* copy = mark.clone();
    delete marks_[size_t(index)];
    marks_[size_t(index)] = copy;
}

// from is the highest index looked at, cut to the last mark; marks behind it stay whatever their
// type. Returns how many were removed.
int32_t VDPMarkSet::removeType(int type, int32_t from) {
    int32_t removed = 0;
    // Runs downward because removeAt shifts the marks behind i, and those have been looked at
    // already. An upward loop would skip the mark that moves into the freed slot.
    for (int32_t i = std::min(from, count_ - 1); i >= 0; --i)
        if (marks_[size_t(i)]->getType() == type) {
            removeAt(i);
            ++removed;
        }
    return removed;
}

// Deletes the marks but keeps the slots, so capacity_ stays as it was.
void VDPMarkSet::clear() {
    for (int32_t i = 0; i < count_; ++i) {
        delete marks_[size_t(i)];
        marks_[size_t(i)] = nullptr;
    }
    count_ = 0;
}

int32_t VDPMarkSet::sortMarks() {
    // Only the used slots are sorted; the null slots behind count_ would be dereferenced by the
    // comparison.
    if (count_ >= 2)
        std::stable_sort(marks_.begin(), marks_.begin() + count_,
                         [](const VDPMark* a, const VDPMark* b) {
                             const int ra = typeRank(a->getType()), rb = typeRank(b->getType());
                             if (ra != rb)
                                 return ra < rb;
                             // Two fields compare as equal, and the stable sort then leaves them
                             // in the order they had. An unstable sort could mix the columns.
                             if (a->getType() == VDPMark::kField)
                                 return false; // column order stays
                             // A missing name counts as empty, since strcmp must not be given
                             // null.
                             const char* na = a->name() ? a->name() : "";
                             const char* nb = b->name() ? b->name() : "";
                             return std::strcmp(na, nb) < 0; // bytes compare as unsigned
                         });
    return count_;
}

void VDPMarkSet::addDefaultMarks() {
    // Taken once before the first append. In a set that started empty the three name searches are
    // skipped, which is fine because the three names differ.
    const bool empty = count_ == 0;
    if (empty || indexOf("Date", 0) < 0)
        append(new VDPMarkDate("Date", 1, 0, nullptr));
    if (empty || indexOf("Time", 0) < 0)
        append(new VDPMarkTime("Time", 0, 0));
    if (empty || indexOf("Counter", 0) < 0)
        append(new VDPMarkCounter("Counter", 0, 1, 1, 0));
}

// Takes over the other set's sources and its marks whose names are new here. Returns true when a
// source or the number of marks changed, and sorts only then.
bool VDPMarkSet::mergeFrom(VDPMarkSet& other) {
    bool changed = false;
    // Sources matter only to field marks, so another set without any leaves the sources here
    // alone.
    if (other.hasFieldMarks()) {
        for (int i = 0; i < 2; ++i) {
            const FilePath& path = other.sourcePaths_[i];
            // A source that is switched off, unset or no longer on disk must not replace the one
            // held here.
            if (!other.used_[i] || path.empty() || !path.exists())
                continue;
            if (path.wide() != sourcePaths_[i].wide()) {
                setSource(path, other.encodings_[i], i, nullptr);
                changed = true;
            }
        }
    }
    // Counted after the sources are set, so a difference later comes from the addMark loop alone;
    // source changes are tracked by changed.
    const int32_t before = count_;
    for (int32_t i = 0; i < other.count_; ++i) {
        const VDPMark* m = other.marks_[size_t(i)];
        if (m->getType() != VDPMark::kField && m->getType() != VDPMark::kJobData)
            addMark(*m, VDPMarkSet::SameName::Reused);
    }
    if (!changed && count_ == before)
        return false;
    sortMarks();
    return true;
}

void VDPMarkSet::readEveryPagesForms(PDFTool& tool, PDFXObjSet& set) {
    DURING
    for (int32_t p = 0; p < tool.numPages(); ++p) {
        PageHolder page(tool.getPDDoc(), p);
        set.readCategory(PDPageGetCosResources(page.get()));
    }
    HANDLER
    END_HANDLER
}

// Null entries in barcodes are passed over. With number 0 no mark counts as used and the whole
// list is emptied.
void VDPMarkSet::removeUnreferenced(BarcodeData* const* barcodes, int32_t number) {
    // Runs from the end so that a removal shifts only marks already checked.
    for (int32_t i = count_ - 1; i >= 0; --i) {
        const VDPMark* m = marks_[size_t(i)];
        bool used = false;
        for (int32_t b = 0; b < number && !used; ++b)
            used = barcodes[b] && barcodes[b]->UsesPlaceholder(m->name() ? m->name() : "");
        if (!used)
            removeAt(i);
    }
}

namespace {

// The barcodes pruning looks at: those of every page's forms, of a PDF/VT document's first
// record only. Empty when the document holds no form at all.
std::vector<ObjRef<BarcodeData>> documentBarcodes(PDFTool& tool) {
    std::vector<int32_t> pages;
    if (tool.isPDFVT()) {
        std::unique_ptr<DPartNode> tree = tool.readDPartTree();
        if (tree && tree->countRecords() > 0) {
            if (DPartNode* record = tree->getRecord(0)) {
                // The list is sized by countPages before listPages fills it, then cut to the
                // number listPages returns. Negative results count as 0, since a cast to size_t
                // would make them huge.
                pages.assign(size_t(std::max<int32_t>(record->countPages(), 0)), 0);
                pages.resize(size_t(std::max<int32_t>(record->listPages(pages.data()), 0)));
            }
        }
    }
    // Covers plain documents as well as a PDF/VT document whose record tree is missing, has no
    // records or lists no pages: all pages are read then.
    if (pages.empty())
        for (int32_t p = 0; p < tool.numPages(); ++p)
            pages.push_back(p);
    PDFXObjSet set(20);
    DURING
    for (int32_t p : pages) {
        PageHolder page(tool.getPDDoc(), p);
        set.readCategory(PDPageGetCosResources(page.get()));
    }
    HANDLER
    reportMarkSetException(tool, "VDPMarkSet::pruneUnreferenced");
    END_HANDLER
    std::vector<ObjRef<BarcodeData>> barcodes;
    // Forms from which no barcode can be created are skipped. The others are adopted by an ObjRef,
    // which keeps them alive as long as the vector returned.
    for (int i = 0; i < set.count(); ++i)
        if (BarcodeData* b = BarcodeData::CreateFromXObject(set.at(i)->object()))
            barcodes.push_back(ObjRef<BarcodeData>::adopt(b));
    return barcodes;
}

void removeUnreferencedBy(VDPMarkSet& set, const std::vector<ObjRef<BarcodeData>>& barcodes) {
    // The raw pointers are borrowed; barcodes must hold its references until the call returns.
    std::vector<BarcodeData*> list;
    for (const ObjRef<BarcodeData>& b : barcodes)
        list.push_back(b.get());
    set.removeUnreferenced(list.data(), int32_t(list.size()));
}

// The text a set stores, as the editor reads it back: the marks no barcode refers to gone (it
// prunes them on reading and takes the source's fields again on a page change), the rest in
// sorted order, and the stamps of the window that wrote it (its language, whether the
// verification device was on) taken from `stamps`.
std::string storedForm(const VDPMarkSet& set, const std::vector<ObjRef<BarcodeData>>& barcodes,
                       const VDPMarkSet& stamps) {
    // Pruning, sorting and stamping are done on a clone, so the set passed in keeps its marks,
    // their order and its own stamps.
    std::unique_ptr<VDPMarkSet> copy(set.clone());
    removeUnreferencedBy(*copy, barcodes);
    copy->sortMarks();
    copy->setLanguage(stamps.getLanguage());
    copy->setIVDP(stamps.getIVDP());
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    copy->writeSettings(*cfg);
    std::vector<char> text(kStoredTextSize, 0);
    // Holds the room available before Format and the length of the text after it.
    int32_t length = int32_t(kStoredTextSize - 1);
    // An empty result stands for a failed Format; isStoredAlike takes it as different.
    if (cfg->Format(text.data(), length) != ConfigFile::kOk)
        return {};
    return std::string(text.data(), size_t(length));
}

} // namespace

// Returns the highest record id among the barcodes read, also of those that use no mark: ids 2, 7
// and 5 give 7. Without barcodes it returns 0 and every mark is removed.
int32_t VDPMarkSet::pruneUnreferenced(PDFTool& tool) {
    const std::vector<ObjRef<BarcodeData>> barcodes = documentBarcodes(tool);
    removeUnreferencedBy(*this, barcodes);
    int32_t highest = 0;
    for (const ObjRef<BarcodeData>& b : barcodes)
        highest = std::max(highest, int32_t(b->GetRecordId()));
    return highest;
}

bool VDPMarkSet::isStoredAlike(PDFTool& tool, int32_t page) const {
    VDPMarkSet stored(20);
    if (!stored.read(tool, page))
        return false;
    const std::vector<ObjRef<BarcodeData>> barcodes = documentBarcodes(tool);
    // Both texts get the stamps of the stored set, so a different language or IVDP value alone
    // does not make the sets differ. The same barcode list prunes both.
    const std::string mine = storedForm(*this, barcodes, stored);
    return !mine.empty() && mine == storedForm(stored, barcodes, stored);
}

// The first counter or field in list order decides; other types carry no order here. Returns 0
// when the set has neither.
int VDPMarkSet::getNUpOrder() const {
    for (int32_t i = 0; i < count_; ++i) {
        const VDPMark* m = marks_[size_t(i)];
        if (m->getType() == VDPMark::kCounter)
            return static_cast<const VDPMarkCounter*>(m)->order();
        if (m->getType() == VDPMark::kField)
            return static_cast<const VDPMarkField*>(m)->order();
    }
    return 0;
}

// Gives one order to all counters and fields, which is what allows getNUpOrder to look at the
// first one only.
void VDPMarkSet::setNUpOrder(int order) {
    for (int32_t i = 0; i < count_; ++i) {
        VDPMark* m = marks_[size_t(i)];
        if (m->getType() == VDPMark::kCounter)
            static_cast<VDPMarkCounter*>(m)->setOrder(order);
        else if (m->getType() == VDPMark::kField)
            static_cast<VDPMarkField*>(m)->setOrder(order);
    }
}

// ---------------------------------------------------------------------------------------------
// Settings text

bool VDPMarkSet::readSettings(const ConfigFile& settings) {
    // Adds to the present state: a key that is absent leaves its member as it was, and marks are
    // appended to those held. Only a version other than 1 or a missing VDP_NUM makes it fail.
    int32_t version = 0, n = 0, v = 0;
    if (settings.GetLong("VDP_VERS", version) != ConfigFile::kOk || version != 1)
        return false;
    if (settings.GetLong("VDP_LANG", v) == ConfigFile::kOk)
        language_ = v;
    if (settings.GetLong("VDP_NUM", n) != ConfigFile::kOk)
        return false;
    const char* text = nullptr;
    for (int i = 0; i < 2; ++i)
        if (settings.GetString(indexedKey("VDP_SOURCE", i).c_str(), &text) == ConfigFile::kOk)
            sourcePaths_[i].assignUtf8(text);
    bool folderSet = false;
    if (settings.GetString("VDP_IPUNC", &text) == ConfigFile::kOk && text && *text) {
        setImageFolder(FilePath(text));
        folderSet = true;
    }
    // The ANSI path is used only when there was no UNC folder or an empty one.
    if (!folderSet && settings.GetString("VDP_IPATH", &text) == ConfigFile::kOk && text) {
        FilePath folder;
        folder.setAnsi(text);
        setImageFolder(folder);
    }
    for (int i = 0; i < 2; ++i) {
        // A stored UNC path is cut to 511 bytes. Without one it is derived from the source path,
        // provided that file exists and no UNC path is held yet.
        if (settings.GetString(indexedKey("VDP_SRCUNC", i).c_str(), &text) == ConfigFile::kOk &&
            text)
            sourceUNC_[i] = std::string(text).substr(0, 511);
        else if (sourcePaths_[i].exists() && sourceUNC_[i].empty())
            sourceUNC_[i] = sourcePaths_[i].getUNCPath();
        // When the plain path leads nowhere, for instance because its drive letter is not mapped
        // on this machine, the UNC path takes its place if a file is found there.
        if (!sourcePaths_[i].exists() && !sourceUNC_[i].empty()) {
            FilePath unc(sourceUNC_[i].c_str());
            if (unc.exists())
                sourcePaths_[i] = unc;
        }
        if (settings.GetLong(indexedKey("VDP_CSVENC", i).c_str(), v) == ConfigFile::kOk)
            encodings_[i] = v;
        if (settings.GetLong(indexedKey("VDP_CSVUSE", i).c_str(), v) == ConfigFile::kOk)
            used_[i] = v != 0;
        char key[32];
        // These keys are numbered from 1 for both sources, VDP_CSVMODE1 and VDP_CSVMODE2, so
        // indexedKey, which leaves the first one bare, does not fit.
        std::snprintf(key, sizeof key, "VDP_CSVMODE%d", i + 1);
        if (settings.GetLong(key, v) == ConfigFile::kOk)
            csvModes_[i] = v;
    }
    if (settings.GetLong("VDP_CUTSTACK", v) == ConfigFile::kOk)
        cutAndStack_ = v != 0;
    if (settings.GetLong("VDP_IVDP", v) == ConfigFile::kOk)
        ivdp_ = static_cast<int16_t>(v & 0xffff);
    // A stored count larger than the keys present reads only the keys present.
    const bool hadMarks = count_ > 0;
    // A count of 1000 in a text with 40 keys gives at most 40 rounds, so a wrong VDP_NUM cannot
    // cause a long loop.
    const int32_t limit = std::min<int32_t>(n, settings.Count());
    for (int32_t k = 1; k <= limit; ++k) {
        char key[32];
        std::snprintf(key, sizeof key, "VDP_TYPE%d", k);
        int32_t type = -1;
        if (settings.GetLong(key, type) != ConfigFile::kOk)
            continue;
        // A type code for which create returns null is skipped, and the marks after it are still
        // read.
        VDPMark* mark = VDPMark::create(type);
        if (!mark)
            continue;
        mark->readSettings(settings, k);
        // A set that held marks before the read keeps them and drops those read under the same
        // name. A set that was empty takes duplicates as they are stored. The mark is owned here
        // until append, hence the delete.
        if (hadMarks && indexOf(mark->name(), 0) >= 0)
            delete mark;
        else
            append(mark);
    }
    // Spreads the order of the first counter or field to all the others, so stored marks with
    // differing orders end up with a single one.
    setNUpOrder(getNUpOrder());
    return true;
}

// Values equal to a default are removed and not written, so a ConfigFile that already has content
// keeps no outdated keys. Reading relies on the member defaults for them, for example 999 for the
// language.
bool VDPMarkSet::writeSettings(ConfigFile& settings) const {
    settings.SetLong("VDP_VERS", 1);
    settings.SetLong("VDP_NUM", count_);
    if (language_ != 999)
        settings.SetLong("VDP_LANG", language_);
    else
        settings.Remove("VDP_LANG");
    for (int i = 0; i < 2; ++i) {
        const std::string key = indexedKey("VDP_SOURCE", i);
        if (!sourcePaths_[i].empty())
            settings.SetString(key.c_str(), sourcePaths_[i].getUtf8().c_str());
        else
            settings.Remove(key.c_str());
    }
    // The folder is written both as UNC and as plain path where both exist; readSettings prefers
    // the UNC one.
    const std::string unc = imageFolder_.empty() ? std::string() : imageFolder_.getUNCPath();
    if (!unc.empty())
        settings.SetString("VDP_IPUNC", unc.c_str());
    else
        settings.Remove("VDP_IPUNC");
    if (!imageFolder_.empty())
        settings.SetString("VDP_IPATH", imageFolder_.narrow().c_str());
    else
        settings.Remove("VDP_IPATH");
    for (int i = 0; i < 2; ++i) {
        std::string key = indexedKey("VDP_SRCUNC", i);
        if (!sourceUNC_[i].empty())
            settings.SetString(key.c_str(), sourceUNC_[i].c_str());
        else
            settings.Remove(key.c_str());
        key = indexedKey("VDP_CSVENC", i);
        // Encodings 0 and 1 are not stored, so reading such a text leaves the encoding the set
        // already has.
        if (encodings_[i] != 0 && encodings_[i] != 1)
            settings.SetLong(key.c_str(), encodings_[i]);
        else
            settings.Remove(key.c_str());
        settings.SetLong(indexedKey("VDP_CSVUSE", i).c_str(), used_[i] ? 1 : 0);
    }
    for (int i = 0; i < 2; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "VDP_CSVMODE%d", i + 1);
        settings.SetLong(key, csvModes_[i]);
    }
    if (cutAndStack_)
        settings.SetLong("VDP_CUTSTACK", 1);
    else
        settings.Remove("VDP_CUTSTACK");
    if (ivdp_ != 2)
        settings.SetLong("VDP_IVDP", ivdp_);
    else
        settings.Remove("VDP_IVDP");
    // Key numbers start at 1 while slots start at 0: marks_[0] is written as VDP_TYPE1 and gets k
    // = 1 for its own keys, the same k that readSettings hands to the mark.
    for (int32_t k = 1; k <= count_; ++k) {
        char key[32];
        std::snprintf(key, sizeof key, "VDP_TYPE%d", k);
        settings.SetLong(key, marks_[size_t(k - 1)]->getType());
        marks_[size_t(k - 1)]->writeSettings(settings, k);
    }
    return true;
}

bool VDPMarkSet::loadSettingsFile(const FilePath& path) {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    if (cfg->Read(path.osPath().c_str()) != ConfigFile::kOk || !readSettings(*cfg))
        return false;
    // Runs after the settings are in, because the sources it works from are set by readSettings.
    rebuildFieldMarks(nullptr);
    return true;
}

bool VDPMarkSet::saveSettingsFile(const FilePath& path) const {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    writeSettings(*cfg);
    return cfg->Write(path.osPath().c_str()) == ConfigFile::kOk;
}

// ---------------------------------------------------------------------------------------------
// Storage in the page

namespace {

// Whether the page's stored set is this text, written by this version.
bool storedSetIs(CosObj page, const char* text, size_t length) {
    CosObj tools = pdfDictGet(page, "KRVS_Tools");
    CosObj stream = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "VDPMarks") : tools;
    if (CosObjGetType(stream) != CosStream)
        return false;
    char version[16] = {0};
    pdfGetText(pdfDictGet(stream, "Version"), version, sizeof version);
    std::vector<char> stored;
    // The version is compared first, so the stream is read only when it matches. The sizes must
    // agree before std::equal, which reads stored.size() bytes from text.
    return std::strcmp(version, "21.00.018") == 0 && pdfReadStreamData(stream, stored) &&
           stored.size() == length && std::equal(stored.begin(), stored.end(), text);
}

} // namespace

// The text is formatted completely before the page is touched. An unchanged set counts as success
// and leaves the document unmodified.
bool VDPMarkSet::save(PDFTool& tool, int32_t page) {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    writeSettings(*cfg);
    std::vector<char> text(kStoredTextSize, 0);
    int32_t length = int32_t(kStoredTextSize - 1);
    if (cfg->Format(text.data(), length) != ConfigFile::kOk)
        return false; // too long for the page: the stored set stays as it was
    DURING
    CosDoc cos = tool.getCosDoc();
    PageHolder holder(tool.getPDDoc(), page);
    // The set the page holds already stays (the editor saves it at every page change and
    // when it closes, most often unchanged).
    if (storedSetIs(holder.obj(), text.data(), size_t(length)))
        return true;
    CosObj tools = pdfToolsRecordMade(cos, holder.obj(), {.indirect = true, .sizeHint = 2});
    CosObj stream = pdfNewTextStream(cos, text.data(), size_t(length), StreamPacking::Flate);
    // The literal must match the one in storedSetIs, or each save would write the stream again; 9
    // is its length without the terminator.
    pdfDictPut(CosStreamDict(stream), "Version", CosNewString(cos, false, "21.00.018", 9));
    // Attached last: if making the stream or its Version raises an exception, the page's former
    // VDPMarks entry is still in place.
    pdfDictPut(tools, "VDPMarks", stream);
    HANDLER
    reportMarkSetException(tool, "VDPMarkSet::save");
    return false;
    END_HANDLER
    return true;
}

// A page without a stored set gives false and no message; a stream that cannot be read is also
// reported. The marks found are added to those already held, so start with an empty set to get the
// stored one alone.
bool VDPMarkSet::read(PDFTool& tool, int32_t page) {
    std::vector<char> text;
    DURING
    PageHolder holder(tool.getPDDoc(), page);
    CosObj tools = pdfDictGet(holder.obj(), "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict)
        return false;
    CosObj stream = pdfDictGet(tools, "VDPMarks");
    if (CosObjGetType(stream) != CosStream)
        return false;
    if (!pdfReadStreamData(stream, text, kStoredTextSize)) {
        reportMarkSetException(tool, "VDPMarkSet::read");
        return false;
    }
    HANDLER
    reportMarkSetException(tool, "VDPMarkSet::read");
    return false;
    END_HANDLER
    const int32_t length = int32_t(text.size());
    // The terminator is added after length was taken, so Parse gets a zero-terminated buffer whose
    // length does not count the zero.
    text.push_back(0);
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    if (cfg->Parse(text.data(), length) != ConfigFile::kOk)
        return false;
    return readSettings(*cfg);
}

// Returns true also when the page stores no set; only an exception makes it false.
bool VDPMarkSet::remove(PDFTool& tool, int32_t page) {
    DURING
    PageHolder holder(tool.getPDDoc(), page);
    CosObj tools = pdfDictGet(holder.obj(), "KRVS_Tools");
    // Just the VDPMarks entry goes. KRVS_Tools itself stays with whatever other entries it has.
    if (CosObjGetType(tools) == CosDict && pdfDictKnown(tools, "VDPMarks"))
        CosDictRemove(tools, atom("VDPMarks"));
    HANDLER
    reportMarkSetException(tool, "VDPMarkSet::remove");
    return false;
    END_HANDLER
    return true;
}
