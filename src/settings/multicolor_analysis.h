// The multicolour analysis of the spot-colour tool: the document's spot colours (with Lab
// values) converted into the inks of a CMYK or n-colour output profile, back to Lab, the colour
// differences with their limits, the sort, the sum line, a grid search that refines the ink
// values, and the choice among several profiles. The spot-colour model owns one, fills its
// sources from the engine's colour rows and applies the marked results to the engine.
//
// Row i of the source table and row i of the result table belong together; a result colour's
// output mode is its mark (Process: marked for conversion, refinement and apply).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnyInfo;
class SColor;
class SColTable;
class ToolRunContext;

class MulticolorAnalysis {
public:
    static constexpr uint16_t kConversionError = 83;

    MulticolorAnalysis();
    MulticolorAnalysis(const MulticolorAnalysis& other);
    MulticolorAnalysis& operator=(const MulticolorAnalysis&) = delete;
    ~MulticolorAnalysis();

    // The colour differences (CIEDE2000 after Sharma, Wu and Dalal; CIE76 the Euclidean one).
    static double CIEDE2000(const double lab1[3], const double lab2[3]);
    static double CIE76(const double lab1[3], const double lab2[3]);

    // The rendering intent with black-point compensation (1..3 become 6..8).
    int EffectiveIntent() const;
    // Copies of the rows that have Lab values and no alias, each set to Separate; the result
    // table goes.
    void CollectSources(const SColTable& rows);
    // The inks of the output profile (capacity 12) and its description (its file name when it
    // has none); a profile that does not read drops the result table.
    bool LoadProfile(const char* path, const char* tempFolder, AnyInfo* info);
    // Forward (Lab to the profile's inks) and backward (inks to Lab) over rows first..last
    // (outside the table: all); see the source for which rows are converted. A transform that
    // does not open or a colour that does not convert adds error 83 with the profile path.
    struct Conversion {
        bool forward = false;
        bool backward = false;
        int first = -1;
        int last = -1;
        bool all = false;
        bool force = false;
    };
    bool Convert(const Conversion& run, AnyInfo* info);
    // The rows a run works on: the marked ones, or every row.
    enum class Rows : bool { Marked, All };
    // The refinement of the rows by three grid passes.
    bool Optimize(Rows rows, AnyInfo* info);
    // The combination nearest the target among count combinations (channels 16-bit values
    // each) and their 16-bit Lab triples; the colour takes its values and Lab. The index chosen.
    int PickNearest(SColor& colour, const double target[3], int count, int channels,
                    const uint16_t* combinations, const uint16_t* labs) const;
    double GetColorDifference(int row) const;
    // 0 the colour order of the table, 1 ascending, 2 descending difference.
    void SortByDifference(int order);
    // The result table (null without one) and its counts.
    const SColTable* CountDifferences(int& bad, int& middling, double& sum) const;
    // The sum line ("IDS_Spot_DE00_Sum" or "IDS_Spot_DE76_Sum": sum, bad, middling), its format
    // checked against the arguments; empty when the text does not take them.
    std::string DifferenceSumText(const std::string& format) const;
    // The sum line into the run's message list: as a message (the list cleared first, the line
    // at level 0) or as a status line.
    enum class SumLine : bool { Status, Message };
    void ReportDifferenceSum(ToolRunContext* context, SumLine line) const;
    // The result rows all become Separate (unmarked).
    void ClearResultMarks();
    // The profile of the fewest bad rows (then middling rows, then the smaller sum); the tables
    // hold its conversion afterwards. False when a profile failed.
    bool ChooseBestProfile(const std::vector<std::string>& paths, const char* tempFolder,
                           ToolRunContext* context, std::string* chosen);
    // Profile, then forward and backward for all rows.
    bool SetProfile(const char* path, const char* tempFolder, AnyInfo* info);
    void FreeTables();
    // A converted ink value: rounded to hundredths with whole percent, then the cuts (the low
    // cut first).
    double cutValue(double v) const;

    SColTable* sources() const { return source_.get(); }
    SColTable* results() const { return result_.get(); }
    SColTable* profileInks() const { return profileInks_.get(); }
    const std::string& profilePath() const { return profilePath_; }
    const std::string& profileDescription() const { return description_; }
    // The profile's inks are exactly Cyan, Magenta, Yellow, Black.
    bool isCMYKOutput() const;
    int channelCount() const;

    double lowerLimit = 3.0;
    double upperLimit = 6.0;
    double lowCut = 0.01;
    double highCut = 0.99;
    int intent = 0;
    bool blackPointCompensation = false;
    bool wholePercent = false;
    bool useCIEDE2000 = true;
    int maxInks = 4; // 2..5
    int sortOrder = 0;

private:
    double distance(const double color[3], const double other[3]) const;

    std::unique_ptr<SColTable> source_;
    std::unique_ptr<SColTable> result_;
    std::unique_ptr<SColTable> profileInks_;
    std::string profilePath_;
    std::string description_;
};
