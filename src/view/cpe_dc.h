// The polygon editor's abstract drawing context and device/model conversion, and the table of
// drawing styles the editor draws with.
#pragma once

#include <cstdint>

#include "view/pe_geometry.h"

class cPE_CoordTrans {
public:
    virtual ~cPE_CoordTrans() = default;
    virtual void DeviceToModel(const tGT_Point& device, tGT_Point& model) = 0;
    virtual void ModelToDevice(const tGT_Point& model, tGT_Point& device) = 0;
};

// kind; width (low 16 bits: line width in device pixels); red, green, blue as 16.16 (value /
// 255).
struct tPE_Style {
    int32_t kind;
    int32_t width;
    int32_t red;
    int32_t green;
    int32_t blue;
};

// Styles 0..5: 0 and 5 edges of a polygon with a selection, 1 selected handles and edges, 2 the
// default, 3 tangent lines, 4 unused by the kernel. Other indexes give style 2.
const tPE_Style* peStyle(int index);

class cPE_DC {
public:
    // Takes ownership of the conversion.
    explicit cPE_DC(cPE_CoordTrans* coordTrans) : coordTrans(coordTrans) {}
    virtual ~cPE_DC() { delete coordTrans; }
    cPE_DC(const cPE_DC&) = delete;
    cPE_DC& operator=(const cPE_DC&) = delete;

    virtual const tPE_Style* GetStyle() { return style; }
    virtual void SetStyle(const tPE_Style* s) { style = s; }
    // Model coordinates.
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void CurveTo(double x0, double y0, double x1, double y1, double x2, double y2,
                         double x3, double y3) = 0;
    virtual void Rectangle(double x1, double y1, double x2, double y2) = 0;
    virtual void FrameRect(double x1, double y1, double x2, double y2) = 0;
    virtual void DrawHandle(double x, double y, PESelection selection) {
        Rectangle(x - 3, y - 3, x + 3, y + 3);
    }

    const tPE_Style* style = peStyle(2);
    cPE_CoordTrans* coordTrans;
};
