// The JDF library's value readings that the job-ticket readers use beside the number lists:
// numbers and integers with "INF" and "-INF", the lenient JDF boolean and the strict one of
// the "KVX:" extension attributes, enumerations of the schema, number ranges, and CMYK and Lab
// colours.
//
// A text that is not the value asked for throws IllegalArgumentException naming the text (the
// layer's conversion error); only the JDF boolean reading accepts every text.
#pragma once

#include "jdf/jdf_number_list.h"
#include "jdf/wstring.h"

#include <initializer_list>
#include <vector>

namespace JDF {

// "INF" gives the largest and "-INF" the lowest finite double; any other text is read strictly
// (WString::toDouble), blanks around it allowed.
double JDFToDouble(const WString& text);
// "INF" gives the largest and "-INF" the smallest 32-bit integer; any other text must be a
// whole decimal integer in range (WString::toIntegerStrict).
int JDFToInteger(const WString& text);
// The JDF boolean: "true" (blanks around it allowed) is true, any other text false.
bool JDFToBoolean(const WString& text);
// The strict boolean: exactly "true" or "false"; any other text throws.
bool JDFToStrictBoolean(const WString& text);

// One enumeration of the schema. Position 0 is "Unknown"; the listed values follow from 1 in
// their order. Comparisons are exact and case-sensitive.
class JDFEnumeration {
public:
    JDFEnumeration(std::initializer_list<const char*> values);
    // The position of text; 0 ("Unknown") when it is not listed.
    int GetEnum(const WString& text) const;
    // The value at a position; "Unknown" for 0 and for a position out of range.
    WString GetName(int position) const;
    int size() const { return static_cast<int>(values_.size()); }

private:
    std::vector<WString> values_;
};

// "a ~ b" or a single number "a" (both ends then a); ends as JDFToDouble reads them, so
// "0 ~ INF" is a range.
class JDFNumberRange {
public:
    JDFNumberRange() = default;
    JDFNumberRange(double left, double right) : left_(left), right_(right) {}
    explicit JDFNumberRange(const WString& text);
    double GetLeft() const { return left_; }
    double GetRight() const { return right_; }
    bool InRange(double v) const { return v >= left_ && v <= right_; }

private:
    double left_ = 0;
    double right_ = 0;
};

// Four numbers C M Y K.
class JDFCMYKColor : public JDFNumberList {
public:
    JDFCMYKColor() : JDFNumberList(std::vector<double>{0, 0, 0, 0}) {}
    explicit JDFCMYKColor(const WString& text) : JDFNumberList(text, 4, "CMYK colour") {}
    double GetC() const { return v_[0]; }
    double GetM() const { return v_[1]; }
    double GetY() const { return v_[2]; }
    double GetK() const { return v_[3]; }
};

// Three numbers L a b.
class JDFLabColor : public JDFNumberList {
public:
    JDFLabColor() : JDFNumberList(std::vector<double>{0, 0, 0}) {}
    explicit JDFLabColor(const WString& text) : JDFNumberList(text, 3, "Lab colour") {}
    double GetL() const { return v_[0]; }
    double GetA() const { return v_[1]; }
    double GetB() const { return v_[2]; }
};

} // namespace JDF
