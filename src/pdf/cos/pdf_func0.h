// FunctionType 0: a sample table over a regular grid, held as one byte per output value (and
// tables of more than 8 bits per sample also as 16-bit values, which evaluation reads and one
// output taken from them keeps), interpolated as renderers do: multilinearly (Order 1) or by
// cubic splines (Order 3). Also the program's sampled approximation of any function.
#pragma once

#include "pdf/cos/pdf_func.h"

class PDFFunc0 : public PDFFunc {
public:
    explicit PDFFunc0(CosObj obj);
    // From a ready table of n x points bytes; writes the stream into doc. Null domain and range:
    // [0 1] per dimension; null encode: [0, Size - 1]; null decode: the range.
    PDFFunc0(CosDoc doc, const double* domain, const double* range, int m, int n,
             const double* encode, const double* decode, const ASInt16* size, int order,
             const ASUns8* samples, long points, NumberForm form = NumberForm::Fixed);
    // The same from n x points 16-bit values (0..65535), written with 16 bits per sample.
    PDFFunc0(CosDoc doc, const double* domain, const double* range, int m, int n,
             const double* encode, const double* decode, const ASInt16* size, int order,
             const ASUns16* samples, long points);
    // A sampled approximation of f (range null: f's Range or [0 1]). A working table: it writes
    // no stream (object() is null); what is derived from it is written into f's document.
    PDFFunc0(PDFFunc* f, const double* range);
    // Joins n one-output functions into one of n outputs: a working table as above, of the first
    // function's document.
    PDFFunc0(PDFFunc** functions, int n, const double* range);

    bool evaluate(const double* inputs, double* outputs) override;
    PDFFunc* compose(PDFFunc* other) override;
    PDFFunc* clone() override;
    PDFFunc* extractOutput(int index) override;
    PDFFunc* mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                        Mapping mapping) override;
    bool isEqual(PDFFunc* other) override;
    int getStopCount() override { return static_cast<int>(points_); }
    int getFunctionType() override { return 0; }
    bool isValid() override { return valid_; }

    int bitsPerSample() const { return bits_; }
    int order() const { return order_; }
    long points() const { return points_; }
    const std::vector<ASInt16>& size() const { return size_; }
    // The samples as bytes, whatever BitsPerSample.
    const std::vector<ASUns8>& samples() const { return samples_; }
    // The samples of a table of more than 8 bits per sample on 0..65535; empty otherwise (and
    // for tables whose 16-bit copy would pass kMaxTableBytes).
    const std::vector<ASUns16>& wideSamples() const { return wide_; }
    const std::vector<double>& encode() const { return encode_; }
    const std::vector<double>& decode() const { return decode_; }

    // Sampled functions larger than this many sample bytes are refused.
    static constexpr long kMaxTableBytes = 64L * 1024 * 1024;

private:
    // The exact form of mapOutputs for a table coarser than the sampling grid; null otherwise.
    PDFFunc* mapResampled(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange);
    int prepareGrid(int m, int n, const double* domain, const double* range);
    // The shape of a table built from ready samples; the samples follow.
    void prepareTable(int m, int n, const double* domain, const double* range, const double* encode,
                      const double* decode, const ASInt16* size, int order, long points);
    // The table's outputs: all of one function's, or the first output of each function.
    enum class SampledOutputs : bool { AllOfOne, FirstOfEach };
    void sampleFrom(const std::vector<PDFFunc*>& functions, SampledOutputs outputs);
    bool readSamples();
    void makeStrides();
    // The table's value at the encoded inputs, each output on 0..1.
    void interpolate(const double* encoded, double* outputs) const;
    template <typename Sample>
    void interpolateSamples(const Sample* samples, const double* encoded, double* outputs) const;
    // Sample i on 0..1, from the 16-bit copy where there is one.
    double sampleValue(size_t i) const {
        return wide_.empty() ? samples_[i] / 255.0 : wide_[i] / 65535.0;
    }
    CosObj writeStream(CosDoc doc);
    // Where derived functions are written: the working table's document, else the object's.
    CosDoc document() const { return doc_ ? doc_ : CosObjGetDoc(object_); }
    bool isDefaultEncode() const;
    bool isDecodeRange() const;

    std::vector<double> encode_;
    std::vector<double> decode_;
    std::vector<ASInt16> size_;
    int bits_ = 1;
    int order_ = 1;
    long points_ = 0;
    std::vector<ASUns8> samples_;
    std::vector<ASUns16> wide_;
    std::vector<long> strides_;
    double encoded_[kMaxValues] = {};
    CosDoc doc_ = nullptr; // a working table's document
};
