// TransferRecord: the transfer functions one ExtGState setting applies, per colorant (the four
// process entries, then the colorants of a type-5 halftone's components), with their linear
// forms and byte tables, so that layers can bake them into colours, shadings and samples.
// TransferRecordList keeps one record per distinct setting for one page pass.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_cspace.h"

class PDFFunc;

class TransferRecord {
public:
    explicit TransferRecord(const PDFGSExtParams& part);
    ~TransferRecord();
    TransferRecord(const TransferRecord&) = delete;
    TransferRecord& operator=(const TransferRecord&) = delete;

    // The same TR and HT objects (two absent or named ones count as the same).
    bool matches(const PDFGSExtParams& part) const;
    // Entry index per component of the space (indices: room for 32); the component count, or
    // -1 when the space is not supported.
    int mapComponents(PDFCSpace& space, int* indices);
    // Process names: functionIndexFor; other inks: their own entry, else Default's, else the
    // entry for all components (Black's), else -1.
    int indexForColorant(ASAtom colorant) const;
    // The process entry when it has a function, else Black's (which applies to all).
    int functionIndexFor(int process) const;
    PDFFunc* getFunction(int index) const;
    bool isIdentity(int index) const;
    bool isIdentityFor(int count, const int* indices) const;
    bool getLinear(int index, double* atZero, double* atOne) const;
    bool isLinearFor(int count, const int* indices) const;
    static bool canApplyTo(PDFCSpace& space);
    static bool isSubtractive(PDFCSpace& space);
    // How a sample table applies to values of a space that isSubtractive says of.
    static PDFCSpace::CurveSense curveSense(bool subtractive) {
        return subtractive ? PDFCSpace::CurveSense::Inverted : PDFCSpace::CurveSense::Direct;
    }
    // out may be in. Subtractive components go through the function as their complement.
    bool apply(int count, const int* indices, bool subtractive, const double* in, double* out);
    // byte i = f(i / 255) x 255; null without a function.
    const ASUns8* getSampleTable(int index);
    // The entries and 256-byte tables (null for identities) of the space's components; the
    // component count, or 0 when nothing changes.
    int sampleTablesFor(PDFCSpace& space, int* indices, const ASUns8** tables);

    int count() const { return static_cast<int>(entries_.size()); }
    ASAtom colorant(int index) const { return entries_[index].colorant; }
    const PDFGSExtParams& part() const { return part_; }

private:
    struct Entry {
        ASAtom colorant = ASAtomNull;
        std::unique_ptr<PDFFunc> function;
        bool linear = true;
        double atZero = 0;
        double atOne = 1;
        std::unique_ptr<std::array<ASUns8, 256>> table;
    };
    bool valid(int index) const { return index >= 0 && index < count(); }

    PDFGSExtParams part_;
    std::vector<Entry> entries_;
};

class TransferRecordList {
public:
    explicit TransferRecordList(int capacity);
    // The record of the setting (newest first); a new one when the part sets a transfer
    // function; null when there is nothing to bake.
    TransferRecord* findOrAdd(const PDFGSExtParams* part);
    int count() const { return static_cast<int>(records_.size()); }
    TransferRecord* at(int i) const { return records_[i].get(); }

private:
    std::vector<std::unique_ptr<TransferRecord>> records_;
};
