#include "view/gev_align_helper.h"

#include <algorithm>

#include "view/gev_shapes.h"

GEVAlignHelper::GEVAlignHelper()
    : vertical_(std::make_unique<GOLine>()), horizontal_(std::make_unique<GOLine>()) {
    const GEVLineStyle guide{1, 1, GEVColor{56, 117, 215, 255}};
    vertical_->SetLineStyle(guide);
    horizontal_->SetLineStyle(guide);
    vertical_->visible = false;
    horizontal_->visible = false;
}

GEVAlignHelper::~GEVAlignHelper() = default;

void GEVAlignHelper::Reset(double tolerance) {
    xFound = false;
    yFound = false;
    xTolerance = tolerance;
    yTolerance = tolerance;
}

void GEVAlignHelper::DrawGuides(GEVDeviceContext& dc, const GEVRect& r) {
    const GEVRect& d = dragged;
    if (xFound) {
        vertical_->SetPoints({xSnapped, std::min(vFrom, d.y)},
                             {xSnapped, std::max(vTo, d.y + d.height)});
        vertical_->visible = true;
        vertical_->Draw(dc, r);
        vertical_->visible = false;
    }
    if (yFound) {
        horizontal_->SetPoints({std::min(hFrom, d.x), ySnapped},
                               {std::max(hTo, d.x + d.width), ySnapped});
        horizontal_->visible = true;
        horizontal_->Draw(dc, r);
        horizontal_->visible = false;
    }
}
