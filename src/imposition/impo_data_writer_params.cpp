// The parameter write-out: the imposition parameters and job data of a job into its ticket,
// one set operation of the ticket writer per value in a fixed order, one ticket of its own per
// alternative layout, then the content documents and an audit entry.
#include "imposition/impo_data_sets.h"

#include <algorithm>
#include <clocale>
#include <set>
#include <sstream>

#include "base/file_replace.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "infra/staged_files.h"
#include "jobticket/up_exception.h"

namespace RIRI {

namespace {

// Also the scope named in the traces and errors of writeAlternative and stageAlternative, which
// run as part of a put.
constexpr const char* kPutName = "ImpoDataWriter::put";

// Values of a row as text, "|" between them; numbers in the C locale's form.
class RowText {
public:
    // Without the classic locale a process-wide locale could put a decimal comma or digit grouping
    // into the numbers, and the same values would give different text from one machine to the
    // next.
    RowText() { out_.imbue(std::locale::classic()); }
    template <class T>
    RowText& operator<<(const T& v) {
        // The flag is tested, not whether the stream is still empty, because a first value may
        // itself be empty: rowValues(L"", 0) has to give "|0", with the separator keeping the
        // empty place visible.
        if (!first_)
            out_ << L'|';
        first_ = false;
        put(v);
        return *this;
    }
    std::wstring str() const { return out_.str(); }

private:
    void put(const std::wstring& v) { out_ << v; }
    void put(const wchar_t* v) { out_ << v; }
    void put(bool v) { out_ << (v ? 1 : 0); }
    void put(uint8_t v) { out_ << static_cast<int>(v); }
    template <class T>
    void put(const T& v) {
        out_ << v;
    }
    std::wostringstream out_;
    bool first_ = true;
};

template <class... T>
std::wstring rowValues(const T&... v) {
    // A left fold over the comma-free chain ((t << a) << b), so the values appear in argument
    // order: rowValues(1, 0, 0, 0) gives "1|0|0|0".
    RowText t;
    (t << ... << v);
    return t.str();
}

// A name that stays one file name in the ticket's folder: no separators, no "..".
std::wstring plainFileName(std::wstring name) {
    // Each separator is replaced one for one, the colon included, so a drive letter or a folder in
    // a name taken from the job cannot lead out of the ticket's folder.
    for (wchar_t& c : name)
        if (c == L'/' || c == L'\\' || c == L':')
            c = L'_';
    // Each pass makes the name one character shorter, so the loop ends, and it searches again from
    // the start because a replacement may leave another pair. "a/../b" is "a_.._b" after the loop
    // above and "a___b" here; a single dot stays.
    for (std::size_t at; (at = name.find(L"..")) != std::wstring::npos;)
        name.replace(at, 2, L"_");
    return name;
}

// The text of a ticket without what differs between two writes of the same values: the time
// stamps of its audits.
bool readWithoutTimes(const OSPath& file, std::string& text) {
    // False means only that the file could not be read. The text is then not to be used, and
    // sameTicketText treats the two tickets as different.
    if (!readWholeFile(file.nativePath(), text))
        return false;
    static const std::string kStamp = " TimeStamp=\"";
    // The attribute name stays and only its value goes, so TimeStamp="..." becomes TimeStamp="" in
    // both texts. The leading space in the search text keeps attributes whose names merely end in
    // TimeStamp from matching. After the erase the position is on the closing quote, from where
    // the next search goes on.
    for (size_t at = 0; (at = text.find(kStamp, at)) != std::string::npos;) {
        at += kStamp.size();
        const size_t end = text.find('"', at);
        // A value without a closing quote leaves the rest of the text as it is; erasing to the end
        // would make tickets look equal that differ after this point.
        if (end == std::string::npos)
            break;
        text.erase(at, end - at);
    }
    return true;
}

// The ticket of an alternative that this job wrote: beside its ticket and named after it and
// the alternative, whatever identifier it had then (identifiers are not kept in the ticket).
bool ownAlternativeTicket(const OSPath& file, const OSPath& beside, const ImpoDocRef& ref) {
    // Folder and extension have to agree before names are compared: a ticket in another folder is
    // not taken for this job's own, however it is named.
    if (file.getDirectory() != beside.getDirectory() ||
        file.getExtension() != beside.getExtension())
        return false;
    const std::wstring name = file.getBaseName();
    const std::wstring stem = beside.getBaseName();
    // The path in beside has to be the one parameterRows builds, ending in the cleaned identifier,
    // as its length is cut off here. With the base name "jobA_7" and the identifier "7" the lead
    // is "jobA_".
    const std::wstring lead = stem.substr(0, stem.size() - plainFileName(ref.identifier).size());
    // The name must go on after the lead, so "jobA_3" is accepted although the identifier is "7"
    // now, while "jobA_" alone is refused.
    return name.size() > lead.size() && name.compare(0, lead.size(), lead) == 0;
}

} // namespace

// Gives the names of the set operations whose values are unchanged since the ticket was read;
// parameterRows leaves their rows out, so the ticket keeps its own wording for them. Values are
// compared in groups, and a single difference has the whole group written.
std::set<std::string> ImpoDataWriter::statedAsRead(const ImpoDataRec& params) const {
    std::set<std::string> stated;
    // With nothing read to compare against, the set is empty and every row is written.
    if (!paramsAsRead)
        return stated;
    const ImpoLayoutParams &L = params.PrintLayout, &W = paramsAsRead->PrintLayout;
    // The names must match the first argument of the row calls in parameterRows letter for letter.
    // A misspelt name matches no row there, and that operation would be written even when its
    // group is unchanged.
    const auto kept = [&](bool same, std::initializer_list<const char*> operations) {
        if (same)
            stated.insert(operations.begin(), operations.end());
    };
    // What an order system's ticket says of its layout in public terms (NumberUp, the scheme,
    // sides, gutters, the stacking) the editor reads as its folding scheme, master pages,
    // one-up grid and distribution together: kept as the ticket states them, or written whole
    // as the editor's. A NumberUp kept with the editor's scheme beside it would read as a grid
    // of folds.
    kept(L.numberUpX == W.numberUpX && L.numberUpY == W.numberUpY && L.stepDocsX == W.stepDocsX &&
             L.stepDocsY == W.stepDocsY && L.stepDocsFlag == W.stepDocsFlag &&
             L.FoldingSchema == W.FoldingSchema && L.vMasterPages == W.vMasterPages &&
             L.spreadType == W.spreadType && L.spreadAxis == W.spreadAxis &&
             L.pageDistributionType == W.pageDistributionType &&
             L.pageDistributionMode == W.pageDistributionMode && L.stackDepth == W.stackDepth &&
             L.stepRepeatX == W.stepRepeatX && L.stepRepeatY == W.stepRepeatY &&
             L.sequentialStepRepeat == W.sequentialStepRepeat && L.backOnFront == W.backOnFront &&
             std::equal(L.stepDocsGutter, L.stepDocsGutter + 2, W.stepDocsGutter) &&
             L.signatureMarginMode == W.signatureMarginMode && L.pageProofer == W.pageProofer,
         {"setJT_SpreadType", "setJT_SpreadAxis", "setJT_SignatureGrid", "setJT_SheetNumberUp",
          "setJT_SignatureGutter",
          "setJT_PageDistributionMode", "setJT_PageDistributionType", "setJT_StackDepth",
          "setJT_PageDistributionRepeatRows", "setJT_PagePositionMode", "setJT_TrimSize",
          "setJT_TrimSizeName", "setJT_SignatureMarginMode", "clearJT_FoldingSchema",
          "setJT_FoldingSchema", "clearJT_MasterPages", "setJT_MasterPage"});
    kept(params.impoMethod == paramsAsRead->impoMethod &&
             params.templateCreationMode == paramsAsRead->templateCreationMode &&
             params.templateCreationPages == paramsAsRead->templateCreationPages,
         {"setJT_ImpositionMethod"});
    kept(std::equal(L.signatureMargin, L.signatureMargin + 4, W.signatureMargin),
         {"setJT_SignatureMargin"});
    // The layout's creep and the template's are compared together because both operations below
    // carry values of both; a change in either has to bring out both rows.
    kept(L.creepMode == W.creepMode && L.creepValue == W.creepValue && L.creepFlag == W.creepFlag &&
             params.Template.creepMode == paramsAsRead->Template.creepMode &&
             params.Template.creepValue == paramsAsRead->Template.creepValue,
         {"setJT_CreepMode", "setJT_CreepValue"});
    kept(L.signatureBleed == W.signatureBleed && L.signatureBleedMode == W.signatureBleedMode,
         {"setJT_SignatureBleed", "setJT_SignatureBleedMode"});
    // The marks together: their rows share the ticket's mark elements.
    kept(L.Marks == W.Marks,
         {"setJT_SignatureMarkMode", "setJT_JobComment", "setJT_InfoTextMethod",
          "setJT_InfoTextMarkMode", "setJT_InfoTextMarkParams", "setJT_InfoTextMarkRotation",
          "setJT_ControlStripType", "setJT_ControlStripMode", "setJT_ControlStripPosition",
          "setJT_ControlStripRotation", "setJT_ColorPickerParams", "setJT_RegisterMarkParams",
          "setJT_PullLayMarkParams", "setJT_PDFMark"});
    // The four assignments stand or fall together: a change to one of them writes all four
    // operations.
    kept(std::equal(L.Media.theMAssign, L.Media.theMAssign + 4, W.Media.theMAssign),
         {"setJT_MAssignCover", "setJT_MAssignInsert", "setJT_MAssignInsert1",
          "setJT_MAssignCoverMode"});
    // Operations named in no group are written each time their conditions in parameterRows hold,
    // among them the copies, the print ranges, the job name, the media types, the alternatives,
    // the content documents and the audit.
    return stated;
}

// Kept whole (about 300 lines): a table, one row per set operation in the order the ticket is
// written in; split, the order would be spread over several functions.
std::vector<ParameterRow> ImpoDataWriter::parameterRows(const OSPath& path, ImpoDataRec& params,
                                                        const JobDataRec& job,
                                                        WrittenParameters which) {
    // True for JobValuesOnly, despite the name: the large layout block below is skipped, and what
    // remains is the renderer type, the print ranges, the copies, the content documents and the
    // audit.
    const bool parametersOnly = which == WrittenParameters::JobValuesOnly;
    std::vector<ParameterRow> rows;
    ImpoLayoutParams& L = params.PrintLayout;
    const std::set<std::string> stated = statedAsRead(params);
    // The one place where rows are added, so the check against the stated operations holds for all
    // of them. The callables outlive this function in the returned vector, which is why they
    // capture locals by value; the text beside them is not what put() writes from.
    auto row = [&](const char* op, std::wstring values, std::function<void(KvPDF_Writer&)> f) {
        if (!stated.count(op))
            rows.push_back({op, std::move(values), std::move(f)});
    };
    const ImpoMarksParams& M = L.Marks;
    const TextMarkParams& info = M.InfoText;
    const TextMarkContent& content = info.Content;
    const ColorBarParams& bar = M.ColorBar;
    ImpoMediaRec& media = L.Media;

    if (L.pageProofer)
        row("setJT_RendererToolType", L"PageProofer",
            [](KvPDF_Writer& w) { w.setJT_RendererToolType(JDF::WString("PageProofer")); });
    // A negative mode means no range selection, and nothing is written for it even if ranges are
    // present.
    if (!job.vPrintRanges.empty() && job.printRangeMode >= 0) {
        const int mode = job.printRangeMode, surfaces = job.printRangeSurfaces;
        row("setJT_PrintRangeMode", rowValues(mode, surfaces),
            [=](KvPDF_Writer& w) { w.setJT_PrintRangeMode(mode, surfaces); });
        for (std::size_t i = 0; i < job.vPrintRanges.size(); ++i) {
            const auto range = job.vPrintRanges[i];
            row("setJT_PrintRange", rowValues(int(i), range.first, range.second),
                [=](KvPDF_Writer& w) {
                    int first = range.first, last = range.second;
                    w.setJT_PrintRange(int(i), first, last);
                });
        }
        const auto ranges = job.vPrintRanges;
        std::wstring all;
        // Ranges are joined as first~last with a space between them: (1, 3) and (5, 8) give "1~3
        // 5~8".
        for (const auto& r : ranges)
            all += (all.empty() ? L"" : L" ") + std::to_wstring(r.first) + L"~" +
                   std::to_wstring(r.second);
        row("setJT_PrintRanges", all, [=](KvPDF_Writer& w) {
            w.setJT_PrintRanges(std::vector<std::pair<int, int>>(ranges.begin(), ranges.end()));
        });
    }
    const int copies = job.copies;
    row("setJT_NumCopies", rowValues(copies), [=](KvPDF_Writer& w) { w.setJT_NumCopies(copies); });

    if (!parametersOnly) {
        const int method = params.impoMethod;
        const bool creation = params.templateCreationMode != 0;
        const int creationPages = params.templateCreationPages;
        row("setJT_ImpositionMethod", rowValues(method, creation, creationPages),
            [=](KvPDF_Writer& w) {
                w.setJT_ImpositionMethod(method,
                                         creation ? KvPDF_Writer::TemplateCreation::On
                                                  : KvPDF_Writer::TemplateCreation::Off,
                                         creationPages);
            });
        const int spreadType = L.spreadType, axis = L.spreadAxis;
        row("setJT_SpreadType", rowValues(spreadType),
            [=](KvPDF_Writer& w) { w.setJT_SpreadType(spreadType); });
        row("setJT_SpreadAxis", rowValues(axis, spreadType),
            [=](KvPDF_Writer& w) { w.setJT_SpreadAxis(axis, spreadType); });
        const int nx = L.numberUpX, ny = L.numberUpY, sx = L.stepDocsX, sy = L.stepDocsY;
        const bool stepFlag = L.stepDocsFlag != 0;
        row("setJT_SignatureGrid", rowValues(nx, ny, sx, sy, stepFlag), [=](KvPDF_Writer& w) {
            w.setJT_SignatureGrid(nx, ny, sx, sy,
                                  stepFlag ? KvPDF_Writer::StepDocsCount::Maximum
                                           : KvPDF_Writer::StepDocsCount::Given);
        });
        // The sheet's pages across and down: the folding scheme's, repeated by the grid and
        // the stepped documents, as the editor's sheet grids multiply (checkImpoSheetGrids).
        const auto along = [](int32_t a, int32_t b, int32_t c) {
            // A count of zero or less stands for one, so a part that is not set does not wipe out
            // the product: a scheme 2 across, a grid of 3 and 0 stepped documents give 2 * 3 * 1 =
            // 6.
            return std::max(a, 1) * std::max(b, 1) * std::max(c, 1);
        };
        const int upX = along(L.FoldingSchema.numberUpX, nx, sx),
                  upY = along(L.FoldingSchema.numberUpY, ny, sy);
        row("setJT_SheetNumberUp", rowValues(upX, upY, nx, ny),
            [=](KvPDF_Writer& w) { w.setJT_SheetNumberUp(upX, upY, nx, ny); });
        const double* m = L.signatureMargin;
        const double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3];
        row("setJT_SignatureMargin", rowValues(m0, m1, m2, m3, 0, 0, 0, 0),
            [=](KvPDF_Writer& w) { w.setJT_SignatureMargin(m0, m1, m2, m3, 0, 0, 0, 0, 0, 0); });
        const double g0 = L.stepDocsGutter[0], g1 = L.stepDocsGutter[1];
        row("setJT_SignatureGutter", rowValues(0, 0, g0, g1),
            [=](KvPDF_Writer& w) { w.setJT_SignatureGutter(0, 0, g0, g1); });
        const int dMode = L.pageDistributionMode, dType = L.pageDistributionType;
        row("setJT_PageDistributionMode", rowValues(dMode),
            [=](KvPDF_Writer& w) { w.setJT_PageDistributionMode(dMode); });
        row("setJT_PageDistributionType", rowValues(dType, dMode),
            [=](KvPDF_Writer& w) { w.setJT_PageDistributionType(dType, dMode); });
        // The depth has a row for distribution type 5 alone; with another type a depth left in the
        // layout is not written.
        if (dType == 5) {
            const int depth = L.stackDepth;
            row("setJT_StackDepth", rowValues(depth),
                [=](KvPDF_Writer& w) { w.setJT_StackDepth(depth); });
        }
        const bool ry = L.stepRepeatY, rx = L.stepRepeatX, seq = L.sequentialStepRepeat,
                   bof = L.backOnFront;
        row("setJT_PageDistributionRepeatRows", rowValues(ry, rx, seq, bof), [=](KvPDF_Writer& w) {
            w.setJT_PageDistributionRepeatRows(
                {.repeatY = ry, .repeatX = rx, .sequential = seq, .backOnFront = bof});
        });
        // The first master page speaks for the whole ticket in the position mode, the trim size
        // and the size name further down. The pages one by one follow in the setJT_MasterPage
        // rows.
        const ImpoMasterPage first = impoAt(L.vMasterPages, 0);
        // A page without a policy is placed unconditionally (3), which the ticket leaves out.
        const int position = first.pagePositionMode == 0 ? 3 : first.pagePositionMode;
        row("setJT_PagePositionMode", rowValues(position),
            [=](KvPDF_Writer& w) { w.setJT_PagePositionMode(position); });
        // One record feeds both creep rows, so the mode and the values cannot come from different
        // states of the layout and the template.
        const WriterCreep creep{L.creepMode, params.Template.creepMode, L.creepValue,
                                params.Template.creepValue, L.creepFlag != 0};
        row("setJT_CreepMode",
            rowValues(creep.mode, creep.secondText, creep.paramCreep, creep.templateCreep,
                      creep.fixCutMarks),
            [=](KvPDF_Writer& w) { w.setJT_CreepMode(creep); });
        row("setJT_CreepValue", rowValues(creep.paramCreep, creep.templateCreep, creep.fixCutMarks),
            [=](KvPDF_Writer& w) {
                w.setJT_CreepValue(creep.paramCreep, creep.templateCreep,
                                   creep.fixCutMarks ? KvPDF_Writer::CutMarks::Fixed
                                                     : KvPDF_Writer::CutMarks::Creeping);
            });
        const double tw = first.size[0], th = first.size[1];
        row("setJT_TrimSize", rowValues(tw, th),
            [=](KvPDF_Writer& w) { w.setJT_TrimSize(tw, th); });
        const double bleed = L.signatureBleed;
        row("setJT_SignatureBleed", rowValues(bleed),
            [=](KvPDF_Writer& w) { w.setJT_SignatureBleed(bleed); });
        // A full copy of the marks, because the callables of this row and of the register marks
        // run after this function has returned.
        const ImpoMarksParams marks = M;
        // The text shows just the first element of each mark array, while the call passes the
        // arrays whole. Two rows with equal text can therefore still write different marks.
        row("setJT_SignatureMarkMode",
            rowValues(marks.markMode, marks.cutMarkOWL[0], marks.foldMarkOWL[0],
                      marks.cutblockCutMarkOWL[0], marks.collatingMarkOWL[0],
                      marks.collatingMarkMode, marks.sheetLayOWL[0], marks.DynamicMarks.url),
            [=](KvPDF_Writer& w) {
                w.setJT_SignatureMarkMode(marks.markMode, marks.cutMarkOWL, marks.foldMarkOWL,
                                          marks.cutblockCutMarkOWL, marks.collatingMarkOWL,
                                          marks.collatingMarkMode, marks.sheetLayOWL,
                                          JDF::WString(marks.DynamicMarks.url));
            });

        for (std::size_t i = 0; i < params.vAlternativeLayouts.size(); ++i) {
            ImpoLayoutParams& alt = params.vAlternativeLayouts[i];
            ImpoDocRef& ref = alt.LayoutRef;
            // The defaults go into the caller's params, not into a copy, so later steps and the
            // caller see the same identifier. The third alternative without one becomes "2".
            if (ref.identifier.empty())
                ref.identifier = std::to_wstring(static_cast<unsigned long>(i));
            // Has to follow the identifier's default, or an alternative with neither would keep an
            // empty name.
            if (ref.name.empty())
                ref.name = ref.identifier;
            // The caller can set alternativesBeside to have the files named after another ticket
            // than the one being written, for instance when path is only a temporary file.
            const OSPath& named = alternativesBeside.getPath().empty() ? path : alternativesBeside;
            OSPath beside(named.getDirectory());
            // With the base name "job", the name "A/B" and the identifier "0" the file's base name
            // is "jobA_B_0". The identifier keeps two alternatives of the same name apart.
            beside.append(named.getBaseName() + plainFileName(ref.name) + L"_" +
                          plainFileName(ref.identifier) + named.getExtension());
            // A path to an existing file is kept, since writeAlternative compares the new ticket
            // with that file and may leave it in place. A path that is empty or leads to no file
            // gives way to the new name.
            if (ref.path.getPath().empty() || !ref.path.isFile())
                ref.path = beside;
            WriterImpoParams p;
            p.id = ref.identifier;
            p.name = ref.name;
            // The pages the set applies to are those the reader gives it and the run groups by;
            // the plain values only when it has none (a set read from a ticket has no plain
            // values, and saved again it would lose its pages).
            for (const auto& [first, last] : ref.pageRanges)
                p.ranges.emplace_back(first, last);
            // The plain values are read two at a time as first and last; an odd one at the end is
            // ignored, so 1, 4, 7 gives the single range 1 to 4. The test for empty page ranges in
            // the condition makes this loop a fallback to the one above.
            for (std::size_t v = 0; ref.pageRanges.empty() && v + 1 < alt.vLayoutValues.size();
                 v += 2)
                p.ranges.emplace_back(static_cast<int32_t>(alt.vLayoutValues[v]),
                                      static_cast<int32_t>(alt.vLayoutValues[v + 1]));
            // A pointer, because the callable captures by value and has to write the final path
            // back into the caller's params, not into a copy. Together with the reference to job
            // and the captured this, it means that params, job and the writer must outlive the
            // rows, and that the alternatives must not be removed before the rows are called.
            ImpoDataRec* const all = &params;
            const bool asNamed = alternativesAsNamed;
            // The path in the text is the one known while the rows are built; the call may settle
            // on another one.
            row("setJT_AlternativeImpoParams", rowValues(p.id, p.name, ref.path.getPath()),
                [=, this, &job](KvPDF_Writer& w) mutable {
                    OSPath& written = all->vAlternativeLayouts[i].LayoutRef.path;
                    // Calling this row writes a file: unless the alternatives are to be taken as
                    // named, their ticket is staged here. stagedFiles therefore has to be set
                    // before the row is called, which put() does.
                    if (!asNamed)
                        written = writeAlternative(*all, i, beside, job);
                    // Filled only now because writeAlternative decides between the existing ticket
                    // and the new name. It is the final path, even while the file still waits
                    // under a temporary one.
                    p.filePath = written.getPath();
                    w.setJT_AlternativeImpoParams(p);
                });
        }

        const std::wstring jobName = job.jobName;
        row("setJT_JobName", jobName,
            [=](KvPDF_Writer& w) { w.setJT_JobName(JDF::WString(jobName)); });
        const WriterJobComment comment{content.jobCommentText, content.targetProfileOn != 0};
        row("setJT_JobComment", rowValues(comment.comment, comment.showCMMInfo),
            [=](KvPDF_Writer& w) { w.setJT_JobComment(comment); });
        const std::wstring infoMethod = info.infoTextMethod, infoCode = info.positionCode;
        row("setJT_InfoTextMethod", infoMethod,
            [=](KvPDF_Writer& w) { w.setJT_InfoTextMethod(JDF::WString(infoMethod)); });
        const bool sideBySide = content.sideBySide != 0;
        row("setJT_InfoTextMarkMode", rowValues(infoCode, sideBySide), [=](KvPDF_Writer& w) {
            w.setJT_InfoTextMarkMode(JDF::WString(infoCode),
                                     sideBySide ? KvPDF_Writer::ColourNames::SideBySide
                                                : KvPDF_Writer::ColourNames::AtOnePlace);
        });
        const double i0 = info.position[0], i1 = info.position[1], i2 = info.position[2],
                     i3 = info.position[3];
        row("setJT_InfoTextMarkParams", rowValues(i0, i1, i2, i3),
            [=](KvPDF_Writer& w) { w.setJT_InfoTextMarkParams(i0, i1, i2, i3); });
        const int infoRotation = info.rotation;
        row("setJT_InfoTextMarkRotation", rowValues(infoRotation),
            [=](KvPDF_Writer& w) { w.setJT_InfoTextMarkRotation(infoRotation); });
        const ColorBarParams strip = bar;
        row("setJT_ControlStripType", strip.name,
            [=](KvPDF_Writer& w) { w.setJT_ControlStripType(JDF::WString(strip.name)); });
        row("setJT_ControlStripMode", strip.positionCode,
            [=](KvPDF_Writer& w) { w.setJT_ControlStripMode(JDF::WString(strip.positionCode)); });
        // The text leaves out the bar's rectangles, which only the call passes on.
        row("setJT_ControlStripPosition",
            rowValues(strip.position[0], strip.position[1], strip.Bar.name, strip.flags[0],
                      strip.Bar.scale, strip.flags[1]),
            [=](KvPDF_Writer& w) {
                w.setJT_ControlStripPosition(
                    strip.position[0], strip.position[1], JDF::WString(strip.Bar.name),
                    strip.flags[0] != 0 ? KvPDF_Writer::StripRepeat::Repeated
                                        : KvPDF_Writer::StripRepeat::Once,
                    strip.Bar.vRects, strip.Bar.scale,
                    strip.flags[1] != 0 ? KvPDF_Writer::PatchPosition::Fixed
                                        : KvPDF_Writer::PatchPosition::Free);
            });
        row("setJT_ControlStripRotation", rowValues(strip.rotation),
            [=](KvPDF_Writer& w) { w.setJT_ControlStripRotation(strip.rotation); });
        const ColorPickerStripParams picker = M.ColorPickerStrip;
        row("setJT_ColorPickerParams",
            rowValues(picker.name, picker.offset, picker.fieldTexts[0], picker.fieldTexts[1],
                      picker.fieldTexts[2], picker.fieldTexts[3]),
            [=](KvPDF_Writer& w) {
                w.setJT_ColorPickerParams(
                    JDF::WString(picker.name), picker.offset, JDF::WString(picker.fieldTexts[0]),
                    JDF::WString(picker.fieldTexts[1]), JDF::WString(picker.fieldTexts[2]),
                    JDF::WString(picker.fieldTexts[3]));
            });
        // Points into the local copy and serves the text only; a callable that kept this pointer
        // would read freed memory once the function has returned.
        const double* rv = marks.registerMarkValues;
        row("setJT_RegisterMarkParams",
            rowValues(marks.registerMarkPlacement, rv[0], rv[1], rv[2], rv[3], rv[4], rv[5], rv[6],
                      rv[7], marks.registerMarkScale),
            [=](KvPDF_Writer& w) {
                // Taken afresh from the callable's own copy of the marks, which lives as long as
                // the row does.
                const double* v = marks.registerMarkValues;
                w.setJT_RegisterMarkParams(JDF::WString(marks.registerMarkPlacement), v[0], v[1],
                                           v[2], v[3], v[4], v[5], v[6], v[7],
                                           marks.registerMarkScale);
            });
        const PullLayParams pull = M.PullLay;
        row("setJT_PullLayMarkParams",
            rowValues(pull.type, pull.frontPosition, pull.backPosition, pull.sides, pull.offset,
                      pull.size[0], pull.size[1], pull.lineWidth, pull.scale),
            [=](KvPDF_Writer& w) {
                w.setJT_PullLayMarkParams(JDF::WString(pull.type), pull.frontPosition,
                                          pull.backPosition, pull.sides, pull.offset, pull.size[0],
                                          pull.size[1], pull.lineWidth, pull.scale);
            });
        for (std::size_t i = 0; i < M.vPDFMarks.size(); ++i) {
            const ImpoMarkRec mark = M.vPDFMarks[i];
            row("setJT_PDFMark", rowValues(int(i), mark.file),
                [=](KvPDF_Writer& w) { w.setJT_PDFMark(int(i), JDF::WString(mark.file), mark); });
        }

        // Brings the stored count in line with the list, in the caller's params as well, since
        // media is a reference into them.
        media.numMediaTypes = static_cast<int32_t>(media.theMConfigInfo.vMediaTypes.size());
        const ImpoNamedRect area = media.ImagingArea;
        const int orientation = L.spreadOrientation, selection = media.theMAssign[3];
        const auto centre = media.flag != 0 ? KvPDF_Writer::MediaInWindow::Centred
                                            : KvPDF_Writer::MediaInWindow::AsPlaced;
        // Captures by reference and is used only inside this function; the callable within it
        // copies what it needs, the two strings included.
        auto mediaRow = [&](int i, const std::wstring& id, const std::wstring& name, int flag,
                            int value, double width, double height) {
            row("setJT_MConfigMediaTypeResRefAt",
                rowValues(i, id, name, flag, value, width, height, orientation, selection),
                [=](KvPDF_Writer& w) {
                    // The area's rectangle is passed with its elements 2 and 3 ahead of 0 and 1,
                    // so the order here must not be straightened to match the array.
                    w.setJT_MConfigMediaTypeResRefAt(
                        i, JDF::WString(id), JDF::WString(name), JDF::WString(), flag, value, width,
                        height, orientation, selection, area.rect[2], area.rect[3], area.rect[0],
                        area.rect[1], JDF::WString(area.name), JDF::WString(area.secondName),
                        centre);
                });
        };
        const std::vector<MediaTypeRec>& types = media.theMConfigInfo.vMediaTypes;
        for (std::size_t i = 0; i < types.size(); ++i)
            mediaRow(int(i), types[i].Resource.identifier, types[i].Resource.name, types[i].flag,
                     types[i].spareInt, types[i].dimension[0], types[i].dimension[1]);
        // Without a list of media types the body medium stands in as the single entry 0, with an
        // empty identifier, but only if both of its dimensions are positive. With neither, no
        // media row is written.
        if (types.empty() && media.Body.dimension[0] > 0 && media.Body.dimension[1] > 0)
            mediaRow(0, L"", media.Body.name, 1, -1, media.Body.dimension[0],
                     media.Body.dimension[1]);
        const int32_t a0 = media.theMAssign[0], a1 = media.theMAssign[1], a2 = media.theMAssign[2],
                      a3 = media.theMAssign[3];
        row("setJT_MAssignCover", rowValues(a0),
            [=](KvPDF_Writer& w) { w.setJT_MAssignCover(a0); });
        row("setJT_MAssignInsert", rowValues(a1),
            [=](KvPDF_Writer& w) { w.setJT_MAssignInsert(a1); });
        row("setJT_MAssignInsert1", rowValues(a2),
            [=](KvPDF_Writer& w) { w.setJT_MAssignInsert1(a2); });
        row("setJT_MAssignCoverMode", rowValues(a3),
            [=](KvPDF_Writer& w) { w.setJT_MAssignCoverMode(a3); });
        const std::wstring sizeName = first.sizeName, bleedMode = L.signatureBleedMode,
                           marginMode = L.signatureMarginMode;
        row("setJT_TrimSizeName", sizeName,
            [=](KvPDF_Writer& w) { w.setJT_TrimSizeName(JDF::WString(sizeName)); });
        row("setJT_SignatureBleedMode", bleedMode,
            [=](KvPDF_Writer& w) { w.setJT_SignatureBleedMode(JDF::WString(bleedMode)); });
        row("setJT_SignatureMarginMode", marginMode,
            [=](KvPDF_Writer& w) { w.setJT_SignatureMarginMode(JDF::WString(marginMode)); });

        // The clear has to come before the rows that fill the scheme, as it would otherwise remove
        // them. Both operations are in the same group of statedAsRead, so a kept scheme is not
        // cleared either.
        row("clearJT_FoldingSchema", L"", [](KvPDF_Writer& w) { w.clearJT_FoldingSchema(); });
        const FoldingSchemaRec& fs = L.FoldingSchema;
        // The first row describes the scheme as a whole, its counts, rotation and gripper; the
        // loop below adds one row per page. The text has 0 in the place where the page rows have
        // their number.
        WriterFoldingPage schema;
        schema.schemaName = fs.name;
        // The scheme as a whole has no placement of its own; the matrices come with the pages.
        std::fill(schema.matrix, schema.matrix + 6, 0.0);
        schema.across = fs.numberUpX;
        schema.down = fs.numberUpY;
        schema.rotation = fs.rotate;
        schema.alternateRotation = fs.alternateRotation != 0;
        schema.autoGaps = fs.autoGaps != 0;
        schema.gripper = fs.gripper;
        schema.gripperMargin = fs.gripperMargin;
        row("setJT_FoldingSchema", rowValues(schema.schemaName, 0, schema.across, schema.down),
            [=](KvPDF_Writer& w) { w.setJT_FoldingSchema(schema); });
        for (const auto& [number, pos] : fs.pages) {
            WriterFoldingPage page;
            page.pageNumber = number;
            page.order = pos.index;
            std::copy(pos.matrix, pos.matrix + 6, page.matrix);
            page.masterPageIndex = pos.masterPageIndex;
            // Set for each page row whatever the scheme says; the scheme's own choice is in the
            // row above.
            page.alternateRotation = true;
            row("setJT_FoldingSchema", rowValues(L"", number, pos.index, pos.masterPageIndex),
                [=](KvPDF_Writer& w) { w.setJT_FoldingSchema(page); });
        }
        // As with the folding scheme, cleared first and in one group with the rows that follow, so
        // master pages are either replaced as a set or left alone as a set.
        row("clearJT_MasterPages", L"", [](KvPDF_Writer& w) { w.clearJT_MasterPages(); });
        // A nameless entry goes ahead of the real pages, with both swaps on. It is written even if
        // the layout has no master pages.
        WriterMasterPage none;
        none.swapLeftRight = none.swapTopBottom = true;
        row("setJT_MasterPage", rowValues(L"", 0),
            [=](KvPDF_Writer& w) { w.setJT_MasterPage(none); });
        for (std::size_t i = 0; i < L.vMasterPages.size(); ++i) {
            const ImpoMasterPage& mp = L.vMasterPages[i];
            WriterMasterPage page;
            page.name = mp.name;
            // Numbers start at 1, so the page at index 0 is number 1; the nameless entry above has
            // 0 in its text.
            page.pageNumber = int32_t(i + 1);
            page.width = mp.size[0];
            page.height = mp.size[1];
            page.sizeName = mp.sizeName;
            // Passed on as stored, so a page without a policy stays 0 here and is not turned into
            // 3 as in the setJT_PagePositionMode row.
            page.sizePolicy = mp.pagePositionMode;
            std::copy(mp.extraSpace, mp.extraSpace + 4, page.extraSpace);
            page.swapLeftRight = mp.swapLeftRightForEvenPages != 0;
            page.swapTopBottom = mp.swapTopBottomForEvenPages != 0;
            page.bleed = mp.bleed;
            row("setJT_MasterPage", rowValues(page.name, page.pageNumber, page.width, page.height),
                [=](KvPDF_Writer& w) { w.setJT_MasterPage(page); });
        }
    }

    // Written in both modes, and also when the documents are not to be written: with
    // writeContentsFiles off, the clear is not followed by any new entries.
    row("clearJT_ContentsFiles", rowValues(1, 0, 0, 0),
        [](KvPDF_Writer& w) { w.clearJT_ContentsFiles({.documents = true}); });
    if (writeContentsFiles)
        for (std::size_t i = 0; i < job.vDocuments.size(); ++i) {
            WriterDocumentEntry entry;
            entry.url = job.vDocuments[i].url;
            entry.pageRanges = job.vDocuments[i].pageRanges;
            row("setJT_ContentsFile", rowValues(entry.url, L"Document", 0, int(i)),
                [=](KvPDF_Writer& w) {
                    w.setJT_ContentsFile(entry, JDF::WString("Document"), int(i), JDF::WString(),
                                         JDF::WString(), JDF::WString());
                });
        }
    // Each written ticket gets this entry, the staged alternatives included. Its time would make
    // any two writes differ, which is why tickets are compared without their time stamps.
    row("setJT_Audit", rowValues(L"Imposition Engine", L"", L"LayoutPreparationParams"),
        [](KvPDF_Writer& w) {
            w.setJT_Audit(JDF::WString("Imposition Engine"), JDF::WString(),
                          JDF::WString("LayoutPreparationParams"));
        });
    return rows;
}

// A ticket that cannot be read counts as different, so in doubt writeAlternative goes on to the
// closer comparison or to replacing the file instead of keeping it.
bool ImpoDataWriter::sameTicketText(const OSPath& ticket, const OSPath& other) {
    std::string ta, tb;
    return readWithoutTimes(ticket, ta) && readWithoutTimes(other, tb) && ta == tb;
}

// Opens or creates the ticket, calls the rows in order, then sets the job values, saves, and last
// moves the alternatives' tickets into place. A missing path, a failed save and a failed move are
// reported through throwEngineError, not by the return value.
int32_t ImpoDataWriter::put(const OSPath& path, ImpoDataRec& params, const JobDataRec& job,
                            WrittenParameters which) {
    const bool parametersOnly = which == WrittenParameters::JobValuesOnly;
    DBG_TRACE_SCOPE(kPutName);
    // Taken before writer() is used and held until the function ends, so the open ticket is not
    // shared with another thread's put between its opening and its closing.
    OSSingleLock lock(writerLock(), OSSingleLock::Acquire::Now);
    if (path.getPath().empty()) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kPutName,
                  "(Currently only job ticket file support in this version)");
        throwEngineError(L"Missing Path to JTF for write access", kPutName, __LINE__);
    }
    DBG_TRACE(DBG::LEVEL_VERBOSE, kPutName,
              "Writing imposition parameters to file: " << path.getPath());
    KvPDF_Writer& w = writer();
    if (!openTicketForWriting(w, path, KvPDF_Base::IfMissing::Create, kPutName))
        return 0;
    // Before the writer adds resources, whose new IDs then keep clear of the root's.
    w.keepJT_RootAttributes(job.vRootAttributes);
    // Without a caller to move them, the alternatives' tickets move once this one is saved.
    StagedFiles own;
    // Puts the caller's pointer back on each way out, exceptions included. It is declared after
    // own and so destroyed before it, which means stagedFiles does not point to a set that is
    // already gone.
    struct Restore {
        ImpoDataWriter& writer;
        StagedFiles* given;
        ~Restore() { writer.stagedFiles = given; }
    } restore{*this, stagedFiles};
    if (!stagedFiles)
        stagedFiles = &own;
    // The whole list is built before the first call, so the alternatives have their identifiers,
    // names and paths by the time any row runs. The order of the calls is the order of the list.
    for (const ParameterRow& r : parameterRows(path, params, job, which))
        r.call(w);
    // After the rows, so for the values both of them set, this call has the last word.
    putJobValues(w, job);
    try {
        // Only a full write to an existing file is saved back in place; a new file, and any write
        // of the job values alone, is saved under the given path.
        const bool inPlace = path.isFile() && !parametersOnly;
        const int saved = inPlace ? w.saveJT() : w.saveJTas(JDF::WString(path.getPath()));
        // Closed before the result is looked at, so the ticket does not stay open after a save
        // that reports failure without throwing.
        w.closeJT();
        // Leads a zero result into the handler below, where it gets the same trace and error as an
        // exception from the writer.
        if (!saved)
            throw std::runtime_error("not saved");
    } catch (...) {
        // If the save itself threw, the close above was not reached. An exception from this close
        // is swallowed so that the save's failure is what gets reported.
        try {
            w.closeJT();
        } catch (...) {
        }
        DBG_TRACE(DBG::LEVEL_ERROR, kPutName,
                  "Unable to save JobTicket as " << path.getPath() << " (Embedded ?)");
        throwEngineError(L"Unable to pass input data to JTF", kPutName, __LINE__);
    }
    // Only a set created here is committed here; a set given by the caller is the caller's to
    // move. A failed save has already left the function, so no alternative's ticket is moved
    // beside a ticket that was not written.
    if (!restore.given && !own.commit()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kPutName,
                  "Unable to move the alternative layouts' tickets beside " << path.getPath());
        throwEngineError(L"Unable to pass input data to JTF", kPutName, __LINE__);
    }
    return 0;
}

void ImpoDataWriter::putJobValues(KvPDF_Writer& w, const JobDataRec& job) {
    const int mode = job.printRangeMode, surfaces = job.printRangeSurfaces;
    // Narrower than the condition in parameterRows, which takes any mode from 0 up: with mode 1
    // the ranges written by the rows stay as they are.
    if (!job.vPrintRanges.empty() && (mode == 0 || mode == 2)) {
        w.setJT_PrintRangeMode(mode, surfaces);
        w.setJT_PrintRanges(
            std::vector<std::pair<int, int>>(job.vPrintRanges.begin(), job.vPrintRanges.end()));
    }
    w.keepJT_NumCopies(job.copies);
}

// Returns the path the main ticket is to name for this alternative, which is where its file will
// be after the commit, not where it is staged. An existing ticket is kept if its text is the same,
// or if reading it and writing it again gives the same text; otherwise the new one stays staged.
OSPath ImpoDataWriter::writeAlternative(const ImpoDataRec& params, std::size_t index,
                                        const OSPath& beside, const JobDataRec& job) {
    const ImpoLayoutParams& alt = params.vAlternativeLayouts[index];
    const OSPath current = alt.LayoutRef.path;
    const bool exists = current.isFile();
    // A changed alternative replaces the ticket it has when that is this job's own (beside the
    // ticket, named after it); one that lies elsewhere may be another job's and is left alone.
    const OSPath target =
        exists && ownAlternativeTicket(current, beside, alt.LayoutRef) ? current : beside;
    // Written in full before anything is decided, since the comparison needs its text. If the
    // job's existing file is "jobA_0" and the identifier is now "1", the target is still "jobA_0",
    // so no second file "jobA_1" appears beside it.
    const OSPath written = stageAlternative(params, alt, target, job);
    if (!exists)
        return target;
    // The cheap comparison first: equal text settles it without parsing the existing ticket. The
    // staged copy is dropped so the commit does not move it, and the current path is returned even
    // if it lies in another folder.
    if (sameTicketText(written, current)) {
        stagedFiles->drop(written);
        return current;
    }
    // The layout as that ticket gives it, read as the job's alternatives are read and written
    // the same way: the same text means the alternative is what its ticket holds, and the
    // ticket stays as it is.
    bool same = false;
    try {
        ImpoDataIn read;
        // Starts from the same job data as the new ticket, so the second comparison is about the
        // layout and not about the job's values.
        read.jobData() = job;
        ImpoLayoutParams& was = read.params().PrintLayout;
        was.LayoutRef = alt.LayoutRef;
        ImpoDataParser parser;
        parser.get(current, read.params(), read.jobData(), 0, nullptr);
        parser.getImpoTemplateData(read.params(), read.jobData(), std::wstring());
        // Put back after parsing, so both layouts carry the same reference whatever the parser did
        // to it.
        was.LayoutRef = alt.LayoutRef;
        // Everything but the layout comes from the same params as in the first staging, so a
        // difference in the text comes from the layout. The ".was" suffix gives this copy a target
        // of its own beside the one already staged for the real target.
        const OSPath again = stageAlternative(params, was, OSPath(target.getPath() + L".was"), job);
        same = sameTicketText(written, again);
        // Needed for the comparison only; left staged, it would be moved into the folder as a
        // ".was" file by the commit.
        stagedFiles->drop(again);
    } catch (...) {
        // The flag is still false here, so a ticket that cannot be read or written again is
        // replaced, not treated as an error of the whole put.
        DBG_TRACE(DBG::LEVEL_VERBOSE, kPutName,
                  "The alternative ticket " << current.getPath() << " cannot be read; replaced");
    }
    if (!same)
        return target;
    stagedFiles->drop(written);
    return current;
}

// Writes one layout as a ticket of its own and returns the temporary file, which stays registered
// for target in stagedFiles until it is dropped or committed. Needs stagedFiles to be set; a
// failure to stage or to write leaves through throwEngineError.
OSPath ImpoDataWriter::stageAlternative(const ImpoDataRec& params, const ImpoLayoutParams& layout,
                                        const OSPath& target, const JobDataRec& job) {
    const OSPath temporary = stagedFiles->stage(target);
    if (temporary.getPath().empty()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kPutName,
                  "Unable to create a temporary job ticket beside " << target.getPath());
        throwEngineError(L"Unable to pass input data to JTF", kPutName, __LINE__);
    }
    // Works on a copy, so neither the layout swap nor the values parameterRows fills in reach the
    // job's own params.
    ImpoDataRec one = params;
    one.PrintLayout = layout;
    // Ends the recursion: the nested put below finds no alternatives, where it would otherwise
    // stage each of them again for every ticket.
    one.vAlternativeLayouts.clear();
    // The ticket's exposing window is written from the imaging area, which a layout read from
    // its own ticket does not have (the press's area comes with the editor's defaults): the
    // window it was read with goes back in its place, so a ticket written again keeps it.
    ImpoNamedRect& area = one.PrintLayout.Media.ImagingArea;
    const ExposingWindowRec& window = one.PrintLayout.ExposingWindow;
    // Only a rectangle with all four values at zero counts as missing; an area with any value set
    // is kept and the window is ignored.
    if (std::all_of(area.rect, area.rect + 4, [](double v) { return v == 0; }))
        area = imagingAreaOf(window);
    JobDataRec jobCopy = job;
    // A writer of its own, because put() changes stagedFiles in its object while it runs. The
    // outer one's paramsAsRead is not handed on: that comparison belongs to the main layout, not
    // to this one.
    ImpoDataWriter other;
    // Both stagings that writeAlternative compares get the same value, so it cannot be what makes
    // their texts differ.
    other.infoTextTime = infoTextTime;
    other.put(temporary, one, jobCopy, WrittenParameters::All);
    return temporary;
}

} // namespace RIRI
