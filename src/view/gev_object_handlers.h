// The handlers that pan the page (GEVDragDoc) and move (GEVDragObj) or scale (GEVScaleObj) the
// selected graphic objects of a list, with alignment snapping and a preview while dragging.
#pragma once

#include <memory>
#include <vector>

#include "view/gev_align_helper.h"
#include "view/gev_drag_handler.h"

class GEVGoList;
class GEVGraficObject;
class GOIcon;

// Start is declared here without override or a point; the pan takes its starting point from the
// button-down that StartHandler receives.
class GEVDragDoc : public GEVDragHandler {
public:
    void StartHandler(QVXView& view, const GEVPoint& p, int modifiers) override;
    void SetIdleCursor(QVXView& view, int modifiers) override;
    void SetDragCursor(QVXView& view, int modifiers) override;
    void Start(QVXView& view, GEVNotify* target);

    // Presses go straight to the inherited keyEvent, while releases have an override of their own,
    // so a change to one does not reach the other.
    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override { return keyEvent(view, key); }
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool EndHandler(QVXView& view, HandlerEnd end) override;

private:
    GEVPoint offset_;
};

// The virtual base lets a class that combines several handlers hold a single GEVEventHandler; a
// non-virtual base here would add a second one and make calls through it ambiguous.
class GEVDragObj : public virtual GEVEventHandler {
public:
    GEVDragObj();
    // It must be defined where GOIcon is a complete type, because copyIcon_ deletes its icon there
    // and this header only declares the class. The same holds for the constructor.
    ~GEVDragObj() override;
    // Cancelling has no cleanup of its own: it runs EndHandler with Cancelled, so a change to the
    // ending covers both ways out.
    virtual void Cancel(QVXView& view) { EndHandler(view, HandlerEnd::Cancelled); }
    // The point becomes the mouse page position.
    void Start(QVXView& view, GEVNotify* target, GEVGoList* list, GEVGraficObject* hit,
               GEVPoint& point);
    void MoveTo(QVXView& view, const GEVPoint& p);

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    // Key releases are reported as handled and change nothing, so the state of a move has to
    // follow from key presses and mouse events.
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override { return true; }
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    void Draw(QVXView& view) override;
    bool EndHandler(QVXView& view, HandlerEnd end) override;

    // Public and off by default: the owner sets this flag and the two rectangles directly, with no
    // setter to check them.
    bool confine = false;
    GEVRect confineRect;
    GEVRect alignArea;
    // The reference points into the handler, so it follows later changes of offset_ and must not
    // outlive the handler.
    const GEVPoint& Offset() const { return offset_; }

private:
    void Confine();
    void CheckAlign(QVXView& view);

    bool dragging_ = false;
    bool firstMove_ = false;
    int modifiers_ = 0;
    GEVPoint offset_;
    GEVRect hitRect_;
    GEVRect box_;
    GEVPoint current_, start_, last_;
    GEVNotify* target_ = nullptr;
    GEVGoList* list_ = nullptr;
    GEVGraficObject* hit_ = nullptr;
    // Raw pointers: destroying or clearing the vector deletes no object, so an object deleted
    // elsewhere would leave a dangling entry.
    std::vector<GEVGraficObject*> objects_;
    std::unique_ptr<GOIcon> copyIcon_;
    GEVEventHandler* previous_ = nullptr;
    GEVAlignHelper align_;
};

class GOLabel;

// Rotates the selected rotatable objects about the corner opposite the knob the user drags.
class GEVRotateObj : public virtual GEVEventHandler {
public:
    GEVRotateObj();
    // Out of line for the same reason as in GEVDragObj: label_ and knob_ hold types that are only
    // declared here.
    ~GEVRotateObj() override;
    virtual void Cancel(QVXView& view) { EndHandler(view, HandlerEnd::Cancelled); }
    void Start(QVXView& view, GEVNotify* target, GEVGoList* list);
    // Degrees from 0 to below 360 of the point about the pivot.
    double AngleAt(const GEVPoint& p) const;
    int AngleStep() const { return step_; }
    // The label stays owned by the handler, and the pointer is null while label_ is empty.
    const GOLabel* Label() const { return label_.get(); }

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    // A release runs the same code as a press, so OnKeyDown must depend on the state in the key
    // record and not assume that a key just went down.
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override { return OnKeyDown(view, key); }
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    void Draw(QVXView& view) override;
    bool EndHandler(QVXView& view, HandlerEnd end) override;

private:
    void BeginRotate(QVXView& view, const GEVPoint& p, int modifiers);
    GEVMatrix rotation() const;

    bool rotating_ = false;
    bool firstMove_ = false;
    int modifiers_ = 0;
    GEVPoint current_;
    GEVPoint pivot_;
    GEVRect box_;
    double fontSize_ = 14.0;
    double startAngle_ = 0, objectAngle_ = 0, currentAngle_ = 0;
    int step_ = 0;
    int grip_ = 0;
    GEVNotify* target_ = nullptr;
    GEVGoList* list_ = nullptr;
    std::unique_ptr<GOLabel> label_;
    std::unique_ptr<GOIcon> knob_;
    std::vector<GEVGraficObject*> objects_;
    GEVEventHandler* previous_ = nullptr;
};

// Unlike the other two object handlers it owns no icon or label through unique_ptr, so it needs no
// destructor declared here.
class GEVScaleObj : public virtual GEVEventHandler {
public:
    virtual void Cancel(QVXView& view) { EndHandler(view, HandlerEnd::Cancelled); }
    void Start(QVXView& view, GEVNotify* target, GEVGoList* list, int grip);
    // The scale matrix (sx, 0, 0, sy, 0, 0) about the reference point.
    GEVMatrix ComputeScale() const;

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    void Draw(QVXView& view) override;
    bool EndHandler(QVXView& view, HandlerEnd end) override;

private:
    GEVPoint reference() const;
    void CheckAlign(QVXView& view);

    bool scaling_ = false;
    bool firstMove_ = false;
    int modifiers_ = 0;
    GEVPoint anchor_, centre_, start_, current_;
    GEVRect box_;
    GEVNotify* target_ = nullptr;
    GEVAlignHelper align_;
    int grip_ = 0;
    GEVGoList* list_ = nullptr;
    std::vector<GEVGraficObject*> objects_;
    GEVEventHandler* previous_ = nullptr;
};
