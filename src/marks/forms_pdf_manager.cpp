/*
 * Edits the form XObjects that carry marks on one PDF page: it lists them, places, moves, hides
 * and removes them, picks page colours beneath them and keeps an undo history. A scan walks the
 * page content and fills list_ through the XForm callback, with matrices expressed for an upright
 * page. The page itself stays as found until the first change, when PreparePageChange captures it,
 * gives it resources of its own and normalises it. Changes then go through the parent dictionaries
 * recorded in each form and through streams appended to the contents. SaveUndoState has to run
 * before a change that is to be undone, since Undo and Redo swap whole lists and resources with
 * the saved entries.
 */
#include "marks/forms_pdf_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "marks/mark_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/page_restore_point.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/page.h"

namespace {

// Keeps a document's needs-saving flag clear when it was clear on entry.
class SaveFlagGuard {
public:
    // A null document leaves clear_ false, and the destructor then does nothing. Guards may nest:
    // one created while the flag is clear clears it again, whatever an inner one did.
    explicit SaveFlagGuard(PDDoc doc)
        : doc_(doc), clear_(doc && (PDDocGetFlags(doc) & PDDocNeedsSave) == 0) {}
    ~SaveFlagGuard() {
        if (clear_) {
            // An exception must not leave a destructor, so a failed clear is dropped.
            try {
                PDDocClearFlags(doc_, PDDocNeedsSave);
            } catch (...) {
            }
        }
    }

private:
    PDDoc doc_;
    bool clear_;
};

// A copy of an array or dictionary whose indirect elements stay shared and whose direct ones
// are copied; any other object is copied whole (an indirect one is shared).
CosObj shallowCopy(CosDoc cos, CosObj obj) {
    // History entries rely on this: PlaceForm inserts into the contents array and the XObject
    // dictionary in place, and a saved entry must not change along with them. The streams and
    // forms inside are indirect and stay shared, so a copy costs little.
    const CosType type = CosObjGetType(obj);
    const bool indirect = CosObjIsIndirect(obj);
    const auto element = [&](CosObj e) { return CosObjIsIndirect(e) ? e : pdfCopyObject(cos, e); };
    if (type == CosArray) {
        const int n = CosArrayLength(obj);
        CosObj out = CosNewArray(cos, indirect, n);
        for (int i = 0; i < n; ++i)
            CosArrayPut(out, i, element(CosArrayGet(obj, i)));
        return out;
    }
    if (type == CosDict) {
        // The size hint is kept at 1 or more for an empty dictionary.
        CosObj out = CosNewDict(cos, indirect, std::max(1, pdfDictSize(obj)));
        for (const PDFEntry& e : pdfEntries(obj))
            CosDictPut(out, CosNameValue(e.key), element(e.value));
        return out;
    }
    return indirect || type == CosNull ? obj : pdfCopyObject(cos, obj);
}

// The media box NormalizePage makes of a page's own crop box: that box, widened so that it
// never cuts the page's bleed or trim. False (media untouched) without an own crop box.
bool normalizedMediaBox(PDFTool& t, int32_t page, double media[4]) {
    // Reads only. NormalizePage and the matrix and box queries share this result, so a query made
    // before the page is changed agrees with the page afterwards.
    double box[4] = {0, 0, 0, 0};
    bool ownCrop = false;
    DURING
    PageHolder holder(t.getPDDoc(), page);
    CosObj crop = pdfDictGet(holder.obj(), "CropBox");
    ownCrop = CosObjGetType(crop) == CosArray && CosArrayLength(crop) == 4;
    if (ownCrop)
        pdfGetNumberArray(crop, box);
    HANDLER
    return false;
    END_HANDLER
    if (!ownCrop)
        return false;
    // The corners may be stored in any order. They are sorted here because the union below and the
    // origin tests of the callers take the first pair as the lower left corner.
    if (box[0] > box[2])
        std::swap(box[0], box[2]);
    if (box[1] > box[3])
        std::swap(box[1], box[3]);
    // A crop box of 10 10 110 210 with a trim box of 5 20 105 200 gives 5 10 110 210. A box that
    // is missing, malformed or unreadable is passed over and the crop box stands.
    for (const char* name : {"BleedBox", "TrimBox"}) {
        double other[4];
        DURING
        PageHolder holder(t.getPDDoc(), page);
        CosObj b = pdfDictGet(holder.obj(), name);
        if (CosObjGetType(b) == CosArray && CosArrayLength(b) == 4) {
            pdfGetNumberArray(b, other);
            if (other[0] > other[2])
                std::swap(other[0], other[2]);
            if (other[1] > other[3])
                std::swap(other[1], other[3]);
            UniteRect(box, other);
        }
        HANDLER
        END_HANDLER
    }
    std::copy(box, box + 4, media);
    return true;
}

} // namespace

// The returned dictionary is indirect, so a resource dictionary can refer to it. Stroking and
// filling get the same opacity, and SMask None switches off any soft mask in force where the form
// is drawn.
CosObj BuildTransparencyGState(CosDoc doc, double opacity, int blendMode) {
    CosObj gs = CosNewDict(doc, true, 6);
    pdfDictPut(gs, "Type", CosNewName(doc, false, atom("ExtGState")));
    pdfDictPut(gs, "CA", pdfNewFixedNumber(doc, opacity));
    pdfDictPut(gs, "ca", pdfNewFixedNumber(doc, opacity));
    pdfDictPut(gs, "BM", CosNewName(doc, false, atom(blendModeName(blendMode))));
    pdfDictPut(gs, "AIS", CosNewBoolean(doc, false, false));
    pdfDictPut(gs, "SMask", CosNewName(doc, false, atom("None")));
    return gs;
}

// Releases the reference that attach took. When acquiring failed, doc is still null and nothing is
// released.
FormsPDFManager::DocReference::~DocReference() {
    if (doc) {
        try {
            PDDocRelease(doc);
        } catch (...) {
        }
    }
}

// Takes document, view and page from the active window. An exception on the way counts as no
// document: all three are reset together, and the error is put into info_ for the caller to find.
FormsPDFManager::FormsPDFManager(const FilePath& folder) {
    PDDoc doc = nullptr;
    DURING
    avDoc_ = AVAppGetActiveDoc();
    if (avDoc_) {
        doc = AVDocGetPDDoc(avDoc_);
        pageView_ = AVDocGetPageView(avDoc_);
        if (pageView_)
            page_ = AVPageViewGetPageNum(pageView_);
    }
    HANDLER
    doc = nullptr;
    END_HANDLER
    if (!doc) {
        avDoc_ = nullptr;
        pageView_ = nullptr;
        page_ = -1;
        info_.addMessageUTF8(kInfoError, 0, "There is no active document.", kInfoMergeEqual);
    }
    // Without a document the tool holds an empty one of its own, so nothing is ever touched.
    tool_ = std::make_unique<PDFTool>(doc, FilePath(getTempDir().c_str()), &info_, nullptr, nullptr,
                                      folder);
    if (doc)
        attach();
}

// Works on a page of a document another tool has open. It shares that tool's document and folders
// but reports into its own info_, so errors here do not mix with those of the other tool.
FormsPDFManager::FormsPDFManager(PDFTool& other, int32_t page) : page_(page) {
    tool_ = std::make_unique<PDFTool>(other.getPDDoc(), other.getTempFolder(), &info_, nullptr,
                                      nullptr, other.getResourceFolder());
    attach();
}

void FormsPDFManager::attach() {
    DURING
    PDDocAcquire(tool_->getPDDoc());
    // Recorded only after the acquire has succeeded, so the destructor of reference_ balances
    // exactly what was taken.
    reference_.doc = tool_->getPDDoc();
    HANDLER
    END_HANDLER
    // Nothing else here: opening an editor leaves the document as it is (PreparePageChange).
}

// Maps page coordinates to the editor's, which are those of the page once it is upright. A page
// number out of range gives the identity. HitLayer and PickColor invert this matrix to go the
// other way.
void FormsPDFManager::PageDisplayMatrix(double out[6]) {
    if (page_ < 0 || page_ >= tool_->numPages()) {
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(identity, identity + 6, out);
        return;
    }
    NormalizeMatrix(*tool_, page_, OffOrigin::Left, out);
}

bool FormsPDFManager::GetPageBox(const char* name, double out[4]) {
    return displayBox(page_, name, out, PDFTool::BoxAs::Written);
}

bool FormsPDFManager::GetShownPageBox(const char* name, double out[4]) {
    return displayBox(page_, name, out, PDFTool::BoxAs::Shown);
}

// Returns whether the page has the named box itself; out is filled in either case, with the
// fallback box when it has none. The result is in the editor's coordinates, for the page as it
// will be after normalising.
bool FormsPDFManager::displayBox(int32_t page, const char* name, double out[4], PDFTool::BoxAs as) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    double m[6], media[4], box[4];
    std::copy(identity, identity + 6, m);
    if (page >= 0 && page < tool_->numPages())
        NormalizeMatrix(*tool_, page, OffOrigin::Left, m);
    // This must read the box before the replacement below, as own decides whether a bleed or trim
    // box keeps its own values or takes those of the new media box.
    const bool own = tool_->getPageBox(page, name, box, as);
    // Normalising takes the crop box away and makes the media box of it, which the crop box
    // and every box the page lacks fall back to.
    const bool whole = std::strcmp(name, "CropBox") == 0 || std::strcmp(name, "MediaBox") == 0;
    if ((whole || !own) && page >= 0 && normalizedMediaBox(*tool_, page, media))
        std::copy(media, media + 4, box);
    PageTransformBox(m, box, out);
    return own;
}

// Does its work once and returns true only on the call that did it. Later calls return false until
// ClearUndo, or an undo back past the preparation, resets prepared_. Each changing method can
// therefore call it without asking whether another already has.
bool FormsPDFManager::PreparePageChange() {
    if (prepared_ || page_ < 0 || page_ >= tool_->numPages())
        return false;
    // Set before the work starts: the notification below can lead listeners back into this object,
    // and a nested call must not prepare the page a second time.
    prepared_ = true;
    auto original = std::make_shared<PageRestorePoint>();
    // The capture has to come before every change below. If it fails, original_ stays null and
    // undo can bring back only the contents and the XObject dictionary, not the page's former
    // boxes and rotation.
    original_ = original->capture(tool_->getPDDoc(), page_) ? original : nullptr;
    // Marks added to this page never appear on another.
    if (!info_.hasErrors() && !tool_->isPDFVT() && tool_->numPages() > 1)
        tool_->makeResourcesUnique(page_, page_);
    // The guard inside clears the needs-saving flag again if it was clear, which is why the flag
    // is set after this call and not before.
    NormalizePage(nullptr, page_, OffOrigin::Left);
    reparentList();
    // The page did change: the document shows it, whatever the change that follows does.
    DURING
    PDDocSetFlags(tool_->getPDDoc(), PDDocNeedsSave);
    HANDLER
    END_HANDLER
    tool_->notifyPageChanged(page_, PageViews::Kept);
    return true;
}

// After the page's resources change, the listed forms could still name the former XObject
// dictionary as their parent. Detach and ShowAll write into the recorded parents, so without this
// step they would edit a dictionary the page no longer uses.
void FormsPDFManager::reparentList() {
    if (!list_)
        return;
    DURING
    PageHolder holder(tool_->getPDDoc(), page_);
    CosObj xobjects = pdfDictGet(PDPageGetCosResources(holder.get()), "XObject");
    if (CosObjGetType(xobjects) == CosDict)
        list_->SetParents(xobjects);
    HANDLER
    END_HANDLER
}

// Follows the page shown in the view. False means nothing changed: there is no view, its page
// could not be read or is out of range, or it is the page already being edited.
bool FormsPDFManager::UpdateCurrentPage() {
    if (!pageView_)
        return false;
    int32_t current = -1;
    DURING
    current = AVPageViewGetPageNum(pageView_);
    HANDLER
    return false;
    END_HANDLER
    if (current < 0 || current >= tool_->numPages() || current == page_)
        return false;
    ChangePage(current);
    return true;
}

FormsPDFManager::~FormsPDFManager() = default;

void FormsPDFManager::FreeColorData() {
    pageInks_.reset();
    colorPage_ = ObjRef<Page>();
    // lastHit_ points to a layer of the colour page without owning it, so it must go when that
    // page does.
    lastHit_ = nullptr;
}

// Parses the page into layers for colour picking. The marks are swapped for empty forms during the
// parse and put back at once, without notices, and the guard keeps the document from counting as
// changed.
bool FormsPDFManager::BuildColorPage() {
    SaveFlagGuard flag(tool_->getPDDoc());
    // The colours picked are those of the page without its marks.
    HideAll(PageViews::Kept, PageNotice::None);
    // Messages of the parse are collected apart and reach info_ only when it fails.
    AnyInfo modelInfo;
    const std::string folder = tool_->getResourceFolder().osPath();
    ObjRef<Page> model = ObjRef<Page>::adopt(
        new Page(tool_->getPDDoc(), page_, &modelInfo, folder.empty() ? nullptr : folder.c_str(),
                 nullptr, Page::Thumbs::Kept, ObjText::Glyphs::Skipped, Page::Contents::Parsed,
                 Page::Shapes::AsDrawn, 2));
    ShowAll(PageViews::Kept, PageNotice::None);
    lastHit_ = nullptr;
    if (modelInfo.hasErrors() || !model->root()) {
        colorPage_ = ObjRef<Page>();
        info_.append(modelInfo);
        return false;
    }
    colorPage_ = std::move(model);
    // Errors left in info_ would keep PreparePageChange and prepareOtherPage from giving a page
    // resources of its own.
    info_.clear();
    return true;
}

void FormsPDFManager::HitLayer(double x, double y, HitFrom from) {
    double inverse[6];
    PageDisplayMatrix(inverse);
    InvertMatrixChecked(inverse);
    hitLayerAt(inverse[0] * x + inverse[2] * y + inverse[4],
               inverse[1] * x + inverse[3] * y + inverse[5], from);
}

void FormsPDFManager::hitLayerAt(double x, double y, HitFrom from) {
    constexpr double kTolerance = 0.001;
    // Read before lastHit_ is cleared. Repeated calls with BelowLastHit step down through the
    // layers under one point; any other call passes null and starts again from the top.
    Layer* below = from == HitFrom::BelowLastHit ? lastHit_ : nullptr;
    lastHit_ = nullptr;
    if (!colorPage_)
        return;
    // The colour page measures in micrometres, while x and y come in points.
    lastHit_ = colorPage_->topmostHit(x * Page::kMicrometresPerPoint,
                                      y * Page::kMicrometresPerPoint, kTolerance, below);
}

// Returns false only when the colour page cannot be built. A point that hits nothing, or a colour
// that cannot be read, returns true with a CMYK of four zeros.
bool FormsPDFManager::PickColor(double x, double y, HitFrom from, MarkColor& color) {
    const double none[4] = {0, 0, 0, 0};
    color.SetCMYK(none);
    SaveFlagGuard flag(tool_->getPDDoc());
    if (!colorPage_ && !BuildColorPage())
        return false;
    // The point is in the editor's coordinates, the colour page in those of the page.
    double inverse[6];
    PageDisplayMatrix(inverse);
    InvertMatrixChecked(inverse);
    const double px = inverse[0] * x + inverse[2] * y + inverse[4];
    y = inverse[1] * x + inverse[3] * y + inverse[5];
    x = px;
    hitLayerAt(x, y, from);
    ObjRef<LayerColor> c =
        lastHit_ ? ObjRef<LayerColor>::adopt(lastHit_->getTrapColor(x * Page::kMicrometresPerPoint,
                                                                    y * Page::kMicrometresPerPoint,
                                                                    Layer::ImageSample::FromView))
                 : ObjRef<LayerColor>();
    if (!c)
        return true;
    double values[LayerColor::kMaxComponents] = {0};
    c->GetComponents(values);
    PDFCSpace& space = c->space();
    double cmyk[4] = {0, 0, 0, 0};
    DURING
    ASAtom names[PDFCSpace::kMaxComponents];
    // Only a space with a single colorant can be carried over as a named colour; a DeviceN of
    // several has no one name and goes to CMYK.
    const bool oneColorant =
        (space.kind() == PDFCSpace::kSeparation || space.kind() == PDFCSpace::kDeviceN) &&
        c->count() == 1 && space.getColorants(names);
    const char* name = oneColorant ? ASAtomGetString(names[0]) : "";
    // None and All are reserved names, not inks, so they take the CMYK path. For a real ink the
    // CMYK is that of the full tint and the strength is passed separately: a separation at 0.4 is
    // set with the CMYK of 1.0 and the value 0.4.
    if (oneColorant && std::strcmp(name, "None") != 0 && std::strcmp(name, "All") != 0) {
        const double full = 1.0;
        space.toCMYK(&full, cmyk);
        color.Set(name, cmyk, values[0]);
    } else {
        space.toCMYK(values, cmyk);
        color.SetCMYK(cmyk);
    }
    HANDLER
    color.SetCMYK(none);
    END_HANDLER
    return true;
}

// Makes the page upright with the crop box merged into the media box. A null document means the
// editor's own tool. The matrix query below takes the same decisions without writing, and the two
// must be kept in step, or listed placements would no longer fit the page once it is prepared.
bool FormsPDFManager::NormalizePage(PDFTool* document, int32_t page, OffOrigin offOrigin) {
    PDFTool& t = document ? *document : *tool_;
    SaveFlagGuard flag(t.getPDDoc());
    double box[4] = {0, 0, 0, 0};
    if (normalizedMediaBox(t, page, box)) {
        t.removePageKey(page, "CropBox");
        t.setPageBox(page, "MediaBox", box);
    } else {
        t.getPageBox(page, "CropBox", box);
    }
    int32_t rotation = t.getPageRotate(page);
    // With Moved, an unturned page whose box starts at, say, 20 30 is given a rotation of 360.
    // That is no visible turn, but it is not zero, so the page still goes through the rotation
    // step. With Left such a page stays as it is.
    if (offOrigin == OffOrigin::Moved && rotation == 0 && (box[0] != 0 || box[1] != 0)) {
        t.setPageRotate(page, 360);
        rotation = 360;
    }
    if (rotation != 0) {
        int32_t former = 0;
        return t.applyPageRotation(page, &former);
    }
    return true;
}

// For callers with a bare document: a temporary tool does the reading. A null document or a page
// out of range leaves the identity in out.
void FormsPDFManager::NormalizeMatrix(PDDoc doc, int32_t page, OffOrigin offOrigin, double out[6]) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, out);
    if (!doc)
        return;
    AnyInfo info;
    PDFTool tool(doc, FilePath(getTempDir().c_str()), &info, nullptr, nullptr, FilePath());
    if (page >= 0 && page < tool.numPages())
        NormalizeMatrix(tool, page, offOrigin, out);
}

void FormsPDFManager::NormalizeMatrix(PDFTool& t, int32_t page, OffOrigin offOrigin,
                                      double out[6]) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, out);
    double media[4] = {0, 0, 0, 0}, box[4] = {0, 0, 0, 0};
    // A page with a crop box of its own will have it as media box, so one box serves both purposes
    // here: box for the origin test, media for the turn. Otherwise they are read separately.
    if (normalizedMediaBox(t, page, media)) {
        std::copy(media, media + 4, box);
    } else {
        t.getPageBox(page, "CropBox", box);
        t.getPageBox(page, "MediaBox", media);
    }
    int32_t rotation = t.getPageRotate(page);
    if (offOrigin == OffOrigin::Moved && rotation == 0 && (box[0] != 0 || box[1] != 0))
        rotation = 360;
    if (rotation != 0)
        PageTurnMatrix(rotation, media, out);
}

// Adds the page's forms that pass the filter to list_, which is not emptied first. The walk of the
// contents calls XForm for the forms drawn, and XForm needs filter_, xobjects_ and scanMatrix_,
// all set up here beforehand.
bool FormsPDFManager::ScanPage(Filter filter) {
    if (page_ < 0 || page_ >= tool_->numPages())
        return false;
    SaveFlagGuard flag(tool_->getPDDoc());
    NormalizeMatrix(*tool_, page_, OffOrigin::Left, scanMatrix_);
    bool ok = true;
    DURING
    PageHolder page(tool_->getPDDoc(), page_);
    xobjects_.clear();
    xobjects_.readCategory(PDPageGetCosResources(page.get()));
    bool any = false;
    // If no XObject in the resources passes the filter, the contents are not parsed at all.
    for (int i = 0; i < xobjects_.count() && !any; ++i)
        any = filter(*xobjects_.xobject(i), tool_.get(), page_);
    if (any) {
        filter_ = filter;
        ok = setPage(page.get());
        ok = ok && parseContents(pdfDictGet(page.obj(), "Contents"));
        reset();
        // XForm ignores every form while filter_ is null, so it is reset on the error path as
        // well, and a later walk for another purpose adds nothing to the list.
        filter_ = nullptr;
    }
    HANDLER
    filter_ = nullptr;
    ok = false;
    END_HANDLER
    if (list_)
        list_->SelectAll(false);
    xobjects_.clear();
    return ok;
}

std::unique_ptr<PDFFormsList> FormsPDFManager::scanOtherPage(int32_t page, Filter filter) {
    // A null filter lists every form.
    if (!filter)
        filter = [](PDFXObject&, PDFTool*, int32_t) { return true; };
    // The page is scanned into a list of its own, as ChangePage would list it; the current
    // page's list and its selection stay as they are.
    std::unique_ptr<PDFFormsList> current = std::move(list_);
    const int32_t currentPage = page_;
    list_ = std::make_unique<PDFFormsList>(10);
    page_ = page;
    ScanPage(filter);
    std::unique_ptr<PDFFormsList> other = std::move(list_);
    // List and page number have to be put back together; every other method takes them as
    // describing the same page. ScanPage catches errors itself and returns, so this point is
    // reached after a failed scan too.
    list_ = std::move(current);
    page_ = currentPage;
    return other;
}

// Forms are compared by object, not by name. A result equal to the number of forms listed means
// the form is not on that page.
int FormsPDFManager::indexOnPage(const PDFXObject& form, int32_t page) {
    const std::unique_ptr<PDFFormsList> other = scanOtherPage(page, listFilter());
    for (int i = 0; i < other->count(); ++i)
        if (PDFXObject* f = other->form(i); f && CosObjEqual(f->object(), form.object()))
            return i;
    return other->count();
}

bool FormsPDFManager::XForm(const char* name, CosObj form) {
    if (!filter_ || !list_)
        return true;
    // The name may come with or without its leading slash.
    const char* bare = name && name[0] == '/' ? name + 1 : (name ? name : "");
    const ASAtom key = atom(bare);
    for (int i = 0; i < list_->count(); ++i) {
        PDFXObject* f = list_->form(i);
        if (f && f->name() == key && CosObjEqual(f->object(), form))
            return true; // listed with its first use
    }
    // The object must match as well as the name, since nested content can use the same name for
    // another form. What is not in the page's own resources is not listed.
    auto* found = static_cast<PDFXObject*>(xobjects_.find(key, form));
    if (!found || !filter_(*found, tool_.get(), page_))
        return true;
    auto* entry = new PDFXObject(key, form);
    // The parents found in the resources are needed later to hide, show or replace the form.
    entry->copyParents(*found);
    double own[6];
    entry->getMatrix(own);
    const int i = list_->Add(entry, own, nullptr);
    // The base in the editor's coordinates: the walk's transformation, then the display turn.
    double base[6];
    MultiplyMatrixReversed(base, scanMatrix_, state().matrix);
    list_->setBase(i, base);
    double placement[6];
    // The form's own matrix applies first, then the base. With an own scale of 2 and a base shift
    // of 10 20, the point 5 5 goes to 10 10 and ends at 20 30.
    MultiplyMatrixReversed(placement, base, own);
    list_->setPlacement(i, placement);
    return true;
}

std::unique_ptr<PDFImageInfo> FormsPDFManager::GetImageInfo(int index) const {
    PDFXObject* f = list_ && index >= 0 && index < list_->count() ? list_->form(index) : nullptr;
    if (!f)
        return nullptr;
    return std::unique_ptr<PDFImageInfo>(f->getImageInfo(list_->base(index)));
}

bool FormsPDFManager::HasItem(int index) const {
    return list_ && list_->form(index) != nullptr;
}

// Registers the form in the page's resources under a free name and appends a stream that draws it.
// It does not add the form to list_; Paste does that, and BringToFront has moved the entry
// already.
bool FormsPDFManager::PlaceForm(PDFXObject& form, int32_t page) {
    // Only the current page has a preparation and an undo history; another page is taken as it is.
    if (page == page_)
        PreparePageChange();
    CosDoc cos = tool_->getCosDoc();
    char name[32] = {0};
    const double opacity = form.getToolTransparency();
    const int blend = form.getToolBlendMode();
    // An opacity of 0.99 or more with blend mode 0 is drawn without a graphics state.
    const bool transparent = opacity < 0.99 || blend != 0;
    DURING
    PageHolder holder(tool_->getPDDoc(), page);
    CosObj resources = pdfPageResources(cos, holder.obj());
    CosObj xobjects =
        pdfDictGetOrNewDict(cos, resources, atom("XObject"), {.indirect = true, .sizeHint = 4});
    // The search resumes after the last name given out on the same page, which saves testing all
    // names for each of many forms. With BC1 and BC2 taken, the form becomes BC3 and the next
    // search starts at 4.
    if (nameSearchPage_ != page) {
        nameSearchPage_ = page;
        nameSearchStart_ = 1;
    }
    for (int n = nameSearchStart_;; ++n) {
        std::snprintf(name, sizeof name, "%s%d", "BC", n);
        if (!pdfDictKnown(xobjects, name)) {
            nameSearchStart_ = n + 1;
            break;
        }
    }
    pdfDictPut(xobjects, name, form.object());
    // Name and parent are recorded in the form so that Detach and ShowAll can find its entry
    // again.
    form.setName(atom(name));
    form.addParent(xobjects);
    if (transparent) {
        CosObj states = pdfDictGetOrNewDict(cos, resources, atom("ExtGState"),
                                            {.indirect = true, .sizeHint = 2});
        char stateName[40];
        std::snprintf(stateName, sizeof stateName, "%sTra", name);
        pdfDictPut(states, stateName, BuildTransparencyGState(cos, opacity, blend));
    }
    HANDLER
    return false;
    END_HANDLER
    tool_->encloseContents(page);
    const std::string formName = pdfNameSyntax(name);
    // For BC3 the text is "/BC3 Do", or "q /BC3Tra gs /BC3 Do Q" when transparent. The q and Q
    // keep the graphics state from reaching content drawn later.
    std::string text = transparent ? "q /" + pdfNameSyntax((std::string(name) + "Tra").c_str()) + " gs /" + formName + " Do Q\n"
                                   : "/" + formName + " Do\n";
    DURING
    PageHolder holder(tool_->getPDDoc(), page);
    CosObj stream = pdfNewTextStream(cos, text, StreamPacking::Plain);
    CosObj contents = pdfDictGet(holder.obj(), "Contents");
    // Appended last, the mark paints over the earlier content. Anything but an array is replaced
    // by the new stream, so existing content must be in an array by now.
    if (CosObjGetType(contents) == CosArray)
        CosArrayInsert(contents, CosArrayLength(contents), stream);
    else
        pdfDictPut(holder.obj(), "Contents", stream);
    HANDLER
    return false;
    END_HANDLER
    return true;
}

// Hides the form by putting an empty one under its name in every parent. The contents still draw
// that name, so no content stream needs editing, and the name stays taken for the search in
// PlaceForm. One empty form serves all.
bool FormsPDFManager::Detach(PDFXObject& form) {
    if (!emptyForm_)
        emptyForm_ = std::make_unique<PDFXObject>(tool_->getCosDoc());
    DURING
    for (CosObj parent : form.parents())
        CosDictPut(parent, form.name(), emptyForm_->object());
    HANDLER
    END_HANDLER
    return true;
}

bool FormsPDFManager::Remove(int index) {
    if (!HasItem(index))
        return false;
    // Preparing tells the host the page changed, and its listeners may list the page anew:
    // the slot's form is looked up after it.
    PreparePageChange();
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    if (!f)
        return false;
    Detach(*f);
    return list_->Remove(index);
}

// Swaps the listed forms for empty ones; ShowAll reverses it from the name, parents and object
// each form keeps. The two belong in pairs, and the guards keep the swap from marking the document
// as changed.
bool FormsPDFManager::HideAll(PageViews views, PageNotice notice) {
    SaveFlagGuard guard(tool_->getPDDoc());
    for (int i = 0; list_ && i < list_->count(); ++i)
        if (PDFXObject* f = list_->form(i))
            Detach(*f);
    if (notice == PageNotice::Sent)
        tool_->notifyPageChanged(page_, views);
    return true;
}

bool FormsPDFManager::ShowAll(PageViews views, PageNotice notice) {
    SaveFlagGuard guard(tool_->getPDDoc());
    for (int i = 0; list_ && i < list_->count(); ++i)
        if (PDFXObject* f = list_->form(i)) {
            DURING
            for (CosObj parent : f->parents())
                CosDictPut(parent, f->name(), f->object());
            HANDLER
            END_HANDLER
        }
    if (notice == PageNotice::Sent)
        tool_->notifyPageChanged(page_, views);
    return true;
}

// Returns the form's new index, as the old one is no longer valid, or -1. The former drawing
// operator stays in the contents and draws an empty form, while a new one under a new name goes to
// the end.
int FormsPDFManager::BringToFront(int index) {
    if (!HasItem(index))
        return -1;
    PreparePageChange();
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    if (!f)
        return -1;
    Detach(*f);
    const int moved = list_->MoveToEnd(index);
    if (moved < 0 || !PlaceForm(*list_->form(moved), page_))
        return -1;
    return moved;
}

bool FormsPDFManager::SetMatrix(int index, const double placement[6]) {
    if (!list_ || !list_->form(index))
        return false;
    PreparePageChange();
    return list_->SetMatrix(index, placement);
}

double FormsPDFManager::GetOpacity(int index) const {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    return f ? f->getToolTransparency() : 1.0;
}

bool FormsPDFManager::HasMarkID(int index) const {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    return f && f->getKRVSID() != 0;
}

// Gives every form with the same mark ID on the other pages the position of this one, and returns
// how many were moved. A form without an ID returns 0.
int FormsPDFManager::TransferPosition(int index) {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    if (!f || f->getKRVSID() == 0)
        return 0;
    const ASInt32 id = f->getKRVSID();
    // The position as the user sees it: on the upright page, from the corner of what the page
    // shows. Every other page takes it from its own corner, whatever its turn and boxes.
    double crop[4];
    GetPageBox("CropBox", crop);
    double seen[6];
    // A mark at 110 220 on a page whose visible corner is 10 20 is kept as 100 200. On a page with
    // its corner at 5 5 it then lands at 105 205.
    std::copy(list_->placement(index), list_->placement(index) + 6, seen);
    seen[4] -= crop[0];
    seen[5] -= crop[1];
    // Forms that already hold a matrix of this page or of another page this transfer set: a
    // page that shares one of them with a page of another turn gets a copy of its own.
    std::set<ASUns64> taken;
    for (int i = 0; i < list_->count(); ++i)
        if (PDFXObject* g = list_->form(i))
            taken.insert(g->object().id);
    std::vector<PageChange> changed;
    int count = 0;
    // Each page asks whether other pages share its resources: one reading answers.
    PageReachRun reach(*tool_);
    for (int32_t p = 0; p < tool_->numPages(); ++p) {
        // The ID is looked up in the resources first, so pages without the mark are neither
        // captured nor changed.
        if (p == page_ || !pageHoldsMarkId(p, id))
            continue;
        // Reports the page as done however the iteration ends, including through continue.
        struct Done {
            PageReachRun& reach;
            int32_t page;
            ~Done() { reach.pageDone(page); }
        } done{reach, p};
        // Captured before prepareOtherPage touches the page. A page that cannot be captured is
        // skipped, as its change could not be undone.
        auto before = std::make_shared<PageRestorePoint>();
        if (!before->capture(tool_->getPDDoc(), p))
            continue;
        // Scan and corner must come after this: they have to describe the upright page with its
        // own resources, which is the one being edited.
        prepareOtherPage(p);
        const std::unique_ptr<PDFFormsList> other = scanOtherPage(p, nullptr);
        double corner[4];
        displayBox(p, "CropBox", corner, PDFTool::BoxAs::Written);
        double placement[6];
        std::copy(seen, seen + 6, placement);
        placement[4] += corner[0];
        placement[5] += corner[1];
        int here = 0;
        for (int i = 0; i < other->count(); ++i) {
            PDFXObject* g = other->form(i);
            if (!g || g->getKRVSID() != id)
                continue;
            // If pages 2 and 3 share a form, page 2 enters its object and moves it; on page 3 the
            // insert fails and the form is copied first. A form shared with the current page is in
            // the set from the start.
            if (!taken.insert(g->object().id).second && !ownCopy(*other, i))
                continue;
            other->SetMatrix(i, placement);
            // ownCopy may have put another object into the slot, so its number is entered too.
            taken.insert(other->form(i)->object().id);
            ++here;
        }
        if (here == 0)
            continue;
        changed.push_back({p, std::move(before)});
        count += here;
        tool_->notifyPageChanged(p, PageViews::Kept);
    }
    // One undo takes every page back as it was.
    if (!changed.empty() && depth_ > 0 && pushUndoState())
        undo_.front().others = std::move(changed);
    return count;
}

// Looks at the page's resources only, without parsing its contents. A page that cannot be read
// counts as not holding the mark.
bool FormsPDFManager::pageHoldsMarkId(int32_t page, ASInt32 id) {
    PDFXObjSet set(20);
    DURING
    PageHolder holder(tool_->getPDDoc(), page);
    set.readCategory(PDPageGetCosResources(holder.get()));
    HANDLER
    return false;
    END_HANDLER
    for (int i = 0; i < set.count(); ++i)
        if (set.xobject(i)->getKRVSID() == id)
            return true;
    return false;
}

void FormsPDFManager::prepareOtherPage(int32_t page) {
    // Marks changed on that page never move on another, and the page is upright, as its
    // first change leaves every page.
    if (!info_.hasErrors() && !tool_->isPDFVT() && tool_->numPages() > 1)
        tool_->makeResourcesUnique(page, page);
    NormalizePage(nullptr, page, OffOrigin::Left);
}

bool FormsPDFManager::ownCopy(PDFFormsList& list, int index) {
    PDFXObject* g = list.form(index);
    CosObj copy;
    DURING
    copy = pdfCopyStream(tool_->getCosDoc(), g->object());
    for (CosObj parent : g->parents())
        CosDictPut(parent, g->name(), copy);
    HANDLER
    return false;
    END_HANDLER
    auto fresh = std::make_unique<PDFXObject>(g->name(), copy);
    fresh->copyParents(*g);
    double placement[6];
    std::copy(list.placement(index), list.placement(index) + 6, placement);
    // The slot keeps the transformation where the form is drawn.
    return list.Replace(index, fresh.release(), placement);
}

bool FormsPDFManager::Copy() {
    if (!tool_ || !list_ || page_ < 0 || page_ >= tool_->numPages())
        return false;
    // The whole list is cloned, selection included; Paste later takes only the selected entries.
    // Placements are stored relative to the corner of the trim box, so that marks keep their
    // distance from it on a page with other boxes: 110 with a trim edge at 10 is kept as 100, and
    // pasted where the edge is at 20 it becomes 120.
    clipboard_.reset(list_->Clone());
    double trim[4] = {0, 0, 0, 0};
    GetPageBox("TrimBox", trim);
    for (int i = 0; i < clipboard_->count(); ++i)
        clipboard_->offsetPlacement(i, -trim[0], -trim[1]);
    return true;
}

bool FormsPDFManager::Paste() {
    if (!clipboard_ || !tool_ || !list_)
        return false;
    list_->SelectAll(false);
    // Prepared before the trim box is read and before any form is placed, so the placements refer
    // to the upright page.
    PreparePageChange();
    double trim[4] = {0, 0, 0, 0};
    GetPageBox("TrimBox", trim);
    bool result = true;
    CosDoc cos = tool_->getCosDoc();
    for (int i = 0; i < clipboard_->count(); ++i) {
        PDFXObject* source = clipboard_->form(i);
        if (!source || !clipboard_->selected(i))
            continue;
        CosObj copy;
        DURING
        copy = pdfCopyStream(cos, source->object());
        HANDLER
        result = false;
        continue;
        END_HANDLER
        auto form = std::make_unique<PDFXObject>(ASAtomNull, copy);
        double placement[6];
        std::copy(clipboard_->placement(i), clipboard_->placement(i) + 6, placement);
        placement[4] += trim[0];
        placement[5] += trim[1];
        // PlaceForm writes no transformation into the contents, so the form's own matrix has to
        // carry the full placement.
        form->setMatrix(placement);
        result = PlaceForm(*form, page_);
        if (result) {
            // The list takes over the form here. If placing failed, the form is still owned by the
            // local pointer and is deleted with it.
            const int added = list_->Add(form.release(), placement, nullptr);
            list_->CopyItemData(added, *clipboard_, i);
        }
    }
    RefreshPage();
    return result;
}

bool FormsPDFManager::ExtractToPage(PDFTool& other, int index) {
    PDFXObject* f = list_ ? list_->form(index) : nullptr;
    if (!f)
        return false;
    const int32_t page = other.createPageFromForm(*f, other.numPages() - 1);
    if (page < 0)
        return false;
    DURING
    PageHolder holder(other.getPDDoc(), page);
    CosDoc cos = other.getCosDoc();
    // The tool settings and the matrix are stored on the new page as well, the settings as a copy
    // made for the other document.
    CosObj tools = pdfDictGet(f->object(), "KRVS_Tools");
    if (CosObjGetType(tools) == CosDict)
        pdfDictPut(holder.obj(), "KRVS_Tools", pdfCopyObject(cos, tools));
    double m[6];
    if (f->getMatrix(m))
        pdfDictPut(holder.obj(), "KRVS_Matrix", pdfNewNumberArray(cos, 6, m, CosStorage::Direct));
    HANDLER
    return false;
    END_HANDLER
    return true;
}

// ---------------------------------------------------------------------------------------------
// History

void FormsPDFManager::SetUndoDepth(int n) {
    // The depth only grows, and growing discards both histories. The vectors keep exactly this
    // many entries, newest first; an entry without a snapshot is an empty slot.
    if (n <= depth_)
        return;
    undo_.clear();
    redo_.clear();
    undo_.resize(size_t(n));
    redo_.resize(size_t(n));
    depth_ = n;
}

void FormsPDFManager::ClearUndo() {
    // The entries are emptied but stay in place, because pushUndoState and moveHistory remove the
    // last one before inserting and need the vectors at full depth.
    for (UndoEntry& e : undo_)
        e = UndoEntry{};
    for (UndoEntry& e : redo_)
        e = UndoEntry{};
    // Without a history to go back through, the next change starts a new one from the page
    // as it then is.
    prepared_ = false;
    original_.reset();
}

// Call before the change: the entry holds the state to return to. Preparing comes first, so the
// snapshot matches the prepared page, and clearing the changed area comes last, so it then gathers
// only what the coming change touches.
void FormsPDFManager::SaveUndoState() {
    PreparePageChange();
    pushUndoState();
    if (list_)
        list_->setChangedEmpty();
}

bool FormsPDFManager::pushUndoState() {
    bool pushed = false;
    if (depth_ > 0 && list_) {
        CosDoc cos = tool_->getCosDoc();
        DURING
        PageHolder holder(tool_->getPDDoc(), page_);
        CosObj resources = pdfPageResources(cos, holder.obj());
        // A new change makes the undone ones unreachable.
        for (UndoEntry& e : redo_)
            e = UndoEntry{};
        // The oldest state drops out for the new one, which keeps the length at depth_.
        undo_.pop_back();
        undo_.insert(undo_.begin(), UndoEntry{});
        list_->PrepareSnapshot(tool_.get());
        UndoEntry& entry = undo_.front();
        entry.snapshot.reset(list_->Clone());
        entry.contents = shallowCopy(cos, pdfDictGet(holder.obj(), "Contents"));
        entry.xobjects = shallowCopy(cos, pdfDictGet(resources, "XObject"));
        // The snapshot's forms must point to the copied dictionary, since that is the one the page
        // gets when this entry is restored.
        entry.snapshot->SetParents(entry.xobjects);
        // The first state saved after the page was prepared puts it back whole.
        if (original_) {
            // Moved out of original_, so only one entry holds the unprepared page. Its prepared
            // value is false because undoing it leaves a page that the next change must prepare
            // again.
            entry.whole = std::move(original_);
            entry.prepared = false;
        }
        pushed = true;
        HANDLER
        END_HANDLER
    }
    return pushed;
}

// Undo and Redo are the same exchange in opposite directions: the current state goes to the front
// of one history and the front entry of the other becomes current. An empty history returns false.
bool FormsPDFManager::moveHistory(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to,
                                  double area[4]) {
    // The restored resources may free names below the search start: search from BC1 again.
    nameSearchPage_ = -1;
    if (from.empty() || !from.front().snapshot)
        return false;
    // A page put back whole is kept whole for the way back, and so are the other pages a
    // position transfer changed.
    std::shared_ptr<PageRestorePoint> now;
    // Every capture is made before the page, the list or the histories are touched, so a failure
    // here returns with all of them as they were.
    if (from.front().whole) {
        now = std::make_shared<PageRestorePoint>();
        if (!now->capture(tool_->getPDDoc(), page_))
            return false;
    }
    std::vector<PageChange> othersNow;
    for (const PageChange& c : from.front().others) {
        auto point = std::make_shared<PageRestorePoint>();
        if (!point->capture(tool_->getPDDoc(), c.page))
            return false;
        othersNow.push_back({c.page, std::move(point)});
    }
    CosDoc cos = tool_->getCosDoc();
    DURING
    PageHolder holder(tool_->getPDDoc(), page_);
    CosObj resources = pdfPageResources(cos, holder.obj());
    to.pop_back();
    to.insert(to.begin(), UndoEntry{});
    list_->PrepareSnapshot(tool_.get());
    UndoEntry& pushed = to.front();
    // Kept without copying, unlike in pushUndoState: on the plain path below the page gets the
    // saved objects in place of these and no longer edits them.
    pushed.contents = pdfDictGet(holder.obj(), "Contents");
    pushed.xobjects = pdfDictGet(resources, "XObject");
    pushed.snapshot = std::move(list_);
    pushed.whole = now;
    pushed.prepared = prepared_;
    pushed.others = std::move(othersNow);
    UndoEntry taken = std::move(from.front());
    list_ = std::move(taken.snapshot);
    // The restore point brings back the complete page, boxes and rotation included, so the
    // contents and XObject copies of the entry are not used on this path.
    if (taken.whole) {
        // The page's own tag is no form: a page put back whole keeps the tag it has now.
        char tag[128] = {0};
        pdfGetTagName(holder.obj(), tag, sizeof tag);
        taken.whole->restore();
        char restored[128] = {0};
        pdfGetTagName(holder.obj(), restored, sizeof restored);
        if (std::strcmp(tag, restored) != 0)
            pdfSetTagName(holder.obj(), tag);
        // Undoing the first change sets this to false, and redoing it sets it to true again from
        // the value stored with the pushed entry.
        prepared_ = taken.prepared;
        original_.reset();
        // Needed after the restore, which may leave the page with another XObject dictionary than
        // the one the snapshot's forms name.
        reparentList();
        list_->SyncMatrices();
    } else {
        list_->SyncMatrices();
        // A null object records that the page had no such entry, so the key is removed rather than
        // set.
        if (CosObjGetType(taken.contents) != CosNull)
            pdfDictPut(holder.obj(), "Contents", taken.contents);
        else
            pdfDictRemove(holder.obj(), "Contents");
        if (CosObjGetType(taken.xobjects) != CosNull)
            pdfDictPut(resources, "XObject", taken.xobjects);
        else
            pdfDictRemove(resources, "XObject");
    }
    for (const PageChange& c : taken.others) {
        c.before->restore();
        tool_->notifyPageChanged(c.page, PageViews::Kept);
    }
    // The used entry goes and an empty one is added at the end, so this history keeps its length
    // too.
    from.erase(from.begin());
    from.emplace_back();
    // The area to redraw has to cover both states: where the marks were and where they are now.
    list_->widenChanged(pushed.snapshot->changedArea());
    HANDLER
    return false;
    END_HANDLER
    if (area)
        std::copy(list_->changedArea(), list_->changedArea() + 4, area);
    RefreshPage();
    return true;
}

bool FormsPDFManager::Undo(double area[4]) {
    return moveHistory(undo_, redo_, area);
}

bool FormsPDFManager::Redo(double area[4]) {
    return moveHistory(redo_, undo_, area);
}

// Notifies the host in every case, but repaints the view only where the list records a changed
// area; an empty or inverted area repaints nothing.
void FormsPDFManager::RefreshPage() {
    tool_->notifyPageChanged(page_, PageViews::Redrawn);
    const double* area = list_ ? list_->changedArea() : nullptr;
    if (!pageView_ || !area || area[0] >= area[2] || area[1] >= area[3])
        return;
    DURING
    const ASFixedRect rect{DoubleToFixed(area[0]), DoubleToFixed(area[3]), DoubleToFixed(area[2]),
                           DoubleToFixed(area[1])};
    AVDevRect device;
    AVPageViewRectToDevice(pageView_, &rect, &device);
    // One pixel more on each side covers edges that rounding to device pixels would leave
    // unpainted.
    device.left -= 1;
    device.top -= 1;
    device.right += 1;
    device.bottom += 1;
    AVPageViewInvalidateRect(pageView_, &device);
    HANDLER
    END_HANDLER
}
