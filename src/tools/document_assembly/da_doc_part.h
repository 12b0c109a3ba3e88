// One part of a document assembly: a page selection of one source document turned into a run
// of output positions (selected pages, optionally reversed, blank pages, a filler page that
// makes the run even, and in one-sided mode a blank back behind every page), with a separator
// sheet in front and insert sheets behind that are only recorded, paper qualities and extra
// rotations per position. Stored as the "_%d" keys of a montage text; appends its pages to the
// assembled document and writes a "DocPart" record into each of them.
//
// Counts: S selected pages, B blank pages, L = S + B (+ 1 filler page when pad-to-even is set
// and S + B is odd), P = L (2 L one-sided) output positions, then I insert sheets. Position
// kinds (GetSourcePage): a source page index, or -1 blank, -2 back, -3 filler, -4 the separator
// (any negative position), -5 beyond the part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "pdf/doc/page_range.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class ConfigFile;
class DAPaperTable;
class PDFTool;

class DADocPart {
public:
    enum Kind { kBlank = -1, kBack = -2, kFiller = -3, kSeparator = -4, kBeyond = -5 };
    enum Separator { kNoSeparator = 0, kInsertSheet = 1, kRegisterSheet = 2 };

    // A part over an open host document: all its pages, selected, padded to even.
    DADocPart(PDDoc doc, AnyInfo* info, const FilePath& folder, DAPaperTable* papers);
    // A copy over the same document (the paper list text is not copied).
    DADocPart(const DADocPart& other);
    // Part i of a montage text. A source file that is missing or does not open gives a
    // placeholder document of the stored page count and sizes (a red "?" on every page) and
    // message 53 in info.
    DADocPart(const ConfigFile& text, int i, AnyInfo* info, const FilePath& folder,
              DAPaperTable* papers);
    ~DADocPart();
    DADocPart& operator=(const DADocPart&) = delete;

    // Pages and documents.
    // Whether a count takes in the insert sheets after the part's output positions.
    enum class Inserts : bool { Without, With };
    int GetPageCount(Inserts inserts) const;
    int GetSourcePage(int position) const;
    // Index into the per-page lists: a back page shares its front page's slot, selected pages
    // use their page index, blank pages n to n + B - 1, the filler page B + n - 1.
    int GetSlot(int position) const;
    bool IsLastSourcePosition(int position) const;
    // Box kinds 0 MediaBox, 1 CropBox, 2 BleedBox, 3 TrimBox, 4 ArtBox of the nearest source
    // page at or before the position.
    bool GetPageBox(int position, double rect[4], int boxKind);
    // Trim size of the selected pages in the unit (0 mm, 1 cm, 2 pt, 3 inch, 4 micrometre);
    // false when not all of them match the first within 0.5 pt.
    bool GetTrimSize(double* width, double* height, int unit);
    bool HasDocument() const { return !placeholder_; }
    void ReplaceFile(const FilePath& path);
    void ReplaceDocument(PDDoc doc);
    // One flag per output position; a source page stays selected when a position showing it
    // is flagged, and each cleared blank position removes a blank page.
    void SetPageSelection(const uint8_t* flags);
    void SetBlankCount(int count);
    void SetInsertCount(int count) { inserts_ = count < 0 ? 0 : count; }

    // Papers (indices 0 to 11).
    int GetPaper(int position) const;
    void SetPaper(int position, int paper);
    void SetAllPapers(int paper);
    bool CompactPapers();
    bool UsesPaper(int paper) const;
    // The papers used, as 1-based numbers in ascending order ("1,3,12").
    const std::wstring& GetPaperList();

    // Extra rotations in degrees (0 to 359).
    int GetRotation(int position);
    void RotateAll(int angle);
    void RotatePage(int position, int angle);
    void ClearRotations() { rotations_.clear(); }

    // The register text with every "#N#" ("#n#") replaced by the register number.
    void SetRegisterText(const std::wstring& text) { registerText_ = text; }
    std::wstring GetRegisterText() const;
    const std::wstring& RegisterTextRaw() const { return registerText_; }

    // Persistence and output.
    void WriteSettings(ConfigFile& text, int i);
    // Reads the keys of part i; crop, trim and page count receive the stored sizes.
    void ReadSettings(const ConfigFile& text, int i, double crop[4], double trim[4],
                      int32_t* pageCount);
    bool AppendPages(PDFTool& output, AnyProgress* progress, AnyAbort* abort);
    // The part's record on output page page for its position among positions; source: the
    // part's page placed there, or the Kind of page made in its place.
    bool WritePageInfo(PDFTool& output, int32_t page, int position, int source, int positions);

    // Fields the panels and the montage read and set.
    PDFTool* Tool() const { return tool_.get(); }
    PDDoc Doc() const { return doc_; }
    const FilePath& Path() const { return path_; }
    const PageRange& Selection() const { return range_; }
    PageRange& Selection() { return range_; }
    int32_t SourcePageCount() const { return range_.pageCount(); }
    int SelectedCount() const { return range_.count(); }
    int BlankCount() const { return blanks_; }
    int InsertCount() const { return inserts_; }
    int FirstOutputPage() const { return firstPage_; }
    void SetFirstOutputPage(int page) { firstPage_ = page; }
    int RegisterNumber() const { return registerNumber_; }
    void SetRegisterNumber(int number) { registerNumber_ = number; }
    int PartPaper() const { return paper_; }
    int SeparatorPaper() const { return separatorPaper_; }
    void SetSeparatorPaperField(int paper);
    int InsertPaper() const { return insertPaper_; }
    int SeparatorKind() const { return separator_; }
    void SetSeparatorKind(int kind) { separator_ = kind >= 0 && kind <= 2 ? kind : 0; }
    bool PadToEven() const { return even_; }
    void SetPadToEven(bool on) { even_ = on; }
    bool OneSided() const { return oneSided_; }
    void SetOneSided(bool on) { oneSided_ = on; }
    bool Inverse() const { return inverse_; }
    void SetInverse(bool on) { inverse_ = on; }
    bool Selected() const { return selected_; }
    void SetSelected(bool on) { selected_ = on; }
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool on) { expanded_ = on; }
    DAPaperTable* Papers() const { return table_; }
    bool HasPaperList() const { return !papers_.empty(); }
    bool HasRotationList() const { return !rotations_.empty(); }

private:
    int logicalCount() const; // L
    int logicalIndex(int position) const;
    bool isFiller(int q) const;
    int listSize() const;
    void buildPlaceholder(const double crop[4], const double trim[4], int32_t pages, AnyInfo& own);
    void takeDocument(PDDoc doc);
    void releaseDocument();

    PageRange range_;
    std::unique_ptr<PDFTool> tool_;
    PDDoc doc_ = nullptr;
    FilePath path_;
    FilePath folder_;
    AnyInfo* info_ = nullptr;
    int blanks_ = 0;
    int inserts_ = 0;
    int firstPage_ = 0;
    int registerNumber_ = 0;
    int paper_ = 0;
    int separatorPaper_ = 0;
    int insertPaper_ = 0;
    std::vector<int32_t> papers_;
    std::vector<int32_t> rotations_;
    std::wstring paperList_;
    std::wstring registerText_;
    DAPaperTable* table_ = nullptr;
    int separator_ = kNoSeparator;
    bool even_ = true;
    bool oneSided_ = false;
    bool inverse_ = false;
    bool selected_ = true;
    bool expanded_ = true;
    bool placeholder_ = false;
};
