// PDFToolX's optimisation page operations: text to outlines, small dark fills to 1-bit image
// masks, and thinning of dark strokes and fills. Each parses the page into layers, changes the
// layers it selects through the registered PageGraphics and writes the page back only when
// something changed.
#include "pdf/doc/pdf_tool_x.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "color/neutral_density.h"
#include "color/s_col_table.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/outline_text_layers.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/doc/page_layer_walk.h"
#include "pdf/doc/path_to_mask.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// A null abort object means the run cannot be interrupted.
bool aborted(AnyAbort* abort) {
    return abort && abort->isAborted();
}

// The neutral density of a colour over the table's inks: each colorant's value (gray
// inverted) at its ink; colours without colorant names count 0.
double inkDensity(PDFCSpace& space, const ASFixed* values, const SColTable& table,
                  const std::vector<double>& densities) {
    ASAtom names[PDFColorState::kMaxComponents];
    if (table.getCount() == 0 || !space.getColorants(names))
        return 0;
    // The component count is capped at the size of the names array, so a space with more
    // components cannot read past it.
    const int n = space.isCMYK()   ? 4
                  : space.isGray() ? 1
                                   : std::min(space.components(), PDFColorState::kMaxComponents);
    std::vector<double> v(size_t(table.getCount()), 0.0);
    for (int i = 0; i < n; ++i) {
        if (names[i] == ASAtomNull)
            continue;
        const int k = table.indexOf(ASAtomGetString(names[i]));
        if (k < 0)
            continue;
        // Colour values are 16.16 fixed point. A gray of 16384 is 0.25 light, so it counts as 0.75
        // of its ink; other spaces already state the amount of ink.
        double value = std::clamp(values[i] / 65536.0, 0.0, 1.0);
        if (space.isGray())
            value = 1 - value;
        v[size_t(k)] = value;
    }
    return neutralDensity(table.getCount(), v.data(), densities.data());
}

// The layer's matrix (identity without one).
std::array<double, 6> matrixOf(const PDFLayer& layer) {
    const double* m = layer.findMatrix();
    std::array<double, 6> a;
    std::copy(m ? m : kIdentityMatrix, (m ? m : kIdentityMatrix) + 6, a.begin());
    return a;
}

// Every subpath's box in the space of the matrix fits the limits.
bool subpathsWithin(const PDFPathLayer& p, const double m[6], double maxW, double maxH) {
    // Coordinates used by each segment kind, indexed by the kind: a move or line takes 2, a full
    // curve 6, the two short curve forms 4, a close none, and a rectangle 4 (x, y, width, height).
    static const int counts[] = {2, 2, 6, 4, 4, 0, 4};
    const std::span<const ASInt32> kinds = p.kinds();
    const std::span<const double> c = p.coords();
    double box[4] = {0, 0, 0, 0};
    bool open = false;
    // With no box open there is nothing to measure, so the test before the first subpath passes.
    auto fits = [&] { return !open || (box[2] - box[0] <= maxW && box[3] - box[1] <= maxH); };
    auto add = [&](double x, double y) {
        const double px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
        if (!open) {
            box[0] = box[2] = px;
            box[1] = box[3] = py;
            open = true;
            return;
        }
        box[0] = std::min(box[0], px);
        box[1] = std::min(box[1], py);
        box[2] = std::max(box[2], px);
        box[3] = std::max(box[3], py);
    };
    size_t i = 0;
    for (ASInt32 k : kinds) {
        // An unknown kind or too few coordinates counts as not fitting, which leaves a malformed
        // path alone and keeps the reads below inside the array.
        if (k < 0 || k > 6 || i + size_t(counts[k]) > c.size())
            return false;
        if (k == 0 || k == 6) {
            if (!fits())
                return false;
            open = false;
        }
        if (k == 6) {
            // All four corners are transformed, as a rotation can make any of them the extreme
            // one. Under a plain scale of 2 the rectangle 10 10 5 3 spans 20 to 30 by 20 to 26, so
            // its box is 10 by 6.
            add(c[i], c[i + 1]);
            add(c[i] + c[i + 2], c[i + 1]);
            add(c[i], c[i + 1] + c[i + 3]);
            add(c[i] + c[i + 2], c[i + 1] + c[i + 3]);
        } else {
            for (int j = 0; j < counts[k]; j += 2)
                add(c[i + size_t(j)], c[i + size_t(j) + 1]);
        }
        i += size_t(counts[k]);
    }
    return fits();
}

PagePath pathOf(const PDFPathLayer& p) {
    PagePath path;
    path.kinds.assign(p.kinds().begin(), p.kinds().end());
    path.coords.assign(p.coords().begin(), p.coords().end());
    return path;
}

// A new image-mask XObject of the bits (set bits paint) in the resources under the next free
// "HIM" key; the null object when the resources hold no XObject dictionary and none can be
// made.
CosObj storeMask(CosDoc cos, CosObj resources, const PageMaskBits& bits, int& counter, ASAtom* key,
                 CosObj* xobjects) {
    if (CosObjGetType(resources) != CosDict)
        return CosNewNull();
    CosObj dict = pdfDictGet(resources, "XObject");
    if (CosObjGetType(dict) != CosDict) {
        dict = CosNewDict(cos, false, 1);
        CosDictPutKeyString(resources, "XObject", dict);
    }
    // Image masks paint where the sample is 0.
    std::string samples(bits.rows.begin(), bits.rows.end());
    // Flips each byte because the bits arrive with the opposite meaning: 0xF0, four painted pixels
    // and four blank ones, is stored as 0x0F.
    for (char& b : samples)
        b = char(~static_cast<unsigned char>(b));
    CosObj stream = pdfNewTextStream(cos, samples, StreamPacking::Flate);
    CosObj attrs = CosStreamDict(stream);
    CosDictPutKeyString(attrs, "Type", CosNewName(cos, false, ASAtomFromString("XObject")));
    CosDictPutKeyString(attrs, "Subtype", CosNewName(cos, false, ASAtomFromString("Image")));
    CosDictPutKeyString(attrs, "Width", CosNewInteger(cos, false, bits.width));
    CosDictPutKeyString(attrs, "Height", CosNewInteger(cos, false, bits.height));
    CosDictPutKeyString(attrs, "ImageMask", CosNewBoolean(cos, false, true));
    CosDictPutKeyString(attrs, "BitsPerComponent", CosNewInteger(cos, false, 1));
    *key = pdfUniqueKey(dict, "HIM", counter);
    CosDictPut(dict, *key, stream);
    *xobjects = dict;
    return stream;
}

// Parses the page into the model; error 200 with the parser's message when it cannot.
bool parsePage(PDFPage& model, PageHolder& page, AnyInfo* info) {
    if (model.setPage(page.get()) && model.parseContents(dictGet(page.obj(), "Contents")))
        return true;
    // The failure is reported from the model, so this must come before the reset.
    reportWalkerFailure(model, info);
    model.reset();
    return false;
}

// Writes the model's layers back as the page's contents through the scratch buffer (spilling
// into the temporary folder), with the resources no layer uses removed when asked.
bool storePage(PDFPage& model, CosDoc cos, PDPage page, const FilePath& temp, bool prune) {
    PDFContentBuf buffer(temp.empty() ? nullptr : temp.osPath().c_str(),
                         reinterpret_cast<char*>(contentBuffer()),
                         static_cast<ASInt32>(contentBufferSize()));
    PDFGStateStack output(20);
    if (!model.storeContents(cos, page, buffer, output))
        return false;
    // Resources are dropped only once the new contents are stored; a failed store returns above
    // and leaves them for the old contents.
    if (prune)
        model.removeUnusedResources(page, {.deep = true});
    // The contents were replaced beneath the PDF library's page object, so the library is told
    // that they changed.
    PDPageNotifyContentsDidChangeEx(page, true);
    return true;
}

} // namespace

// ---- Text to outlines ----

bool PDFToolX::outlineText(int32_t first, int32_t last, const OutlineFontKinds& kinds,
                           AnyAbort* abort, AnyProgress* progress) {
    if (!doc_)
        return false;
    if (!pageGraphics()) {
        addMessage(kInfoError, 3, "PDFToolX::outlineText");
        return false;
    }
    abort = abort ? abort : abort_;
    progress = progress ? progress : progress_;
    const int32_t count = numPages();
    // A negative or too large last page means the last page of the document. An empty document
    // gives last = -1 and first = 0, which the range test below rejects.
    if (last < 0 || last >= count)
        last = count - 1;
    first = std::max(first, 0);
    // Storing a page removes the resources its layers no longer use, so the pages in the range are
    // given resources of their own before the first one is changed.
    if (first > last || !makeResourcesUnique(first, last))
        return false;
    std::string fonts, cmaps;
    findFontResourceFolders(resourceFolder_.osPath().c_str(), fonts, cmaps);
    ProgressSpan span(progress, last - first + 1);
    bool changed = false, stopped = false;
    for (int32_t n = first; n <= last; ++n) {
        // The call stands before the "or": the other way round, the first changed page would
        // short-circuit the expression and later pages would not be processed.
        changed = outlinePageText(n, fonts.c_str(), cmaps.c_str(), kinds) || changed;
        if (progress)
            progress->setProgress(span.valueAt(n + 1 - first));
        // Checked after the page, so a page is finished or left as it was, and at least one is
        // handled even if the abort is already set.
        stopped = aborted(abort);
        if (stopped || hasErrors())
            break;
    }
    return changed && !stopped && !hasErrors();
}

bool PDFToolX::outlinePageText(int32_t n, const char* fontFolder, const char* cmapFolder,
                               const OutlineFontKinds& pageKinds) {
    PageGraphics* graphics = pageGraphics();
    if (!doc_ || !graphics) {
        addMessage(kInfoError, 3, "PDFToolX::outlinePageText");
        return false;
    }
    bool changed = false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        ASFixedRect media;
        PDPageGetMediaBox(page.get(), &media);
        // A media box may name its corners in either order, so the lower left and upper right are
        // sorted out here.
        const double ll[2] = {ASFixedToFloat(std::min(media.left, media.right)),
                              ASFixedToFloat(std::min(media.bottom, media.top))};
        const double ur[2] = {ASFixedToFloat(std::max(media.left, media.right)),
                              ASFixedToFloat(std::max(media.bottom, media.top))};
        // A point one full page width to the left of and one page height below the lower left
        // corner. For a media box of 0 0 612 792 it is (-612, -792), clear of the page whatever
        // its origin.
        const double outside[2] = {2 * ll[0] - ur[0], 2 * ll[1] - ur[1]};
        PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
        if (!parsePage(model, page, info_))
            return false;
        int converted = 0;
        {
            // The outliner's fonts are the parser's: it goes first.
            std::unique_ptr<TextOutliner> outliner =
                graphics->newTextOutliner(info_, fontFolder, cmapFolder);
            const OutlineFontKinds kinds{.type1 = pageKinds.type1,
                                         .trueType = pageKinds.trueType,
                                         .fontFile3 = pageKinds.fontFile3};
            converted = outlineTextLayers(*model.layers(), info_, *outliner, kinds, outside);
        }
        // An outline beyond the scratch buffer fails the page, which stays as it was.
        if (converted < 0)
            return false;
        // Comes after the inner block has destroyed the outliner, which uses the parser's fonts.
        // The layers themselves are still needed after it, for the store below.
        model.reset();
        if (converted > 0 && reserveScratch(CONTENT_BUFFER_STEP, "PDFToolX::outlinePageText")) {
            model.removeEmptyGroups(PDFLayer::InnerLists::Cleaned);
            changed = storePage(model, cos, page.get(), tempFolder_, true);
        }
        return changed;
    });
}

// Swaps a filled path for an image mask covering the same area and returns the mask, or null with
// the path still in the list. On success the path has been removed, so the caller must go on with
// the returned layer. Accepts exactly flag 4 (nonzero fill) or 8 (even-odd fill), so a path that
// also strokes or clips is refused.
PDFLayer* replacePathByMask(PDFLayerList& list, PDFPathLayer& path, CosDoc cos, CosObj resources,
                            double resolution, int& counter) {
    PageGraphics* graphics = pageGraphics();
    const ASInt32 flags = path.paintFlags();
    // Written as a negated comparison so that a NaN resolution is refused too.
    if (!graphics || (flags != 4 && flags != 8) || !(resolution > 0) || !std::isfinite(resolution))
        return nullptr;
    PDFPathLayer* p = &path;
    const std::array<double, 6> m = matrixOf(*p);
    // The matrix is applied while the area is built, so the bits and their origin are in page
    // space and no longer in the path's own units.
    std::unique_ptr<PageArea> area = graphics->areaOfPath(
        pathOf(*p), m.data(),
        flags == 4 ? PageGraphics::FillRule::NonZero : PageGraphics::FillRule::EvenOdd);
    PageMaskBits bits;
    if (!area || area->isEmpty() || graphics->rasterize(*area, resolution, bits) != 0 ||
        bits.width <= 0 || bits.height <= 0)
        return nullptr;
    ASAtom key = ASAtomNull;
    CosObj xobjects = CosNewNull();
    CosObj image = storeMask(cos, resources, bits, counter, &key, &xobjects);
    if (CosObjGetType(image) != CosStream)
        return nullptr;
    ImageAttrs attrs;
    pdfInitImageAttrs(&attrs);
    pdfReadImageAttrs(image, resources, CosNewNull(), ImageDict::XObject, &attrs);
    auto* mask =
        new PDFXImaLayer(key, image, xobjects, attrs, p->clipBox(), PDFLayer::ClipFit::Bounds);
    mask->materializeFrom(p);
    // An image fills the unit square, so its matrix carries the size in points. At 600 dpi a pixel
    // is 0.12 points: a mask 50 pixels wide with x0 = 100 becomes 6 points wide and starts at 12.
    const double s = 72 / resolution;
    const double placed[6] = {bits.width * s, 0, 0, bits.height * s, bits.x0 * s, bits.y0 * s};
    mask->setMatrix(placed, PDFLayer::OwnPart::Forced);
    // Both facts about the next layer are read before the list changes, while the path is still
    // linked to it.
    PDFLayer* after = p->next;
    const bool afterOwnsMatrix = after && after->hasOwnMatrix();
    list.insert(mask, p);
    list.remove(p);
    // A layer without a matrix of its own takes the one in force before it. That would now be the
    // mask's placement, so the path's former matrix is written onto it.
    if (after && !afterOwnsMatrix)
        after->setMatrix(m.data(), PDFLayer::OwnPart::Forced);
    return mask;
}

// ---- Small dark fills to image masks ----

int32_t PDFToolX::rasterizeSmallFills(int32_t n, double densityThreshold, const SColTable* inks,
                                      double maxWidth, double maxHeight, double resolution) {
    PageGraphics* graphics = pageGraphics();
    if (!doc_ || !graphics) {
        addMessage(kInfoError, 3, "PDFToolX::rasterizeSmallFills");
        return 0;
    }
    if (!(maxWidth > 0 && maxHeight > 0) || !(resolution > 0) || !std::isfinite(resolution))
        return 0;
    std::vector<double> densities;
    if (inks) {
        densities.assign(size_t(inks->getCount()), 0.0);
        inks->getNeutralDensities(densities.data());
    }
    // Without an ink table, or with a threshold of 0.001 or less, colour plays no part and fills
    // are chosen by size alone.
    const bool byDensity = inks && densityThreshold > 0.001;
    int32_t converted = 0;
    return hostFrame(0, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
        if (!parsePage(model, page, info_))
            return 0;
        model.layers()->mergeAdjacent();
        // Shared by all masks of the page, so the search for a free key goes on from the last one.
        int counter = 1;
        auto visit = [&](PDFLayerList& list, PDFLayer*& layer, CosObj resources) -> int {
            if (layer->getKind() != PDFLayer::kPath)
                return 0;
            auto* p = static_cast<PDFPathLayer*>(layer);
            const ASInt32 flags = p->paintFlags();
            if (flags != 4 && flags != 8)
                return 0; // fills only: no stroke, no clip
            const std::array<double, 6> m = matrixOf(*p);
            // The size is taken on the page, after the matrix, and for each subpath by itself: a
            // layer of many small dots spread over the sheet still qualifies. The 0.05 is
            // tolerance, so a limit of 10 admits 10.04.
            if (!subpathsWithin(*p, m.data(), maxWidth + 0.05, maxHeight + 0.05))
                return 0;
            if (byDensity) {
                const PDFColorState* effective = p->findColorState();
                if (!effective)
                    return 0;
                // Copied because inkDensity takes the colour space as a non-const reference, while
                // the effective state is const and may belong to another layer.
                PDFColorState colors(*effective);
                if (inkDensity(colors.fillSpace, colors.fill, *inks, densities) < densityThreshold)
                    return 0;
            }
            PDFLayer* mask = replacePathByMask(list, *p, cos, resources, resolution, counter);
            if (!mask)
                return 0;
            // Hands the replacement back through the reference, since the walk must not continue
            // from the removed path.
            layer = mask;
            return 1;
        };
        converted = visitPageLayers(*model.layers(), model.pageResources(), visit);
        model.reset();
        // The order matters: with nothing converted the page is not written at all, and the
        // scratch buffer must be reserved before storePage writes through it.
        if (converted == 0 ||
            !reserveScratch(CONTENT_BUFFER_STEP, "PDFToolX::rasterizeSmallFills") ||
            !storePage(model, cos, page.get(), tempFolder_, true))
            converted = 0;
        return converted;
    });
}

// ---- Thinning dark objects ----

int32_t PDFToolX::thinDarkObjects(int32_t first, int32_t last, double amount,
                                  double densityThreshold, const SColTable& inks, AnyAbort* abort,
                                  AnyProgress* progress) {
    if (!doc_)
        return 0;
    if (!pageGraphics()) {
        addMessage(kInfoError, 3, "PDFToolX::thinDarkObjects");
        return 0;
    }
    if (!reserveScratch(CONTENT_BUFFER_STEP, "PDFToolX::thinDarkObjects"))
        return 0;
    abort = abort ? abort : abort_;
    progress = progress ? progress : progress_;
    const int32_t count = numPages();
    if (last < 0 || last >= count)
        last = count - 1;
    first = std::max(first, 0);
    ProgressSpan span(progress, std::max(last - first + 1, 1));
    int32_t sum = 0;
    for (int32_t n = first; n <= last; ++n) {
        sum += thinPageDarkObjects(n, amount, densityThreshold, inks);
        if (progress)
            progress->setProgress(span.valueAt(n + 1 - first));
        if (aborted(abort) || hasErrors())
            break;
    }
    return sum;
}

// Strokes get a smaller line width, while filled paths are replaced by a shrunken outline. Both
// lose the same amount across, and both are changed only if their colour reaches the density
// threshold.
int32_t PDFToolX::thinPageDarkObjects(int32_t n, double amount, double densityThreshold,
                                      const SColTable& inks) {
    PageGraphics* graphics = pageGraphics();
    if (!doc_ || !graphics) {
        addMessage(kInfoError, 3, "PDFToolX::thinPageDarkObjects");
        return 0;
    }
    // A NaN threshold has to be caught here: the "density < threshold" tests below would all be
    // false and let every colour through.
    if (!std::isfinite(amount) || !std::isfinite(densityThreshold))
        return 0;
    std::vector<double> densities(size_t(inks.getCount()), 0.0);
    inks.getNeutralDensities(densities.data());
    int32_t changed = 0;
    return hostFrame(0, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
        if (!parsePage(model, page, info_))
            return 0;
        bool refused = false;
        auto visit = [&](PDFLayerList& list, PDFLayer*& layer, CosObj) -> int {
            // Once an outline has been refused the page will not be stored, so the remaining
            // layers are skipped. Clips are left alone because they limit other drawing and paint
            // nothing themselves.
            if (refused || layer->isClip())
                return 0;
            const bool stroked = layer->isStroked();
            const bool filledPath = layer->getKind() == PDFLayer::kPath && layer->isFilled();
            if (!stroked && !filledPath)
                return 0;
            // The amount in the layer's own units: uniform scales only.
            double own = amount;
            const double* m = layer->findMatrix();
            if (m && !isMatrixNear(m, kIdentityMatrix, 1e-5, 1e-5)) {
                // The lengths of the two transformed axes are the scales. With both at 2, an
                // amount of 0.1 becomes 0.1 * 2 / 4 = 0.05 in the layer's units, which is 0.1
                // again on the page. Axes differing by more than 0.01 have no single factor, so
                // the layer is skipped.
                const double l1 = std::hypot(m[0], m[1]), l2 = std::hypot(m[2], m[3]);
                if (std::abs(l1 - l2) > 0.01 || l1 + l2 <= 0)
                    return 0;
                own = amount * 2 / (l1 + l2);
            }
            // Amounts under 0.02 units change nothing. The negated form also turns away a NaN that
            // came from the matrix, and negative amounts fail it too.
            if (!(own >= 0.02))
                return 0;
            const PDFColorState* effective = layer->findColorState();
            if (!effective)
                return 0;
            // A copy: the effective part may be shared with other layers.
            PDFColorState copy(*effective);
            PDFColorState* colors = &copy;
            if (stroked) {
                // A filled and stroked shape keeps its fill: its stroke gives its edge.
                const PDFLineState* line = layer->findLineState();
                // The line must be wider than the amount, so the new width stays above zero: a
                // width of 0.5 less 0.05 gives 0.45, while one of 0.05 is left as it is.
                if (!line || line->width <= own ||
                    inkDensity(colors->strokeSpace, colors->stroke, inks, densities) <
                        densityThreshold)
                    return 0;
                PDFLineState former = *line;
                PDFLineState thinner = *line;
                thinner.width = line->width - own;
                PDFLayer* after = layer->next;
                // The next layer may rely on the line state set here. It gets the former state as
                // its own first, or it would be drawn with the thinner line as well.
                if (after && !after->hasOwnLineState())
                    after->setLineState(&former, PDFLayer::OwnPart::Forced);
                layer->setLineState(&thinner, PDFLayer::OwnPart::Forced);
                return 1;
            }
            if (inkDensity(colors->fillSpace, colors->fill, inks, densities) < densityThreshold)
                return 0;
            auto* p = static_cast<PDFPathLayer*>(layer);
            // Built without a matrix, so the area is in the layer's own units, the same as the
            // converted amount. The new path can then keep the layer's matrix, and the layers
            // after it need no correction.
            std::unique_ptr<PageArea> area =
                graphics->areaOfPath(pathOf(*p), nullptr,
                                     (p->paintFlags() & 4) != 0 ? PageGraphics::FillRule::NonZero
                                                                : PageGraphics::FillRule::EvenOdd);
            // Accepts 1 to 500 contours with fewer than 200 points each on average; three contours
            // may have 599 points together, but not 600.
            if (!area || area->contourCount() < 1 || area->contourCount() > 500 ||
                area->pointCount() >= 200 * area->contourCount())
                return 0;
            std::unique_ptr<PageArea> shrunk;
            PagePath path;
            // Half the amount comes off at each edge, so a bar 1 unit wide thinned by 0.1 moves in
            // by 0.05 on both sides and ends up 0.9 wide, matching what a stroke loses.
            if (graphics->offset(*area, own / 2, PageGraphics::OffsetWay::Shrink,
                                 PageGraphics::Corners::Round, shrunk) != 0 ||
                !shrunk)
                return 0;
            if (!shrunk->toPath(path, info_)) {
                refused = true;
                return 0;
            }
            // The shrunk outline, filled nonzero, takes the layer's place with its state.
            auto* thin = new PDFPathLayer(path.kinds.data(), int(path.kinds.size()),
                                          path.coords.data(), int(path.coords.size()), 4,
                                          p->clipBox(), PDFLayer::ClipFit::Bounds);
            thin->materializeFrom(p);
            list.insert(thin, p);
            list.remove(p);
            layer = thin;
            return 1;
        };
        changed = visitPageLayers(*model.layers(), model.pageResources(), visit);
        model.reset();
        // An outline beyond the scratch buffer fails the page, which stays as it was.
        if (refused || changed == 0 ||
            !reserveScratch(CONTENT_BUFFER_STEP, "PDFToolX::thinPageDarkObjects") ||
            !storePage(model, cos, page.get(), tempFolder_, false))
            changed = 0;
        return changed;
    });
}
