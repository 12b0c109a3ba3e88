// CFF2Converter: turns a CFF2 die-line file (".cf2"/".cff" text) into PDF pages of a PDFTool
// document. The main block becomes a page of stroked paths in one dieline ink per line type
// (each optionally in its own optional-content layer); every subroutine becomes a form
// XObject placed by its callers, and a page of its own when it is at least 5 points square.
// The file's bytes are stored with the main page ("KRVS_Tools" "CFF2") for a later
// conversion.
//
// Units: "UM" files are millimetres, "UI" files inches; text heights are millimetres in both.
// SCALE's two factors scale x and y. Subroutines may call subroutines: each form lists the
// forms it calls, and a call cycle fails the conversion.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

class FilePath;
class PDFTool;
class SColor;

class CFF2Converter {
public:
    static constexpr int kLineTypes = 100;
    static constexpr double kMillimetre = 72.0 / 25.4;

    // Reads the whole file; one that cannot be read leaves an empty text (not valid).
    explicit CFF2Converter(const FilePath& file);
    // Reads the decoded data of a stored CFF2 stream and its "LineTypes"; matrix receives its
    // "Matrix" (the identity when missing). Host errors reach the caller.
    CFF2Converter(CosObj stream, double matrix[6]);
    // From text in memory.
    CFF2Converter(const char* bytes, size_t length);
    virtual ~CFF2Converter();
    CFF2Converter(const CFF2Converter&) = delete;
    CFF2Converter& operator=(const CFF2Converter&) = delete;

    // Longer than 30 bytes, "$BOF" first, "$EOF" last (trailing blanks and line ends allowed)
    // and "MAIN" after the start.
    bool isValid() const;
    // Line type n (0..99) drawn in the named ink: CMYK fractions (null: the table's values),
    // layer name (null or empty: no layer). False for n outside 0..99.
    bool setLineTypeInk(int n, const char* inkName, const double* cmyk, const char* layerName);
    // The conversion: the main page goes after the last page, then the subroutines' pages. A
    // negative width override strokes each record with its own pointage. False when MAIN is
    // missing, a record cannot be read, a call finds no subroutine or runs in a cycle, or a
    // page cannot be made; pages made up to then stay (see madePages). Host errors reach the
    // caller.
    bool convert(PDFTool& tool, double widthOverride);

    // Why convert failed on a record: its line (1-based; 0 when no record failed) and what was
    // wrong, such as a number that is not finite or lies beyond the format's range
    // (coordinates and text heights beyond 32,000 points, scale factors beyond 1,000).
    int32_t failedLine() const { return failedLine_; }
    const std::string& failure() const { return failure_; }

    // Index of the main page made by convert (-1 before), and every page it made.
    int32_t mainPage() const { return mainPage_; }
    const std::vector<int32_t>& madePages() const { return madePages_; }
    // The ink of line type n once used or set (null otherwise).
    const SColor* lineTypeInk(int n) const;
    const double* sheetBox() const { return sheet_; }
    double unitFactor() const { return unit_; }
    double scaleX() const { return scale_[0]; }
    double scaleY() const { return scale_[1]; }

    // What a block drew: its box in points and whether it held text.
    struct Block;
    struct Subroutine;

private:
    void reset();
    void readLineTypes(CosObj dict, double matrix[6]);
    // Line handling over the text: the start of the line after pos; its length.
    size_t nextLine(size_t pos) const;
    size_t lineLength(size_t pos) const;
    bool startsWith(size_t pos, const char* prefix) const;
    std::string subName(size_t pos) const;

    bool scanSubroutines();
    bool orderSubroutines();
    bool readBlock(size_t pos, Block& block);
    bool readRecord(size_t& pos, Block& block);
    // Records the first failing record's line and reason; false.
    bool fail(size_t pos, const char* why);
    bool lineRecord(const double* f, Block& block);
    bool arcRecord(const double* f, Block& block);
    bool textRecord(const double* f, size_t& pos, Block& block);
    bool callRecord(const char* name, const double* f, Block& block);
    void selectLineType(int n, Block& block);
    void setWidth(double pointage, Block& block);
    void growBox(Block& block, double x, double y, double margin) const;
    // Writes the arc path (hundredths of a point, kinds required) around the centre, mapped
    // by the scale.
    void writeArcPath(const int16_t* kinds, const int32_t* xs, const int32_t* ys, int32_t count,
                      double cx, double cy, bool counterclockwise, Block& block);
    SColor* inkFor(int n);
    void writeResources(CosDoc doc, CosObj resources, const Block& block);
    void storeText(CosDoc doc, CosObj page);

    std::vector<char> text_; // the working text, zero-terminated
    std::string original_;   // the bytes as read
    double sheet_[4];
    double scale_[2];
    double unit_;
    double width_;
    double widthOverride_;
    int lineType_;
    std::array<std::array<uint16_t, 4>, kLineTypes> table_;
    std::array<std::unique_ptr<SColor>, kLineTypes> inks_;
    std::array<std::string, kLineTypes> layers_;
    std::array<bool, kLineTypes> used_;
    std::vector<Subroutine> subs_;
    std::vector<size_t> order_; // subroutines, callees first
    CosDoc doc_ = nullptr;
    CosObj font_;
    int32_t mainPage_ = -1;
    std::vector<int32_t> madePages_;
    int32_t failedLine_ = 0;
    std::string failure_;
};
