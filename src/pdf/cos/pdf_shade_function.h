// PDFShade1 (function-based), PDFShade2 (axial) and PDFShade3 (radial): shadings whose colour
// is a function of a point or of a parameter t. Colour and area answers sample the function on
// fixed grids (11 x 11 points for type 1, 11 values of t for types 2 and 3).
#pragma once

#include "pdf/cos/pdf_shade.h"

class PDFShade1 : public PDFShade {
public:
    PDFShade1(ASAtom name, CosObj obj);
    PDFShade1() = default;

    bool readOwn();
    void write(CosDoc doc) override;
    void getAverageColor(double* color) override;
    bool getAreaColor(double* color, double& x0, double& y0, double& x1, double& y1) override;
    double getMaxCoverage() override;
    // 33 x 33 points over the Domain.
    bool getTintRange(double* lowest, double* highest) override;
    PDFShade* clone() override;
    bool isEqual(PDFShade* other) override;
    bool getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* matrix) override;
    bool hasExactExtent(const ASFixedRect& clip, const double* matrix) override;
    PDFShade* extractColorant(PDFCSpace& space) override;
    PDFShade* convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                      PDFFunc::Mapping mapping) override;

    double domain[4] = {0, 1, 0, 1};
    double matrix[6] = {1, 0, 0, 1, 0, 0};
};

// Shared by the axial and radial shadings: Coords, Domain and Extend.
class PDFShadeT : public PDFShade {
public:
    void write(CosDoc doc) override;
    void getAverageColor(double* color) override;
    double getMaxCoverage() override;
    // 257 values of t over the Domain (the extensions repeat the end colours).
    bool getTintRange(double* lowest, double* highest) override;
    bool isEqual(PDFShade* other) override;
    PDFShade* extractColorant(PDFCSpace& space) override;
    PDFShade* convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                      PDFFunc::Mapping mapping) override;

    double coords[6] = {0, 0, 0, 0, 0, 0};
    double domain[2] = {0, 1};
    bool extend[2] = {false, false};

protected:
    PDFShadeT() = default;
    PDFShadeT(ASAtom name, CosObj obj) : PDFShade(name, obj) {}
    bool readOwn(int coordCount);
    void finishRead(int coordCount);
    int coordCount() const { return type_ == 3 ? 6 : 4; }
    double tAt(int i) const { return domain[0] + i * (domain[1] - domain[0]) / 10; }
    void colorAt(double t, double* color);
    // An empty shading of the same class with this one's geometry.
    PDFShadeT* emptyCopy() const;
};

class PDFShade2 : public PDFShadeT {
public:
    PDFShade2(ASAtom name, CosObj obj);
    PDFShade2() = default;

    bool getAreaColor(double* color, double& x0, double& y0, double& x1, double& y1) override;
    PDFShade* clone() override;
    bool getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* matrix) override;
    bool hasExactExtent(const ASFixedRect& clip, const double* matrix) override;
};

class PDFShade3 : public PDFShadeT {
public:
    PDFShade3(ASAtom name, CosObj obj);
    PDFShade3() = default;

    bool getAreaColor(double* color, double& x0, double& y0, double& x1, double& y1) override;
    PDFShade* clone() override;
    bool getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* matrix) override;
    bool hasExactExtent(const ASFixedRect& clip, const double* matrix) override;
    bool coversRect(const ASFixedRect& rect, const ASFixedRect& clip,
                    const double* matrix) override;

private:
    bool largerSideExtended() const;
};

// Counted components and the inversion of gray and RGB spaces (1 means no ink there) of the
// coverage questions: the total ink of one colour.
class InkSum {
public:
    explicit InkSum(PDFCSpace* space);
    double operator()(const double* color) const;

private:
    bool counted_[32] = {};
    int n_ = 0;
    int components_ = 0;
    bool inverted_ = false;
};
