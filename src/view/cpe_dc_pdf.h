// The polygon editor bound to a page view of the host: conversions through the owning
// GraphicHandler, and a drawing context that draws the model with the host's page-view calls,
// plainly or inverted (for the feedback of a drag, which a second drawing takes away).
#pragma once

#include <cstdint>

#include "fpsdk/calls.h"
#include "view/cpe_dc.h"

class GraphicHandler;

class cPE_CoordTransPDF : public cPE_CoordTrans {
public:
    explicit cPE_CoordTransPDF(GraphicHandler* handler) : handler(handler) {}
    void DeviceToModel(const tGT_Point& device, tGT_Point& model) override;
    void ModelToDevice(const tGT_Point& model, tGT_Point& device) override;

    GraphicHandler* handler; // not owned
};

class cPE_DC_PDF : public cPE_DC {
public:
    // Takes ownership of the conversion.
    cPE_DC_PDF(AVPageView pageView, cPE_CoordTransPDF* coordTrans);

    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void CurveTo(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                 double y3) override;
    void Rectangle(double x1, double y1, double x2, double y2) override;
    void FrameRect(double x1, double y1, double x2, double y2) override;
    void DrawHandle(double x, double y, PESelection selection) override;

    uint8_t xorMode = 0;
    AVPageView pageView;
    PDColorValueRec colour{};
    int32_t curX = 0;
    int32_t curY = 0;

private:
    tGT_Point toDevice(double x, double y);
    int lineWidth() const;
    // A device line in the present mode: an inverted band, or a plain line.
    void deviceLine(int x1, int y1, int x2, int y2);
    void deviceRect(const AVDevRect& r);
    void curveTo(const tGT_Point p[4], int depth);
};
