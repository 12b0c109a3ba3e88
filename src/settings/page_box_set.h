// PageBoxSet: the parameters of the geometry tool's page-box operations on top of its TrfmTool
// (which it is): the page format of a named set file (fixed size with offset or centred, or
// margins inside the MediaBox), and the automatic growth of the MediaBox around the BleedBox
// and of the BleedBox around the TrimBox when a box is set, kept with the tool's preferences.
//
// Set files are key files ("VER", "FS", "W", "H", "FO", "XO", "YO"); version 2 stores lengths in
// 1/10000 pt, older files in micrometres.
#pragma once

#include <string>
#include <vector>

#include "settings/trfm_tool.h"

class ConfigFile;

class PageBoxSet : public TrfmTool {
public:
    PageBoxSet();

    void resetFormat();
    // A set file; false when it does not read, has no numeric "FS" or is of a later version.
    // Fields the file does not set keep their values.
    bool load(const char* path);
    bool save(const char* path) const;
    // Set files by name inside a set folder: a name with a folder part, "." or ".." or an empty
    // name is refused and touches no file.
    bool loadSet(const std::string& folder, const std::string& name);
    bool saveSet(const std::string& folder, const std::string& name) const;
    // The set names (file names) of the folder, sorted.
    static std::vector<std::string> listSets(const std::string& folder);
    static bool isPlainSetName(const std::string& name);

    void readAdjustments(const ConfigFile& file);
    void writeAdjustments(ConfigFile& file) const;
    // Whether setting a box grows the MediaBox around the BleedBox by the media offsets, and
    // the BleedBox around the TrimBox by the bleed offsets.
    enum class MediaAdjust : bool { Off, AroundBleed };
    enum class BleedAdjust : bool { Off, AroundTrim };
    void setAdjustFlags(MediaAdjust media, BleedAdjust bleed);
    void setAdjustments(MediaAdjust media, double mx0, double my0, double mx1, double my1,
                        BleedAdjust bleed, double bx0, double by0, double bx1, double by1,
                        int unit);
    // Whether a fixed format is used, and whether the offsets place it (else it is centred).
    enum class FormatSize : bool { Free, Fixed };
    enum class FormatPlace : bool { Centred, AtOffsets };
    void setFormat(FormatSize size, double width, double height, FormatPlace place, double xOffset,
                   double yOffset, int unit);
    // The format's rectangle on page n in the unit; false when it is not usable.
    bool computeFormatBox(PDFTool* document, int32_t n, int unit, double box[4]);

    // Whether the box set is the one given or the page's present box, and whether the MediaBox
    // grows to take a box that reaches past it.
    enum class BoxValue : bool { Given, Current };
    enum class MediaGrowth : bool { Kept, Extended };
    // Sets one box of page n of the bound document, adjusting the neighbouring boxes.
    bool setBox(int32_t n, const char* boxName, int unit, const double box[4], BoxValue value,
                MediaGrowth media);
    // The box placed relative to each page's CropBox as it lies on the range's current page;
    // answers the pages set (0: nothing to undo).
    int setBoxOnRange(PDFTool* document, const PageRange& range, const char* boxName, int unit,
                      const double box[4], BoxValue value, MediaGrowth media);
    // Why the last setBox left its page as it was, so a run that changed nothing can say it.
    enum class Refusal : char { None, PastMediaBox, NoArea, NotWritten };
    Refusal lastRefusal() const { return refusal_; }

    double W = 0;
    double H = 0;
    double XO = 0;
    double YO = 0;
    double mediaOffsets[4]; // left, bottom, right, top (points)
    double bleedOffsets[4];
    bool FS = false;
    bool FO = true;
    bool AdjMB = false;
    bool AdjBT = false;

private:
    bool writeBox(int32_t n, const char* boxName, int unit, const double box[4], BoxValue value,
                  MediaGrowth media);
    bool refuse(Refusal why) {
        refusal_ = why;
        return false;
    }
    Refusal refusal_ = Refusal::None;
};
