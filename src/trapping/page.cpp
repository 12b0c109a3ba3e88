/*
 * Builds a page's tree of layers and answers questions about it. Two of the constructors read the
 * tree from the page's contents through the parser and create; the other two derive it from the
 * layers of a source page. All four start with init, which acquires the PDF page and its boxes in
 * micrometres and leaves pdPage_ null on failure, so later steps test that pointer. The tree hangs
 * from root_, ordered from the bottom layer up. Much of the work on it depends on version_, which
 * is put in force through an EngineVersionScope before layers are touched.
 */
#include "trapping/page.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "trapping/coating_filter.h"
#include "trapping/color_layer.h"
#include "trapping/cont_mod.h"
#include "trapping/form_layer.h"
#include "trapping/image_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page_parse.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"
#include "trapping/trap_parse.h"

namespace {

// The names of the resources' category dictionaries, each with its category.
std::vector<std::pair<ASAtom, ASAtom>> resourceNames(CosObj resources) {
    // Entries of the resources that are not dictionaries, such as a ProcSet array, are skipped,
    // and so are resources that are no dictionary themselves.
    std::vector<std::pair<ASAtom, ASAtom>> names;
    if (CosObjGetType(resources) != CosDict)
        return names;
    for (const PDFEntry& category : pdfEntries(resources)) {
        if (CosObjGetType(category.value) != CosDict)
            continue;
        for (const PDFEntry& e : pdfEntries(category.value))
            names.emplace_back(CosNameValue(category.key), CosNameValue(e.key));
    }
    // Sorted by category and then name, because noteParsedResources looks entries up by binary
    // search.
    std::sort(names.begin(), names.end());
    return names;
}

// ASFixed holds points in 16.16 form, hence the division by 65536: 612 points is stored as
// 40108032 and comes out as 215900 micrometres. The corners are put in order, so a box written
// with swapped corners still gets x0 <= x1. The caller owns the new rectangle.
ObjRect* micrometreRect(const ASFixedRect& r) {
    const double k = Page::kMicrometresPerPoint / 65536.0;
    return new ObjRect(std::min(r.left, r.right) * k, std::min(r.bottom, r.top) * k,
                       std::max(r.left, r.right) * k, std::max(r.bottom, r.top) * k);
}

} // namespace

// The common start of the constructors. It returns nothing: a bad page number, a null document or
// a raise from the library leaves pdPage_ null and adds an error message if there is an info to
// take it.
void Page::init(PDDoc doc, int32_t page, const char* tempFolder, AnyInfo* info, AnyAbort* abort,
                AnyProgress* progress) {
    tempFolder_ = tempFolder ? tempFolder : "";
    info_ = info;
    abort_ = abort;
    progress_ = progress;
    version_ = ENGINE_VERSION_DEFAULT;
    initFontEncodings();
    // The buffer size belongs to the program, not to this page, so a size already set is kept.
    if (contentBufferSize() <= 0)
        reserveContentBuffer(0xA00000);
    // The page index counts from 0 and is tested before the call. A raise while the boxes are read
    // comes after the page was acquired, so the handler has to give the page back.
    DURING
    pdPage_ = doc && page >= 0 && page < PDDocGetNumPages(doc) ? PDDocAcquirePage(doc, page)
                                                               : nullptr;
    if (pdPage_) {
        CosObj dict = PDPageGetCosObj(pdPage_);
        ASFixedRect media, crop;
        pdfGetPageMediaBox(dict, &media);
        pdfGetPageCropBox(dict, &crop);
        mediaBox_ = micrometreRect(media);
        cropBox_ = micrometreRect(crop);
    }
    HANDLER
    if (pdPage_)
        PDPageRelease(pdPage_);
    // Cleared so that the destructor does not release the page a second time and the callers of
    // init see that there is none.
    pdPage_ = nullptr;
    Object::Release(mediaBox_);
    Object::Release(cropBox_);
    mediaBox_ = cropBox_ = nullptr;
    END_HANDLER
    if (!pdPage_ && info_) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", page);
        info_->addMessage(kInfoError, 205, text, kInfoMergeEqual);
    }
}

// Reads a page for trapping: parse, tidy the layers, extract blends, check image masks, then add
// the paper. If the page can't be opened or errors were already reported, root_ stays null and
// just the progress is moved on.
Page::Page(PDDoc doc, int32_t page, const char* tempFolder, AnyInfo* info, AnyAbort* abort,
           AnyProgress* progress, const TrapOptions& o) {
    init(doc, page, tempFolder, info, abort, progress);
    // Replaces the default set by init. It has to come before the scope opens and before
    // readLimits, which picks its limits by version.
    version_ = o.version;
    widestChoke_ = o.widestChoke;
    EngineVersionScope scope(version_);
    TidyChokeScope choke(widestChoke_);
    readLimits();
    // This constructor takes the first tenth of the progress span. With a span of 0 to 100 it
    // shows 0 at the start, 5 after a successful read and 10 at the end, and it moves spanBegin to
    // 10 so that the next step goes on from there.
    int32_t begin = progress ? progress->spanBegin : 0;
    int32_t end = progress ? progress->spanEnd : 100;
    if (progress)
        progress->setProgress(begin);
    // The page is wanted with the traps already in its contents. Its layers are then kept as they
    // were read: no removal of covered layers, no merging here and no limit on the number of
    // leaves.
    const bool asIs = o.readTraps && !o.fromSaved;
    if (pdPage_ && !(info_ && info_->hasErrors())) {
        root_ = new LayerGroup();
        parser_ = std::make_unique<PageParse>(
            this, o.resolution ? *o.resolution : 240.0,
            asIs ? PageParse::Reading::AsIs : PageParse::Reading::Tidied, Thumbs::Kept,
            ObjText::Glyphs::Loaded, Shapes::CutToPage, 0,
            o.transparency ? PageTransparency::Used : PageTransparency::None);
        const bool created = create(o);
        if (created) {
            // A page over the limit keeps its layers as parsed and skips the steps below, though
            // it can still get its paper. A limit under 1 means no limit, and a page with exactly
            // maxLeafCount leaves passes.
            const bool tooMany = o.maxLeafCount >= 1 && !asIs && root_->leafCount() > o.maxLeafCount;
            if (progress)
                progress->setProgress(begin + (end - begin) / 20);
            if (!tooMany) {
                // From version 49 on addLayer neither splits nor merges, so that is done here over
                // the finished tree, after the covered layers are gone. For earlier versions
                // addLayer has done it layer by layer.
                if (version_ >= 49) {
                    if (!asIs) {
                        if (!invisibleText_)
                            invisibleText_ = new ObjList();
                        root_->removeCoveredLayers(invisibleText_);
                    }
                    if (asIs) {
                        extractBlends(false);
                    } else {
                        mergeLayers({.split = true, .merge = true});
                        extractBlends(true);
                    }
                } else {
                    extractBlends(!asIs);
                }
                if (version_ > 1)
                    checkImageMasks(o.traceImageMasks && !(asIs && version_ < 32));
            }
        }
        // Added last, so that merging and blend extraction work without a page-sized layer at the
        // bottom.
        if (o.addPaper && !(info_ && info_->hasErrors()))
            addPaperLayer();
    }
    if (progress) {
        begin += (end - begin) / 10;
        progress->setProgress(begin);
        progress->spanBegin = begin;
    }
}

// Reads a page as it stands, without the tidying steps of the trapping constructor. root_ stays
// null when the page can't be opened and is an empty group when the contents are to stay unread.
Page::Page(PDDoc doc, int32_t page, AnyInfo* info, const char* tempFolder, const char* fontFolder,
           Thumbs thumbs, ObjText::Glyphs glyphs, Contents contents, Shapes shapes, int32_t mode) {
    init(doc, page, tempFolder, info, nullptr, nullptr);
    EngineVersionScope scope(version_);
    readLimits();
    if (!pdPage_ || (info_ && info_->hasErrors()))
        return;
    root_ = new LayerGroup();
    if (contents == Contents::Unread)
        return;
    parser_ = std::make_unique<PageParse>(this, 240.0, PageParse::Reading::AsIs, thumbs, glyphs,
                                          shapes, mode, PageTransparency::Used);
    TrapOptions reading;
    reading.fontFolder = fontFolder;
    create(reading);
}

// Derives a page by asking the source's top-level layers for a tinted version of themselves; a
// layer whose tint returns null is left out. distance is in points, and minimum and maximum count
// ten-thousandths, so 5000 reaches the filter as 0.5.
Page::Page(PDDoc doc, int32_t page, AnyInfo* info, const char* tempFolder, Page* source,
           LayerColor* first, LayerColor* second, int32_t flags, const double* clipRect,
           double distance, uint8_t option, const char* ink, int64_t minimum, int64_t maximum) {
    init(doc, page, tempFolder, info, nullptr, nullptr);
    EngineVersionScope scope(version_);
    const double d = distance * kMicrometresPerPoint;
    root_ = new LayerGroup();
    PDFGState defaults;
    ObjRef<LayGState> shared = ObjRef<LayGState>::adopt(new LayGState(defaults));
    // The page-sized box in the first colour goes in when there is no source or when bit 0x800 is
    // set. Flags of 4095 include that bit and also skip the source's layers below, so the result
    // is then the box alone.
    if ((!source || (flags & 0x800)) && first && mediaBox_) {
        ObjRef<ObjGraphic> box = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*mediaBox_));
        box->updateBounds();
        ObjRef<ColorLayer> l =
            ObjRef<ColorLayer>::adopt(new ColorLayer(first, box.get(), nullptr, nullptr));
        l->setGState(shared.get());
        root_->append(l.get());
    }
    if (source && source->root_ && flags != 4095) {
        CoatingFilter filter(ink, double(minimum) / 10000.0, double(maximum) / 10000.0,
                             source->pdPage(), source->resources());
        for (Layer* l = source->root_->first(); l; l = l->next()) {
            // The second colour is passed on once root_ holds something. Without the box, tint
            // gets null until a source layer has been added, and the second colour from then on.
            LayerColor* b = root_->count() > 0 ? second : nullptr;
            ObjRef<Layer> t = ObjRef<Layer>::adopt(l->tint(flags, first, b, d, option, filter));
            if (!t)
                continue;
            t->setGState(shared.get());
            root_->append(t.get());
        }
        filter.report(info_);
    }
    if (clipRect)
        clipToRect(clipRect);
}

// Derives a page that shows one colorant of the source, painted in the given space. With
// Background::FullTint a box of the media box's size at full tint lies beneath it.
Page::Page(PDDoc doc, int32_t page, AnyInfo* info, const char* tempFolder, Page* source,
           PDFCSpace& space, const char* colorant, const double* clipRect, Background background) {
    init(doc, page, tempFolder, info, nullptr, nullptr);
    EngineVersionScope scope(version_);
    root_ = new LayerGroup();
    PDFGState defaults;
    ObjRef<LayGState> shared = ObjRef<LayGState>::adopt(new LayGState(defaults));
    CosObj res = resources();
    if (background == Background::FullTint && mediaBox_) {
        // 1.0 in 16.16 form, the full tint of a one-component space.
        const ASFixed full = 0x10000;
        ObjRef<LayerColor> c =
            ObjRef<LayerColor>::adopt(new LayerColor(space, &full, ASAtomNull, ASAtomNull, res));
        ObjRef<ObjGraphic> box = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*mediaBox_));
        box->updateBounds();
        ObjRef<ColorLayer> l =
            ObjRef<ColorLayer>::adopt(new ColorLayer(c.get(), box.get(), nullptr, nullptr));
        l->setGState(shared.get());
        root_->append(l.get());
    }
    if (source && source->root_) {
        const ASAtom ink = ASAtomFromString(colorant ? colorant : "");
        // Layers below the first one that uses the ink are skipped. From there on the layers above
        // are asked too, even those without the ink, and extractColorant returns null for what is
        // to be left out. If layers 3 and 5 of 6 use it, 1 and 2 are skipped and 3 to 6 are asked.
        Layer* l = source->root_->first();
        while (l && !l->usesColorant(ink, PDFCSpace::AllColorant::Ignored))
            l = l->next();
        for (; l; l = l->next()) {
            ObjRef<Layer> e = ObjRef<Layer>::adopt(
                l->extractColorant(space, ink, res, Layer::TintSense::AsInk, nullptr));
            if (!e)
                continue;
            e->setGState(shared.get());
            root_->append(e.get());
        }
    }
    if (clipRect)
        clipToRect(clipRect);
}

Page::~Page() {
    Object::Release(keptImageMasks_);
    Object::Release(tracedImageMasks_);
    Object::Release(invisibleText_);
    Object::Release(clipWords_);
    Object::Release(clipTexts_);
    Object::Release(root_);
    Object::Release(mediaBox_);
    Object::Release(cropBox_);
    Object::Release(fontSet_);
    // Both parsers go before the page is released, since they were made to work on it.
    trapParser_.reset();
    parser_.reset();
    if (pdPage_) {
        DURING
        PDPageRelease(pdPage_);
        HANDLER
        END_HANDLER
    }
}

// A missing page and a raise from the library both give a null object, so test the type before
// using the result as a dictionary.
CosObj Page::resources() const {
    if (!pdPage_)
        return CosNewNull();
    CosObj r = CosNewNull();
    DURING
    r = PDPageGetCosResources(pdPage_);
    HANDLER
    r = CosNewNull();
    END_HANDLER
    return r;
}

// The box is in micrometres, like the one init reads.
void Page::setMediaBox(const ObjRect& box) {
    if (mediaBox_)
        *mediaBox_ = box;
    else
        mediaBox_ = new ObjRect(box);
}

// Sets defaults by version and then lets integers in the page's own dictionary replace them.
// Version 1 gets a merge depth of 30 and 1000 points, versions 2 to 26 get 100 and 1000, and later
// ones 100 and 2500. An entry that is missing or of another type leaves its default in force.
void Page::readLimits() {
    blendMinCount = 8;
    blendColorDelta = 2500;
    maxMergeDepth = 30;
    maxGeometry = 100;
    maxPoints = version_ < 27 ? 1000 : 2500;
    if (version_ > 1)
        maxMergeDepth = 100;
    if (!pdPage_)
        return;
    DURING
    CosObj limits = dictGet(
        dictGet(dictGet(PDPageGetCosObj(pdPage_), "KRVS_Tools"), "TrapInfo"), "Page");
    if (CosObjGetType(limits) == CosDict) {
        auto read = [&](const char* key, int32_t& field) {
            CosObj v = dictGet(limits, key);
            if (CosObjGetType(v) == CosInteger)
                field = CosIntegerValue(v);
        };
        // Read through a 32-bit local because the field is narrower than the reference that read
        // takes.
        int32_t delta = blendColorDelta;
        read("BlMiNu", blendMinCount);
        read("BlCDel", delta);
        blendColorDelta = int16_t(delta);
        read("MxLaNu", maxMergeDepth);
        read("MxGeom", maxGeometry);
        read("MxPts", maxPoints);
    }
    HANDLER
    END_HANDLER
}

// Writes the limits under the keys that readLimits looks up, as a new direct dictionary that the
// caller has to place. out is set to it after the last entry is in, so a raise on the way leaves a
// null object rather than a half-filled dictionary.
void Page::writeLimits(CosObj* out) {
    *out = CosNewNull();
    if (!pdPage_)
        return;
    DURING
    CosDoc doc = CosObjGetDoc(PDPageGetCosObj(pdPage_));
    CosObj d = CosNewDict(doc, false, 5);
    CosDictPutKeyString(d, "BlMiNu", CosNewInteger(doc, false, blendMinCount));
    CosDictPutKeyString(d, "BlCDel", CosNewInteger(doc, false, blendColorDelta));
    CosDictPutKeyString(d, "MxLaNu", CosNewInteger(doc, false, maxMergeDepth));
    CosDictPutKeyString(d, "MxGeom", CosNewInteger(doc, false, maxGeometry));
    CosDictPutKeyString(d, "MxPts", CosNewInteger(doc, false, maxPoints));
    *out = d;
    HANDLER
    END_HANDLER
}

void Page::setRoot(LayerGroup* group) {
    replaceRef(root_, group);
}

// Whether the layers can serve another run. With tracing wanted, masks must have been traced or
// none left untraced; with it unwanted, none may have been traced. Three kept masks and no traced
// ones thus fail for trace and pass without it. The choke must be equal as well, because the page
// was built under it.
bool Page::isReusable(bool trace, const ChokeReach& widestChoke) const {
    const bool traced = tracedImageMasks_ && tracedImageMasks_->count() > 0;
    const bool kept = keptImageMasks_ && keptImageMasks_->count() > 0;
    return (trace ? traced || !kept : !traced) && widestChoke == widestChoke_;
}

// Takes the largest value of each field over the parameter sets, so that one reach covers them
// together. A null set is skipped; a missing colour table leaves the black scale as the pair's
// scale.
Page::ChokeReach Page::widestChoke(TrapColor* const* tables, TrapParams* const* sets,
                                   int32_t count) {
    ChokeReach r;
    for (int32_t i = 0; i < count; ++i) {
        if (!sets || !sets[i])
            continue;
        const TrapParams& P = *sets[i];
        // A black trap takes the black scale, any other the scale of its pair's ink; a line
        // within the line width the line scale (ContMod::trapWidths).
        double pair = P.BlackScale;
        if (tables && tables[i])
            for (int32_t j = 0; j < tables[i]->count(); ++j)
                pair = std::max(pair, tables[i]->widthScaleOf(j));
        // A LineScale under 1 doesn't narrow the result, since traps that are not on lines go
        // without it. With a BlackScale of 1.5, ink scales of 1 and 2 and a LineScale of 0.5 the
        // scale is 2.
        const double scale = pair * std::max(1.0, P.LineScale);
        auto widest = [&](double w) {
            // Scaled widths between 2 and 16 are raised to 16: at scale 2 a width of 3 gives 6 and
            // so 16, while 1 stays at 2 and 10 stays at 20.
            const double s = w * scale;
            return float(s > 2 && s < 16 ? 16 : s);
        };
        r.widthX = std::max(r.widthX, widest(P.WidthX));
        r.widthY = std::max(r.widthY, widest(P.WidthY));
        r.lineSplit = std::max(r.lineSplit, P.LineSplit);
    }
    return r;
}

namespace {

// One value for the whole program, not one per page. TidyChokeScope sets it and puts it back, so
// code that relies on a page's reach has to run while that page's scope is open.
Page::ChokeReach g_tidyChoke;

} // namespace

const Page::ChokeReach& tidyChokeReach() {
    return g_tidyChoke;
}

// A null layer, or a reach that makes no traps, gives false without asking ContMod.
bool tidyChokeTakesWhole(Layer* layer) {
    const Page::ChokeReach& r = g_tidyChoke;
    return layer && r.makesTraps() &&
           ContMod::chokeTakesWhole(layer, r.lineSplit, r.widthX, r.widthY);
}

// Keeps the reach in force until now for the destructor to restore. Scopes can nest as long as
// they end in the reverse order of their start, as local variables do.
TidyChokeScope::TidyChokeScope(const Page::ChokeReach& reach) : previous_(g_tidyChoke) {
    g_tidyChoke = reach;
}

TidyChokeScope::~TidyChokeScope() {
    g_tidyChoke = previous_;
}

// Shadings and DeviceN colour spaces need PostScript level 3, so one leaf with either settles the
// answer. A page without layers counts as level 2.
bool Page::allLayersLevel2() {
    if (!root_)
        return true;
    for (Layer* l = root_->firstLeaf(); l; l = l->nextLeaf()) {
        if (l->isShadeLayer())
            return false;
        PDFCSpace* s = l->getColorSpace();
        if (s && s->kind() == PDFCSpace::kDeviceN)
            return false;
    }
    return true;
}

// Walks the leaves, so traps on layers inside groups are counted too. A leaf without trap info or
// without a list adds nothing.
int32_t Page::countTraps() {
    int32_t n = 0;
    if (!root_)
        return 0;
    EngineVersionScope scope(version_);
    for (Layer* l = root_->firstLeaf(); l; l = l->nextLeaf())
        if (l->trapInfo() && l->trapInfo()->traps)
            n += l->trapInfo()->traps->count();
    return n;
}

// Asks the root's direct children, unlike countTraps, so a group has to answer for its content
// itself. A page without layers gives true.
bool Page::allProcessColors() {
    if (!root_)
        return true;
    EngineVersionScope scope(version_);
    for (Layer* l = root_->last(); l; l = l->prev())
        if (!l->isProcessColor())
            return false;
    return true;
}

bool Page::hasTraps() {
    EngineVersionScope scope(version_);
    return root_ && root_->hasTraps({.all = true});
}

// The rectangle comes in points with its corners in either order. It is added to the clips of the
// top-level layers that reach outside it.
void Page::clipToRect(const double rect[4]) {
    if (!root_)
        return;
    EngineVersionScope scope(version_);
    const double k = kMicrometresPerPoint;
    const ObjRect r(std::min(rect[0], rect[2]) * k, std::min(rect[1], rect[3]) * k,
                    std::max(rect[0], rect[2]) * k, std::max(rect[1], rect[3]) * k);
    // A rectangle within 10 micrometres of the crop box on each side counts as the crop box and
    // adds no clip. A side off by 0.02 points (about 7 micrometres) still passes, one off by 0.03
    // (about 10.6) doesn't.
    if (cropBox_ && std::fabs(cropBox_->x0 - r.x0) <= 10 && std::fabs(cropBox_->y0 - r.y0) <= 10 &&
        std::fabs(cropBox_->x1 - r.x1) <= 10 && std::fabs(cropBox_->y1 - r.y1) <= 10)
        return;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(r));
    g->updateBounds();
    ObjRef<ObjList> clips = ObjRef<ObjList>::adopt(new ObjList());
    clips->Add(g.get());
    for (Layer* l = root_->first(); l; l = l->next()) {
        // A layer without a box, or one lying wholly inside the rectangle, would not be changed by
        // the clip and keeps its list.
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
        if (!b || r.enclosesWithMargin(*b, 0.001))
            continue;
        if (ObjList* own = l->clipList()) {
            bool there = false;
            for (Object* o : itemsOf<Object>(own))
                there = there || o == g.get();
            if (!there) {
                // The list may be shared with the previous layer: give this one its own.
                ObjRef<ObjList> copy = ObjRef<ObjList>::adopt(new ObjList());
                copy->appendAll(*own);
                copy->Add(g.get());
                l->setClipList(copy.get());
            }
        } else {
            // Layers without clips can share this one list, because adding a clip to an existing
            // list goes through a copy above.
            l->setClipList(clips.get());
        }
    }
}

void Page::addPaperLayer() {
    if (!root_ || !mediaBox_)
        return;
    ObjRef<ObjGraphic> box = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*mediaBox_));
    box->updateBounds();
    ObjRef<LayerColor> white = ObjRef<LayerColor>::adopt(new LayerColor(1.0, ASAtomNull));
    ObjRef<ColorLayer> paper =
        ObjRef<ColorLayer>::adopt(new ColorLayer(white.get(), box.get(), nullptr, nullptr));
    // In front of the first layer means at the bottom of the page: topmostHit searches from the
    // last leaf backwards.
    root_->insert(paper.get(), root_->first());
}

void Page::reportError(uint16_t code, const char* text) {
    if (info_)
        info_->addMessage(kInfoError, code, text, kInfoMergeEqual);
}

// Fills root_ from the page's contents and returns whether that worked. It needs the page, the
// parser and an empty or prepared root_ beforehand. The order is fixed: check the page, hand it to
// the parser, check its fonts, build the font set, parse.
bool Page::create(const TrapOptions& reading) {
    const bool readTraps = reading.readTraps, fromSaved = reading.fromSaved;
    const bool checkFonts = reading.checkFonts, embedFonts = reading.embedFonts;
    const bool transparency = reading.transparency;
    const char* fontFolder = reading.fontFolder;
    if (!pdPage_ || !parser_ || !root_)
        return false;
    EngineVersionScope scope(version_);
    CosObj contents = CosNewNull();
    DURING
    CosObj dict = PDPageGetCosObj(pdPage_);
    CosObj tools = dictGet(dict, "KRVS_Tools");
    // Saved contents must exist, or create gives up below. The page's own entry may be missing,
    // since a page without contents is valid and simply empty.
    if (!fromSaved)
        contents = dictGet(dict, "Contents");
    else if (CosObjGetType(tools) == CosDict)
        contents = dictGet(tools, "SaveContents");
    HANDLER
    contents = CosNewNull();
    END_HANDLER
    if (fromSaved && CosObjGetType(contents) == CosNull)
        return false;
    // The page's walk first: a damaged page is refused with the text every run gives it,
    // before the parser enters resources into the page or fonts are embedded for it.
    if (!fromSaved) {
        int32_t number = -1;
        pdfTry([&] { number = PDPageGetNumber(pdPage_); });
        // Its run checked the pages before it started, and warned of what reads otherwise.
        if (!PageContentsRead::checkPages(PDPageGetDoc(pdPage_), number, number, info_,
                                          PageContentsRead::Misfits::Quiet))
            return false;
        if (number >= 0)
            parser_->pageReadWhole(pdPage_);
    }
    bool result = false;
    // Noted before setPage, because the parser enters resources of its own into the page. What is
    // there after parsing and not in this list came from the parser.
    std::vector<std::pair<ASAtom, ASAtom>> ownNames;
    pdfTry([&] { ownNames = resourceNames(resources()); });
    try {
        if (!parser_->setPage(pdPage_)) {
            reportParseError(*parser_, info_);
            return false;
        }
        Object::Release(fontSet_);
        fontSet_ = nullptr;
        // Fonts that are not embedded are named in messages and gathered in a set. The set is then
        // checked as a whole, with embedFonts saying whether they may be embedded, and a failure
        // refuses the page before its contents are parsed.
        if (checkFonts && !readTraps) {
            PDFFontSet missing(20);
            PDFFontSet* all = parser_->fonts();
            for (int i = 0; all && i < all->count(); ++i) {
                PDFFont* f = all->font(i);
                if (f->embedded)
                    continue;
                missing.addFont(f, PDFFontSet::FontEntry::Copied);
                if (info_) {
                    char t[300];
                    std::snprintf(t, sizeof t, "/%s %s", ASAtomGetString(f->name()),
                                  f->baseName ? f->baseName.get() : "");
                    info_->addMessage(kInfoInformation, 309, t, kInfoMergeEqual);
                }
            }
            if (missing.count() > 0 && !missing.checkFont(CosObjGetDoc(PDPageGetCosObj(pdPage_)),
                                                          embedFonts))
                return false;
        }
        fontSet_ = new ObjFontSet(parser_->fonts(), info_, fontFolder,
                                  version_ < 200 ? MissingFonts::Reported : MissingFonts::Silent,
                                  UnusableFonts::Reported);
        result = parser_->parseContents(contents);
        // Done after a failed parse too, since the parser may have entered resources by then.
        pdfTry([&] { noteParsedResources(ownNames); });
        // Has to come before the parser is reset: the groups of the soft masks are parsed with the
        // same parser.
        if (transparency)
            resolveSoftMasks(root_);
        parser_->reset();
    } catch (const std::bad_alloc&) {
        // Lack of memory gets code 4 and other exceptions code 3. Those thrown inside the try
        // block end here as a false result.
        reportError(4, "Page::create");
        return false;
    } catch (...) {
        reportError(3, "Page::create");
        return false;
    }
    if (!result)
        reportParseError(*parser_, info_);
    return result;
}

// Records what parsing added to the resources. before must be sorted as resourceNames returns it.
// If it holds F1 under Font and the page now has F1 and F2 there, F2 is recorded with its value.
void Page::noteParsedResources(const std::vector<std::pair<ASAtom, ASAtom>>& before) {
    parsedResources_.clear();
    CosObj res = resources();
    if (CosObjGetType(res) != CosDict)
        return;
    for (const PDFEntry& category : pdfEntries(res)) {
        if (CosObjGetType(category.value) != CosDict)
            continue;
        const ASAtom key = CosNameValue(category.key);
        for (const PDFEntry& e : pdfEntries(category.value)) {
            const std::pair<ASAtom, ASAtom> entry(key, CosNameValue(e.key));
            if (!std::binary_search(before.begin(), before.end(), entry))
                parsedResources_.push_back({key, entry.second, e.value});
        }
    }
    // Atoms compare by number, so this order is not alphabetical, but it doesn't depend on the
    // order of entries in the dictionaries.
    std::sort(parsedResources_.begin(), parsedResources_.end(),
              [](const ParsedResource& a, const ParsedResource& b) {
                  return std::make_pair(a.category, a.name) < std::make_pair(b.category, b.name);
              });
}

// Puts the recorded resources back into the page's dictionary where they are no longer present,
// making a category that is missing.
void Page::reenterParsedResources() {
    if (parsedResources_.empty())
        return;
    CosObj res = resources();
    if (CosObjGetType(res) != CosDict)
        return;
    CosDoc doc = CosObjGetDoc(res);
    for (const ParsedResource& r : parsedResources_) {
        CosObj category = pdfDictGetOrNewDict(doc, res, r.category, {.sizeHint = 4});
        // A name in use keeps its present value, so a second call changes nothing more.
        if (!CosDictKnown(category, r.name))
            CosDictPut(category, r.name, r.value);
    }
}

// Returns true when the layer, or its parts, went through as separate layers. False is no error:
// the layer was merged into one already there, or it has no box or lies outside the media box and
// was dropped.
bool Page::addLayer(Layer* L, const PDFGState& g, CosObj resources, LayerParts parts,
                    PageBoxTest test) {
    // Read out here because the list of split parts further down is also called parts and hides
    // the parameter.
    const bool splitAllowed = parts.split, mergeAllowed = parts.merge;
    const bool pageBoxTest = test == PageBoxTest::On;
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(L->getBBox());
    if (!b)
        return false;
    const int32_t v = engineVersion();
    const bool split = splitAllowed && v < 49;
    const bool merge = mergeAllowed && v < 49;
    const int32_t clipMode = v > 1 ? Layer::kSameClipGeometry : Layer::kSameClipItems;
    if (pageBoxTest && mediaBox_ && !b->overlapsBy(*mediaBox_, 0.001, 0.001))
        return false;
    // The parts take the layer's place, less those without a box, and are not tried for merging. A
    // layer that can't be split is appended whole.
    if (split && L->isTooComplex(maxGeometry, maxPoints)) {
        ObjList parts;
        if (L->splitByShape(parts, maxGeometry, maxPoints,
                            v >= 22 ? ObjMask::SmallParts::Merged
                                    : ObjMask::SmallParts::Separate)) {
            for (Layer* p : itemsOf<Layer>(&parts)) {
                ObjRef<ObjRect> pb = ObjRef<ObjRect>::adopt(p->getBBox());
                if (!pb)
                    continue;
                root_->append(p);
                p->shareState(g);
            }
        } else {
            root_->append(L);
            L->shareState(g);
        }
        return true;
    }
    if (merge && L->isColorLayer()) {
        Layer* c = root_->last();
        bool merged = false;
        int32_t i = 1;
        // Looks downwards from the top for a layer that can take L in. It stops at one whose box
        // overlaps L's, as going further down would put L beneath paint it should cover. If C on
        // top is clear of L and B below it overlaps, C and then B are tried, but not A under them.
        // At most maxMergeDepth layers are tried.
        while (c) {
            merged = c->mergeLayer(L, maxGeometry, maxPoints, resources, CosNewNull(), g,
                                   tempFolder_.c_str(), clipMode,
                                   {.mergeShapes = true, .mergeColors = true});
            if (merged)
                break;
            ObjRef<ObjRect> cb = ObjRef<ObjRect>::adopt(c->getBBox());
            // Fetched before c may be removed from the list, after which its links can't be relied
            // on.
            Layer* before = c->prev();
            if (!cb) {
                root_->remove(c);
            } else if (cb->overlapsBy(*b, 0.001, 0.001) || i >= maxMergeDepth) {
                break;
            }
            c = before;
            ++i;
        }
        if (merged) {
            // The topmost layer took L in and has grown, so it may now fit into the one below.
            // With X, Y, Z on top, Z having taken L, Y is offered Z; if it accepts, Z is removed
            // and X is offered Y, until one refuses.
            if (i == 1 && v >= 32) {
                bool again = true;
                while (again && root_->last() && root_->last()->prev()) {
                    Layer* last = root_->last();
                    // The layer offered now is the last one, not L, so its own extended state and
                    // flatness replace those of g.
                    PDFGState state(g);
                    if (last->gstate()) {
                        state.ext = last->gstate()->extGState;
                        state.line.flatness = last->gstate()->flatness;
                    }
                    again = last->prev()->mergeLayer(
                        last, maxGeometry, maxPoints, resources, CosNewNull(), state,
                        tempFolder_.c_str(), clipMode, {.mergeShapes = true, .mergeColors = true});
                    if (again)
                        root_->remove(last);
                }
            }
            return false;
        }
    }
    root_->append(L);
    L->shareState(g);
    return true;
}

void Page::resolveSoftMasks(LayerGroup* group) {
    if (!group)
        return;
    for (Layer* l = group->first(); l; l = l->next())
        resolveSoftMask(l);
}

// Parses the group of the layer's soft mask and hangs it on the graphics state. Form layers are
// followed into their content, which may hold further masks and forms.
void Page::resolveSoftMask(Layer* layer) {
    LayGState* g = layer->gstate();
    // A state that already has its group is passed over, so layers sharing one state have the mask
    // parsed once.
    if (g && !g->softMaskGroup()) {
        // SMask can also be the name None, which means no mask; a dictionary with a stream under G
        // goes on.
        CosObj sm = g->extGState.object(PDFGSExtParams::kSMask);
        CosObj form = CosObjGetType(sm) == CosDict ? dictGet(sm, "G") : CosNewNull();
        if (CosObjGetType(form) == CosStream && parser_) {
            // Problems met in a soft mask's group stay out of the run's messages; what the run
            // reported before stays.
            AnyInfo* saved = info_;
            AnyInfo quiet;
            info_ = &quiet;
            ObjRef<LayerGroup> group = ObjRef<LayerGroup>::adopt(
                parser_->parseForm(form, 2, ObjText::Glyphs::Loaded, Shapes::CutToPage));
            info_ = saved;
            g->setSoftMaskGroup(group.get());
        }
    }
    if (layer->isFormLayer())
        if (LayerGroup* content = static_cast<class FormLayer*>(layer)->content())
            resolveSoftMasks(content);
}

// Passing the last result as below gives the next hit beneath it, so a caller can step down
// through the layers under a point. Null starts at the top.
Layer* Page::topmostHit(double x, double y, double tolerance, Layer* below) const {
    if (!root_)
        return nullptr;
    EngineVersionScope scope(version_);
    for (Layer* l = below ? below->previousLeaf() : root_->lastLeaf(); l; l = l->previousLeaf()) {
        if (l->isGroup() || !l->hitTest(x, y, tolerance))
            continue;
        bool inside = true;
        // The enclosing groups must hold the point too. The base class is named in the call so
        // that an override in the group's own class is not used.
        for (Layer* a = l->parent(); a && inside; a = a->parent())
            inside = a->Layer::hitTest(x, y, tolerance);
        if (inside)
            return l;
    }
    return nullptr;
}

bool updatePageColorSpaces(Page& page) {
    if (!page.root())
        return false;
    EngineVersionScope scope(page.engineVersion());
    CosObj res = page.resources();
    bool changed = false;
    // The call stands to the left of the || so that it runs for each layer, even after one has
    // reported a change.
    for (Layer* l = page.root()->first(); l; l = l->next())
        changed = l->updateColorSpace(res) || changed;
    return changed;
}
