// PDFPathLayer: a path with its painting or clipping operator.
#pragma once

#include <vector>

#include "pdf/layers/pdf_layer.h"

class PDFPathLayer : public PDFLayer {
public:
    PDFPathLayer(const ASInt32* kinds, int kindCount, const double* coords, int coordCount,
                 ASInt32 paintFlags, const ASFixed* clipBox, bool clipExact);
    PDFLayer* clone() override;
    Kind getKind() override { return kPath; }
    bool write(WriteContext& ctx) override;
    bool intersectsBox(const ASFixed box[4]) override;
    bool isPainted() override { return (flags_ & 14) != 0; }
    bool isClip() override { return (flags_ & 48) != 0; }
    bool isRectangular() override;
    bool getFixedBBox(ASFixed out[4], bool withLineWidth) override;

    ASInt32 paintFlags() const { return flags_; }
    const std::vector<ASInt32>& kinds() const { return kinds_; }
    const std::vector<double>& coords() const { return coords_; }

private:
    std::vector<ASInt32> kinds_;
    std::vector<double> coords_;
    ASInt32 flags_;
};
