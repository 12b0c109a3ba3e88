// JSON values of the parameter files: null, booleans, numbers, strings, arrays, dictionaries.
//
// Every value has exactly one owner (std::unique_ptr); containers own their contents. Strings
// hold UTF-16 units: counts, key order and the writer's \uXXXX escapes are all per UTF-16 unit.
// Writing: bound = root->getMaxTextLength(); a buffer of that size; n = root->write(buf, bound,
// JSONLayout::LineBreaks); store exactly n bytes. write() gives -1 when the capacity is too small
// and never writes past the capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Written on one line, or with line breaks before containers and a dictionary's strings.
enum class JSONLayout : bool { OneLine, LineBreaks };

class JSONObject {
public:
    enum Type { kNull = 0, kBoolean = 1, kNumber = 2, kString = 3, kArray = 4, kDict = 5 };

    JSONObject() = default;
    JSONObject(const JSONObject&) = delete;
    JSONObject& operator=(const JSONObject&) = delete;
    virtual ~JSONObject() = default;

    virtual bool equals(const JSONObject* other) const;
    bool notEquals(const JSONObject* other) const { return !equals(other); }
    virtual std::unique_ptr<JSONObject> clone() const;
    virtual int getType() const { return kNull; }
    bool isNull() const { return getType() == kNull; }
    bool isScalar() const { return getType() <= kString; }
    bool isBoolean() const { return getType() == kBoolean; }
    bool isNumber() const { return getType() == kNumber; }
    bool isString() const { return getType() == kString; }
    bool isArray() const { return getType() == kArray; }
    bool isDict() const { return getType() == kDict; }

    // Upper bound of the written text (see the header comment).
    virtual int64_t getMaxTextLength() const { return 4; }
    // Text into buf[0..capacity); the length, or -1 when it does not fit.
    virtual int64_t write(char* buf, int64_t capacity, JSONLayout layout) const;

    virtual bool asBool() const { return false; }
    virtual double asDouble() const { return 0.0; }
    virtual int64_t asInt() const { return 0; }
    // Text length of a scalar (as asString gives it), element or entry count of a container.
    virtual int64_t size() const { return 4; }
    // "null", "true", "false", "number" or a string's own text.
    virtual std::wstring asString() const { return L"null"; }
    // A string's text as a path with '/' separators (the stored value is changed to match).
    virtual std::wstring asPath() { return std::wstring(); }
    // Array element; throws std::out_of_range at or beyond the size. Null for non-arrays.
    virtual JSONObject* at(size_t index) const;
    // Dictionary value by key, or null.
    virtual JSONObject* get(std::u16string_view key) const;
    JSONObject* get(const wchar_t* key) const;
    // Prunes what equals the other tree; returns the number of dictionary entries removed.
    virtual int64_t removeEqual(const JSONObject* other);
};

class JSONBoolean : public JSONObject {
public:
    explicit JSONBoolean(bool v) : value(v) {}
    bool equals(const JSONObject* other) const override;
    std::unique_ptr<JSONObject> clone() const override;
    int getType() const override { return kBoolean; }
    int64_t getMaxTextLength() const override { return value ? 4 : 5; }
    int64_t write(char* buf, int64_t capacity, JSONLayout layout) const override;
    bool asBool() const override { return value; }
    double asDouble() const override { return value ? 1.0 : 0.0; }
    int64_t asInt() const override { return value ? 1 : 0; }
    int64_t size() const override { return value ? 4 : 5; }
    std::wstring asString() const override { return value ? L"true" : L"false"; }

    bool value;
};

class JSONNumber : public JSONObject {
public:
    explicit JSONNumber(double v) : value(v) {}
    bool equals(const JSONObject* other) const override;
    std::unique_ptr<JSONObject> clone() const override;
    int getType() const override { return kNumber; }
    // 16, or the length of a longer text (beyond about 1e10) and one byte: a buffer of the bound
    // always takes the number, whatever else the container leaves free.
    int64_t getMaxTextLength() const override;
    // "%06.4lf" less trailing zeros and point; -1 for infinities and NaN (JSON has none).
    int64_t write(char* buf, int64_t capacity, JSONLayout layout) const override;
    bool asBool() const override { return value != 0; }
    double asDouble() const override { return value; }
    // Rounded half away from zero.
    int64_t asInt() const override;
    int64_t size() const override { return 6; }
    std::wstring asString() const override { return L"number"; }

    double value;
};

class JSONString : public JSONObject {
public:
    JSONString() = default;
    explicit JSONString(std::u16string units) : text(std::move(units)) {}
    explicit JSONString(std::wstring_view wide);
    // UTF-8 bytes; with decodeEscapes the JSON escapes are decoded after conversion.
    JSONString(std::string_view utf8, bool decodeEscapes);
    JSONString(const JSONString& o) : JSONObject(), text(o.text) {}

    bool equals(const JSONObject* other) const override;
    std::unique_ptr<JSONObject> clone() const override;
    int getType() const override { return kString; }
    int64_t getMaxTextLength() const override { return 6 * int64_t(text.size()) + 2; }
    int64_t write(char* buf, int64_t capacity, JSONLayout layout) const override;
    bool asBool() const override { return !text.empty(); }
    double asDouble() const override { return double(text.size()); }
    int64_t asInt() const override { return int64_t(text.size()); }
    int64_t size() const override { return int64_t(text.size()); }
    std::wstring asString() const override;
    std::wstring asPath() override;

    // Equal counts and equal units up to the first 0 unit.
    bool sameText(const JSONString& o) const;

    std::u16string text;
};

// Key order: UTF-16 units as unsigned numbers up to the first 0 unit; a prefix sorts first.
struct JSONKeyLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
    bool operator()(const JSONString& a, const JSONString& b) const {
        return (*this)(a.text, b.text);
    }
    bool operator()(const JSONString& a, std::u16string_view b) const { return (*this)(a.text, b); }
    bool operator()(std::u16string_view a, const JSONString& b) const { return (*this)(a, b.text); }
};

class JSONArray : public JSONObject {
public:
    JSONArray() = default;
    JSONArray(const JSONArray& o);
    JSONArray(const double* values, size_t n);
    ~JSONArray() override;

    bool equals(const JSONObject* other) const override;
    std::unique_ptr<JSONObject> clone() const override;
    int getType() const override { return kArray; }
    int64_t getMaxTextLength() const override;
    int64_t write(char* buf, int64_t capacity, JSONLayout layout) const override;
    int64_t size() const override { return int64_t(items.size()); }
    JSONObject* at(size_t index) const override;
    int64_t removeEqual(const JSONObject* other) override;

    // Takes the value over; null is ignored.
    void append(std::unique_ptr<JSONObject> value);

    std::vector<std::unique_ptr<JSONObject>> items;
};

class JSONDict : public JSONObject {
public:
    using Map = std::map<JSONString, std::unique_ptr<JSONObject>, JSONKeyLess>;

    JSONDict() = default;
    JSONDict(const JSONDict& o);
    ~JSONDict() override;

    bool equals(const JSONObject* other) const override;
    std::unique_ptr<JSONObject> clone() const override;
    int getType() const override { return kDict; }
    int64_t getMaxTextLength() const override;
    int64_t write(char* buf, int64_t capacity, JSONLayout layout) const override;
    int64_t size() const override { return int64_t(entries.size()); }
    using JSONObject::get;
    JSONObject* get(std::u16string_view key) const override;
    int64_t removeEqual(const JSONObject* other) override;

    // Takes the value over. A key already present keeps its value and the new one is
    // destroyed; false then (and for a null value).
    bool insert(std::u16string_view key, std::unique_ptr<JSONObject> value);
    bool insert(std::u16string&& key, std::unique_ptr<JSONObject> value);
    bool insert(const wchar_t* key, std::unique_ptr<JSONObject> value);

    Map entries;
};
