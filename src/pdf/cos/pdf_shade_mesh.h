// PDFShade47: mesh shadings (types 4 and 5 triangle meshes, 6 and 7 patch meshes). Keeps the
// decoded stream in memory and answers record by record from the stored points and colours.
// Records are read as the PDF standard packs them: flag, coordinates and colour values as
// consecutive bit fields, each record starting on a byte boundary; no walk reads past the data.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pdf/cos/pdf_shade.h"

// One vertex or patch record: raw field values.
struct MeshRecord {
    uint32_t flag = 0;
    int points = 0; // vertices: 1; patches: 8, 12 or 16
    uint32_t x[16] = {}, y[16] = {};
    int colors = 0;             // vertices: 1; patches: 2 or 4
    uint32_t color[4][32] = {}; // raw values, one per colour value (t alone with a Function)
};

class PDFShade47 : public PDFShade {
public:
    PDFShade47(ASAtom name, CosObj obj);
    PDFShade47();

    bool readMesh();
    void write(CosDoc doc) override;
    void getAverageColor(double* color) override;
    double getMaxCoverage() override;
    // Every vertex colour; with a Function, also t sampled 257 times between the vertices'
    // smallest and largest t (the function applies to the interpolated t).
    bool getTintRange(double* lowest, double* highest) override;
    PDFShade* clone() override;
    bool isEqual(PDFShade* other) override;
    bool isFunctionShading() override { return false; }
    PDFShade* extractColorant(PDFCSpace& space) override;
    PDFShade* convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                      PDFFunc::Mapping mapping) override;
    bool convertGrayTint(PDFCSpace& target, GraySpaces sources) override;

    // Raw (not decoded) coordinates of every mesh point; empty for an invalid shading.
    int getPoints(std::vector<int32_t>& xs, std::vector<int32_t>& ys);

    // Walks the complete records in order; the visitor returns false to stop. False when the
    // shading is invalid.
    bool walk(const std::function<bool(const MeshRecord&)>& visit) const;
    // The decoded colour of one colour value set of a record (through the functions for t).
    void decodeColor(const uint32_t* raw, double* color);
    int colorValues() const;

    int bitsPerCoordinate = 0;
    int bitsPerComponent = 0;
    int bitsPerFlag = 0;
    std::vector<double> decode;
    int verticesPerRow = 0;
    std::vector<uint8_t> data;

protected:
    // Triangle meshes (types 4 and 5) with direct colours converted through proc: triangles
    // whose converted colour leaves the straight line between converted corners are split
    // (midpoints interpolated in the source space, as the mesh paints) until it stays within
    // tolerance; the result has 32-bit coordinates. False to convert the corners alone.
    bool subdivideConverted(PDFShade47* fresh, int nTo, PDFMapProc proc, ASInt32 user,
                            const std::function<uint32_t(int k, double v)>& byte);
    bool meshValid();
    PDFShade47* emptyCopy() const;
    // Packs the records again with new colour values (bits per value, values per colour).
    bool repack(PDFShade47* fresh, int bits, int values,
                const std::function<void(const uint32_t* raw, uint32_t* out)>& colour);
};
