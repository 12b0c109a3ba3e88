/*
 * Magnifies a page beyond the host's own zoom by putting a marked content stream with a cm
 * operator in front of the page's contents. BeginEdit installs it as the identity, Magnify
 * replaces it from scale and offsetX/offsetY, and EndEdit takes it out and resets them. The
 * coordinate conversions use the same three values, so these must always match the stream on the
 * page. Around a save the stream is taken out and put back by two notifications, and changes to
 * the page made for the view keep the document's needs-save state.
 */
#include "view/graphic_handler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/fixed_point.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// ASFixed is a 16.16 fixed-point number: 1.0 is 65536 and 1.5 is 98304.
constexpr double kFixedOne = 65536.0;

ASAtom keyAtom() {
    static const ASAtom atom = ASAtomFromString(kViewTransformKey);
    return atom;
}

bool isTransformStream(CosObj obj) {
    // The type is tested first because CosStreamDict is meant for streams only. The presence of
    // the key is the mark; its value is not looked at.
    return CosObjGetType(obj) == CosStream && CosDictKnown(CosStreamDict(obj), keyAtom());
}

CosObj pageContents(PDPage page) {
    return CosDictGet(PDPageGetCosObj(page), ASAtomFromString("Contents"));
}

// Index of the first view transform stream of a Contents array, or -1.
int firstTransformIndex(CosObj contents) {
    if (CosObjGetType(contents) != CosArray)
        return -1;
    const int n = CosArrayLength(contents);
    for (int i = 0; i < n; ++i)
        if (isTransformStream(CosArrayGet(contents, i)))
            return i;
    return -1;
}

// Takes every view transform stream out of a Contents array; the count removed.
int removeTransformStreams(CosObj contents) {
    int removed = 0;
    // Searches again from the start after each removal, because the later elements move down by
    // one.
    for (int i = firstTransformIndex(contents); i >= 0; i = firstTransformIndex(contents)) {
        CosArrayRemoveNth(contents, i);
        ++removed;
    }
    return removed;
}

double fixedToDouble(ASFixed v) {
    return v / kFixedOne;
}

} // namespace

GraphicHandler::GraphicHandler() = default;

GraphicHandler::~GraphicHandler() {
    // The registered notifications carry this object's address, so they must be gone before it is.
    watchSaves(false);
}

bool GraphicHandler::BeginEdit(cPE_App_IF*) {
    return InstallViewTransform();
}

// How the edit ended makes no difference: the transform is taken out in every case.
bool GraphicHandler::EndEdit(cPE_App_IF*, EditEnd) {
    return RemoveViewTransform();
}

// With scale 2 and offsets -100 and -50, Present writes "2.0000 0 0 2.0000 -100.0000 -50.0000 cm".
// A page's content streams are read as one, so the operator acts on the streams after it; it must
// therefore stay in front.
CosObj GraphicHandler::newTransformStream(CosDoc doc, Transform transform) {
    char text[160];
    if (transform == Transform::Identity)
        std::snprintf(text, sizeof text, "1 0 0 1 0 0 cm\n");
    else
        std::snprintf(text, sizeof text, "%.4lf 0 0 %.4lf %.4lf %.4lf cm\n", scale, scale, offsetX,
                      offsetY);
    CosObj attrs = CosNewDict(doc, false, 2);
    // The mark by which isTransformStream later finds this stream among the page's own.
    CosDictPut(attrs, keyAtom(), CosNewBoolean(doc, false, true));
    return pdfNewStreamFromBytes(doc, text, std::strlen(text), StreamBytes::Encoded, attrs);
}

// Leaves the page with an array whose first element is the transform. A page whose contents are
// neither a stream nor an array gets none, and the result is still true.
bool GraphicHandler::InstallViewTransform() {
    if (!pageView)
        return false;
    bool ok = true;
    DURING
    PDPage page = AVPageViewGetPage(pageView);
    // The view transform is no change of the document.
    NeedsSaveKept kept(PDPageGetDoc(page));
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj contents = pageContents(page);
    const CosType type = CosObjGetType(contents);
    if (type == CosStream || type == CosArray) {
        CosDoc doc = CosObjGetDoc(pageObj);
        // A stream left by an edit that never ended is taken out, so that the page holds one
        // transform, the identity, at its front.
        if (type == CosArray)
            removeTransformStreams(contents);
        // Starts as the identity, so the page looks the same and needs no notice of a change.
        CosObj stream = newTransformStream(doc, Transform::Identity);
        // The page's only stream is a leftover transform: it is replaced, and there is no page
        // content to wrap.
        if (type == CosStream && isTransformStream(contents)) {
            CosObj array = CosNewArray(doc, false, 1);
            CosArrayPut(array, 0, stream);
            CosDictPut(pageObj, ASAtomFromString("Contents"), array);
        } else if (type == CosStream) {
            // A single stream has no room for a second one, so both go into a new array. The array
            // and the original stream are remembered for unwrapOwnStream to restore the page's
            // former shape.
            CosObj array = CosNewArray(doc, false, 2);
            CosArrayPut(array, 0, stream);
            CosArrayPut(array, 1, contents);
            CosDictPut(pageObj, ASAtomFromString("Contents"), array);
            wrapping_ = true;
            wrapper_ = array;
            wrapped_ = contents;
        } else {
            CosArrayInsert(contents, 0, stream);
        }
        // willSave and didSave compare against this document and ignore saves of others.
        watchedDoc_ = PDPageGetDoc(page);
        watchSaves(true);
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool GraphicHandler::RemoveViewTransform() {
    bool ok = true;
    // Read before scale is reset below. Without magnification the page looks the same afterwards,
    // so no change is announced.
    const bool magnified = scale > 1.001;
    if (pageView) {
        DURING
        PDPage page = AVPageViewGetPage(pageView);
        NeedsSaveKept kept(PDPageGetDoc(page));
        CosObj contents = pageContents(page);
        if (CosObjGetType(contents) == CosArray) {
            // Must come before the unwrapping, which accepts only an array with the original
            // stream alone in it.
            removeTransformStreams(contents);
            unwrapOwnStream(page);
            if (magnified)
                PDPageNotifyContentsDidChange(page);
        }
        HANDLER
        ok = false;
        END_HANDLER
    }
    // Reset even without a page view or after an error, so that the next edit starts unmagnified.
    scale = 1.0;
    offsetX = offsetY = 0;
    wrapping_ = false;
    watchSaves(false);
    return ok;
}

// Turns [original] back into the original stream. It needs the very array made at installation,
// with nothing else in it; if the edit replaced the array or added a stream, it returns false and
// changes nothing.
bool GraphicHandler::unwrapOwnStream(PDPage page) {
    CosObj contents = pageContents(page);
    // Unless the edit wrote the page's contents, which then stay as written.
    if (!wrapping_ || !CosObjEqual(contents, wrapper_) || CosArrayLength(contents) != 1 ||
        !CosObjEqual(CosArrayGet(contents, 0), wrapped_))
        return false;
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"), wrapped_);
    return true;
}

// Gives the page point without the magnification, the inverse of scale * u + offsetX. With scale 2
// and offset -100, a displayed 300 is u = 200.
void GraphicHandler::pageUnder(AVDevCoord x, AVDevCoord y, double& u, double& v) {
    ASFixedPoint p;
    AVPageViewDevicePointToPage(pageView, x, y, &p);
    u = (fixedToDouble(p.h) - offsetX) / scale;
    v = (fixedToDouble(p.v) - offsetY) / scale;
}

// Scrolls so that page point (u, v) comes back under device point (x, y). The aperture must have
// been read before the zoom, as it tells how far the mouse was from the window's edge.
void GraphicHandler::keepUnderMouse(double u, double v, AVDevCoord x, AVDevCoord y,
                                    const AVDevRect& aperture) {
    ASFixedPoint p{DoubleToFixed(scale * u + offsetX), DoubleToFixed(scale * v + offsetY)};
    AVDevCoord nx, ny;
    AVPageViewPointToDevice(pageView, &p, &nx, &ny);
    AVDevRect target;
    // With the mouse at 400, the aperture's left at 100 and the point now at 900, left becomes
    // 600, so the point is again 300 from the edge. The limit of 0 means a point near the edge may
    // not reach the mouse.
    target.left = std::max(0, nx - (x - aperture.left));
    target.top = std::max(0, ny - (y - aperture.top));
    target.right = target.left + (aperture.right - aperture.left);
    target.bottom = target.top + (aperture.bottom - aperture.top);
    // No margin: the stand-in's scroll honours it literally and would move the point a pixel.
    AVPageViewScrollToRect(pageView, &target, true, true, 0);
}

// Multiplies the own magnification, with the point under the mouse as its centre. The test
// !(factor > 0) also refuses NaN.
bool GraphicHandler::Magnify(AVDevCoord x, AVDevCoord y, double factor) {
    if (!pageView || !(factor > 0) || !std::isfinite(factor))
        return false;
    bool ok = true;
    DURING
    double u, v;
    // Must come before scale and the offsets change, since it undoes the old magnification.
    pageUnder(x, y, u, v);
    AVDevRect aperture;
    AVPageViewGetAperture(pageView, &aperture);
    PDPage page = AVPageViewGetPage(pageView);
    scale *= factor;
    // Small results snap back to no magnification, so scale is either 1.0 or above 1.2 afterwards.
    // From 1.0, a factor of 1.2 or less therefore changes nothing.
    if (scale <= 1.2) {
        scale = 1.0;
        offsetX = offsetY = 0;
    } else {
        // Makes u map to itself, as scale * u + u - scale * u = u. For u = 200 and scale 2 the
        // offset is -200.
        offsetX = u - scale * u;
        offsetY = v - scale * v;
        // The corrections matter when the mouse is outside the crop box. With left edge 0, u = -50
        // and scale 2 the offset is 50, which would leave a gap of 50 at the left; the first
        // correction brings it to 0.
        ASFixedRect box;
        PDPageGetBox(page, ASAtomFromString("CropBox"), &box);
        const double bl = fixedToDouble(box.left), bt = fixedToDouble(box.top);
        const double br = fixedToDouble(box.right), bb = fixedToDouble(box.bottom);
        // The magnified page must still cover the box.
        if (scale * bl + offsetX > bl)
            offsetX -= scale * bl + offsetX - bl;
        // Page y grows upwards, so the bottom edge is tested like the left one and the top like
        // the right.
        if (scale * bb + offsetY > bb)
            offsetY -= scale * bb + offsetY - bb;
        if (scale * br + offsetX < br)
            offsetX += br - (scale * br + offsetX);
        if (scale * bt + offsetY < bt)
            offsetY += bt - (scale * bt + offsetY);
    }
    CosObj contents = pageContents(page);
    const int at = firstTransformIndex(contents);
    if (at >= 0) {
        NeedsSaveKept kept(PDPageGetDoc(page));
        // The new stream takes the old one's index, so it stays in front of the content it scales.
        CosArrayPut(contents, at, newTransformStream(CosObjGetDoc(contents), Transform::Present));
        PDPageNotifyContentsDidChange(page);
    }
    // Comes last, because it needs the new scale and offsets to find the point.
    keepUnderMouse(u, v, x, y, aperture);
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

// Zooms the view itself and keeps the point under the mouse. True means the zoom grew; an
// unchanged or smaller zoom gives false, which ZoomIn takes as a sign to magnify instead.
bool GraphicHandler::hostZoomBy(AVDevCoord x, AVDevCoord y, double factor) {
    double u, v;
    pageUnder(x, y, u, v);
    AVDevRect aperture;
    AVPageViewGetAperture(pageView, &aperture);
    const ASFixed zoom = AVPageViewGetZoom(pageView);
    const ASFixed target = ASFixedMul(zoom, DoubleToFixed(factor));
    // A very small factor can round to 0 in fixed point, which is no usable zoom.
    if (target <= 0)
        return false;
    AVPageViewZoomTo(pageView, AVZoomNoVary, target);
    // Read back because the host may limit the zoom to less than was asked for.
    const ASFixed now = AVPageViewGetZoom(pageView);
    if (now == zoom)
        return false;
    keepUnderMouse(u, v, x, y, aperture);
    return now > zoom;
}

void GraphicHandler::ZoomIn(AVDevCoord x, AVDevCoord y, double factor) {
    if (!pageView)
        return;
    // Magnify leaves scale at 1.0 or above 1.2, so 1.001 separates the two states without
    // comparing doubles for equality.
    if (scale <= 1.001) {
        bool grew = false;
        DURING
        grew = hostZoomBy(x, y, factor);
        HANDLER
        return;
        END_HANDLER
        if (grew)
            return;
    }
    // Already magnified, or the host is at its largest zoom.
    Magnify(x, y, factor);
}

void GraphicHandler::ZoomOut(AVDevCoord x, AVDevCoord y, double factor) {
    if (!pageView || !(factor > 0))
        return;
    // The reverse order of ZoomIn: the own magnification goes first, and only a call made at scale
    // 1.0 reduces the host's zoom.
    if (scale > 1.001) {
        Magnify(x, y, 1.0 / factor);
        return;
    }
    DURING
    hostZoomBy(x, y, 1.0 / factor);
    HANDLER
    END_HANDLER
}

void GraphicHandler::ZoomDetail(AVDevCoord x, AVDevCoord y) {
    if (!pageView)
        return;
    const ASFixed zoom = AVPageViewGetZoom(pageView);
    double factor;
    // 0x20000 is 2.0 in fixed point. Below that the aim is a zoom of 16: at zoom 1.0 the factor is
    // 16. Otherwise the factor aims at a scale of 8: a scale of 2 gives 4. With scale 1.0 ZoomIn
    // still offers the factor to the host's zoom first.
    if (zoom < 0x20000 && scale < 1.1)
        factor = 16.0 / fixedToDouble(zoom);
    else
        factor = 8.0 / scale;
    ZoomIn(x, y, factor);
}

void GraphicHandler::Notify(double x, double y, int flagX, int flagY) {
    if (callback)
        callback(x, y, flagX, flagY, callbackData);
}

// Goes from model units to points, then through the magnification, then to the device. A model x
// worth 72 points with scale 2 and offset -100 lands at page x 44. pageView must be set.
void GraphicHandler::ModelToDevice(const tGT_Point& model, tGT_Point& device) {
    const double px = model.x * kPointsPerMicron * scale + offsetX;
    const double py = model.y * kPointsPerMicron * scale + offsetY;
    ASFixedPoint p{DoubleToFixed(px), DoubleToFixed(py)};
    AVDevCoord dx = 0, dy = 0;
    AVPageViewPointToDevice(pageView, &p, &dx, &dy);
    device.x = dx;
    device.y = dy;
}

// The steps of ModelToDevice in reverse. The device point is first rounded to whole pixels, so a
// point sent both ways comes back only to within about a pixel.
void GraphicHandler::DeviceToModel(const tGT_Point& device, tGT_Point& model) {
    ASFixedPoint p;
    AVPageViewDevicePointToPage(pageView, AVDevCoord(std::lround(device.x)),
                                AVDevCoord(std::lround(device.y)), &p);
    model.x = (fixedToDouble(p.h) - offsetX) / scale * kMicronsPerPoint;
    model.y = (fixedToDouble(p.v) - offsetY) / scale * kMicronsPerPoint;
}

// A save while an edit is open writes the page without the view transform: the stream leaves
// the page before the save and comes back, as it was, after it.
void GraphicHandler::watchSaves(bool on) {
    // willSaveProc_ doubles as the registered flag, so repeated calls with the same argument do
    // nothing.
    if (on && !willSaveProc_) {
        willSaveProc_ = ASCallbackCreateProto(&GraphicHandler::willSave);
        didSaveProc_ = ASCallbackCreateProto(&GraphicHandler::didSave);
        AVAppRegisterNotification(PDDocWillSaveNSEL, gExtensionID, willSaveProc_, this);
        AVAppRegisterNotification(PDDocDidSaveNSEL, gExtensionID, didSaveProc_, this);
    } else if (!on && willSaveProc_) {
        // Must name the same callback and data as the registration, and come before the callbacks
        // are destroyed.
        AVAppUnregisterNotification(PDDocWillSaveNSEL, gExtensionID, willSaveProc_, this);
        AVAppUnregisterNotification(PDDocDidSaveNSEL, gExtensionID, didSaveProc_, this);
        ASCallbackDestroy(willSaveProc_);
        ASCallbackDestroy(didSaveProc_);
        willSaveProc_ = didSaveProc_ = nullptr;
        watchedDoc_ = nullptr;
        removedForSave_ = false;
        unwrappedForSave_ = false;
    }
}

void GraphicHandler::willSave(PDDoc doc, void* data) {
    auto* self = static_cast<GraphicHandler*>(data);
    if (doc != self->watchedDoc_ || !self->pageView)
        return;
    DURING
    PDPage page = AVPageViewGetPage(self->pageView);
    // Remembers that a transform was taken out, so didSave puts one back only then.
    self->removedForSave_ = removeTransformStreams(pageContents(page)) > 0;
    // The page is saved as it was read: its one stream, not the array the edit put round it.
    self->unwrappedForSave_ = self->removedForSave_ && self->unwrapOwnStream(page);
    HANDLER
    END_HANDLER
}

// The save's error code is not looked at, so the transform returns after a failed save too.
void GraphicHandler::didSave(PDDoc doc, ASInt32, void* data) {
    auto* self = static_cast<GraphicHandler*>(data);
    if (doc != self->watchedDoc_ || !self->removedForSave_ || !self->pageView)
        return;
    // Cleared first, so a second notification or an error below cannot lead to a second transform.
    self->removedForSave_ = false;
    DURING
    PDPage page = AVPageViewGetPage(self->pageView);
    // A saved document stays saved when the edit's transform comes back.
    NeedsSaveKept kept(doc);
    // The remembered array holds only the original stream at this point. It must be back on the
    // page before the contents are read, so that the insertion gives [transform, original] again.
    if (self->unwrappedForSave_)
        CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"), self->wrapper_);
    self->unwrappedForSave_ = false;
    CosObj contents = pageContents(page);
    if (CosObjGetType(contents) == CosArray)
        CosArrayInsert(contents, 0,
                       self->newTransformStream(CosObjGetDoc(contents), Transform::Present));
    HANDLER
    END_HANDLER
}
