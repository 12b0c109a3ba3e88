// How the compare set finds document B: the ".ptl" page list beside document A, a compare
// report open in the host that names A, or another open document of A's page count; and the
// reading of the stored compare record.
#include "tools/compare/cmp_doc_set.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/tool_data_versions.h"
#include "toolui/acrobat_events.h"

namespace {

// An ORIG entry with this value is skipped like a missing one, but its slot in the source list
// stays, so the source numbers in the PAGE entries keep their meaning.
constexpr const char* kCmpNoOriginal = "NOORIGINALFILEPRESENT";
// The page list's paths are at most 255 characters (the reader's path buffer).
constexpr size_t kCmpMaxListPath = 255;

// Takes the length the host reports, so zero bytes inside the string survive. Any other object
// type gives an empty string, which examineRecord rejects when it stands for a path.
std::string cmpCosText(CosObj obj) {
    if (CosObjGetType(obj) != CosString)
        return std::string();
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(obj, &n);
    return bytes ? std::string(bytes, n) : std::string();
}

// Zeroes the box first, so an entry that is not an array of exactly four leaves 0/0/0/0 and never
// a half-filled rectangle.
void cmpReadBoxArray(CosObj obj, double box[4]) {
    std::fill(box, box + 4, 0.0);
    if (CosObjGetType(obj) == CosArray && CosArrayLength(obj) == 4)
        for (int i = 0; i < 4; ++i)
            box[i] = pdfRealValue(CosArrayGet(obj, i));
}

// Partner files named by a record or a list open only when they are existing regular files:
// a FIFO or a device would hang the window that opens them.
bool cmpIsRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file passes as well.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Paths compared as the file system resolves them, exactly (POSIX names are case-sensitive).
std::string cmpCanonical(const std::string& path) {
    // The weak form also resolves a path whose last parts do not exist, so a record naming a moved
    // file can still be compared. On an error the text is used unchanged.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

// Returning true keeps the host's enumeration going; false would end it at the first view.
ASBool cmpCollectView(AVDoc doc, void* clientData) {
    static_cast<std::vector<AVDoc>*>(clientData)->push_back(doc);
    return true;
}

} // namespace

bool ReadCompareRecord(PDDoc doc, CompareRecord& out) {
    if (!doc)
        return false;
    bool found = false;
    PDPage page = nullptr;
    DURING
    if (PDDocGetNumPages(doc) > 0) {
        page = PDDocAcquirePage(doc, 0);
        CosObj tools = pdfDictGet(PDPageGetCosObj(page), "KRVS_Tools");
        // A null object stands in when the outer entry is no dictionary, so the type test below
        // fails without a lookup in something else.
        CosObj record = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "Compare")
                                                        : CosNewNull();
        if (CosObjGetType(record) == CosDict) {
            found = true;
            // Values are gathered in a local record that starts from the defaults. An entry of the
            // wrong type keeps its default, and the caller's record is written only once
            // everything has been read.
            CompareRecord r;
            CosObj v = pdfDictGet(record, "Reso");
            if (CosObjGetType(v) == CosInteger || CosObjGetType(v) == CosReal)
                r.resolution = pdfRealValue(v);
            v = pdfDictGet(record, "Strgth");
            if (CosObjGetType(v) == CosInteger)
                r.strength = CosIntegerValue(v);
            v = pdfDictGet(record, "IgnTra");
            r.ignoreTransparent = CosObjGetType(v) == CosBoolean && CosBooleanValue(v);
            v = pdfDictGet(record, "IgnDie");
            r.ignoreDieline = CosObjGetType(v) == CosBoolean && CosBooleanValue(v);
            v = pdfDictGet(record, "PgBox");
            if (CosObjGetType(v) == CosName)
                r.boxKind = GetPageBoxKind(ASAtomGetString(CosNameValue(v)));
            r.path1 = cmpCosText(pdfDictGet(record, "Path1"));
            r.path2 = cmpCosText(pdfDictGet(record, "Path2"));
            r.page1 = pdfGetInt(pdfDictGet(record, "PNum1"));
            r.page2 = pdfGetInt(pdfDictGet(record, "PNum2"));
            cmpReadBoxArray(pdfDictGet(record, "BBox1"), r.box1);
            cmpReadBoxArray(pdfDictGet(record, "BBox2"), r.box2);
            out = r;
        }
    }
    HANDLER
    found = false;
    END_HANDLER
    if (page)
        PDPageRelease(page);
    return found;
}

// Lists the views first and filters afterwards, so callers can open or close documents while
// walking the result. The test on the document also drops a second window showing A itself.
std::vector<AVDoc> CMPDocSet::otherViews() const {
    std::vector<AVDoc> all, out;
    static ASCallback proc = ASCallbackCreateProto(cmpCollectView);
    AVAppEnumDocs(proc, &all);
    for (AVDoc view : all)
        if (view != hostView_ && IsValidDocument(view) && AVDocGetPDDoc(view) != pdDocA())
            out.push_back(view);
    return out;
}

AVDoc CMPDocSet::openSource(const std::string& utf8Path) {
    if (!cmpIsRegularFile(utf8Path))
        return nullptr;
    AVDoc opened = nullptr;
    DURING
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fs, utf8Path.c_str());
    if (name) {
        opened = AVDocOpenFromFile(name, fs, nullptr);
        ASFileSysReleasePath(fs, name);
    }
    HANDLER
    opened = nullptr;
    END_HANDLER
    return opened;
}

// Fills sources_ and the two page maps from the list beside A. Both counts are checked before
// anything is assigned, so a list that is unusable or made for another page count leaves the
// members as they were.
void CMPDocSet::readPageList() {
    if (!docA_)
        return;
    ObjRef<ConfigFile> list = docA_->readSideSettings(".ptl");
    if (!list)
        return;
    int32_t originals = 0, pages = 0;
    if (list->GetLong("NUMBERORIGINALS", originals) != 0 || originals <= 0)
        return;
    // The map is made only for a list of A's own page count.
    if (list->GetLong("NUMBERPAGES", pages) != 0 || pages != docA_->numPages())
        return;
    // Sources beyond what the file can name are never opened.
    originals = std::min<int32_t>(originals, 4096);
    // Every source starts as null and stays so when it is not named or does not open; the page
    // loop relies on this to reject pages that point to it.
    sources_.assign(size_t(originals), nullptr);
    std::vector<int> sourcePages(size_t(originals), 0);
    for (int i = 0; i < originals; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "ORIG%d", i);
        const char* path = nullptr;
        if (list->GetString(key, &path) != 0 || !path || !*path ||
            std::string(path) == kCmpNoOriginal)
            continue;
        const std::string p = std::string(path).substr(0, kCmpMaxListPath);
        if (AVDoc src = openSource(p)) {
            sources_[size_t(i)] = src;
            sourcePages[size_t(i)] = PDDocGetNumPages(AVDocGetPDDoc(src));
        }
    }
    pageSource_.assign(size_t(pages), -1);
    pageInSource_.assign(size_t(pages), -1);
    // A page without a readable entry continues from the page before. With PAGE0 = "0,4", no
    // further entries and a source 0 of 6 pages, page 0 maps to 4 and page 1 to 5; page 2 would
    // need 6, which is out of range, so it and the pages after it get none.
    for (int p = 0; p < pages; ++p) {
        char key[32];
        std::snprintf(key, sizeof key, "PAGE%d", p);
        const char* value = nullptr;
        int source = -1, inSource = -1;
        char sep = 0;
        // The separator can be any single character, since its value is not looked at.
        if (list->GetString(key, &value) == 0 && value &&
            std::sscanf(value, "%d %c %d", &source, &sep, &inSource) == 3) {
            if (source < 0 || source >= originals)
                source = -1;
        } else if (p > 0 && pageInSource_[size_t(p - 1)] >= 0) {
            source = pageSource_[size_t(p - 1)];
            inSource = pageInSource_[size_t(p - 1)] + 1;
        } else {
            // sscanf may have stored a first number before failing, so both values are reset.
            source = inSource = -1;
        }
        // A page of the source is checked against that source's own page count.
        if (source >= 0 && (inSource < 0 || !sources_[size_t(source)] ||
                            inSource >= sourcePages[size_t(source)]))
            inSource = -1;
        if (inSource < 0)
            source = -1;
        pageSource_[size_t(p)] = source;
        pageInSource_[size_t(p)] = inSource;
    }
}

// Expects docA_ to be set. The set's members change only after the partner has opened and its page
// number has been checked, so a false result leaves the pairing untouched and the caller can try
// the next report.
bool CMPDocSet::examineRecord(PDDoc report) {
    CompareRecord r;
    if (!ReadCompareRecord(report, r))
        return false;
    FilePath pathA;
    if (!docA_->getPath(pathA) || pathA.empty())
        return false;
    const std::string a = pathA.exists() && !pathA.getUNCPath().empty() ? pathA.getUNCPath()
                                                                         : pathA.getUtf8();
    // Empty paths are refused before the comparison, as two of them would count as the same file.
    if (a.empty() || r.path1.empty() || r.path2.empty())
        return false;
    const std::string canonicalA = cmpCanonical(a);
    std::string partner;
    double boxA[4], boxB[4];
    int pageB = 0;
    // A may be either side of the record, and its current page must match too. If A is path2 and
    // shows page 2, a record with page1 = 5 and page2 = 2 makes page 5 of path1 the partner, with
    // the boxes swapped accordingly.
    if (cmpCanonical(r.path1) == canonicalA && pageA_ == r.page1) {
        std::copy(r.box1, r.box1 + 4, boxA);
        std::copy(r.box2, r.box2 + 4, boxB);
        pageB = r.page2;
        partner = r.path2;
    } else if (cmpCanonical(r.path2) == canonicalA && pageA_ == r.page2) {
        std::copy(r.box2, r.box2 + 4, boxA);
        std::copy(r.box1, r.box1 + 4, boxB);
        pageB = r.page1;
        partner = r.path1;
    } else {
        return false;
    }
    AVDoc opened = openSource(partner);
    if (!opened)
        return false;
    PDDoc pd = AVDocGetPDDoc(opened);
    if (pageB < 0 || pageB >= PDDocGetNumPages(pd)) {
        // The partner was opened just above, so it is closed again here; true closes it without
        // asking to save.
        DURING
        AVDocClose(opened, true);
        HANDLER
        END_HANDLER
        return false;
    }
    // The partner becomes source 0 and only A's current page is mapped to it. All other pages of A
    // stay at -1, because the record describes a single pair.
    sources_.assign(1, opened);
    pageSource_.assign(size_t(docA_->numPages()), -1);
    pageInSource_.assign(size_t(docA_->numPages()), -1);
    pageSource_[size_t(pageA_)] = 0;
    pageInSource_[size_t(pageA_)] = pageB;
    docB_ = std::make_unique<PDFTool>(pd, FilePath(getTempDir().c_str()), &info_, nullptr,
                                      nullptr, FilePath());
    pageB_ = pageB;
    boxKind_ = r.boxKind;
    // The stored rectangles are used as they are.
    std::copy(boxA, boxA + 4, boxA_);
    std::copy(boxB, boxB + 4, boxB_);
    double box[4];
    // Called for the upright matrix of B only; the box it reads goes into a local and is dropped
    // in favour of the stored one.
    readBox(*docB_, pageB_, boxKind_, box, uprightB_);
    return true;
}

// Tries the other open documents in the host's order and stops at the first report that yields a
// partner. The cheaper GetCompareInfo test comes first, so records are read only from documents it
// marks.
bool CMPDocSet::pairFromStoredRecords() {
    if (!docA_)
        return false;
    for (AVDoc view : otherViews()) {
        PDDoc pd = AVDocGetPDDoc(view);
        if (GetCompareInfo(pd) != 0 && examineRecord(pd))
            return true;
    }
    return false;
}

void CMPDocSet::pairByPageCount() {
    if (!docA_)
        return;
    const int pages = docA_->numPages();
    for (AVDoc view : otherViews()) {
        PDDoc pd = AVDocGetPDDoc(view);
        // Documents marked as compare reports are left out here, the reverse of the test in
        // pairFromStoredRecords. Equal page counts also mean that A's current page number exists
        // in the candidate.
        if (PDDocGetNumPages(pd) == pages && GetCompareInfo(pd) == 0) {
            PairWith(pd, pageA_);
            // Tests docB_ and not the result of PairWith, which is also false when B exists but
            // the message list holds an error.
            if (docB_)
                return;
        }
    }
}
