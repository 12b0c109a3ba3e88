// New marks made from other material: pages of other (or the same) documents aligned by a pair
// of page boxes, filled rectangles, and the mark kinds recorded as form tags.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "marks/forms_pdf_manager.h"
#include "marks/mark_color.h"
#include "marks/vdp_mark.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/page_restore_point.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/placed_font_tags.h"

namespace {

// A page of another document normalised for its copy into a form, and put back as it was when
// the guard ends: placing a page changes no other document.
class SourcePageNormalized {
public:
    // Lives for as long as the source page is being read into a form: the constructor turns the
    // page upright, the destructor undoes that. Instances may nest, as when PlacePageAligned calls
    // PlacePageOnPage; the inner one then captures the already normalised page and puts that back,
    // and the outer one returns the page to its first state.
    SourcePageNormalized(FormsPDFManager& manager, PDFTool& source, int32_t page)
        : doc_(source.getPDDoc()) {
        PDFTool* own = manager.tool();
        // Only a page of a foreign document gets a restore point. When source and destination are
        // the same document, kept_ stays false and the normalised page is left as a lasting
        // change.
        if (doc_ && own && own->getPDDoc() != doc_) {
            // The save flag has to be read before NormalizePage runs, since changing the page can
            // set it. A document that already needed saving keeps its flag at the end.
            clear_ = (PDDocGetFlags(doc_) & PDDocNeedsSave) == 0;
            kept_ = point_.capture(doc_, page);
        }
        // The restore point above must exist by now, because it records the page as it is at the
        // moment of capture.
        manager.NormalizePage(&source, page, FormsPDFManager::OffOrigin::Moved);
    }
    ~SourcePageNormalized() {
        if (!kept_)
            return;
        // Restoring can raise, and an exception leaving a destructor would end the program, so
        // errors stop here. The flag is cleared last, after restore has made its own changes to
        // the document.
        try {
            point_.restore();
            if (clear_)
                PDDocClearFlags(doc_, PDDocNeedsSave);
        } catch (...) {
        }
    }
    // A copied guard would restore the same page a second time, so copying is ruled out.
    SourcePageNormalized(const SourcePageNormalized&) = delete;
    SourcePageNormalized& operator=(const SourcePageNormalized&) = delete;

private:
    PDDoc doc_;
    PageRestorePoint point_;
    // True once the capture succeeded; without it the destructor does nothing.
    bool kept_ = false;
    // True when the document had no unsaved changes before the guard touched it.
    bool clear_ = false;
};

// Maps the boxKind of the placing calls to a page box key: 1 gives CropBox, 3 gives TrimBox. A
// kind outside 0 to 4 gives an empty name instead of reading past the table.
const char* boxName(int kind) {
    static const char* const names[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    return kind >= 0 && kind <= 4 ? names[kind] : "";
}

// Boxes count as equal while each edge lies within half a unit, so 595.28 against 595 is no
// difference, while 595.6 against 595 is one. This keeps rounding from causing needless clips and
// media changes in PlacePageAligned.
bool differs(const double a[4], const double b[4]) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > 0.5)
            return true;
    return false;
}

// Offset along one axis for the alignment (0 centred, 1 low edges, 2 high edges, 3 outside
// low, 4 outside high).
double alignOffset(int how, double dstLow, double dstSize, double srcLow, double srcSize) {
    // Starts with the low edges together, which is already the answer for 1 and for unknown
    // values. With a destination from 100 to 300 and a source from 0 to 50, t is 100; centred
    // gives 175, high edges 250, outside low 50 and outside high 300.
    double t = dstLow - srcLow;
    switch (how) {
    case 0:
        t += (dstSize - srcSize) / 2;
        break;
    case 2:
        t += dstSize - srcSize;
        break;
    case 3:
        t -= srcSize;
        break;
    case 4:
        t += dstSize;
        break;
    default:
        break;
    }
    return t;
}

// A form copied from another document (a mark the editor drew in its scratch document, a page
// of another file) brings its fonts as they came; one whose name a different font of this
// document has takes a fresh tag, so a RIP that keeps fonts by name draws each with its own
// glyphs. page: the page the form lands on. False on a host error (reported).
bool tagClashingFonts(PDFTool& tool, PDFTool& source, PDFXObject& form, int32_t page) {
    // Within one document the form refers to the same font objects as before, so no copied font
    // can clash.
    if (source.getPDDoc() == tool.getPDDoc())
        return true;
    return tool.hostFrame(false, [&] {
        PageHolder holder(tool.getPDDoc(), page);
        retagClashingFonts(tool.getPDDoc(), holder.obj(), pdfDictGet(form.object(), "Resources"),
                           page, 1, RetaggedFonts::AllEmbedded);
        return true;
    });
}

// A font name without its subset tag ("ABCDEF+").
std::string untaggedFontName(ASAtom name) {
    const char* text = ASAtomGetString(name);
    std::string s = text ? text : "";
    // The length test asks for at least one character after the plus sign: "ABCDEF+Helvetica"
    // becomes "Helvetica", while a bare "ABCDEF+" is kept whole. Six characters that are not all
    // capitals are part of the name and stay.
    if (s.size() > 7 && s[6] == '+' &&
        std::all_of(s.begin(), s.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        s.erase(0, 7);
    return s;
}

// Whether two objects, of one document or of two, draw alike: numbers within a ten-thousandth
// (of the value, below 1 absolutely: what a stored size's rounding moves a box by), font names
// without their subset tags (a placement may give a copied font a fresh tag), streams by their
// decoded data and their dictionaries without the keys of their encoding. The form's own
// /Matrix is the placement's, compared apart. Host errors reach the caller.
class DrawsAlike {
public:
    // Use a fresh object for each comparison, since the pairs met are remembered for its whole
    // life. The dictionaries are compared first, so the streams are decoded only when everything
    // else matches.
    bool forms(CosObj a, CosObj b) { return dicts(a, b, true) && sameData(a, b); }

private:
    // A stream that cannot be read makes the answer false, so unreadable data never passes as
    // equal.
    static bool sameData(CosObj a, CosObj b) {
        std::vector<char> da, db;
        return pdfReadStreamData(a, da) && pdfReadStreamData(b, db) && da == db;
    }

    // The key is the dictionary entry the values came from; it decides whether a name is a font
    // name. Array elements inherit the key of their array.
    bool objects(CosObj a, CosObj b, ASAtom key) {
        const CosType ta = CosObjGetType(a), tb = CosObjGetType(b);
        const auto number = [](CosType t) { return t == CosInteger || t == CosReal; };
        if (number(ta) && number(tb)) {
            const double x = pdfGetNumber(a), y = pdfGetNumber(b);
            // The allowed gap grows with the larger value: 500 and 500.04 match because the limit
            // is 0.05, while 0 and 0.0002 do not because the limit is 0.0001. An integer and a
            // real of the same value match too, as this test comes before the type check.
            return std::fabs(x - y) <= 1e-4 * std::max({1.0, std::fabs(x), std::fabs(y)});
        }
        if (ta != tb)
            return false;
        if (ta == CosName && (key == atom("BaseFont") || key == atom("FontName")))
            return untaggedFontName(CosNameValue(a)) == untaggedFontName(CosNameValue(b));
        if (ta != CosDict && ta != CosArray && ta != CosStream)
            return pdfObjEqual(a, b);
        // Shared and cyclic structures: a pair met before counts as alike here.
        if (CosObjIsIndirect(a) && CosObjIsIndirect(b) && !seen_.insert({a.id, b.id}).second)
            return true;
        if (ta == CosArray) {
            const int n = CosArrayLength(a);
            if (n != CosArrayLength(b))
                return false;
            for (int i = 0; i < n; ++i)
                if (!objects(CosArrayGet(a, i), CosArrayGet(b, i), key))
                    return false;
            return true;
        }
        if (ta == CosStream)
            return dicts(a, b, false) && sameData(a, b);
        return dicts(a, b, false);
    }

    // Streams and dictionaries by their entries (a stream's without Length, Filter and
    // DecodeParms); top: the form itself, whose /Matrix (its placement) and /OC (the variable
    // marks' group, which the editor gives when it leaves the page) are left out.
    bool dicts(CosObj a, CosObj b, bool top) {
        const bool stream = CosObjGetType(a) == CosStream;
        const auto skipped = [&](ASAtom k) {
            // The encoding keys are left out for streams only, so a plain dictionary with a Length
            // entry still has it compared.
            return (stream && (k == atom("Length") || k == atom("Filter") ||
                               k == atom("DecodeParms") || k == atom("DL"))) ||
                   (top && (k == atom("Matrix") || k == atom("OC")));
        };
        // Counts the entries of a that take part; the second loop takes away those of b. A key
        // missing from b fails in the first loop, and a key only b has leaves the count below
        // zero: 3 entries against 4 end at -1.
        int counted = 0;
        for (const PDFEntry& e : pdfEntries(a)) {
            const ASAtom k = CosNameValue(e.key);
            if (skipped(k))
                continue;
            ++counted;
            if (!objects(e.value, CosDictGet(b, k), k))
                return false;
        }
        for (const PDFEntry& e : pdfEntries(b))
            counted -= skipped(CosNameValue(e.key)) ? 0 : 1;
        return counted == 0;
    }

    // Pairs of object ids already compared, the object of a first and that of b second. The order
    // matters when the two come from different documents, whose ids are unrelated.
    std::set<std::pair<ASUns64, ASUns64>> seen_;
};

} // namespace

void FormsPDFManager::AlignBoxes(const double dstCrop[4], const double srcCrop[4],
                                 const double dst[4], const double src[4], int horizontal,
                                 int vertical, double placement[6], double unionBox[4],
                                 double dstClip[4], double srcClip[4]) {
    // Boxes run left, bottom, right, top, so elements 0 and 2 give the horizontal extent and 1 and
    // 3 the vertical one. The two axes are aligned independently.
    const double tx = alignOffset(horizontal, dst[0], dst[2] - dst[0], src[0], src[2] - src[0]);
    const double ty = alignOffset(vertical, dst[1], dst[3] - dst[1], src[1], src[3] - src[1]);
    const double m[6] = {1, 0, 0, 1, tx, ty};
    std::copy(m, m + 6, placement);
    std::copy(dstCrop, dstCrop + 4, unionBox);
    // The source crop box is moved to its place on the destination before the union is taken. With
    // a destination crop 0 to 100 wide, a source 0 to 50 wide and alignment 4, tx is 100, the
    // moved box spans 100 to 150 and the union 0 to 150.
    const double moved[4] = {srcCrop[0] + tx, srcCrop[1] + ty, srcCrop[2] + tx, srcCrop[3] + ty};
    UniteRect(unionBox, moved);
    // Both clips start as the full crop boxes, and each stays in the coordinates of its own page.
    // The source clip is not moved by tx and ty because it becomes the bounding box of the form,
    // which applies before the placement matrix.
    std::copy(dstCrop, dstCrop + 4, dstClip);
    std::copy(srcCrop, srcCrop + 4, srcClip);
    // For pages set side by side, both clips are cut at the edges that meet. Alignment 4 ends the
    // destination at its right box edge and starts the source at its left one, so what lies beyond
    // the chosen boxes, such as bleed, does not overlap at the seam.
    if (horizontal == 4) {
        dstClip[2] = dst[2];
        srcClip[0] = src[0];
    } else if (horizontal == 3) {
        dstClip[0] = dst[0];
        srcClip[2] = src[2];
    }
    if (vertical == 4) {
        dstClip[3] = dst[3];
        srcClip[1] = src[1];
    } else if (vertical == 3) {
        dstClip[1] = dst[1];
        srcClip[3] = src[3];
    }
}

int FormsPDFManager::PlacePages(PDFTool& source, int32_t sourcePage, int32_t first, int32_t last,
                                int mode, int horizontal, int vertical, double opacity, int boxKind,
                                SourceTraps traps, int blendMode) {
    const int32_t n = source.numPages();
    int32_t t = tool_->numPages();
    // An empty document on either side leaves nothing to place, and the page count t is a divisor
    // further down.
    if (n < 1 || t < 1)
        return -1;
    // One id for all forms of this call: a random high half, the time in the low half.
    const int32_t random = vdpRandom();
    // The shift is done on an unsigned value because shifting a negative number is not well
    // defined. The seconds in the low half repeat after 65536, about 18 hours, so the random half
    // is what tells runs further apart from each other.
    const int32_t markId =
        int32_t((uint32_t(random != 0 ? random : 1) << 16) | uint32_t(std::time(nullptr) % 65536));
    std::vector<int32_t> sources;
    // A negative source page lists every page for the cycle; a page past the end falls back to the
    // last one.
    if (sourcePage < 0)
        for (int32_t p = 0; p < n; ++p)
            sources.push_back(p);
    else
        sources.push_back(std::min(sourcePage, n - 1));
    // The document grows only when the range runs past its end and the source has more pages than
    // it. With 2 pages and last 4 the argument is (2 + 4) / 2 - 1 = 2, the extra sets needed for
    // index 4 to exist. In the other cases the range is cut to the existing pages below.
    if (last >= t && t < n) {
        if (!tool_->duplicatePages((t + last) / t - 1) || !tool_->splitIntoRecords(t))
            return -1;
        // Read again, because the clamping of last below must see the pages just added.
        t = tool_->numPages();
        // The copies must not share the dictionaries the placements write into.
        tool_->makeResourcesUnique(0, t - 1);
    }
    first = std::max(first, 0);
    last = std::min(last, t - 1);
    // Mode 0 ignores the range and uses only the first listed source page. Its mark ID of 0 means
    // that makePageForm sets none.
    if (mode == 0)
        return PlacePageAligned(source, sources[0], page_, horizontal, vertical, opacity, boxKind,
                                traps, 0, blendMode);
    // A page of another document placed many times is copied once: the placements' forms
    // share the copies of its fonts, images and other indirect objects.
    struct CopyRun {
        // Set only when this call opened the cache, so a cache opened by a caller stays open for
        // that caller. The destructor closes it on the early return after a failure as well.
        bool opened = false;
        ~CopyRun() {
            if (opened)
                pdfEndCopyCache();
        }
    } run;
    if (source.getCosDoc() != tool_->getCosDoc() && !pdfCopyCacheOpen()) {
        pdfBeginCopyCache(tool_->getCosDoc());
        run.opened = true;
    }
    int32_t start = first;
    // Moves the start to the parity the mode asks for: first 4 in mode 2 begins at 5 and goes on
    // with 7 and 9, while mode 3 begins at 4 itself. If this passes last, the loop does not run
    // and the answer stays -2.
    if ((mode == 2 && start % 2 == 0) || (mode == 3 && start % 2 == 1))
        ++start;
    const int32_t step = mode == 1 ? 1 : 2;
    int result = -2;
    size_t next = 0;
    // Each page asks whether other pages share its resources: one reading answers.
    PageReachRun reach(*tool_);
    for (int32_t d = start; d <= last; d += step) {
        const int r = PlacePageAligned(source, sources[next], d, horizontal, vertical, opacity,
                                       boxKind, traps, markId, blendMode);
        reach.pageDone(d);
        // The source advances once per destination and wraps around: with 3 source pages, the
        // fourth destination gets page 0 again.
        next = (next + 1) % sources.size();
        // Forms placed on earlier pages of the run stay there; only the remaining pages are
        // skipped.
        if (r == -1)
            return -1;
        // The same form may land at a different index on each page, so the largest is kept.
        result = std::max(result, r);
    }
    return result;
}

int FormsPDFManager::PlacePageAligned(PDFTool& source, int32_t sourcePage, int32_t destination,
                                      int horizontal, int vertical, double opacity, int boxKind,
                                      SourceTraps traps, int32_t markId, int blendMode) {
    // Earlier states are dropped before the page changes, and neither branch below saves a new
    // one.
    ClearUndo();
    if (destination == page_) {
        PreparePageChange();
    } else {
        // Marks added to that page never appear on another.
        if (!tool_->isPDFVT() && tool_->numPages() > 1)
            tool_->makeResourcesUnique(destination, destination);
        NormalizePage(nullptr, destination, OffOrigin::Left);
    }
    // Both pages must be normalised before any box is read, or the offsets would be worked out in
    // coordinates the placed form does not use. The guard stays alive to the end of the method, so
    // the source is still upright when its content is copied.
    SourcePageNormalized upright(*this, source, sourcePage);
    double dstCrop[4], dst[4], srcCrop[4], src[4];
    // Aligned by the boxes as readers show them: a box beyond its media aligns by its visible part.
    tool_->getShownPageBox(destination, "CropBox", dstCrop);
    tool_->getShownPageBox(destination, boxName(boxKind), dst);
    source.getShownPageBox(sourcePage, "CropBox", srcCrop);
    source.getShownPageBox(sourcePage, boxName(boxKind), src);
    double placement[6], unionBox[4], dstClip[4], srcClip[4];
    AlignBoxes(dstCrop, srcCrop, dst, src, horizontal, vertical, placement, unionBox, dstClip,
               srcClip);
    // The clip and the enclosing must come before the form is placed: they act on the content the
    // page has now, and the new form, partly outside that clip, has to be drawn free of it.
    if (differs(unionBox, dstCrop) || differs(dstClip, dstCrop)) {
        tool_->clipContentsToRect(destination, dstClip);
        tool_->encloseContents(destination);
    }
    // The form gets an explicit bounding box only when the alignment cuts the source; null leaves
    // it the box it was made with.
    const bool clipSource = differs(srcClip, srcCrop);
    const int result = PlacePageOnPage(source, sourcePage, destination, placement, opacity,
                                       clipSource ? srcClip : nullptr, traps, markId, blendMode);
    // The media grows only after a successful placement and only when the union really exceeds the
    // crop box, so a failed placement leaves the MediaBox as it was.
    if (result != -1 && differs(unionBox, dstCrop))
        tool_->setPageBox(destination, "MediaBox", unionBox);
    return result;
}

int FormsPDFManager::PlacePageOnPage(PDFTool& source, int32_t sourcePage, int32_t destination,
                                     const double placement[6], double opacity, const double* bbox,
                                     SourceTraps traps, int32_t markId, int blendMode) {
    ClearUndo();
    // The current page has a live list that must learn of the new form, which AddPageForm takes
    // care of. For another page the form is placed in the document only and list_ is not touched.
    if (destination == page_)
        return AddPageForm(source, placement, sourcePage, opacity, bbox, traps, markId, blendMode);
    SourcePageNormalized upright(*this, source, sourcePage);
    std::unique_ptr<PDFXObject> form(
        CreatePageForm(source, placement, sourcePage, opacity, traps, markId, blendMode));
    // Clashing fonts are renamed before the form reaches the page; a failure here returns with
    // nothing placed, and the form is freed by its owner.
    if (!form || !tagClashingFonts(*tool_, source, *form, destination))
        return -1;
    if (bbox)
        form->setBBox(bbox);
    if (!PlaceForm(*form, destination))
        return -1;
    return indexOnPage(*form, destination);
}

int FormsPDFManager::AddPageForm(PDFTool& source, const double placement[6], int32_t sourcePage,
                                 double opacity, const double* bbox, SourceTraps traps,
                                 int32_t markId, int blendMode) {
    SourcePageNormalized upright(*this, source, sourcePage);
    std::unique_ptr<PDFXObject> form(
        CreatePageForm(source, placement, sourcePage, opacity, traps, markId, blendMode));
    if (!form || !list_ || !tagClashingFonts(*tool_, source, *form, page_))
        return -1;
    if (bbox)
        form->setBBox(bbox);
    if (!PlaceForm(*form, page_))
        return -1;
    // Ownership passes to the list only once the page holds the form; on the failures above, the
    // unique_ptr still frees it.
    return list_->Add(form.release(), placement, nullptr);
}

PDFXObject* FormsPDFManager::CreatePageForm(PDFTool& source, const double placement[6],
                                            int32_t sourcePage, double opacity, SourceTraps traps,
                                            int32_t markId, int blendMode) {
    return makePageForm(tool_->getCosDoc(), source, placement, sourcePage, opacity, traps, markId,
                        blendMode);
}

// The caller owns the result, which is null on failure. The target document is a parameter so that
// holdsPageForm can build a trial form without writing into the manager's document.
PDFXObject* FormsPDFManager::makePageForm(CosDoc into, PDFTool& source, const double placement[6],
                                          int32_t sourcePage, double opacity, SourceTraps traps,
                                          int32_t markId, int blendMode) {
    const bool strip = traps == SourceTraps::Stripped;
    // The trap layers are taken off the real source page for the time of the copy, so its contents
    // and resources are saved first. The handler below swallows a host error, so the restore after
    // it is reached in that case too.
    if (strip) {
        source.saveContentsAndResources(sourcePage, PDFTool::PageResources::Saved);
        source.stripTrapLayers(sourcePage);
    }
    PDFXObject* form = nullptr;
    DURING
    PageHolder holder(source.getPDDoc(), sourcePage);
    form = new PDFXObject(into, holder.get(), tool_->getTempFolder().osPath().c_str(), nullptr);
    HANDLER
    delete form;
    form = nullptr;
    END_HANDLER
    if (strip)
        source.restoreContentsAndResources(sourcePage, PageViews::Kept);
    if (!form || CosObjGetType(form->object()) == CosNull) {
        delete form;
        return nullptr;
    }
    form->setMontage("21.00.018");
    if (markId != 0)
        form->setKRVSID(markId);
    // An opacity of 0.99 or more counts as opaque, so 0.995 with blend mode 0 adds no transparency
    // at all. Any other blend mode needs the group even at full opacity.
    if (opacity < 0.99 || blendMode != 0) {
        form->setToolTransparency(opacity);
        form->setToolBlendMode(blendMode);
        form->setTransparencyGroup(ASAtomNull, PDFXObject::GroupIsolation::Isolated,
                                   PDFXObject::GroupKnockout::NonKnockout);
    }
    form->setMatrix(placement);
    return form;
}

// Takes ownership of the form in every case, also when the slot is empty. The contents of the page
// call a form by its name, so keeping the old name swaps the drawing without editing the content
// stream.
bool FormsPDFManager::swapSlotForm(int index, PDFXObject* form, const double placement[6]) {
    if (HasItem(index))
        PreparePageChange();
    // Looked up after the page is prepared, since that step can give the page its own resources,
    // and the parents written to below must be the current ones.
    PDFXObject* old = list_ ? list_->form(index) : nullptr;
    if (!old) {
        delete form;
        return false;
    }
    form->setName(old->name());
    DURING
    for (CosObj parent : old->parents())
        CosDictPut(parent, old->name(), form->object());
    HANDLER
    END_HANDLER
    form->copyParents(*old);
    return list_->Replace(index, form, placement);
}

bool FormsPDFManager::holdsPageForm(int index, PDFTool& source, int32_t sourcePage,
                                    const double placement[6]) {
    PDFXObject* old = list_ ? list_->form(index) : nullptr;
    // The form the page would give is made in the source's own document, so the manager's
    // document stays as it is whatever the answer.
    if (!old || source.getCosDoc() == tool_->getCosDoc())
        return false;
    // The matrix is compared here because DrawsAlike leaves it out. It is also the cheap test,
    // done before a whole page is built as a form. An offset of 200 may differ by 0.02.
    const double* now = list_->placement(index);
    for (int i = 0; i < 6; ++i)
        if (std::fabs(now[i] - placement[i]) > 1e-4 * std::max(1.0, std::fabs(placement[i])))
            return false;
    bool alike = false;
    DURING
    std::unique_ptr<PDFXObject> made(makePageForm(source.getCosDoc(), source, placement, sourcePage,
                                                  old->getToolTransparency(), SourceTraps::Kept, 0,
                                                  0));
    alike = made && DrawsAlike().forms(old->object(), made->object());
    HANDLER
    alike = false;
    END_HANDLER
    return alike;
}

bool FormsPDFManager::ReplacePageForm(int index, PDFTool& source, const double placement[6],
                                      int32_t sourcePage) {
    PDFXObject* old = list_ ? list_->form(index) : nullptr;
    if (!old)
        return false;
    // The opacity of the old form carries over to its replacement, which gets neither a mark ID
    // nor a blend mode.
    std::unique_ptr<PDFXObject> form(CreatePageForm(
        source, placement, sourcePage, old->getToolTransparency(), SourceTraps::Kept, 0, 0));
    if (!form || !tagClashingFonts(*tool_, source, *form, page_))
        return false;
    return swapSlotForm(index, form.release(), placement);
}

PDFXObject* FormsPDFManager::CreateRectangleForm(double width, double height,
                                                 const double placement[6], const MarkColor& color,
                                                 double opacity) {
    CosDoc cos = tool_->getCosDoc();
    PDFXObject* form = nullptr;
    DURING
    if (*color.GetName()) {
        PDFCSpace space(PDFCSpace::kDeviceCMYK);
        const ASAtom name = atom(color.GetName());
        const double c = color.cyan(), m = color.magenta(), y = color.yellow(), k = color.black();
        const NumberForm given = NumberForm::AsGiven; // the mark colour's own values
        space.makeDeviceN(cos, ASAtomNull, 1, &name, &c, &m, &y, &k, &given);
        const double tint = color.tint();
        form = new PDFXObject(cos, width, height, space, &tint);
    } else {
        PDFCSpace space(PDFCSpace::kDeviceCMYK);
        form = new PDFXObject(cos, width, height, space, color.cmyk());
    }
    HANDLER
    delete form;
    return nullptr;
    END_HANDLER
    if (opacity < 0.99) {
        form->setToolTransparency(opacity);
        form->setTransparencyGroup(ASAtomNull, PDFXObject::GroupIsolation::Isolated,
                                   PDFXObject::GroupKnockout::NonKnockout);
    }
    form->setMatrix(placement);
    return form;
}

int FormsPDFManager::AddRectangle(double width, double height, const double placement[6],
                                  const MarkColor& color, double opacity) {
    std::unique_ptr<PDFXObject> form(CreateRectangleForm(width, height, placement, color, opacity));
    if (!form || !list_ || !PlaceForm(*form, page_))
        return -1;
    return list_->Add(form.release(), placement, nullptr);
}

// Answers 0 for an empty slot or an untagged form, 1 to 3 for the known tags and 4 for any other
// tag.
int FormsPDFManager::GetMarkKind(int index) const {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    char tag[64] = {0};
    if (!f || !f->getTagName(tag, sizeof tag) || !*tag)
        return 0;
    if (std::strcmp(tag, "Security") == 0)
        return 1;
    if (std::strcmp(tag, "Register") == 0)
        return 2;
    if (std::strcmp(tag, "Barcode") == 0)
        return 3;
    return 4;
}

int FormsPDFManager::GetPageMarkKind() const {
    std::string tag;
    if (!tool_->getPageTag(page_, tag) || tag.empty())
        return 0;
    return tag == "Security" ? 1 : tag == "Register" ? 2 : tag == "Barcode" ? 3 : 4;
}

void FormsPDFManager::SetPageMarkKind(int kind) {
    static const char* const names[] = {"", "Security", "Register", "Barcode"};
    // A kind outside 0 to 3 is stored as "Unknown", which GetPageMarkKind reads back as 4. Kinds 0
    // to 4 therefore survive a round trip, while 7 comes back as 4.
    tool_->setPageTag(page_, kind >= 0 && kind <= 3 ? names[kind] : "Unknown");
}

void FormsPDFManager::SetMarkKind(int index, int kind) {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    if (!f)
        return;
    static const char* const names[] = {"", "Security", "Register", "Barcode"};
    f->setTagName(kind >= 0 && kind <= 3 ? names[kind] : "Unknown");
}

bool FormsPDFManager::RecolorRectangle(int index, double width, double height,
                                       const double placement[6], const MarkColor& color) {
    PDFXObject* old = list_ ? list_->form(index) : nullptr;
    if (!old)
        return false;
    // Colour and size are built into the form, so a recolour makes a new form with the old opacity
    // and swaps it in. After a successful creation swapSlotForm owns it, whatever it answers.
    PDFXObject* form =
        CreateRectangleForm(width, height, placement, color, old->getToolTransparency());
    return form && swapSlotForm(index, form, placement);
}

MarkColor* FormsPDFManager::GetMarkColor(int index) const {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    if (!f)
        return nullptr;
    MarkColor* out = nullptr;
    DURING
    CosObj rect = pdfDictGet(pdfDictGet(f->object(), "KRVS_Tools"), "Rectangle");
    CosObj values = pdfDictGet(rect, "CV");
    if (CosObjGetType(rect) != CosDict || CosObjGetType(values) != CosArray)
        return nullptr;
    double v[PDFCSpace::kMaxComponents] = {0};
    // Values beyond the capacity of the array are ignored, and those not stored stay 0.
    const int n = std::min<int>(CosArrayLength(values), PDFCSpace::kMaxComponents);
    for (int i = 0; i < n; ++i)
        v[i] = pdfGetNumber(CosArrayGet(values, i));
    PDFCSpace space(ASAtomNull, pdfDictGet(rect, "CS"));
    double cmyk[4] = {0, 0, 0, 0};
    ASAtom names[PDFCSpace::kMaxComponents];
    if ((space.kind() == PDFCSpace::kSeparation || space.kind() == PDFCSpace::kDeviceN) &&
        space.components() == 1 && space.getColorants(names)) {
        // The ink is converted at full strength and its stored tint passed separately, the form
        // CreateRectangleForm expects. A half tint of an ink with 0.8 magenta gives 0.8 and tint
        // 0.5; converting the tint itself would weaken the colour twice when the rectangle is made
        // again.
        const double full = 1.0;
        space.toCMYK(&full, cmyk);
        out = new MarkColor(ASAtomGetString(names[0]), cmyk, v[0]);
    } else {
        space.toCMYK(v, cmyk);
        out = new MarkColor(cmyk);
    }
    HANDLER
    delete out;
    return nullptr;
    END_HANDLER
    return out;
}

// The size is read only to learn whether the slot has a rectangle record; the numbers are dropped.
bool FormsPDFManager::IsMaskForm(int index) const {
    double width = 0, height = 0;
    return GetRectangleSize(index, &width, &height);
}

// Width and height come from the record kept in the form, not from its matrix, so a scaled mark
// still reports the size it was made with. When the answer is false, both outputs are left
// untouched.
bool FormsPDFManager::GetRectangleSize(int index, double* width, double* height) const {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    if (!f)
        return false;
    CosObj tools = pdfDictGet(f->object(), "KRVS_Tools");
    CosObj rect = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "Rectangle") : CosNewNull();
    if (CosObjGetType(rect) != CosDict)
        return false;
    *width = pdfGetNumber(pdfDictGet(rect, "W"));
    *height = pdfGetNumber(pdfDictGet(rect, "H"));
    return true;
}
