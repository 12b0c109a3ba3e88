// The page view of a window tool and its standing handler: the view keeps the tool's page
// objects, starts the zoom window and the tape measure its keys ask for and tells the tool's
// frame what happens in it; the handler registers itself with the view for the view's life and
// passes the keys it does not take itself on to that frame.
#pragma once

#include <memory>

#include "view/gev_go_list.h"
#include "view/gev_panning_handler.h"
#include "view/qvx_view.h"

class GEVZoomRect;
class TapeMeasure;

class QVXToolView : public GEVGoList, public QVXView {
public:
    // Scroll bars both ways and no border unless told.
    QVXToolView(wxWindow* parent, GEVNotify* owner,
                long style = wxHSCROLL | wxVSCROLL | wxBORDER_NONE);
    ~QVXToolView() override;

    void StartZoomRect() override;
    void StartTapeMeasure() override;
    GEVNotify* Owner() const { return owner_; }
    // The owner's event of that name and value; nothing without an owner.
    void Tell(const wchar_t* name, int value = 0) const;

private:
    std::unique_ptr<GEVZoomRect> zoom_;
    std::unique_ptr<TapeMeasure> tape_;
    GEVNotify* owner_;
};

class QVXToolViewHandler : public GEVPanningHandler {
public:
    // The arrow with the cross (cursor 11) over the page.
    explicit QVXToolViewHandler(QVXToolView* view);
    ~QVXToolViewHandler() override;

protected:
    // Whether the right and bottom edges of the view's extent belong to it.
    enum class FarEdges : bool { Out, In };
    bool OnExtent(const GEVPoint& p, FarEdges edges) const;
    // The view's owner is told; true, the key taken.
    bool PassOn(const wchar_t* name, int value) const;

private:
    QVXToolView* view_;
};
