// The job's parameters for the editor's dialogs.
#include "impose_editor/impo_param.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "impose_editor/job_res.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "pdf/cos/acr_util.h"

namespace {

// Reads and writes the records of one JobRes in place, through a pointer that Init sets and the
// object does not own, so Init must come before the other member calls that use the job. Edits
// reach the job at once; only the snapshot of jobData and impoData can undo them. Page lists pass
// through ParsePageList, which splits the text at commas, each item at its dash, and turns the
// parts into number pairs.
std::vector<std::string> splitNonEmpty(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator))
        if (!item.empty())
            out.push_back(item);
    return out;
}

// Accepts blanks around an optional sign and at least one digit; value is written only on success.
// The text is taken by value because it is trimmed in place.
bool parseInteger(std::string part, int32_t& value) {
    const size_t a = part.find_first_not_of(' ');
    if (a == std::string::npos)
        return false;
    part = part.substr(a, part.find_last_not_of(' ') - a + 1);
    size_t i = part[0] == '+' || part[0] == '-' ? 1 : 0;
    // A sign alone, as in "+", has no digits and is refused.
    if (i == part.size())
        return false;
    for (size_t k = i; k < part.size(); ++k)
        if (part[k] < '0' || part[k] > '9')
            return false;
    value = static_cast<int32_t>(std::strtol(part.c_str(), nullptr, 10));
    return true;
}

void toMediaSize(const MediaTypeRec& t, MediaSize& m) {
    m.name = t.Resource.name;
    m.dimension[0] = t.dimension[0];
    m.dimension[1] = t.dimension[1];
    std::copy(t.printableArea, t.printableArea + 4, m.printableArea);
}

} // namespace

ImpoParam::ImpoParam() {
    DBG_TRACE_SCOPE("ImpoParam::ImpoParam");
}

void ImpoParam::Init(JobRes* jobRes) {
    DBG_TRACE_SCOPE("ImpoParam::ImpoParam");
    jobRes_ = jobRes;
    // Taken at once, so a revert without a later TakeSnapshot goes back to the state at Init.
    TakeSnapshot();
}

void ImpoParam::TakeSnapshot() {
    savedJobData_ = jobRes_->jobData;
    savedImpoData_ = jobRes_->impoData;
}

// Assigns into the existing records, so pointers from GetJobData and GetImpoData stay valid, while
// pointers to elements of their vectors may not. The snapshot is kept and can be used again.
void ImpoParam::RevertToSnapshot() {
    jobRes_->jobData = savedJobData_;
    jobRes_->impoData = savedImpoData_;
}

JobDataRec* ImpoParam::GetJobData() {
    return &jobRes_->jobData;
}

ImpoDataRec* ImpoParam::GetImpoData() {
    return &jobRes_->impoData;
}

// The same test makes ImpoCalc::UpdateResultData set templateCreationMode to 1.
bool ImpoParam::HasNoContent() const {
    return jobRes_->jobData.vDocuments.empty();
}

void ImpoParam::GetMediaData(MediaSize& first, MediaSize& second, MediaSize& third,
                             int32_t& coverMode) const {
    DBG_TRACE_SCOPE("ImpoParam::GetMediaData");
    const ImpoMediaRec& media = jobRes_->impoData.PrintLayout.Media;
    const std::vector<MediaTypeRec> types = media.theMConfigInfo.vMediaTypes;
    if (!types.empty()) {
        toMediaSize(types[0], first);
        if (types.size() >= 2)
            toMediaSize(types[1], second);
        else
            second = first;
        // With two media the third is a copy of the first, not of the second.
        if (types.size() >= 3)
            toMediaSize(types[2], third);
        else
            third = first;
    }
    // Set even when there are no media, unlike the three sizes.
    coverMode = media.theMAssign[3];
}

void ImpoParam::GetFirstMedia(MediaSize& media) const {
    const auto& types = jobRes_->impoData.PrintLayout.Media.theMConfigInfo.vMediaTypes;
    if (!types.empty())
        toMediaSize(types[0], media);
}

void ImpoParam::GetMediaSize(double size[2]) const {
    MediaSize a, b, c;
    int32_t cover = 0;
    GetMediaData(a, b, c, cover);
    const bool turned = jobRes_->impoData.PrintLayout.spreadOrientation != 0;
    // A medium of 600 by 800 gives 800 by 600 for a turned spread.
    size[0] = turned ? a.dimension[1] : a.dimension[0];
    size[1] = turned ? a.dimension[0] : a.dimension[1];
}

void ImpoParam::SetMediaData(const MediaSize& first, const MediaSize& second,
                             const MediaSize& third, int32_t coverMode) {
    ImpoMediaRec& media = jobRes_->impoData.PrintLayout.Media;
    // The list is rebuilt with exactly three entries. Each starts as a fresh MediaTypeRec, so
    // fields not copied below lose their earlier values.
    media.theMConfigInfo.vMediaTypes.clear();
    for (const MediaSize* m : {&first, &second, &third}) {
        MediaTypeRec t;
        t.Resource.name = m->name;
        t.dimension[0] = m->dimension[0];
        t.dimension[1] = m->dimension[1];
        std::copy(m->printableArea, m->printableArea + 4, t.printableArea);
        media.theMConfigInfo.vMediaTypes.push_back(t);
    }
    media.theMAssign[3] = coverMode;
    media.notInTicket = 0;
}

void ImpoParam::SetMedia(const MediaSize& media) {
    SetMediaData(media, media, media, 0);
}

void ImpoParam::GetPrintRange(PrintRangeText& range) const {
    const JobDataRec& job = jobRes_->jobData;
    range.text.clear();
    // Without ranges the kind is 0 whatever mode is stored, which is how a range set with kind 0
    // reads back.
    if (job.vPrintRanges.empty()) {
        range.kind = 0;
        return;
    }
    // Stored mode 1 is shown as kind 2, and mode 3 as kind 4.
    range.kind = job.printRangeMode >= 0 && job.printRangeMode <= 2 ? job.printRangeMode + 1 : 4;
    for (size_t i = 0; i < job.vPrintRanges.size(); ++i) {
        if (i)
            range.text += L",";
        // A single page is written as a pair too: (5, 5) becomes "5-5", which parses back to the
        // same pair.
        range.text += std::to_wstring(job.vPrintRanges[i].first) + L"-" +
                      std::to_wstring(job.vPrintRanges[i].second);
    }
}

bool ImpoParam::SetPrintRange(const PrintRangeText& range) {
    JobDataRec& job = jobRes_->jobData;
    job.vPrintRanges.clear();
    // The reverse shift: kind 2 stores mode 1, by which ConvertPagesMetaData filters pages; kinds
    // 0 and 4 both store 3. The mode is set before the text is parsed, so it stays changed when
    // that fails.
    job.printRangeMode = range.kind >= 1 && range.kind <= 3 ? range.kind - 1 : 3;
    if (range.kind == 0)
        return true;
    // Parsed into a local list, because ParsePageList can leave the pairs read before a bad item
    // in its output.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (!ParsePageList(range.text, pairs))
        return false;
    job.vPrintRanges = pairs;
    return true;
}

bool ImpoParam::ParsePageList(const std::wstring& text,
                              std::vector<std::pair<int32_t, int32_t>>& pairs) {
    pairs.clear();
    for (const std::string& item : splitNonEmpty(DBG::toNarrow(text), ',')) {
        const std::vector<std::string> parts = splitNonEmpty(item, '-');
        if (parts.size() > 2)
            return false;
        if (parts.empty())
            continue;
        int32_t first = 0, last = 0;
        // An item with one part has the same front and back, so "1-3, 5" gives (1, 3) and (5, 5).
        // An item of blanks alone is not empty and fails here.
        if (!parseInteger(parts.front(), first) || !parseInteger(parts.back(), last))
            return false;
        pairs.emplace_back(first, last);
    }
    return true;
}

bool ImpoParam::IsPageRangeText(const std::wstring& text) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    return ParsePageList(text, pairs);
}

int32_t ImpoParam::GetSurfaceSelection() const {
    return jobRes_->jobData.printRangeSurfaces;
}

void ImpoParam::SetSurfaceSelection(int32_t value) {
    jobRes_->jobData.printRangeSurfaces = value;
}

void ImpoParam::GetPredominantTrimSize(double& width, double& height, double tolerance) const {
    TrimBoxGroupRec group;
    _DeterminePredominatelyTrimBox(jobRes_->pagesMetaData, tolerance, group);
    // The box holds two corners, x at 0 and 2, y at 1 and 3.
    width = group.trimBox[2] - group.trimBox[0];
    height = group.trimBox[3] - group.trimBox[1];
}

void ImpoParam::CalculateAutoRepeatMaxGrid(int32_t& columns, int32_t& rows) {
    _CalculateAutoRepeatMaxGrid(jobRes_->impoData, columns, rows);
}

void ImpoParam::AddPDFMark(const OSPath& file, const double point[2]) {
    ImpoMarkRec mark;
    ACRUtil::CanonicalOSPath(file.getPath(), mark.file);
    mark.onFront = 1;
    mark.onBack = 1;
    mark.positionCode = L"LR";
    mark.rotation = 0;
    mark.scale = 1.0;
    // Inches become PDF points: 0.5 is stored as 36, the same for front and back.
    mark.positionFront[0] = mark.positionBack[0] = point[0] * 72;
    mark.positionFront[1] = mark.positionBack[1] = point[1] * 72;
    jobRes_->impoData.PrintLayout.Marks.vPDFMarks.push_back(mark);
}
