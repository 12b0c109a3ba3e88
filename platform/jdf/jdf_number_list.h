// The JDF value types of number lists: JDFNumberList and its fixed-size forms JDFXYPair,
// JDFRectangle (llx lly urx ury) and JDFMatrix (a b c d e f, PDF order), the integer list, and
// the integer ranges ("0~3 6") with their lists.
//
// Texts are read strictly: every token must be a finite number (WString::toDouble), and a
// fixed-size form needs exactly its count of tokens; anything else throws
// IllegalArgumentException naming the text. Numbers are written by the one rule of
// WString::valueOf(double). A non-finite value is refused when it is set, so no "inf" or "nan"
// reaches a document.
#pragma once

#include "jdf/wstring.h"

#include <cstddef>
#include <vector>

namespace JDF {

class JDFNumberList {
public:
    JDFNumberList() = default;
    explicit JDFNumberList(const WString& text);
    explicit JDFNumberList(std::vector<double> values);

    std::size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    double operator[](std::size_t i) const { return v_[i]; }
    double at(std::size_t i) const { return v_.at(i); }
    const std::vector<double>& values() const { return v_; }
    void Append(double v);
    void Set(std::size_t i, double v);
    // Blank-separated numbers.
    WString GetString() const;
    operator WString() const { return GetString(); }

protected:
    JDFNumberList(const WString& text, std::size_t count, const char* kind);
    std::vector<double> v_;
};

class JDFXYPair : public JDFNumberList {
public:
    JDFXYPair() : JDFXYPair(0, 0) {}
    JDFXYPair(double x, double y);
    explicit JDFXYPair(const WString& text) : JDFNumberList(text, 2, "XY pair") {}
    double GetX() const { return v_[0]; }
    double GetY() const { return v_[1]; }
    void SetX(double x) { Set(0, x); }
    void SetY(double y) { Set(1, y); }
};

class JDFRectangle : public JDFNumberList {
public:
    JDFRectangle() : JDFRectangle(0, 0, 0, 0) {}
    JDFRectangle(double llx, double lly, double urx, double ury);
    explicit JDFRectangle(const WString& text) : JDFNumberList(text, 4, "rectangle") {}
    double GetLlx() const { return v_[0]; }
    double GetLly() const { return v_[1]; }
    double GetUrx() const { return v_[2]; }
    double GetUry() const { return v_[3]; }
    void SetLlx(double v) { Set(0, v); }
    void SetLly(double v) { Set(1, v); }
    void SetUrx(double v) { Set(2, v); }
    void SetUry(double v) { Set(3, v); }
    double Width() const { return v_[2] - v_[0]; }
    double Height() const { return v_[3] - v_[1]; }
};

class JDFMatrix : public JDFNumberList {
public:
    JDFMatrix() : JDFMatrix(1, 0, 0, 1, 0, 0) {}
    JDFMatrix(double a, double b, double c, double d, double e, double f);
    explicit JDFMatrix(const WString& text) : JDFNumberList(text, 6, "matrix") {}
    double GetA() const { return v_[0]; }
    double GetB() const { return v_[1]; }
    double GetC() const { return v_[2]; }
    double GetD() const { return v_[3]; }
    double GetE() const { return v_[4]; }
    double GetF() const { return v_[5]; }
};

class JDFIntegerList {
public:
    JDFIntegerList() = default;
    explicit JDFIntegerList(const WString& text);
    explicit JDFIntegerList(int single) : v_{single} {}
    std::size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    int operator[](std::size_t i) const { return v_[i]; }
    const std::vector<int>& values() const { return v_; }
    bool Contains(int v) const;
    void Append(int v) { v_.push_back(v); }
    WString GetString() const;
    operator WString() const { return GetString(); }

private:
    std::vector<int> v_;
};

// "a~b" or "a". Negative values count from the end of a list of `def` elements when the range
// is resolved (def 0: left as they are).
class JDFIntegerRange {
public:
    JDFIntegerRange() = default;
    JDFIntegerRange(int left, int right) : left_(left), right_(right) {}
    explicit JDFIntegerRange(const WString& text);
    int GetLeft() const { return left_; }
    int GetRight() const { return right_; }
    WString GetString() const;

private:
    int left_ = 0;
    int right_ = 0;
};

class JDFIntegerRangeList {
public:
    JDFIntegerRangeList() = default;
    explicit JDFIntegerRangeList(const WString& text);
    explicit JDFIntegerRangeList(const JDFIntegerRange& r) : v_{r} {}
    std::size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    const JDFIntegerRange& operator[](std::size_t i) const { return v_[i]; }
    const std::vector<JDFIntegerRange>& ranges() const { return v_; }
    void Append(const JDFIntegerRange& r) { v_.push_back(r); }
    void Clear() { v_.clear(); }
    // Number of elements, negative ends resolved against def (ranges with a negative end and
    // def 0 count as one element).
    long long GetElementCount(int def = 0) const;
    WString GetString() const;
    operator WString() const { return GetString(); }

private:
    std::vector<JDFIntegerRange> v_;
};

} // namespace JDF
