// A compare result file (".ptc"): a key file written elsewhere that lists the inks of two
// printed surfaces and, per ink and surface, an 8-bit separation PNG. The reader rebuilds both
// surfaces as one-page documents (one image per ink in that ink's colour space, stacked with
// overprint), keeps a tolerant per-ink difference mask and combines the masks into one
// difference raster for a requested area and size.
//
// The rebuilt surfaces are written into a private folder made for the file under the temporary
// folder; their names from the file are taken as bare file names there, and only the files the
// reader wrote are deleted with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/object.h"

class ConfigFile;
class FilePath;
class PDFTool;
class SColTable;

// An 8-bit raster, rows from the top, with its half-resolution level made on demand (each pixel
// the largest of its 2 x 2 block, so scaling down never loses a difference).
struct CMPMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::unique_ptr<CMPMask> half;

    // A size of 0 in either direction empties the raster; source null zeroes the pixels.
    void setSize(int w, int h, const uint8_t* source);
    CMPMask& halfLevel();
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The tolerant difference of two tone images of one ink: sizes that differ give a copy of first;
// else 0 on the border and, for every inner pixel where they differ, the smallest difference to
// second's 3 x 3 neighbourhood, so a one-pixel misregistration gives 0.
void CMPTolerantDifference(const CMPMask& first, const CMPMask& second, CMPMask& out);
// Adds the region x0..x1, y0..y1 (inclusive, source pixels) of the mask, scaled to the
// target's size, into the target, saturating at 255; the region is clamped on all four sides,
// and an empty or reversed one adds nothing.
void CMPAddRegion(CMPMask& source, int x0, int y0, int x1, int y1, CMPMask& target);

class CMPConfigFile {
public:
    explicit CMPConfigFile(const FilePath& path);
    ~CMPConfigFile();
    CMPConfigFile(const CMPConfigFile&) = delete;
    CMPConfigFile& operator=(const CMPConfigFile&) = delete;

    // Both surfaces were rebuilt.
    bool usable() const { return surfaceA_ && surfaceB_; }
    PDFTool* surfaceA() const { return surfaceA_.get(); }
    PDFTool* surfaceB() const { return surfaceB_.get(); }
    SColTable* colors() const { return colors_.get(); }
    AnyInfo& info() { return info_; }
    double resolution() const { return resolution_; }
    double shiftX() const { return shiftX_; }
    double shiftY() const { return shiftY_; }
    // The private folder of the rebuilt surfaces (empty when none was made).
    const std::string& folder() const { return folder_; }

    int GetClipBoxCount() const;
    // The clip box shifted like the MediaBox; written either way, true when it parses.
    bool GetClipBox(int index, double rect[4]) const;
    bool IsSelected(int index) const;
    // The differences inside the page area (points of the shifted page) as a width x height
    // raster; inks switched off (output 2) in inks are left out.
    void BuildDiffMask(int width, int height, const double area[4], const SColTable* inks);
    const uint8_t* GetDiffMask() const;
    double GetDiffPercent(int x, int y) const;
    int inkMaskCount() const { return static_cast<int>(inkMasks_.size()); }
    const CMPMask& inkMask(int i) const { return inkMasks_[size_t(i)]; }

    // Files larger than this are not read (a key file of this format stays far below it).
    static constexpr size_t kMaxFileBytes = size_t(16) << 20;
    // Images of more pixels than this are refused before any buffer is made.
    static constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

private:
    bool readRect(const char* key, double rect[4]) const;
    // "<prefix><index>" scanned with format into count values (room for 4).
    bool scanInk(const char* prefix, int index, const char* format, int count,
                 double* values) const;
    bool placeInk(PDFTool& surface, int ink, const std::string& utf8Path, CMPMask& tones);
    bool makeFolder();
    std::string surfacePath(const char* nameKey, const char* fallback) const;

    AnyInfo info_;
    std::unique_ptr<PDFTool> surfaceA_;
    std::unique_ptr<PDFTool> surfaceB_;
    std::unique_ptr<SColTable> colors_;
    double shiftX_ = 0;
    double shiftY_ = 0;
    double resolution_ = 0;
    double media_[4] = {0, 0, 0, 0};
    std::vector<CMPMask> inkMasks_;
    std::unique_ptr<CMPMask> diffMask_;
    ObjRef<ConfigFile> keys_;
    std::string folder_;
    std::vector<std::string> written_;
};
