// The graphics state of the content interpreter and of the layer writers: the current
// transformation matrix with line, colour, text and ExtGState parts (PDFGState), and the save
// stack of q/Q (PDFGStateStack). Every part carries a mask of unset bits marking values that may
// not be in force, which the writers treat as stale.
#pragma once

#include <array>
#include <cstring>
#include <memory>

#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_cspace.h"

class PDFContentBuf;

// Whether a box takes in the stroke outline of the line state (half the line width beyond the
// path or the glyphs).
enum class LineWidth : bool { Ignored, Included };

class PDFLineState {
public:
    static constexpr int kMaxDash = 20;
    enum : ASUns16 {
        kUnsetCap = 1,
        kUnsetJoin = 2,
        kUnsetWidth = 4,
        kUnsetMiter = 8,
        kUnsetDash = 16,
        kUnsetFlatness = 32,
        kUnsetAll = 63
    };

    PDFLineState() { reset(); }
    void reset();
    void copy(const PDFLineState& other) { *this = other; }
    // D of an ExtGState: [array phase]; the first 20 dash values are kept (fixed array).
    void setDashFromArray(CosObj dashEntry);
    void setDash(double phase, int count, const double* entries);
    bool hasDash(double phase, int count, const double* entries) const;
    bool isEqual(const PDFLineState& other) const;
    // Every value bit for bit the same (layers holding identical parts share one copy).
    bool isIdentical(const PDFLineState& other) const;
    bool isDefault() const;
    // Negative width, dash entries or phase become 0; cap or join outside 0..2 become 0.
    bool repair();
    // Writes the operators that bring this (output) state to the layer's state l (may be null).
    bool write(PDFContentBuf& buffer, const PDFLineState* l);

    double width;
    double dashPhase;
    double dash[kMaxDash];
    ASFixed flatness;
    ASFixed miterLimit;
    ASInt16 dashCount;
    ASInt16 cap;
    ASInt16 join;
    ASUns16 unsetMask;
};

// The component values of one side of a colour state: up to 32 (a DeviceN's), those past the
// last one stored reading 0. Up to four sit in the object itself and more in a block of 32 of
// their own: a page of paths each in its own colour keeps a colour state per layer, and room for
// 32 on both sides was most of a layer's memory. Readers take a value or a copy; a writer takes
// room for all 32 (edit(), which moves the values into a block first). A copy keeps the values
// bit for bit, in the object again when they fit.
class PDFColorValues {
public:
    static constexpr int kMax = 32;

    PDFColorValues() = default;
    PDFColorValues(const PDFColorValues& other) { take(other); }
    PDFColorValues(PDFColorValues&& other) noexcept;
    PDFColorValues& operator=(const PDFColorValues& other);
    PDFColorValues& operator=(PDFColorValues&& other) noexcept;
    ~PDFColorValues() { delete[] block(); }

    ASFixed operator[](int i) const {
        if (i < 0 || i >= kMax)
            return 0;
        if (const ASFixed* b = block())
            return b[i];
        return i < kSlots ? slots_[i] : 0;
    }
    // Room for all kMax values, to write.
    ASFixed* edit();
    operator ASFixed*() { return edit(); }
    // All kMax values.
    std::array<ASFixed, kMax> values() const;
    // The first count values (at most kMax) into out.
    void copyTo(ASFixed* out, int count) const;
    // The first count values from v (at most kMax), the others 0.
    void assign(const ASFixed* v, int count);
    // The first count values from v (at most kMax), the others kept.
    void setFirst(const ASFixed* v, int count);
    void clear();
    // Every value bit for bit the same.
    bool operator==(const PDFColorValues& other) const;
    bool operator!=(const PDFColorValues& other) const { return !(*this == other); }
    // The first count values the same.
    bool sameFirst(const PDFColorValues& other, int count) const;

private:
    static constexpr int kSlots = 4;
    // The last slot holds this while the first two hold the block's address; values whose
    // fourth is this bit pattern go to a block too.
    static constexpr ASFixed kInBlock = static_cast<ASFixed>(0x80000000u);

    ASFixed* block() const {
        if (slots_[kSlots - 1] != kInBlock)
            return nullptr;
        ASFixed* b;
        std::memcpy(&b, slots_, sizeof b);
        return b;
    }
    void setBlock(ASFixed* values);
    void take(const PDFColorValues& other);

    ASFixed slots_[kSlots] = {};
};

class PDFColorState {
public:
    static constexpr int kMaxComponents = PDFColorValues::kMax;
    enum : ASUns16 { kUnsetFill = 1, kUnsetStroke = 2, kUnsetIntent = 4, kUnsetAll = 7 };

    PDFColorState() { reset(); }
    PDFColorState(const PDFColorState& other) { copy(other); }
    PDFColorState& operator=(const PDFColorState& other) {
        copy(other);
        return *this;
    }
    void reset();
    void copy(const PDFColorState& other);
    void copyFill(const PDFColorState& other);
    void copyStroke(const PDFColorState& other);
    void setIntent(ASAtom intent);
    bool isEqualFill(const PDFColorState& other) const;
    bool isEqualStroke(const PDFColorState& other) const;
    bool isEqual(const PDFColorState& other) const;
    // Every value bit for bit the same, spaces naming the same objects.
    bool isIdentical(const PDFColorState& other) const;
    // Fill and stroke use one space, pattern and component values.
    bool isFillSameAsStroke() const;
    // Indexed fill and stroke colours become their table entries in the base space (the index
    // rounded and held within the table); a base that is no device space is entered in the
    // resources' ColorSpace dictionary. False when an entry cannot be read.
    bool resolveIndexed(CosDoc doc, CosObj resources);

    PDFCSpace fillSpace;
    PDFCSpace strokeSpace;
    PDFColorValues fill;
    PDFColorValues stroke;
    ASAtom fillPattern;
    ASAtom strokePattern;
    ASAtom intent;
    ASInt32 intentNumber;
    ASUns16 unsetMask;
};

class PDFGState {
public:
    PDFGState() { reset(); }
    PDFGState(const PDFGState& other) { copy(other); }
    PDFGState& operator=(const PDFGState& other) {
        copy(other);
        return *this;
    }
    void reset();
    void copy(const PDFGState& other);
    // matrix := m x matrix.
    void concat(const double m[6]);
    // After a gs: LW, LC, LJ, ML, FL, D and RI of the applied dictionaries into the state.
    void takeExtGStateValues();
    // Every part possibly not in force (the start of a separately written form).
    void markUnset();

    double matrix[6];
    PDFLineState line;
    PDFColorState color;
    PDFTextState text;
    PDFGSExtParams ext;
};

class PDFGStateStack {
public:
    // At least 10 states. limit: the deepest nesting allowed (0: none).
    explicit PDFGStateStack(int capacity, int limit = 0);
    PDFGStateStack(const PDFGStateStack&) = delete;
    PDFGStateStack& operator=(const PDFGStateStack&) = delete;

    // Saves a copy of the current state; false (nothing saved) when the limit is reached.
    bool push();
    // Restores the last saved state; nothing at depth 0.
    void pop();
    void grow(int n);

    PDFGState& current() { return states_[0]; }
    const PDFGState& current() const { return states_[0]; }
    PDFGState& at(int i) { return states_[i]; }
    int depth = 0;
    int capacity() const { return capacity_; }
    int limit = 0;

private:
    int capacity_;
    std::unique_ptr<PDFGState[]> states_;
};
