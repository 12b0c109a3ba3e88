// CMMColInfo: the object page. The page is parsed into the trapping page model (one layer per
// painted object); a click selects the topmost object at the point and "next" the one below it.
// The selection is described, and a selected image or shading can be converted, re-profiled,
// expanded from Indexed or recompressed on its own. The colour module is opened once per
// parameter set, with the document's output-intent profile in a temporary file of its own when
// the set wants it.
#include "tools/colour_management/cmm_col_info.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "color/profile_inspection.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_hdl_id.h"
#include "graphics/obj_mask.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/image_layer.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/page.h"
#include "trapping/shade_layer.h"
#include "view/page_view_drawing.h"

using namespace cosnames;

namespace {

// An inch is 72 points or 25400 micrometres, so a layer box edge at 25400 comes out as 72 points.
// Page::kMicrometresPerPoint does the opposite for the points that come in from the view.
constexpr double kPointsPerMicrometre = 72.0 / 25400.0;
constexpr char kIntentProfilePrefix[] = "KRVS_XTRG_C";

// Any object may be passed, a null one included: whatever is not a dictionary or stream is left
// alone, so convertSelected can clean up without knowing how far it got. A host error while
// removing ends the removal quietly.
void removeObjectMarkers(CosObj obj) {
    const CosType t = CosObjGetType(obj);
    if (t != CosDict && t != CosStream)
        return;
    pdfTry([&] {
        CosDictRemoveKeyString(obj, "KRVS_RI");
        CosDictRemoveKeyString(obj, "KRVSCMMDone");
    });
}

// Line and curve callbacks of an outline walk drawing into a page view (the walk hands out
// points).
void drawOutlineLine(double* x0, double* y0, double* x1, double* y1, void* data) {
    // The walk knows nothing of page views, so data has to be the PageViewCurveContext that
    // drawSelection hands to walkPath; the cast relies on it.
    PageViewDrawSegment(*x0, *y0, *x1, *y1, *static_cast<PageViewCurveContext*>(data));
}

void drawOutlineCurve(double* x0, double* y0, double* x1, double* y1, double* x2, double* y2,
                      double* x3, double* y3, void* data) {
    PageViewDrawCurve(*x0, *y0, *x1, *y1, *x2, *y2, *x3, *y3,
                      *static_cast<PageViewCurveContext*>(data));
}

// The bounding box of a layer in points (x0, y0, x1, y1); false without one.
bool layerBoxInPoints(Layer& layer, double rect[4]) {
    // getBBox hands out a reference that is released below, once the four edges are read. Without
    // a box, rect keeps what the caller had in it.
    ObjRect* box = layer.getBBox();
    if (!box)
        return false;
    rect[0] = box->x0 * kPointsPerMicrometre;
    rect[1] = box->y0 * kPointsPerMicrometre;
    rect[2] = box->x1 * kPointsPerMicrometre;
    rect[3] = box->y1 * kPointsPerMicrometre;
    Object::Release(box);
    return true;
}

} // namespace

// ---- parameter set and colour module ----

void CMMColInfo::setParameterSet(CmmPara* para, const SColTable* inkTable,
                                 const SColTable* extraInks) {
    // This has to come first: it resets runInks_ as well, so a table built before it would be
    // lost. It also drops the handle and transforms that were made for the previous set.
    releaseColorModule();
    para_ = para;
    if (inkTable) {
        // The run works on a copy, so merging the extra inks and adding process colours below
        // leave the caller's table as it was.
        runInks_ = std::make_unique<SColTable>(*inkTable);
        if (extraInks)
            runInks_->merge(*extraInks, SColTable::Merged::All);
    } else if (extraInks) {
        runInks_ = std::make_unique<SColTable>(*extraInks);
    }
    // Inks found by the scan take over the values of the run ink with the same name. Unnamed inks
    // and those without a counterpart keep their own. This happens before the process colours are
    // added, so it sees just the inks the caller passed.
    if (runInks_ && matchInks_)
        for (int i = 0; i < matchInks_->getCount(); ++i) {
            SColor* match = matchInks_->at(i);
            if (const SColor* run = match->getName() ? runInks_->find(match->getName()) : nullptr)
                match->copyValues(*run);
        }
    // Without a parameter set nothing is made up: the run table then exists only if the caller
    // gave one, and inks_ may end up null.
    if (para) {
        if (inkTable)
            para->setColorTable(*inkTable);
        if (!runInks_) {
            runInks_ = std::make_unique<SColTable>(6);
            runInks_->output = para->spotMap ? 1 : 0;
        }
        // The table is completed whichever way it came about. "All" and "None" are looked up
        // first, so an entry that came with the caller's inks is kept and not entered twice.
        runInks_->addProcessColors();
        if (!runInks_->contains("All"))
            runInks_->addUnique("All", -1);
        if (!runInks_->contains("None"))
            runInks_->addUnique("None", -1);
    }
    // inks_ borrows the table that runInks_ owns. Whoever replaces or resets runInks_ must set
    // inks_ again, as releaseColorModule does.
    inks_ = runInks_.get();
}

// The module is opened on first need and kept until releaseColorModule, so repeated conversions
// under one parameter set share it. A parameter set and a document are required, and a failure at
// any step releases what was already set up.
bool CMMColInfo::openColorModule() {
    if (cmm_)
        return true;
    if (!para_ || !doc_)
        return false;
    cmm_ = ObjRef<CMM_Hdl>::adopt(new (std::nothrow) CMM_Hdl(info_, name_.c_str()));
    transforms_.clear();
    // The output intent is exported before checkProfiles runs, so that the target profile's path
    // and name are already set by then. The null test covers the non-throwing allocation above.
    if (!cmm_ || !exportOutputIntent()) {
        releaseColorModule();
        return false;
    }
    // With no page parsed, pageModelNumber_ is -1 and the check runs on page 0; with page 4 in the
    // model it runs on 4 to 4.
    const int32_t page = std::max<int32_t>(pageModelNumber_, 0);
    uint8_t links[9] = {};
    if (!checkProfiles(page, page, links)) {
        releaseColorModule();
        return false;
    }
    return true;
}

// A missing profile is no failure here: the function returns true with or without one, and an
// empty intentProfilePath_ with a null targetProfilePath_ tells that there is none.
bool CMMColInfo::exportOutputIntent() {
    intentProfilePath_.clear();
    intentProfileName_.clear();
    targetProfilePath_ = targetProfileName_ = nullptr;
    if (!para_ || (!para_->pdfxTarget && !para_->pdfxSource) || !tool_)
        return true;
    // A name of its own, made exclusively: two documents never share one profile file.
    std::string file = name_ + "/" + kIntentProfilePrefix + "XXXXXX.icc";
    // mkstemps replaces the six X characters in place and creates the file; 4 is the length of the
    // ".icc" suffix that it must leave alone. The descriptor is closed right away because the
    // exporter writes by path.
    const int fd = ::mkstemps(file.data(), 4);
    if (fd < 0)
        return true;
    ::close(fd);
    bool found = false;
    char description[257] = {};
    if (tool_->exportOutputIntentProfile(&found, description, file.c_str()) && found) {
        intentProfilePath_ = file;
        intentProfileName_ = description;
        // These pointers refer to the characters inside the two strings above. Changing either
        // string without setting the pointers again would leave them dangling, which is why they
        // are cleared together here and in releaseColorModule.
        targetProfilePath_ = intentProfilePath_.c_str();
        targetProfileName_ = intentProfileName_.c_str();
    } else {
        // The file exists since mkstemps made it, so it has to go again when the document yields
        // no profile.
        std::remove(file.c_str());
    }
    return true;
}

// Undoes setParameterSet and openColorModule except for para_, which stays. It may be called when
// nothing is open: the resets then have no effect, and the empty path skips the file removal.
void CMMColInfo::releaseColorModule() {
    cmm_ = ObjRef<CMM_Hdl>();
    transforms_.clear();
    target_.reset();
    defaultCMYK_.reset();
    defaultRGB_.reset();
    defaultGray_.reset();
    // The default spaces go back to "not read", together with the object they were read for, so
    // that nothing kept from one parameter set is taken for the next.
    defaultsFor_ = CosNewNull();
    defaultsRead_ = false;
    blackSeparation_.reset();
    allSeparation_.reset();
    inks_ = nullptr;
    runInks_.reset();
    // The file must be removed before the path is cleared, since the path is the only record of
    // its name kept here.
    if (!intentProfilePath_.empty())
        std::remove(intentProfilePath_.c_str());
    intentProfilePath_.clear();
    intentProfileName_.clear();
    targetProfilePath_ = targetProfileName_ = nullptr;
}

// ---- selection ----

namespace {

// What reading a page into its model enters there that holds nothing: a resource category for
// the images the page paints inline. Noted before the reading and taken out after it, so that
// a pick leaves the page as it was (the images' views stay in the model, not in the page).
class EmptyReadAdditions {
public:
    // Notes the names of the resource categories the page has before it is read. If getting the
    // resources raises an error, resources_ stays null and takeOut does nothing.
    explicit EmptyReadAdditions(PDPage page) {
        pdfTry([&] {
            resources_ = PDPageGetCosResources(page);
            for (const PDFEntry& e : pdfEntries(resources_))
                categories_.insert(ASAtomGetString(CosNameValue(e.key)));
        });
    }
    void takeOut() const {
        pdfTry([&] {
            if (CosObjGetType(resources_) != CosDict)
                return;
            // A key goes only if it is new, holds a dictionary and that dictionary is empty. If
            // the reading added an empty XObject category it is removed, whereas an empty category
            // the page already had, or a new one with an entry in it, stays.
            pdfDictRemoveKeysIf(resources_, [&](ASAtom key) {
                const CosObj value = CosDictGet(resources_, key);
                return !categories_.count(ASAtomGetString(key)) &&
                       CosObjGetType(value) == CosDict && pdfDictSize(value) == 0;
            });
        });
    }

private:
    CosObj resources_ = CosNewNull();
    std::set<std::string> categories_;
};

} // namespace

// selected_ points to a layer of the model, so it must be cleared along with it. The number -1
// marks that no page is parsed.
void CMMColInfo::releasePageModel() {
    pageModel_ = ObjRef<Page>();
    pageModelNumber_ = -1;
    selected_ = nullptr;
}

// The parsed page is kept between picks, so stepping through objects on one page parses it once; a
// pick on another page drops the model and the selection with it. The point is converted to
// micrometres, the unit of the model.
void CMMColInfo::selectObjectAt(int32_t page, double x, double y, PickFrom from) {
    // Read before anything touches the page: parsing can add to its resources, and keepChangedMark
    // at the end needs to know whether the document was already changed, so that a mere click does
    // not mark it.
    const bool hadChanges = documentChanged();
    const double ux = x * Page::kMicrometresPerPoint, uy = y * Page::kMicrometresPerPoint;
    if (pageModel_ && pageModelNumber_ != page)
        releasePageModel();
    if (!pageModel_) {
        // Messages of the reading are collected here and not shown to the user; an error among
        // them makes the model unusable, and it is released below.
        AnyInfo sink;
        // Optional because acquiring the page may raise a host error; there is then nothing noted
        // and nothing to take out.
        std::optional<EmptyReadAdditions> additions;
        pdfTry([&] {
            PageHolder holder(doc_, page);
            additions.emplace(holder.get());
        });
        auto* made =
            new Page(doc_, page, &sink, name_.c_str(), givenName_.c_str(), Page::Thumbs::Unused,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2);
        pageModel_ = ObjRef<Page>::adopt(made);
        if (sink.hasErrors() || !made->root())
            releasePageModel();
        else
            pageModelNumber_ = page;
        // Done after a failed reading too, as that may already have added to the page before it
        // stopped.
        if (additions)
            additions->takeOut();
        selected_ = nullptr;
    }
    if (pageModel_) {
        // A newly parsed page has no selection, so AfterSelected then starts at the top just like
        // First. With A lying over B and A selected, the search goes on below A and finds B.
        Layer* below = from == PickFrom::AfterSelected && selected_ ? selected_ : nullptr;
        selected_ = pageModel_->topmostHit(ux, uy, 0.001, below);
    }
    keepChangedMark(hadChanges);
}

// Walks the same chain as repeated picks but leaves selected_ alone. With A over B, the first
// round finds B below A and counts 1, the second finds nothing below B and counts 2, and the loop
// ends.
int32_t CMMColInfo::objectsAtPoint(double x, double y) const {
    if (!pageModel_)
        return 0;
    const double ux = x * Page::kMicrometresPerPoint, uy = y * Page::kMicrometresPerPoint;
    int32_t count = 0;
    // Bounded by the page's leaves: a walk that does not move on ends.
    for (Layer* hit = pageModel_->topmostHit(ux, uy, 0.001, nullptr); hit && count < 100000;
         ++count) {
        Layer* below = pageModel_->topmostHit(ux, uy, 0.001, hit);
        if (below == hit)
            break;
        hit = below;
    }
    return count;
}

// The order of the tests decides where a layer answers to more than one. The pattern test comes
// before stroke and text, so text painted with a pattern is kPatternObject; masks are tested
// before images, and raster image forms before forms.
int32_t CMMColInfo::selectedKind() const {
    Layer* l = selected_;
    if (!l)
        return kNoObject;
    if (l->isColorLayer()) {
        LayerColor* c = l->getLayerColor();
        if (c && c->kind() == PDFCSpace::kPattern)
            return kPatternObject;
        if (l->isStroke())
            return kStrokedPath;
        if (l->isText())
            return kText;
        return kFilledPath;
    }
    if (l->isImageMask())
        return kImageMask;
    if (l->isImageLayer())
        return kImage;
    if (l->isShadeLayer())
        return kShading;
    if (l->isBlendLayer())
        return kBlend;
    if (l->isRasterImageForm())
        return kRasterImageForm;
    if (l->isFormLayer())
        return kForm;
    return kUndetermined;
}

// Hands the caller a colour to release, even when nothing is selected, so the result needs no null
// test for that case. The output values are first set to neutral ones and then filled from the
// selected layer; description and resolution may be null.
LayerColor* CMMColInfo::colorAtPoint(double x, double y, int32_t* bitsPerComponent, bool* overprint,
                                     int32_t* kind, CountAs* as, std::string* description,
                                     double* resolution, Layer::ImageSample sample) {
    const bool hadChanges = documentChanged();
    *kind = kUndetermined;
    *bitsPerComponent = 0;
    *overprint = false;
    *as = CountAs::Graphics;
    if (description)
        description->clear();
    if (resolution)
        *resolution = 0;
    LayerColor* colour = nullptr;
    if (selected_ && pageModel_) {
        colour = selected_->getTrapColor(x * Page::kMicrometresPerPoint,
                                         y * Page::kMicrometresPerPoint, sample);
        *bitsPerComponent = selected_->bitsPerComponent();
        *overprint = selected_->isOverprint();
        *kind = selectedKind();
        // Only an image XObject counts as Images; an inline image keeps Graphics. The resolution
        // is read for both, unless the colour is Lab-like or absent, and the lower of the two
        // directions is given: 300 by 150 yields 150.
        if (selected_->isImageLayer() && !selected_->isImageMask()) {
            if (selected_->isXImage())
                *as = CountAs::Images;
            if (resolution && colour && !colour->isLabLike()) {
                if (PDFImageInfo* image = static_cast<ImageLayer*>(selected_)->makeImageInfo()) {
                    double rx = 0, ry = 0;
                    image->getResolution(&rx, &ry);
                    *resolution = std::min(rx, ry);
                    // makeImageInfo hands over a new object, so it is deleted here;
                    // getSelectedImageInfo passes the same duty on to its caller.
                    delete image;
                }
            }
        }
    }
    // Reached without a selection, or when the selected layer gives no colour at the point. In the
    // second case the kind found above is kept, so the caller can tell the two apart.
    if (!colour) {
        if (!selected_)
            *kind = kNoObject;
        colour = new LayerColor(0.0, 0.0, 0.0, 0.0, atom("RelativeColorimetric"));
    }
    if (description) {
        // The text depends on the kind of space: a white point, a profile's description, or the
        // alternate colour of a tint. Device spaces, and data that cannot be read, leave it empty.
        PDFCSpace& space = colour->space();
        char text[160] = {};
        switch (space.kind()) {
        case PDFCSpace::kCalGray:
        case PDFCSpace::kCalRGB:
        case PDFCSpace::kLab: {
            double white[3] = {};
            if (space.getWhitePoint(white))
                std::snprintf(text, sizeof text, "[%.2lf  %.2lf  %.2lf]", white[0], white[1],
                              white[2]);
            break;
        }
        case PDFCSpace::kICCBased: {
            std::vector<ASUns8> bytes;
            char desc[257] = {};
            // The description may fill 256 characters, but text holds 160 bytes, so the precision
            // cuts it to 159 and leaves room for the terminating zero.
            if (space.readProfile(bytes) && !bytes.empty() &&
                readICCProfileDesc(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()), desc,
                                   nullptr))
                std::snprintf(text, sizeof text, "%.*s", int(sizeof text - 1), desc);
            break;
        }
        case PDFCSpace::kSeparation:
        case PDFCSpace::kDeviceN: {
            ASAtom names[PDFCSpace::kMaxComponents] = {};
            PDFCSpace alternate;
            PDFFunc* function = nullptr;
            // The function comes as a raw pointer that belongs to this code, hence the unique_ptr
            // around it. Running the colour's own tints through it gives what the spot looks like
            // in the alternate space.
            if (space.getTintTransform(names, alternate, &function) && function) {
                std::unique_ptr<PDFFunc> owned(function);
                double in[PDFCSpace::kMaxComponents] = {};
                colour->GetComponents(in);
                double out[PDFCSpace::kMaxComponents] = {};
                if (owned->evaluate(in, out)) {
                    // Lab is tested before the component count because it has three components too
                    // and would otherwise be shown as RGB. A single gray value is turned into ink:
                    // 0.25 is shown as K: 75.0%. Four values are ink already, so 0.25 is shown as
                    // 25.0%. Other counts leave the text empty.
                    const int n = alternate.components();
                    if (alternate.isLab())
                        std::snprintf(text, sizeof text, "L: %.1lf  a: %.1lf  b: %.1lf", out[0],
                                      out[1], out[2]);
                    else if (n == 1)
                        std::snprintf(text, sizeof text, "K: %.1lf%%", (1 - out[0]) * 100);
                    else if (n == 4)
                        std::snprintf(text, sizeof text,
                                      "C: %.1lf%%  M: %.1lf%%  Y: %.1lf%%  K: %.1lf%%",
                                      out[0] * 100, out[1] * 100, out[2] * 100, out[3] * 100);
                    else if (n == 3)
                        std::snprintf(text, sizeof text, "R: %.1lf%%  G: %.1lf%%  B: %.1lf%%",
                                      out[0] * 100, out[1] * 100, out[2] * 100);
                }
            }
            break;
        }
        default:
            break;
        }
        *description = text;
    }
    keepChangedMark(hadChanges);
    return colour;
}

// ---- single-object operations ----

bool CMMColInfo::isImageSelected() const {
    return selected_ && selected_->isImageLayer() && !selected_->isImageMask();
}

// Narrower than isImageSelected: an inline image is an image but no XObject, so there is no
// resource entry that a converted one could replace. Shadings count as well, painted directly or
// through a pattern.
bool CMMColInfo::canConvertSelected() const {
    if (!pageModel_ || !selected_)
        return false;
    return (selected_->isXImage() && !selected_->isImageMask()) || selected_->isShadeLayer();
}

PDFImageInfo* CMMColInfo::getSelectedImageInfo() const {
    if (!isImageSelected())
        return nullptr;
    return static_cast<ImageLayer*>(selected_)->makeImageInfo();
}

// Converts the selected object, finds the page's resource entry that holds it and puts the result
// there in its place. Other kinds of object return true untouched; canConvertSelected tells
// beforehand whether there is anything to convert.
bool CMMColInfo::convertSelected(PageViews views) {
    if (!pageModel_ || !selected_)
        return false;
    const bool image = selected_->isXImage() && !selected_->isImageMask();
    const bool shading = selected_->isShadeLayer();
    if (!image && !shading)
        return true;
    if (!openColorModule())
        return false;
    PDPage page = pageModel_->pdPage();
    // Both live outside the guarded part so that the markers can be taken off them even when a
    // host error breaks it off.
    CosObj original = CosNewNull();
    CosObj converted = CosNewNull();
    bool ok = false;
    ASErrorCode hostError = 0;
    const bool frame = pdfTry(
        [&] {
            readDefaultColorSpaces(pageModel_->resources());
            if (image) {
                original = selected_->getCosObject();
                auto* layer = static_cast<ImageLayer*>(selected_);
                const ASAtom intent = layer->attrs().intent;
                // The intent in force where the page paints the image is not part of the image
                // object, so it is left there as a marker during the conversion. An Intent of the
                // image's own takes precedence, and no marker is then written.
                if (!pdfDictKnown(original, "Intent") && intent != ASAtomNull)
                    CosDictPutKeyString(original, "KRVS_RI", CosNewName(cos_, false, intent));
                PDFXObjSet xobjects(20);
                // The set is read afresh from the page to find the entry by object identity. If
                // none matches, ok stays false and the conversion is reported as failed.
                xobjects.readPage(page, {.recordUse = true});
                for (int i = 0; i < xobjects.count(); ++i) {
                    PDFResObj* item = xobjects.at(i);
                    if (!CosObjEqual(item->object(), original))
                        continue;
                    bool changed = false;
                    // The name is set for the duration of this one call and cleared right after,
                    // so that no later conversion sees it.
                    imageName_ = item->name();
                    ok = convertImage(original, -1, &converted, &changed);
                    imageName_ = ASAtomNull;
                    if (ok && changed && CosObjGetType(converted) == CosStream)
                        item->replaceInParents(converted);
                    else
                        converted = CosNewNull();
                    break;
                }
            } else {
                auto* layer = static_cast<ShadeLayer*>(selected_);
                if (!layer->shade())
                    return;
                // The colour is fetched for its rendering intent alone, so the point does not
                // matter; adopting it releases it at the end of the block.
                ObjRef<LayerColor> look = ObjRef<LayerColor>::adopt(
                    layer->getTrapColor(0, 0, Layer::ImageSample::FromView));
                const ASAtom intent = look ? look->renderingIntent() : ASAtomNull;
                bool overprint = false;
                if (layer->pattern()) {
                    original = layer->pattern()->object();
                    PDFPtrnSet patterns(20);
                    patterns.readPage(page, {.recordUse = true});
                    for (int i = 0; i < patterns.count(); ++i) {
                        PDFPattern* item = patterns.pattern(i);
                        if (!CosObjEqual(item->object(), original))
                            continue;
                        // The marker belongs on the shading and not on the pattern. It is removed
                        // within the loop because the final cleanup covers just original, which is
                        // the pattern here, and converted.
                        CosObj shadingObj = item->getShading();
                        if (intent != ASAtomNull && !pdfDictKnown(shadingObj, "Intent"))
                            CosDictPutKeyString(shadingObj, "KRVS_RI",
                                                CosNewName(cos_, false, intent));
                        std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, shadingObj));
                        CosObj shadingOut = CosNewNull();
                        ok = shade && convertShading(*shade, original, &shadingOut, &overprint);
                        removeObjectMarkers(shadingObj);
                        removeObjectMarkers(shadingOut);
                        // No new shading and no overprint means that nothing needs to change: ok
                        // stays true and the page keeps its pattern. A failed conversion leaves by
                        // the same way with ok false.
                        if (!ok || (CosObjGetType(shadingOut) == CosNull && !overprint))
                            break;
                        // The converted shading goes into a copy of the pattern: other pages
                        // may paint the pattern as it is.
                        CosObj copy = pdfCloneObject(cos_, original);
                        if (CosObjGetType(shadingOut) != CosNull)
                            pdfDictPut(copy, "Shading", shadingOut);
                        if (overprint) {
                            // The graphics state dictionary is cloned too before the overprint is
                            // set, so that the setting goes into a dictionary of this copy and not
                            // into one that other objects may refer to.
                            CosObj gs = pdfDictGet(copy, "ExtGState");
                            if (CosObjGetType(gs) == CosDict)
                                pdfDictPut(copy, "ExtGState", pdfCloneObject(cos_, gs));
                            PDFPattern(ASAtomNull, copy).setOverprint(Overprint::On, Overprint::On);
                        }
                        converted = copy;
                        item->replaceInParents(copy);
                        break;
                    }
                } else {
                    original = layer->shade()->object();
                    if (intent != ASAtomNull && !pdfDictKnown(original, "Intent"))
                        CosDictPutKeyString(original, "KRVS_RI", CosNewName(cos_, false, intent));
                    PDFShadeSet shades(20);
                    shades.readPage(page, {.recordUse = true});
                    for (int i = 0; i < shades.count(); ++i) {
                        PDFShade* item = shades.shade(i);
                        if (!CosObjEqual(item->object(), original))
                            continue;
                        // A null result with ok true means the shading already suits the settings;
                        // the entry then stays as it is.
                        ok = convertShading(*item, CosNewNull(), &converted, &overprint);
                        if (ok && CosObjGetType(converted) != CosNull)
                            item->replaceInParents(converted);
                        break;
                    }
                }
            }
        },
        &hostError);
    // An error can still be raised after ok became true, for example while the entry is being
    // replaced, so ok is taken back here.
    if (!frame) {
        addHostError(hostError);
        ok = false;
    }
    // Run after success and failure alike, so that no marker stays in the document. For a pattern
    // these calls reach the pattern; its shading was cleaned in the loop.
    removeObjectMarkers(original);
    removeObjectMarkers(converted);
    if (ok) {
        pdfTry([&] { PDPageNotifyContentsDidChangeEx(page, views == PageViews::Redrawn); });
        updatePageColorSpaces(*pageModel_);
    }
    return ok;
}

// For a shading pattern this gives the shading inside it, not the pattern. Inline images, masks
// and other layers leave the object null, and the type test at the end turns that into false.
bool CMMColInfo::selectedResource(CosObj* object, bool* isImage) const {
    *object = CosNewNull();
    *isImage = false;
    if (!pageModel_ || !selected_)
        return false;
    if (selected_->isXImage() && !selected_->isImageMask()) {
        *object = selected_->getCosObject();
        *isImage = true;
    } else if (selected_->isShadeLayer()) {
        auto* layer = static_cast<ShadeLayer*>(selected_);
        if (layer->shade())
            *object = layer->shade()->object();
    }
    const CosType t = CosObjGetType(*object);
    return t == CosStream || t == CosDict;
}

// Gives the selected image or shading an ICC-based space, or with a null path takes its embedded
// profile off. The space is written into the object itself, so the change shows wherever that
// object is used, unlike convertSelected, which swaps the page's entry.
bool CMMColInfo::assignProfile(const char* profilePath) {
    int profileSpace = 12;
    bool link = false;
    if (profilePath && !openProfileFile(profilePath, &profileSpace, &link))
        return false;
    CosObj object;
    bool image = false;
    if (!selectedResource(&object, &image))
        return false;
    PDFCSpace* current = selected_->getColorSpace();
    if (!current)
        return false;
    // The device family the space stands for.
    int family = -1;
    // Spaces that stand for no device family, such as Indexed, Separation, DeviceN and Pattern,
    // are refused here. For an ICC-based space the component count decides: 4 is CMYK, 1 is gray,
    // anything else RGB.
    switch (current->kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kDeviceGray:
        family = current->kind();
        break;
    case PDFCSpace::kCalGray:
        family = PDFCSpace::kDeviceGray;
        break;
    case PDFCSpace::kCalRGB:
        family = PDFCSpace::kDeviceRGB;
        break;
    case PDFCSpace::kLab:
        family = PDFCSpace::kLab;
        break;
    case PDFCSpace::kICCBased:
        family = current->components() == 4   ? PDFCSpace::kDeviceCMYK
                 : current->components() == 1 ? PDFCSpace::kDeviceGray
                                              : PDFCSpace::kDeviceRGB;
        break;
    default:
        return false;
    }
    PDFCSpace replacement;
    if (profilePath) {
        // Profile spaces: 0 CMYK, 1 RGB, 2 gray (the device kinds' numbers), 5 Lab.
        if (link || profileSpace != family)
            return false;
        const int profileClass = family == PDFCSpace::kDeviceCMYK   ? 0
                                 : family == PDFCSpace::kDeviceGray ? 2
                                                                    : 1;
        if (!replacement.makeICCBased(cos_, profilePath, profileClass, ASAtomNull,
                                      PDFCSpace::SpaceArray::New))
            return false;
    } else {
        // Only an embedded profile is taken off; device and CIE spaces stay as they are.
        if (current->kind() != PDFCSpace::kICCBased)
            return true;
        replacement.setDeviceSpace(family);
    }
    bool ok = pdfTry([&] {
        // A device space is stored as a plain name, an ICC-based one as its object. Only ICC-based
        // spaces reach the removal, so the family is then CMYK, RGB or gray and the last name is
        // right for what remains.
        CosObj value = replacement.isDevice()
                           ? newName(cos_, family == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                                           : family == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                             : "DeviceGray")
                           : replacement.object();
        CosDictPutKeyString(object, "ColorSpace", value);
    });
    if (ok) {
        // The space is read back from the object so that the layer works with what is now stored
        // there, and later descriptions of the selection show the new space.
        PDFCSpace stored(ASAtomNull, CosDictGetKeyString(object, "ColorSpace"));
        selected_->replaceColorSpace(stored);
        pdfTry([&] { PDPageNotifyContentsDidChange(pageModel_->pdPage()); });
    }
    return ok;
}

bool CMMColInfo::expandIndexedSelected() {
    if (!pageModel_ || !selected_ || !selected_->isXImage() || selected_->isImageMask())
        return false;
    // Taken before the expansion, because afterwards the layer can answer with a new object, and
    // the page's entries can be found only by the old one.
    const CosObj before = selected_->getCosObject();
    if (!selected_->expandIndexedImage(nullptr))
        return false;
    const CosObj after = selected_->getCosObject();
    pdfTry([&] {
        PDFXObjSet xobjects(20);
        // The layer has changed its own object only; the page still names the old one. There is no
        // break in the loop, so each entry that holds the old image is pointed to the new one.
        xobjects.readPage(pageModel_->pdPage(), {.recordUse = true});
        for (int i = 0; i < xobjects.count(); ++i)
            if (CosObjEqual(xobjects.at(i)->object(), before))
                xobjects.at(i)->replaceInParents(after);
        PDPageNotifyContentsDidChange(pageModel_->pdPage());
    });
    return true;
}

// Works like expandIndexedSelected: the layer makes the new image, then the page's entries are
// moved from the old object to it. Inline images and masks are refused, and views decides whether
// the change notice has the page redrawn.
bool CMMColInfo::recompressSelected(int32_t method, int32_t quality, PageViews views) {
    if (!pageModel_ || !selected_ || !selected_->isXImage() || selected_->isImageMask())
        return false;
    const CosObj before = selected_->getCosObject();
    if (!selected_->recompressImage(method, quality))
        return false;
    const CosObj after = selected_->getCosObject();
    pdfTry([&] {
        PDFXObjSet xobjects(20);
        xobjects.readPage(pageModel_->pdPage(), {.recordUse = true});
        for (int i = 0; i < xobjects.count(); ++i)
            if (CosObjEqual(xobjects.at(i)->object(), before))
                xobjects.at(i)->replaceInParents(after);
        PDPageNotifyContentsDidChangeEx(pageModel_->pdPage(), views == PageViews::Redrawn);
    });
    return true;
}

bool CMMColInfo::selectedBox(double rect[4]) const {
    return selected_ && layerBoxInPoints(*selected_, rect);
}

// ---- drawing ----

void CMMColInfo::drawSelection(AVPageView pageView, int32_t, SelectionShape shape) {
    if (!selected_ || !pageView)
        return;
    PageViewSetColor(pageView, 0, 1, 0);
    // Text is framed by its box, and so is any object when the bounding box is asked for or when
    // it has no clip shape. The shape is a reference of its own and is released after the walk.
    ObjMask* clip = shape == SelectionShape::BoundingBox || selected_->isText()
                        ? nullptr
                        : selected_->getClipShape(ClipCache::Use);
    if (!clip) {
        double rect[4];
        if (layerBoxInPoints(*selected_, rect))
            PageViewDrawRect(rect, pageView, 1);
        return;
    }
    // The context lives on the stack, which is enough because the callbacks use it during walkPath
    // only.
    PageViewCurveContext context{pageView, 1};
    clip->walkPath(drawOutlineLine, drawOutlineCurve, &context, nullptr);
    Object::Release(clip);
}

// Works on the box of the current selection, so to clear an old outline it has to be called while
// that object is still selected. Without ViewRedraw::Now the area is just marked and is redrawn
// when the view next updates.
void CMMColInfo::invalidateSelection(AVPageView pageView, ViewRedraw redraw) {
    if (!selected_ || !pageView)
        return;
    double rect[4];
    if (!layerBoxInPoints(*selected_, rect))
        return;
    PageViewInvalidateRect(pageView, rect);
    if (redraw == ViewRedraw::Now)
        PageViewDrawNow(pageView);
}
