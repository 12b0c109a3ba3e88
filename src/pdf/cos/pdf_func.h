// PDF functions (FunctionType dictionaries and streams): evaluation, tests, derived functions
// and writing. PDFFunc carries Domain and Range and answers by sampling where a subclass has no
// exact form; PDFFunc0 (sampled), PDFFunc2 (exponential), PDFFunc3 (stitching) and PDFFunc4
// (calculator) are the subclasses. Every returned function is new and owned by the caller. Builders
// write their dictionary or stream into the given document at construction; reading never changes
// the document. Malformed functions are objects with the valid flag cleared, not errors.
#pragma once

#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"

// Every function has at most this many inputs and outputs; a caller's value arrays have this
// size, so no function read from a file can write past them.
constexpr int kPDFFuncMaxValues = 32;

// Maps n input colour values to new ones (the arrays may be the same).
using PDFMapProc = void (*)(const double* in, double* out, ASInt32 user);
// A colour-stop row: position t, then up to kPDFFuncMaxValues outputs.
using PDFColorStop = double[kPDFFuncMaxValues + 1];

class PDFFunc {
public:
    static constexpr int kMaxValues = kPDFFuncMaxValues;

    PDFFunc();
    explicit PDFFunc(CosObj obj);
    virtual ~PDFFunc();
    PDFFunc(const PDFFunc&) = delete;
    PDFFunc& operator=(const PDFFunc&) = delete;

    // The function of the object by its FunctionType; null when FunctionType is not an integer
    // or the object is neither a dictionary nor a stream.
    static PDFFunc* create(CosObj obj);
    // 2 stops: exponential; 3 or more: stitching of exponential parts; fewer: null.
    static PDFFunc* createFromStops(CosDoc doc, int outputs, int stops, const PDFColorStop* table);

    // inputs: m values; outputs: room for kMaxValues.
    virtual bool evaluate(const double* inputs, double* outputs);
    // x -> other(this(x)).
    virtual PDFFunc* compose(PDFFunc* other);
    virtual PDFFunc* clone();
    virtual PDFFunc* extractOutput(int index);
    // How new outputs are made: the callback on the function's own form (exact only where the
    // callback is linear there), or exactly, sampling the callback where the form needs it.
    enum class Mapping : bool { Approximate, Exact };
    virtual PDFFunc* mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                                Mapping mapping);
    virtual bool isEqual(PDFFunc* other);
    virtual bool isLinear(double* first, double* last);
    virtual bool isConstant(double* value);
    virtual bool makeTable256(ASUns8 table[256]);
    virtual int getStopCount();
    virtual int sampleStops(PDFColorStop* table, double x0, double x1, double t0, double t1);
    virtual int getFunctionType() { return -1; }
    virtual bool isValid() { return false; }
    virtual bool hasTooManyParts() { return false; }

    void writeCommon(CosDoc doc, CosObj dict, int type);
    void clipInputs(const double* inputs);
    void clipOutputs(double* outputs);

    CosObj object() const { return object_; }
    int inputs() const { return m_; }
    int outputs() const { return n_; }
    bool validFlag() const { return valid_; }
    bool hasDomain() const { return !domain_.empty(); }
    bool hasRange() const { return !range_.empty(); }
    const std::vector<double>& domain() const { return domain_; }
    const std::vector<double>& range() const { return range_; }
    // Domain pair of input i, [0 1] when absent.
    double domainMin(int i) const;
    double domainMax(int i) const;

protected:
    // Every number of an array (Domain, Range, Encode ...); none when it is not an array.
    static std::vector<double> readNumbers(CosObj array);
    // Builds without an object: Domain and Range copied (null range: none).
    void setShape(int m, int n, const double* domain, const double* range);
    bool baseEqual(PDFFunc* other);

    CosObj object_;
    std::vector<double> domain_;
    std::vector<double> range_;
    int m_ = 0;
    int n_ = 0;
    std::vector<double> clipped_;
    bool valid_ = true;
    // How the numbers of a function built here are written: as given where they are an ink's
    // own values.
    NumberForm numberForm_ = NumberForm::Fixed;
};

// FunctionType 2: y = C0 + x^N (C1 - C0), one input.
class PDFFunc2 : public PDFFunc {
public:
    explicit PDFFunc2(CosObj obj);
    // Writes a new dictionary into doc (indirect, or direct for a working function). Null
    // domain: [0 1]; null range: none.
    PDFFunc2(CosDoc doc, const double* domain, const double* range, const double* c0,
             const double* c1, int n, double exponent, CosStorage storage = CosStorage::Indirect,
             NumberForm form = NumberForm::Fixed);

    bool evaluate(const double* inputs, double* outputs) override;
    PDFFunc* compose(PDFFunc* other) override;
    PDFFunc* clone() override;
    PDFFunc* extractOutput(int index) override;
    PDFFunc* mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                        Mapping mapping) override;
    bool isEqual(PDFFunc* other) override;
    bool isLinear(double* first, double* last) override;
    bool isConstant(double* value) override;
    int getStopCount() override;
    int getFunctionType() override { return 2; }
    bool isValid() override { return valid_; }

    double exponent() const { return exponent_; }
    const std::vector<double>& c0() const { return c0_; }
    const std::vector<double>& c1() const { return c1_; }

private:
    bool linear() const { return exponent_ > 0.999 && exponent_ < 1.001; }
    std::vector<double> c0_;
    std::vector<double> c1_;
    double exponent_ = 1;
};

// The number of grid steps per input when a function of m inputs is sampled.
int pdfFuncGridSteps(int m);
