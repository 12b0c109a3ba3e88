// Base of the tools' handlers that edit outlines in the host's own page view: conversions
// between model micrometres and the view's device pixels, zooming about a point, and, beyond
// the host's largest zoom, magnification of the page itself by a view transform stream kept at
// the front of the page's content while an edit is open.
#pragma once

#include "fpsdk/calls.h"
#include "view/edit_end.h"
#include "view/pe_geometry.h"

class cPE_App_IF;

// The key of the view transform stream's dictionary.
inline constexpr const char* kViewTransformKey = "KRVSTrfm";

// Page points to model micrometres and back.
inline constexpr double kMicronsPerPoint = 25400.0 / 72.0;
inline constexpr double kPointsPerMicron = 72.0 / 25400.0;

class GraphicHandler {
public:
    // Told the selection's coordinates (x, y and whether each is common to the selection).
    using NotifyProc = void (*)(double x, double y, int flagX, int flagY, void* data);

    GraphicHandler();
    virtual ~GraphicHandler();
    GraphicHandler(const GraphicHandler&) = delete;
    GraphicHandler& operator=(const GraphicHandler&) = delete;

    // Hooks of the polygon editor: derived classes load their shape into the editor and store
    // the edited shape back; the base puts the view transform in and takes it out.
    virtual bool BeginEdit(cPE_App_IF* appIF);
    virtual bool EndEdit(cPE_App_IF* appIF, EditEnd end);
    virtual void ModelToDevice(const tGT_Point& model, tGT_Point& device);
    virtual void DeviceToModel(const tGT_Point& device, tGT_Point& model);
    virtual void ZoomIn(AVDevCoord x, AVDevCoord y, double factor);
    virtual void ZoomOut(AVDevCoord x, AVDevCoord y, double factor);
    // The largest useful zoom about the point: by 16 over the host zoom while that is below 2
    // and the own magnification below 1.1, else by 8 over the own magnification.
    virtual void ZoomDetail(AVDevCoord x, AVDevCoord y);
    void ZoomMax(AVDevCoord x, AVDevCoord y) { ZoomDetail(x, y); }
    virtual void Notify(double x, double y, int flagX, int flagY);

    // Puts an identity view transform stream in front of the page content (an existing one is
    // taken out first, so a page never holds two). False when the host raised.
    bool InstallViewTransform();
    // Takes every view transform stream out; scale and offsets return to 1 and 0 in any case.
    bool RemoveViewTransform();
    // Multiplies the magnification about the device point, keeping the page point under it.
    bool Magnify(AVDevCoord x, AVDevCoord y, double factor);

    AVPageView pageView = nullptr;
    double scale = 1.0;
    double offsetX = 0;
    double offsetY = 0;
    NotifyProc callback = nullptr;
    void* callbackData = nullptr;

private:
    // The stream "s 0 0 s ox oy cm" of the present magnification, or the identity's.
    enum class Transform : bool { Present, Identity };
    CosObj newTransformStream(CosDoc doc, Transform transform);
    // The page point under a device point, freed from the view transform.
    void pageUnder(AVDevCoord x, AVDevCoord y, double& u, double& v);
    // Scrolls so that the page point (u, v) lies at the device point again.
    void keepUnderMouse(double u, double v, AVDevCoord x, AVDevCoord y, const AVDevRect& aperture);
    // The host zoom times factor, scrolled so that the point stays; true when the zoom grew.
    bool hostZoomBy(AVDevCoord x, AVDevCoord y, double factor);
    // Puts the page's one stream back where the array the edit put round it holds only that
    // stream; true when it did.
    bool unwrapOwnStream(PDPage page);
    void watchSaves(bool on);
    static void willSave(PDDoc doc, void* data);
    static void didSave(PDDoc doc, ASInt32 error, void* data);

    PDDoc watchedDoc_ = nullptr;
    ASCallback willSaveProc_ = nullptr;
    ASCallback didSaveProc_ = nullptr;
    bool removedForSave_ = false;
    bool unwrappedForSave_ = false;
    // The array the edit put round a page's one stream, and that stream (while wrapping_).
    bool wrapping_ = false;
    CosObj wrapper_{};
    CosObj wrapped_{};
};
