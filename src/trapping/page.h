// Page: the trapping engine's model of one page as a chain of painted layers. Geometry is in
// micrometres (a point is 25400/72 of them), colours are LayerColors.
//
// This model keeps what the colour pickers need: each painted object of the page (forms
// opened) with its outline, its clip rectangle and its fill and stroke colours. The shapes are
// whole, not cut by the objects above them, so the chain runs from the topmost object down:
// the first layer that a point hits is the one seen there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "trapping/layer_color.h"

class AnyInfo;
class PDFLayer;

class Layer {
public:
    struct Point {
        double x, y;
    };

    Layer* next() const { return next_; }
    // The point (micrometres) lies on what the layer paints, within the tolerance.
    bool hitTest(double x, double y, double tolerance) const;
    // The colour painted at the point: the fill colour inside a filled area, else the stroke
    // colour; null when the layer does not paint there or its colour is not a flat one
    // (images, shadings).
    std::unique_ptr<LayerColor> getColorAt(double x, double y, double tolerance) const;

private:
    friend class Page;

    bool fillHits(double x, double y, double tolerance) const;
    bool strokeHits(double x, double y, double tolerance) const;

    Layer* next_ = nullptr;
    // Closed subpaths of a filled path, open or closed ones of a stroked path.
    std::vector<std::vector<Point>> subpaths_;
    std::vector<bool> closed_;
    bool filled_ = false;
    bool evenOdd_ = false;
    bool stroked_ = false;
    double halfWidth_ = 0;
    // Objects without an outline here (text, images, shadings): their box.
    bool boxOnly_ = false;
    double box_[4] = {0, 0, 0, 0};
    bool clipped_ = false;
    double clip_[4] = {0, 0, 0, 0};
    std::unique_ptr<LayerColor> fill_;
    std::unique_ptr<LayerColor> stroke_;
};

class Page {
public:
    static constexpr double kMicrometresPerPoint = 25400.0 / 72.0;

    // Reads the page's content; a content that cannot be read leaves a model without layers
    // and a message in info (failed() answers true).
    Page(PDDoc doc, int32_t page, AnyInfo* info, const char* folder);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    bool failed() const { return failed_; }
    Layer* firstLayer() const { return layers_.empty() ? nullptr : layers_.front().get(); }
    int layerCount() const { return static_cast<int>(layers_.size()); }

private:
    void addLayers(PDFLayer* first, std::vector<std::unique_ptr<Layer>>& out);

    std::vector<std::unique_ptr<Layer>> layers_;
    bool failed_ = false;
};
