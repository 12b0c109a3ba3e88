// The message list of one tool run: information, warnings and errors as 16-bit codes with an
// optional text, turned into user sentences by translate().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class FPStringTable;

// Severities, lowest rank first: detail, information, warning, error.
enum AnyInfoSeverity : int32_t {
    kInfoInformation = 0,
    kInfoWarning = 1,
    kInfoError = 2,
    kInfoDetail = 3,
};

// Whether an add may be absorbed by the most recent equal entry (same code and text), which then
// keeps the higher of the two severities, or always makes an entry of its own.
enum AnyInfoMerge : bool {
    kInfoAddNew = false,
    kInfoMergeEqual = true,
};

// Every entry holds both a narrow (ANSI code page) and a wide text, or neither. The error counter
// is the run's failure flag. Counters never wrap; a full list (65535 entries) takes no further
// entries but still raises an existing equal entry when merging. User-interface thread only.
class AnyInfo {
public:
    static constexpr uint16_t kMaxEntries = 0xFFFF;
    // Codes with a meaning of their own beyond the translation table.
    static constexpr uint16_t kCodeKeyText = 50000; // the entry's narrow text is an "IDS_" key

    AnyInfo();
    AnyInfo(const AnyInfo& other);
    AnyInfo& operator=(const AnyInfo&) = delete;
    virtual ~AnyInfo();

    // Adds an entry; a null or empty text gives an entry without text. With kInfoMergeEqual the
    // most recent entry with the same code and text absorbs the add (its severity is raised).
    void addMessage(int severity, uint16_t code, const char* text, AnyInfoMerge merge);
    void addMessageW(int severity, uint16_t code, const wchar_t* text, AnyInfoMerge merge);
    void addMessageUTF8(int severity, uint16_t code, const char* utf8, AnyInfoMerge merge);

    // Copies of the other list's entries, in order, without merging.
    void append(const AnyInfo& other);
    void removeLast();
    // Replaces the narrow text of the last entry (the wide one stays); null or empty frees it.
    void setLastText(const char* text);
    void clear();
    void grow(int n);

    // Entry i's severity and code, and its text (null when it has none). An index outside the
    // list gives no entry: null, severity -1 and code 0.
    const char* getMessage(int i, int* severity, uint16_t* code) const;
    const wchar_t* getMessageW(int i, int* severity, uint16_t* code) const;

    // Which texts a translation picks where a message has two: the common one, or the one of
    // the colour tool's page messages.
    enum class TextVariant : bool { Common, Page };
    // What each translated message keeps as its narrow text: the sentence, or its key.
    enum class NarrowText : bool { Sentence, Key };
    // A new list (owned by the caller) of complete user sentences. page >= 0 prefixes each text
    // with the page (not with NarrowText::Key). A null table gives every key the missing-key
    // text.
    AnyInfo* translate(FPStringTable* table, int page, TextVariant variant,
                       NarrowText narrow) const;

    int count() const { return static_cast<int>(entries_.size()); }
    int capacity() const { return capacity_; }
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }
    bool hasErrors() const { return errors_ != 0; }

private:
    struct Entry {
        int32_t severity = 0;
        uint16_t code = 0;
        std::unique_ptr<char[]> narrow;
        std::unique_ptr<wchar_t[]> wide;
    };

    // Which form of the text a merge compares.
    enum class Compared : bool { Narrow, Wide };
    void add(int severity, uint16_t code, std::unique_ptr<char[]> narrow,
             std::unique_ptr<wchar_t[]> wide, AnyInfoMerge merge, Compared compared);
    void countSeverity(int severity, int delta);
    const Entry* entry(int i) const;

    int capacity_ = 0;
    std::vector<Entry> entries_;
    int errors_ = 0;
    int warnings_ = 0;
};
