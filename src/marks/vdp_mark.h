// VDPMark: one named placeholder of a variable-data mark set. The base class is the job-data
// mark, whose value is typed in; the subclasses compute theirs: date and time of the run,
// random numbers, counters over the record number and fields of a CSV data source. Each kind
// stores itself in the set's settings text and describes itself in the verification XML.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class ConfigFile;
class VDPMarkSet;

class VDPMark {
public:
    // Type codes as stored under VDP_TYPE<k>.
    enum : int { kField = 0, kCounter = 1, kRandom = 2, kDate = 3, kTime = 4, kJobData = 5 };

    VDPMark() = default;
    explicit VDPMark(const char* name);
    VDPMark(const char* name, int32_t length);
    // Copies the name only: a copied job-data mark starts without value.
    VDPMark(const VDPMark& other);
    VDPMark& operator=(const VDPMark&) = delete;
    virtual ~VDPMark();

    // A mark of the type code, null for codes outside 0..5.
    static VDPMark* create(int type);

    virtual VDPMark* clone() const;
    virtual bool isEqual(const VDPMark& other) const;
    virtual bool acceptsValue() const { return true; }
    virtual bool hasValidValue() const { return true; }
    // monthNames: twelve UTF-8 texts, January first (null: English).
    virtual void evaluate(VDPMarkSet* set, int64_t time, const char* const* monthNames);
    virtual void setRecord(int32_t record, VDPMarkSet* set);
    virtual int getType() const { return kJobData; }
    virtual void readSettings(const ConfigFile& settings, int k);
    virtual void writeSettings(ConfigFile& settings, int k) const;
    // Appends the mark's element; every value taken from names and patterns is escaped.
    virtual void writeXml(std::string& out, const VDPMarkSet& set) const;
    virtual bool takeDelimiter() { return false; }

    bool nameEquals(const char* text, int32_t length) const;
    void setName(const char* text);
    void setNameW(const wchar_t* text);
    void setValue(const char* text);
    bool hasName() const { return !name_.empty(); }
    // Null when the mark has no name (value: none yet).
    const char* name() const { return name_.empty() ? nullptr : name_.c_str(); }
    const char* value() const { return hasValue_ ? value_.c_str() : nullptr; }
    // Shared buffer of 8192 units, overwritten by the next call.
    const wchar_t* placeholderW() const;
    const wchar_t* nameW() const;
    const wchar_t* valueW() const;

protected:
    // Copies the name and, as asked, the value (the plain copy takes the name alone).
    enum class MarkValue : bool { Left, Copied };
    VDPMark(const VDPMark& other, MarkValue value);
    void storeValue(const std::string& text) {
        value_ = text;
        hasValue_ = true;
    }

    std::string name_;
    std::string value_;
    bool hasValue_ = false;
};

class VDPMarkDate : public VDPMark {
public:
    VDPMarkDate(const char* name, int format, int offsetDays, const wchar_t* pattern);
    VDPMarkDate(const VDPMarkDate& other);

    VDPMark* clone() const override;
    bool isEqual(const VDPMark& other) const override;
    void evaluate(VDPMarkSet* set, int64_t time, const char* const* monthNames) override;
    int getType() const override { return kDate; }
    void readSettings(const ConfigFile& settings, int k) override;
    void writeSettings(ConfigFile& settings, int k) const override;
    void writeXml(std::string& out, const VDPMarkSet& set) const override;

    void setFormat(int format, const wchar_t* pattern);
    static const wchar_t* patternOf(int format);
    const wchar_t* getPatternW() const;
    int format() const { return format_; }
    int offset() const { return offset_; }
    void setOffset(int days) { offset_ = days; }
    const std::wstring& pattern() const { return pattern_; }

private:
    int format_ = 1;
    int offset_ = 0;
    std::wstring pattern_;
};

class VDPMarkTime : public VDPMark {
public:
    VDPMarkTime(const char* name, int format, int offsetSeconds);
    VDPMarkTime(const VDPMarkTime& other);

    VDPMark* clone() const override;
    bool isEqual(const VDPMark& other) const override;
    void evaluate(VDPMarkSet* set, int64_t time, const char* const* monthNames) override;
    int getType() const override { return kTime; }
    void readSettings(const ConfigFile& settings, int k) override;
    void writeSettings(ConfigFile& settings, int k) const override;
    void writeXml(std::string& out, const VDPMarkSet& set) const override;

    int format() const { return format_; }
    int offset() const { return offset_; }
    void setFormat(int format) { format_ = format; }
    void setOffset(int seconds) { offset_ = seconds; }

private:
    int format_ = 0;
    int offset_ = 0;
};

class VDPMarkRandom : public VDPMark {
public:
    VDPMarkRandom(const char* name, int digits);
    VDPMarkRandom(const VDPMarkRandom& other);

    VDPMark* clone() const override;
    bool isEqual(const VDPMark& other) const override;
    bool acceptsValue() const override { return false; }
    void evaluate(VDPMarkSet* set, int64_t time, const char* const* monthNames) override;
    void setRecord(int32_t record, VDPMarkSet* set) override;
    int getType() const override { return kRandom; }
    void readSettings(const ConfigFile& settings, int k) override;
    void writeSettings(ConfigFile& settings, int k) const override;
    void writeXml(std::string& out, const VDPMarkSet& set) const override;
    bool takeDelimiter() override;

    // Groups the value's characters by three from the right; answers the new length.
    int insertDelimiters();
    void setDigits(int digits);
    void setDelimiter(int delimiter) { delimiter_ = delimiter; }
    int digits() const { return digits_; }
    int delimiter() const { return delimiter_; }

protected:
    // The number as text, cut or padded to the digits, then grouped.
    void finishNumber(const std::string& number);

    int digits_ = 0;
    int delimiter_ = 0;
};

class VDPMarkCounter : public VDPMarkRandom {
public:
    VDPMarkCounter(const char* name, int digits, int64_t start, int32_t increment, int order);
    VDPMarkCounter(const VDPMarkCounter& other);

    VDPMark* clone() const override;
    bool isEqual(const VDPMark& other) const override;
    void setRecord(int32_t record, VDPMarkSet* set) override;
    int getType() const override { return kCounter; }
    void readSettings(const ConfigFile& settings, int k) override;
    void writeSettings(ConfigFile& settings, int k) const override;
    void writeXml(std::string& out, const VDPMarkSet& set) const override;

    int64_t start() const { return start_; }
    int32_t increment() const { return increment_; }
    void setStart(int64_t start) { start_ = start; }
    void setIncrement(int32_t increment) { increment_ = increment; }
    int order() const { return order_; }
    void setOrder(int order) { order_ = order; }

private:
    int64_t start_ = 1;
    int32_t increment_ = 1;
    int order_ = 0;
};

class VDPMarkField : public VDPMark {
public:
    // Whether a record whose field is empty still gives the mark a valid value.
    enum class EmptyValue : bool { Refused, Allowed };
    VDPMarkField(const char* name, int order, EmptyValue empty);
    VDPMarkField(const char* name, int32_t length, int order, EmptyValue empty);
    VDPMarkField(const VDPMarkField& other);

    VDPMark* clone() const override;
    bool isEqual(const VDPMark& other) const override;
    bool acceptsValue() const override { return false; }
    bool hasValidValue() const override { return emptyAllowed_ || !value_.empty(); }
    void evaluate(VDPMarkSet* set, int64_t time, const char* const* monthNames) override;
    void setRecord(int32_t record, VDPMarkSet* set) override;
    int getType() const override { return kField; }
    void readSettings(const ConfigFile& settings, int k) override;
    void writeSettings(ConfigFile& settings, int k) const override;
    void writeXml(std::string& out, const VDPMarkSet& set) const override;

    int order() const { return order_; }
    void setOrder(int order) { order_ = order; }
    int column() const { return column_; }
    void setColumn(int column) { column_ = column; }
    bool emptyAllowed() const { return emptyAllowed_; }
    void setEmptyAllowed(bool on) { emptyAllowed_ = on; }

private:
    int order_ = 0;
    int column_ = -1;
    bool emptyAllowed_ = false;
};

// Writes the time text of the format (0: the current time) into the string.
void formatTime(std::string& out, int format, int64_t time);
// Seeds the one generator of random marks and mark ids (it is seeded from the system once
// otherwise); values 0 to 32767.
void vdpSeedRandom(uint32_t seed);
int vdpRandom();
