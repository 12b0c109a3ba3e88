// ImpoParam: the editor's access to the parameters of one job: the live records of its job
// resources, a snapshot of them to revert to, and the derived views the dialogs need (media,
// print range as text, surface selection, predominant trim size, automatic grid, PDF marks).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "infra/os_path.h"
#include "jobticket/impo_data_rec.h"

class JobRes;

// A print range as the dialogs show it: kind 0 none, 1 to 3 the stored kinds 0 to 2, 4 others.
struct PrintRangeText {
    int32_t kind = 0;
    std::wstring text;
};

class ImpoParam {
public:
    ImpoParam();
    void Init(JobRes* jobRes);
    void TakeSnapshot();
    void RevertToSnapshot();

    JobDataRec* GetJobData();
    ImpoDataRec* GetImpoData();
    bool HasNoContent() const;

    // The three media (the second and third are the first when missing) and the cover mode;
    // the outputs stay as given without media.
    void GetMediaData(MediaSize& first, MediaSize& second, MediaSize& third,
                      int32_t& coverMode) const;
    void GetFirstMedia(MediaSize& media) const;
    // Width and height of the first medium, swapped for a turned spread.
    void GetMediaSize(double size[2]) const;
    void SetMediaData(const MediaSize& first, const MediaSize& second, const MediaSize& third,
                      int32_t coverMode);
    void SetMedia(const MediaSize& media);

    void GetPrintRange(PrintRangeText& range) const;
    // Items "first-last" or "page" separated by ","; false (and no ranges) for a malformed
    // text. Texts of any length.
    bool SetPrintRange(const PrintRangeText& range);
    // The page-list syntax of the assign-pages field: items "first-last" or "page" separated by
    // ","; empty items are skipped; a text without items is accepted.
    static bool IsPageRangeText(const std::wstring& text);
    // The same, with the (first, last) pairs of the items.
    static bool ParsePageList(const std::wstring& text,
                              std::vector<std::pair<int32_t, int32_t>>& pairs);
    int32_t GetSurfaceSelection() const;
    void SetSurfaceSelection(int32_t value);

    void GetPredominantTrimSize(double& width, double& height, double tolerance) const;
    void CalculateAutoRepeatMaxGrid(int32_t& columns, int32_t& rows);
    // A PDF mark of the file at the point (inches) on both sides.
    void AddPDFMark(const OSPath& file, const double point[2]);

private:
    JobRes* jobRes_ = nullptr;
    JobDataRec savedJobData_;
    ImpoDataRec savedImpoData_;
};
