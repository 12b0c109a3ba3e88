// FunctionType 3: one input whose Domain is split by Bounds into parts, each mapped through its
// Encode pair onto a part function. A Functions array that leads back to a function being read
// makes the function invalid instead of recursing.
#pragma once

#include "pdf/cos/pdf_func.h"

class PDFFunc3 : public PDFFunc {
public:
    explicit PDFFunc3(CosObj obj);
    // s - 1 exponential parts between the rows of a colour-stop table (positions 0..1).
    PDFFunc3(CosDoc doc, int n, int stops, const PDFColorStop* table);
    // From ready parts (taken over); bounds k - 1, encode 2k and range n pairs are copied.
    PDFFunc3(CosDoc doc, const double* domain, const double* range, int n, const double* bounds,
             const double* encode, PDFFunc** parts, int k);
    ~PDFFunc3() override;

    bool evaluate(const double* inputs, double* outputs) override;
    PDFFunc* compose(PDFFunc* other) override;
    PDFFunc* clone() override;
    PDFFunc* extractOutput(int index) override;
    PDFFunc* mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                        Mapping mapping) override;
    bool isEqual(PDFFunc* other) override;
    int getStopCount() override;
    int sampleStops(PDFColorStop* table, double x0, double x1, double t0, double t1) override;
    int getFunctionType() override { return 3; }
    bool isValid() override;
    bool hasTooManyParts() override { return parts_.size() > 64; }

    int partCount() const { return static_cast<int>(parts_.size()); }
    PDFFunc* part(int i) const { return parts_[i].get(); }
    const std::vector<double>& bounds() const { return bounds_; }
    const std::vector<double>& encode() const { return encode_; }

    CosObj writeDictionary(CosDoc doc);

private:
    template <typename Make>
    PDFFunc* rebuild(Make make, const double* range, int n);

    std::vector<std::unique_ptr<PDFFunc>> parts_;
    std::vector<double> bounds_;
    std::vector<double> encode_;
};
