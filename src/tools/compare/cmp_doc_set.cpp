/*
 * Pairs a page A with a partner page B for comparison, gives both boxes one size, and supplies
 * their inks and a colour-difference raster. The partner is passed in directly, or found from the
 * host document's page list, its stored records or its page count. SetPageA, PairWith and DropB
 * release what was cached for the old page before they switch, then read or align the boxes again.
 * Ink tables are built on demand. The counting and showing methods work on the union table and do
 * nothing useful until GetColors has made it or the caller has supplied it. ComputeDeltaE fills
 * the raster that GetDeltaEPercent reads.
 */
#include "tools/compare/cmp_doc_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/file_path.h"
#include "base/fixed_point.h"
#include "color/cs_index_card.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/sep_raster.h"
#include "toolui/acrobat_events.h"
#include "trapping/page.h"

namespace {

// Output values for inks: 2 hides an ink in the comparison, 0 shows it.
constexpr int kCmpIgnore = 2;
constexpr int kCmpSeparate = 0;
constexpr int kCmpTypeTransparent = 1;
constexpr int kCmpTypeDieline = 5;

bool cmpIsProcessName(const char* name) {
    // An exact, case-sensitive match; a null name is not a process ink.
    return name && (std::strcmp(name, "Cyan") == 0 || std::strcmp(name, "Magenta") == 0 ||
                    std::strcmp(name, "Yellow") == 0 || std::strcmp(name, "Black") == 0);
}
bool cmpIsTransparentType(const SColor* c) {
    return c->getType() == kCmpTypeTransparent || c->getType() == kCmpTypeDieline;
}

// The crop box of a page reaches out of the compare box (no tolerance).
bool cmpCropReachesOut(const double crop[4], const double box[4]) {
    // One side is enough: crop 0 0 600 800 reaches out of box 10 10 590 790, while equal boxes
    // give false.
    return box[0] > crop[0] || box[1] > crop[1] || box[2] < crop[2] || box[3] < crop[3];
}

void cmpCopyBox(double to[4], const double from[4]) {
    std::copy(from, from + 4, to);
}

// Rotation by minus the page's /Rotate, the turned MediaBox moved to the origin: the geometry
// a page turned upright would have, without turning it. Identity for an upright page.
void cmpUprightMatrix(PDFTool& doc, int page, double m[6]) {
    PageUprightMatrix(doc, page, m);
}

double cmpUnitFactor(int unit) {
    // Factors from points: 72 points give 25.4 for unit 0, 2.54 for unit 1, 1 for unit 3 and 25400
    // for unit 4. Other codes leave the value in points.
    switch (unit) {
    case 0:
        return 0.35277777777777775;
    case 1:
        return 0.035277777777777776;
    case 3:
        return 1.0 / 72;
    case 4:
        return 352.77777777777777;
    default:
        return 1;
    }
}

} // namespace

CMPDocSet::CMPDocSet(PDFTool* surfaceA, int pageA, PDFTool* surfaceB, int pageB,
                     const SColTable* colors, int boxKind) {
    initEmpty(boxKind);
    const FilePath temp(getTempDir().c_str());
    // A separate tool on the same document, so messages go to this object's info_ and the caller's
    // tool isn't kept.
    if (surfaceA)
        docA_ = std::make_unique<PDFTool>(surfaceA->getPDDoc(), temp, &info_, nullptr, nullptr,
                                          FilePath());
    if (surfaceB)
        docB_ = std::make_unique<PDFTool>(surfaceB->getPDDoc(), temp, &info_, nullptr, nullptr,
                                          FilePath());
    pageA_ = std::max(0, pageA);
    pageB_ = std::max(0, pageB);
    if (docA_) {
        // Raises the document's reference count, so it stays alive while this object uses it; the
        // destructor releases it. The box of A has to be read before AlignBoxes, which compares
        // against it.
        heldA_ = PDDocAcquire(docA_->getPDDoc());
        readBoxA();
    }
    if (docB_)
        AlignBoxes();
    // A supplied table is copied and GetColors returns it as it is, until a page change releases
    // it.
    if (colors)
        colorsAll_ = std::make_unique<SColTable>(*colors);
}

CMPDocSet::CMPDocSet(int boxKind, AVDoc hostView) {
    initEmpty(boxKind);
    if (!hostView)
        hostView = AVAppGetActiveDoc();
    if (!hostView || !IsValidDocument(hostView))
        return;
    hostView_ = hostView;
    PDDoc pd = AVDocGetPDDoc(hostView);
    if (!pd)
        return;
    docA_ = std::make_unique<PDFTool>(pd, FilePath(getTempDir().c_str()), &info_, nullptr,
                                      nullptr, FilePath());
    heldA_ = PDDocAcquire(pd);
    AVPageView pageView = AVDocGetPageView(hostView);
    pageA_ = pageView ? std::max(0, int(AVPageViewGetPageNum(pageView))) : 0;
    if (pageA_ >= docA_->numPages())
        pageA_ = 0;
    readBoxA();
    readPageList();
    // A page list decides alone: if it names no available source for this page, the page stays
    // without a partner and the other ways aren't tried.
    if (!pageSource_.empty()) {
        const int s = pageSource_[size_t(pageA_)];
        if (s >= 0 && sources_[size_t(s)])
            PairWith(AVDocGetPDDoc(sources_[size_t(s)]), pageInSource_[size_t(pageA_)]);
        return;
    }
    // Stored records come first; the page count is used only when they give no partner.
    if (!docB_ && !pairFromStoredRecords())
        pairByPageCount();
}

CMPDocSet::~CMPDocSet() {
    // Page models and ink tables go before the tools, and the tools before the source documents
    // are closed, because docB_ may work on one of those.
    releasePageA();
    releasePageB();
    colorsA_.reset();
    colorsB_.reset();
    colorsAll_.reset();
    colorsKept_.reset();
    rgbToLab_.reset();
    docB_.reset();
    docA_.reset();
    for (AVDoc source : sources_)
        if (source && IsValidDocument(source)) {
            // The validity check skips a source that has been closed in the meantime. The handler
            // swallows an exception from the host, so one failed close doesn't stop the others;
            // true closes without offering to save.
            DURING
            AVDocClose(source, true);
            HANDLER
            END_HANDLER
        }
    if (heldA_)
        PDDocRelease(heldA_);
}

void CMPDocSet::initEmpty(int boxKind) {
    boxKind_ = std::clamp(boxKind, 0, 4);
    viewMode_ = 1;
}

PDDoc CMPDocSet::pdDocA() const {
    return docA_ ? docA_->getPDDoc() : nullptr;
}

PDDoc CMPDocSet::pdDocB() const {
    return docB_ ? docB_->getPDDoc() : nullptr;
}

bool CMPDocSet::readBox(PDFTool& doc, int page, int kind, double box[4],
                        double upright[6]) const {
    // The box is returned in the upright frame of the page, so pages with different /Rotate values
    // can be compared directly.
    cmpUprightMatrix(doc, page, upright);
    const bool has = doc.getShownPageBox(page, GetPageBoxName(kind), box);
    TransformBBox(box, upright);
    return has;
}

void CMPDocSet::readBoxA() {
    if (docA_)
        readBox(*docA_, pageA_, boxKind_, boxA_, uprightA_);
}

// Leaves both boxes the same size, by one of three ways: A takes B's box, B takes A's, or B keeps
// its lower left corner and gets A's width and height. boxA_ must be current when this is called.
void CMPDocSet::AlignBoxes() {
    if (!docA_ || !docB_)
        return;
    const bool hasB = readBox(*docB_, pageB_, boxKind_, boxB_, uprightB_);
    double m[6], scratch[4], cropA[4], cropB[4];
    // scratch only serves to learn whether page A has this box. The comparisons use boxA_, which
    // an earlier alignment may have changed.
    const bool hasA = readBox(*docA_, pageA_, boxKind_, scratch, m);
    readBox(*docA_, pageA_, 1, cropA, m);
    readBox(*docB_, pageB_, 1, cropB, m);
    // Taken when page B has content area beyond its box and page A doesn't, as when A was already
    // cropped: the box of B then applies to both. The 0.5 is a tolerance in points.
    if (hasB && cmpCropReachesOut(cropB, boxB_) && (!hasA || !cmpCropReachesOut(cropA, boxA_)) &&
        RectContains(boxA_, boxB_, 0.5)) {
        cmpCopyBox(boxA_, boxB_);
        return;
    }
    if (RectContains(boxB_, boxA_, 0.5)) {
        cmpCopyBox(boxB_, boxA_);
        return;
    }
    // For example A = 0 0 200 100 and B = 10 10 150 300: neither contains the other, so B becomes
    // 10 10 210 110.
    boxB_[2] = boxB_[0] + (boxA_[2] - boxA_[0]);
    boxB_[3] = boxB_[1] + (boxA_[3] - boxA_[1]);
}

void CMPDocSet::SetBoxKind(int kind) {
    kind = std::clamp(kind, 0, 4);
    // Without a document only the kind is stored.
    if (!docA_) {
        boxKind_ = kind;
        return;
    }
    double m[6], newA[4], newB[4], cropA[4], cropB[4];
    const bool hasA = readBox(*docA_, pageA_, kind, newA, m);
    readBox(*docA_, pageA_, 1, cropA, m);
    bool hasB = false;
    if (docB_) {
        hasB = readBox(*docB_, pageB_, kind, newB, m);
        readBox(*docB_, pageB_, 1, cropB, m);
    }
    boxKind_ = kind;
    if (docB_ && hasB && cmpCropReachesOut(cropB, newB) &&
        (!hasA || !cmpCropReachesOut(cropA, newA)) && RectContains(newA, newB, 0.5)) {
        cmpCopyBox(boxA_, newB);
        cmpCopyBox(boxB_, newB);
        return;
    }
    // Each side of B moves by as much as that side of A, which keeps the offset between them. If A
    // goes from 10 10 110 110 to 0 0 120 120, B goes from 15 12 115 112 to 5 2 125 122. The loop
    // needs the old boxA_, so that is replaced only afterwards.
    if (docB_)
        for (int i = 0; i < 4; ++i)
            boxB_[i] += newA[i] - boxA_[i];
    cmpCopyBox(boxA_, newA);
}

bool CMPDocSet::PairWith(PDDoc hostDoc, int page) {
    // A page isn't compared with itself; this request, like a null document, removes the current
    // partner.
    if (!hostDoc || (hostDoc == pdDocA() && page == pageA_)) {
        DropB();
        return false;
    }
    int pages = 0;
    // An exception from the host is turned into 0 pages, so the range check below refuses the
    // page. In that case an existing partner stays, and the result tells whether there is one
    // without errors.
    DURING
    pages = PDDocGetNumPages(hostDoc);
    HANDLER
    pages = 0;
    END_HANDLER
    if (page < 0 || page >= pages)
        return docB_ && !info_.hasErrors();
    // Asking for the current partner again changes nothing, so its caches and its box survive.
    // Within the same document only the page changes and the tool is reused.
    if (!(docB_ && docB_->getPDDoc() == hostDoc && pageB_ == page)) {
        releasePageB();
        if (docB_ && docB_->getPDDoc() != hostDoc)
            docB_.reset();
        if (!docB_)
            docB_ = std::make_unique<PDFTool>(hostDoc, FilePath(getTempDir().c_str()), &info_,
                                              nullptr, nullptr, FilePath());
        pageB_ = page;
        AlignBoxes();
    }
    return docB_ && !info_.hasErrors();
}

void CMPDocSet::DropB() {
    releasePageB();
    colorsAll_.reset();
    docB_.reset();
    viewMode_ = 1;
    pageB_ = 0;
    std::fill(boxB_, boxB_ + 4, 0.0);
    std::fill(uprightB_, uprightB_ + 6, 0.0);
    // Back to the identity matrix 1 0 0 1 0 0.
    uprightB_[0] = uprightB_[3] = 1;
    // AlignBoxes may have put B's box into boxA_, so A's own box is read again.
    readBoxA();
}

void CMPDocSet::releasePageA() {
    pickedA_ = nullptr;
    modelA_ = ObjRef<Page>();
    colorsA_.reset();
    // The union table is set aside rather than dropped, so GetColors can restore the shown and
    // hidden inks by name on the next page. releasePageB discards it, so when both are called this
    // one must come first.
    if (colorsAll_)
        colorsKept_ = std::move(colorsAll_);
}

void CMPDocSet::releasePageB() {
    pickedB_ = nullptr;
    modelB_ = ObjRef<Page>();
    colorsB_.reset();
    colorsAll_.reset();
}

// True means that a partner exists afterwards, not that the page changed. The same page or one out
// of range returns false and changes nothing.
bool CMPDocSet::SetPageA(int page) {
    if (!docA_ || page == pageA_ || page < 0 || page >= docA_->numPages())
        return false;
    const int old = pageA_;
    releasePageA();
    pageA_ = page;
    readBoxA();
    if (!pageSource_.empty()) {
        // A page the list maps to no available source page has no partner.
        const int s = pageSource_[size_t(page)];
        if (s >= 0 && sources_[size_t(s)] && pageInSource_[size_t(page)] >= 0)
            PairWith(AVDocGetPDDoc(sources_[size_t(s)]), pageInSource_[size_t(page)]);
        else
            DropB();
        return docB_ != nullptr;
    }
    if (!docB_)
        return false;
    int d = page - old;
    const double w = boxA_[2] - boxA_[0];
    double r[4], m[6];
    // Read afresh, because boxB_ may have been moved or resized to fit A and no longer shows the
    // full box of the page.
    readBox(*docB_, pageB_, boxKind_, r, m);
    if (w > 0) {
        // Counts how many more box widths fit on B's page to the right and left of the current
        // box, for pages that carry several A pages side by side. With B's page 0..600 and its box
        // 0..300, right is 1 and left 0: a step of +1 gives 1 / 2 = 0 and stays on the sheet, +2
        // goes on by one, and -1 gives -2 / 2 = -1.
        const int right = int(std::trunc((r[2] - boxB_[2]) / w + 0.5));
        const int left = int(std::trunc((boxB_[0] - r[0]) / w + 0.5));
        if (right > 0 || left > 0) {
            if (d > 0)
                d += left;
            else if (d < 0)
                d -= right;
            d /= right + left + 1;
        }
    }
    const int count = docB_->numPages();
    int next = pageB_ + d;
    // Wraps around once: page 9 of 10 plus 1 gives 0. The clamp afterwards catches jumps longer
    // than the document and a document without pages.
    if (next < 0)
        next += count;
    else if (next >= count)
        next -= count;
    next = std::clamp(next, 0, std::max(0, count - 1));
    if (next != pageB_) {
        releasePageB();
        pageB_ = next;
    }
    // The step may land on page A itself, which has no use as a partner. Otherwise the boxes are
    // aligned even if B's page stayed, since boxA_ was read anew.
    if (docB_->getPDDoc() == docA_->getPDDoc() && pageB_ == pageA_)
        DropB();
    else
        AlignBoxes();
    return docB_ != nullptr;
}

SColTable* CMPDocSet::GetColorsA() {
    if (!colorsA_ && docA_) {
        // Built on first use and kept until releasePageA. Null when there is no document A.
        colorsA_ = std::make_unique<SColTable>(20);
        docA_->getUsedColors(colorsA_.get(), pageA_, pageA_);
        docA_->adaptInks(colorsA_.get(), pageA_, pageA_);
    }
    return colorsA_.get();
}

SColTable* CMPDocSet::GetColorsB() {
    if (!colorsB_ && docB_) {
        colorsB_ = std::make_unique<SColTable>(20);
        docB_->getUsedColors(colorsB_.get(), pageB_, pageB_);
        docB_->adaptInks(colorsB_.get(), pageB_, pageB_);
        // B takes over A's settings, so an ink found on both pages is treated alike. This also
        // builds A's table if needed.
        if (SColTable* a = GetColorsA())
            colorsB_->takeSettings(
                *a, {.typeAndPurpose = true, .overprint = true, .output = true, .layer = true});
    }
    return colorsB_.get();
}

SColTable* CMPDocSet::GetColors() {
    if (colorsAll_)
        return colorsAll_.get();
    SColTable* a = GetColorsA();
    SColTable* b = GetColorsB();
    colorsAll_ = std::make_unique<SColTable>(20);
    if (a)
        colorsAll_->merge(*a, SColTable::Merged::All);
    if (b)
        colorsAll_->merge(*b, SColTable::Merged::All);
    // CountProcess counts from the front and CountTransparent from the back, so both depend on the
    // order made here.
    colorsAll_->sort();
    for (int i = 0; i < colorsAll_->getCount(); ++i)
        if (SColor* c = colorsAll_->at(i); cmpIsTransparentType(c))
            c->setOutput(kCmpIgnore);
    // Comes after the default for transparent inks, so a dieline the user had switched on stays on
    // after a page change. Inks that are new on this page keep their default.
    if (colorsKept_)
        for (int i = 0; i < colorsAll_->getCount(); ++i) {
            SColor* c = colorsAll_->at(i);
            if (const SColor* kept = c->getName() ? colorsKept_->find(c->getName()) : nullptr)
                c->setOutput(kept->getOutput());
        }
    return colorsAll_.get();
}

std::unique_ptr<SColTable> CMPDocSet::GetIgnoredColors() {
    // Builds the union table if there is none yet. The result is null, not an empty table, when no
    // ink is hidden.
    SColTable* all = GetColors();
    if (!all || all->countOutput(kCmpIgnore) == 0)
        return nullptr;
    auto out = std::make_unique<SColTable>(all->getCount());
    for (int i = 0; i < all->getCount(); ++i)
        if (all->at(i)->getOutput() == kCmpIgnore)
            out->add(all->at(i), SColTable::InkEntry::Copied);
    return out;
}

int CMPDocSet::CountProcess() {
    if (!colorsAll_)
        return 0;
    int n = 0;
    // Stops at the first other name: Cyan, Black, Varnish, Yellow gives 2. Doesn't build the
    // table, so the result is 0 before GetColors.
    while (n < colorsAll_->getCount() && cmpIsProcessName(colorsAll_->at(n)->getName()))
        ++n;
    return n;
}

int CMPDocSet::CountSpot() {
    if (!colorsAll_)
        return 0;
    int n = 0;
    for (int i = 0; i < colorsAll_->getCount(); ++i) {
        const SColor* c = colorsAll_->at(i);
        // Looks at the whole table, so spot inks needn't be next to each other.
        if (!cmpIsProcessName(c->getName()) && !cmpIsTransparentType(c))
            ++n;
    }
    return n;
}

int CMPDocSet::CountTransparent() {
    if (!colorsAll_)
        return 0;
    int n = 0;
    // Walks back from the end and stops at the first ordinary ink.
    for (int i = colorsAll_->getCount() - 1; i >= 0 && cmpIsTransparentType(colorsAll_->at(i));
         --i)
        ++n;
    return n;
}

namespace {

// The group's members in the union table: process = the leading process names, spot = the
// other names of ordinary types, transparent = the trailing transparent and dieline inks.
template <typename F>
void cmpForGroup(SColTable& all, int group, int processCount, int transparentCount, F f) {
    const int n = all.getCount();
    for (int i = 0; i < n; ++i) {
        SColor* c = all.at(i);
        // Groups 0 and 2 go by position: with 9 inks, 4 process and 2 transparent, they are
        // indexes 0 to 3 and 7 to 8. Only group 1 tests each ink by name and type.
        const bool inGroup =
            group == 0   ? i < processCount
            : group == 1 ? !cmpIsProcessName(c->getName()) && !cmpIsTransparentType(c)
                         : i >= n - transparentCount;
        if (inGroup)
            f(c);
    }
}

} // namespace

bool CMPDocSet::AllProcessShown() {
    // An empty group counts as not shown. The test also covers a missing table, for which the
    // count is 0, so the dereference below is valid; the spot and transparent versions rely on the
    // same guard.
    if (CountProcess() == 0)
        return false;
    bool all = true;
    cmpForGroup(*colorsAll_, 0, CountProcess(), CountTransparent(),
                [&](SColor* c) { all = all && c->getOutput() != kCmpIgnore; });
    return all;
}

bool CMPDocSet::AllSpotShown() {
    if (CountSpot() == 0)
        return false;
    bool all = true;
    cmpForGroup(*colorsAll_, 1, CountProcess(), CountTransparent(),
                [&](SColor* c) { all = all && c->getOutput() != kCmpIgnore; });
    return all;
}

bool CMPDocSet::AllTransparentShown() {
    if (CountTransparent() == 0)
        return false;
    bool all = true;
    cmpForGroup(*colorsAll_, 2, CountProcess(), CountTransparent(),
                [&](SColor* c) { all = all && c->getOutput() != kCmpIgnore; });
    return all;
}

void CMPDocSet::ShowProcess(bool on) {
    if (colorsAll_)
        cmpForGroup(*colorsAll_, 0, CountProcess(), CountTransparent(),
                    [&](SColor* c) { c->setOutput(on ? kCmpSeparate : kCmpIgnore); });
}

void CMPDocSet::ShowSpot(bool on) {
    if (colorsAll_)
        cmpForGroup(*colorsAll_, 1, CountProcess(), CountTransparent(),
                    [&](SColor* c) { c->setOutput(on ? kCmpSeparate : kCmpIgnore); });
}

void CMPDocSet::ShowTransparent(bool on) {
    if (colorsAll_)
        cmpForGroup(*colorsAll_, 2, CountProcess(), CountTransparent(),
                    [&](SColor* c) { c->setOutput(on ? kCmpSeparate : kCmpIgnore); });
}

bool CMPDocSet::GetSizeA(int unit, double& width, double& height) {
    const double f = cmpUnitFactor(unit);
    // Uses the aligned box, so the size may be one taken over from B.
    width = (boxA_[2] - boxA_[0]) * f;
    height = (boxA_[3] - boxA_[1]) * f;
    return docA_ != nullptr;
}

bool CMPDocSet::GetSizeB(int unit, double& width, double& height) {
    width = height = 0;
    if (!docB_)
        return false;
    double r[4], m[6];
    // B's box is read from the page because boxB_ has been fitted to A and would only repeat A's
    // size.
    readBox(*docB_, pageB_, boxKind_, r, m);
    const double f = cmpUnitFactor(unit);
    width = (r[2] - r[0]) * f;
    height = (r[3] - r[1]) * f;
    return true;
}

bool CMPDocSet::ComputeDeltaE(int width, int height, const uint8_t* rgbA, const uint8_t* rgbB) {
    if (width <= 0 || height <= 0 || !rgbA || !rgbB)
        return false;
    if (!rgbToLab_) {
        // Made once and kept for later calls. After a failure it is reset, so the next call tries
        // again.
        rgbToLab_ = std::make_unique<CS_IndexCard>(1, 3, 5, 3, 0, 0);
        if (rgbToLab_->openBuiltInProfile() != 0) {
            info_.addMessage(kInfoError, 82, "CMM creation for RGB <-> Lab conversion failed",
                             kInfoAddNew);
            rgbToLab_.reset();
            return false;
        }
    }
    const size_t pixels = size_t(width) * size_t(height);
    const size_t row = size_t(width) * 3;
    // Equal colours are equal in Lab: only the pixels that differ (a few per cent of a page
    // pair, most rows none) go through the transform, in runs of a bounded size.
    std::vector<size_t> differing;
    for (size_t y = 0; y < size_t(height); ++y) {
        const uint8_t* a = rgbA + y * row;
        const uint8_t* b = rgbB + y * row;
        // Both buffers hold three bytes per pixel without padding between rows, so whole equal
        // rows are skipped with one comparison.
        if (std::memcmp(a, b, row) == 0)
            continue;
        for (size_t x = 0; x < size_t(width); ++x)
            if (std::memcmp(a + 3 * x, b + 3 * x, 3) != 0)
                differing.push_back(y * size_t(width) + x);
    }
    constexpr size_t kRun = size_t{1} << 16;
    const size_t run = std::min(differing.size(), kRun);
    // Six bytes per pixel: the run holds n colours of A followed by the same n pixels of B, so one
    // call converts both.
    std::vector<uint8_t> rgb(run * 6), lab(run * 6);
    std::vector<uint8_t> values(differing.size());
    for (size_t first = 0; first < differing.size(); first += kRun) {
        const size_t n = std::min(kRun, differing.size() - first);
        for (size_t k = 0; k < n; ++k) {
            const size_t i = differing[first + k];
            std::memcpy(&rgb[3 * k], rgbA + 3 * i, 3);
            std::memcpy(&rgb[3 * (n + k)], rgbB + 3 * i, 3);
        }
        // A failure returns before the stored raster or its size is touched, so the last good
        // result remains readable.
        if (rgbToLab_->transformBuffer(int(2 * n), 1, rgb.data(), lab.data()) != 0)
            return false;
        for (size_t k = 0; k < n; ++k)
            values[first + k] = labDifferenceByte(&lab[3 * k], &lab[3 * (n + k)]);
    }
    deltaWidth_ = width;
    deltaHeight_ = height;
    // The buffer only grows. After a smaller raster old values remain behind its end, which is why
    // GetDeltaEPercent checks against the stored width and height and not the buffer size.
    if (deltaE_.size() < pixels)
        deltaE_.resize(pixels);
    std::fill(deltaE_.begin(), deltaE_.begin() + std::ptrdiff_t(pixels), uint8_t{0});
    // The other pixels have equal colours and keep the 0 filled in above.
    for (size_t k = 0; k < differing.size(); ++k)
        deltaE_[differing[k]] = values[k];
    return true;
}

double CMPDocSet::GetDeltaEPercent(int x, int y) const {
    if (x < 0 || y < 0 || x >= deltaWidth_ || y >= deltaHeight_)
        return 0;
    // Scales a byte to percent: 51 gives 20 and 255 gives 100. Points outside the raster give 0.
    return deltaE_[size_t(y) * size_t(deltaWidth_) + size_t(x)] * 100.0 / 255.0;
}
