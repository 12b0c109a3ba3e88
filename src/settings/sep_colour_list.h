// The colours the separation tool gives the pages of a pre-separated document: page k stands
// for colour k modulo the number of colours in use. Read from and written to a key file (SCT_*
// keys); a file that does not give exactly the asked number of colours is replaced by the
// default list: the four process colours (from four colours on), then "Spot1", "Spot2" ... in
// CMYK (1, 0, 1, 0), not used.
#pragma once

#include <memory>
#include <string>

class PDFTool;
class SColTable;

class SepColourList {
public:
    SepColourList(const char* path, int n);
    ~SepColourList();
    SepColourList(const SepColourList&) = delete;
    SepColourList& operator=(const SepColourList&) = delete;

    int count() const;
    // An entry's name and CMYK values; true when it is used. An index outside the list gives
    // "Spot<index + 1>", (1, 0, 1, 0) and false.
    bool getEntry(int index, std::string& name, double cmyk[4]) const;
    // Whether an entry's ink makes a plate of its own or is left out.
    enum class Plate : bool { Ignored, Separate };
    // The plate, then the name and the values when given; indices outside the list are ignored.
    void setEntry(int index, Plate plate, const char* name, const double* cmyk);
    // Writes the list into a new key file; false without a list or when writing fails.
    bool save(const char* path) const;
    // The used colours become the document's separation information, page k taking used
    // colour k modulo their number; false when no colour is used.
    bool stampSeparations(PDFTool* tool) const;

    const SColTable* table() const { return table_.get(); }

private:
    void makeDefault(int n);

    std::unique_ptr<SColTable> table_;
};
