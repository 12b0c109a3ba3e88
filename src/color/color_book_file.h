// One colour book or XML colour table, read by text scanning: its head (name, prefix, customer
// list, process colorants) and its entries, with lookups by name that tolerate vendor
// prefixes, paper suffixes and letter case.
#pragma once

#include <memory>
#include <string>

#include "color/s_col_table.h"

class ColorBookFile {
public:
    enum Kind { kPantone = 0, kHKS = 1, kPlain = 2 };

    // status: 0 loaded, 1 the file cannot be opened, 3 neither "<ColorTable" nor "<ColorBook",
    // 4 no "<Color" entry (the head is kept: name, ID and change count read, no colours); a
    // book that failed to load otherwise is empty.
    ColorBookFile(const char* path, int* status);
    ~ColorBookFile();
    ColorBookFile(const ColorBookFile&) = delete;
    ColorBookFile& operator=(const ColorBookFile&) = delete;

    // The head's Name (entities decoded, UTF-8 to ANSI), else the file name, else empty.
    std::string getName() const;
    // The Name with entities decoded, at most 255 characters; false when empty.
    bool getNameText(std::string& out) const;
    int getChangeCount() const;
    // At most 61 characters; false when empty.
    bool getID(std::string& out) const;
    bool hasCustomerList() const;
    bool hasCustomer(const char* customer) const;
    bool isHexachromeBook() const;
    int colorCount() const;
    bool hasLabValues() const;
    bool hasDeviceValues() const;

    // Entries in file order; the colour is the book's own (valid until the next step).
    // preferLab: an entry's Lab values before its others; decodeNames: names and attribute
    // texts unescaped and taken from UTF-8 to the ANSI code page.
    struct Reading {
        bool preferLab = false;
        bool decodeNames = false;
    };
    const SColor* firstColor(Reading reading);
    const SColor* nextColor(Reading reading);
    std::unique_ptr<SColTable> makeTable(Reading reading);
    // Whether an entry that has a Lab value is read as Lab before its other values.
    enum class LabValues : bool { InTurn, First };
    // Whether a searched name may carry a paper suffix the book's names lack (or lack one they
    // have), or must match as it stands.
    enum class PaperSuffix : bool { Exact, Tolerated };
    // Whether names are compared byte for byte or regardless of letter case.
    enum class NameCase : bool { Ignored, Matched };
    // The best entry for the name (UTF-8, as the book stores it), or null.
    std::unique_ptr<SColor> findColor(const char* name, LabValues labValues, PaperSuffix suffix,
                                      NameCase nameCase) const;
    bool save(const char* path) const;

    int kind() const { return kind_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& prefix() const { return prefix_; }
    const std::string& suffix() const { return suffix_; }
    const SColTable* processTable() const { return process_.get(); }
    bool loaded() const { return firstEntry_ > 0; }

private:
    void readProcessColors();
    void setupNames();
    // The head: from the start to the first entry.
    std::string_view head() const;
    std::string_view entries() const;

    int kind_ = kPlain;
    std::string path_;
    std::string fileName_;
    std::string text_; // the file, then '>' and a zero
    size_t firstEntry_ = 0;
    char beforeFirst_ = 0; // the character the head's end marker replaced
    std::string prefix_;
    std::string suffix_;
    size_t cursor_ = 0;
    std::unique_ptr<SColor> current_;
    std::unique_ptr<SColTable> process_;
};
