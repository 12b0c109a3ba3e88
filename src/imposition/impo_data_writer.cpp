// The result writer's entry: the writing steps in their fixed order by the caller's switches,
// the list of files the steps created, and the info text's replacement list with its date and
// time formats.
#include "imposition/impo_data_sets.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/up_exception.h"

namespace RIRI {

namespace {

constexpr const char* kWriterPut = "ImpoDataWriter::put";
constexpr const char* kInfoText = "ImpoDataWriter::prepareInfoTextData";

// The input asks for printer's marks.
bool impoWantsMarks(const ImpoDataRec& params) {
    const ImpoMarksParams& m = params.PrintLayout.Marks;
    // Method 2 counts as wanting marks whatever else is set, while markMode matters under method 1
    // alone. With method 0 and markMode 3, the answer is false unless one of the named mark kinds
    // is filled in.
    return params.impoMethod == 2 || (params.impoMethod == 1 && m.markMode > 0) ||
           !m.InfoText.infoTextMethod.empty() || !m.vPDFMarks.empty() || !m.ColorBar.name.empty() ||
           !m.ColorPickerStrip.name.empty() || !m.registerMarkPlacement.empty() ||
           !m.PullLay.type.empty();
}

// Widens byte by byte without decoding, so a multi-byte character would come out as several wide
// ones. The cast to unsigned char keeps a byte above 127 from turning negative where char is
// signed: 0xE9 becomes 233. The text must end in a null.
std::wstring impoNarrowToWide(const char* text) {
    std::wstring out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// strftime in the C locale, whatever the program's locale is.
std::wstring impoFormatTime(const char* pattern, const std::tm& time, std::size_t limit) {
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // The extra place is for the terminator: limit counts the visible characters.
    std::vector<char> buffer(limit + 1, '\0');
    std::size_t n = 0;
    if (c) {
        // strftime_l returns 0 when the text and its terminator don't fit, so an overlong result
        // becomes an empty string and is not cut short. A failed newlocale ends the same way,
        // because n stays 0.
        n = strftime_l(buffer.data(), buffer.size(), pattern, &time, c);
        freelocale(c);
    }
    buffer[n] = '\0';
    return impoNarrowToWide(buffer.data());
}

} // namespace

// Any of params, job and result may be null: a step whose inputs are missing is skipped or logged.
// The returned status is that of the last step that set it, so a result step replaces the status
// of the parameter step before it.
int32_t ImpoDataWriter::put(OSPath path, ImpoDataRec* params, JobDataRec* job,
                            ImpoOutputRec* result, const PutSwitches& switches) {
    DBG_TRACE_SCOPE(kWriterPut);
    // A structured binding goes by position, not by name, so this list must follow the member
    // order of PutSwitches. Swapping two members there would silently swap their meaning here.
    const auto& [useJDFWriter, createJDF, writeParameters, parameterOption, writeResult,
                 createMarks, writeLayout, removeLayout, keepDocumentReference, marksLayer, appe] =
        switches;
    int32_t status = 0;
    auto missingInput = [] {
        DBG_TRACE(DBG::LEVEL_ERROR, kWriterPut,
                  "Missing Input Parameters (pImpoDataInDS, pDataInDS)");
    };
    if (useJDFWriter) {
        // Removal excludes all other work: it returns before any write and before the file list
        // below is rebuilt.
        if (removeLayout) {
            if (!result || !job)
                return 0;
            return removeCreatedLayout(path, *result, *job, TicketOpening::OpenedHere);
        }
        if (writeParameters && params && job)
            status = putToJDF(path, *params, *job,
                              parameterOption != 0 ? WrittenParameters::JobValuesOnly
                                                   : WrittenParameters::All,
                              createJDF ? TicketCreation::Always : TicketCreation::WhenMissing);
        // Runs after the parameter step. It clears the ticket's document and mark references and
        // enters the job's documents again, numbered from 0 in vDocuments order and with no
        // signature, sheet or side name.
        if (params && job && params->LayoutModification.fitMode == 4 &&
            !params->LayoutModification.spareText.empty()) {
            KvPDF_Writer& w = writer();
            w.clearJT_ContentsFiles({.documents = true, .marks = true, .removeFromTicket = true});
            for (std::size_t i = 0; i < job->vDocuments.size(); ++i) {
                const ImpoDocumentRec& d = job->vDocuments[i];
                WriterDocumentEntry entry;
                entry.url = d.url;
                entry.pageRanges = d.pageRanges;
                w.setJT_ContentsFile(entry, JDF::WString("Document"), static_cast<int>(i),
                                     JDF::WString(), JDF::WString(), JDF::WString());
            }
        }
        if (writeResult && result) {
            if (!params || !job) {
                // Missing input is logged without an exception, and status keeps the value the
                // parameter step left.
                missingInput();
            } else if (!path.getPath().empty() || job->reference) {
                // createJDF takes effect once. When the parameter step has run it was given the
                // switch already, so this call passes WhenMissing and goes on with that ticket;
                // Always here would start a ticket without those parameters.
                status = putToJDF(path, *result, *params, *job,
                                  !writeParameters && createJDF ? TicketCreation::Always
                                                                : TicketCreation::WhenMissing,
                                  createMarks ? MarksStep::First : MarksStep::Skipped, marksLayer,
                                  keepDocumentReference != 0 ? TicketReference::KeptInJob
                                                             : TicketReference::Closed,
                                  writeLayout, appe);
            } else if (createMarks) {
                // With neither a path nor a job reference there is no ticket to write to, so just
                // the marks are made: first for the main layout, then for each alternative.
                status = putMarks(OSPath(), *params, *job, *result, Ticket::SavedAndClosed);
                for (ImpoLayoutParams& alternative : params->vAlternativeLayouts) {
                    // Each alternative gets its own copies, so changes putMarks makes to the job
                    // or the parameters don't reach the next alternative. The copy carries the
                    // alternative as its main layout and has no alternatives itself.
                    JobDataRec jobCopy = *job;
                    ImpoDataRec copy = *params;
                    copy.PrintLayout = alternative;
                    copy.vAlternativeLayouts.clear();
                    // Names the alternative's layout while its marks are made. The result belongs
                    // to the caller, so the selection must be cleared on both ways out, by
                    // exception and at the end of the loop.
                    result->sheetSelection = alternative.LayoutRef.name;
                    try {
                        status = putMarks(OSPath(), copy, jobCopy, *result, Ticket::SavedAndClosed);
                    } catch (...) {
                        result->sheetSelection.clear();
                        throw;
                    }
                    // putMarks worked on the copy, so the layout it changed is handed back here.
                    // After an exception the alternative in hand keeps its former layout, while
                    // those before it are already updated.
                    alternative = copy.PrintLayout;
                }
                result->sheetSelection.clear();
            }
        }
    } else {
        if (writeParameters && params && job)
            status = put(path, *params, *job,
                         parameterOption != 0 ? WrittenParameters::JobValuesOnly
                                              : WrittenParameters::All);
        if (writeResult && result) {
            if (!params || !job) {
                missingInput();
            } else if (!path.getPath().empty()) {
                // From here on the steps use saved.params() and saved.get() in place of the
                // caller's params and result. Mixing the two would split one save over two sets of
                // records.
                SavedResult saved(*this, *result, *params);
                TicketOpening opening = TicketOpening::OpenedHere;
                if (impoWantsMarks(saved.params())) {
                    // Marks come before the result and leave the ticket open; opening then tells
                    // putResult to go on with that ticket and not open it by itself. On this path
                    // impoWantsMarks decides, not the createMarks switch.
                    putMarks(path, saved.params(), *job, saved.get(), Ticket::LeftOpen);
                    opening = TicketOpening::LeftOpen;
                }
                status = putResult(path, saved.get(), saved.params(), *job, opening,
                                   {.layout = writeLayout, .marksLayer = true, .appe = true},
                                   OSPath::getTempPath().getPath(), TicketReference::Closed);
                // Reached only when putResult has returned, so an exception skips it.
                saved.written(writeLayout);
            } else if (createMarks) {
                status = putMarks(OSPath(), *params, *job, *result, Ticket::SavedAndClosed);
            }
        }
    }
    // The files of the result, when no layout carries them.
    if (!writeLayout && result && params) {
        ImpoOutputRec& r = *result;
        // The list is rebuilt from nothing, so a repeated call adds no entries twice. The order is
        // template files, then the main layout's files, then the alternatives' files: 2, 3 and 1
        // of them give numFiles 6, with the main layout's first file at index 2.
        r.vFiles.clear();
        const ImpoTemplateData& t = params->Template.Data;
        for (int32_t i = 0; i < t.numFiles; ++i)
            r.vFiles.push_back(impoAt(t.vFiles, i));
        r.numFiles = t.numFiles;
        const ImpoLayoutParams& L = params->PrintLayout;
        for (int32_t i = 0; i < L.numReferencedFiles; ++i) {
            // A copy, so the URL set below goes into the result's list and leaves the entry in
            // params as it was.
            ImpoFileRef e = impoAt(L.vReferencedFiles, i);
            if (e.pdfMarkIndex >= 0) {
                JDF::WString url(e.localPath.getPath());
                KvPDF_Base::PlatformPath2URL(url);
                e.Details.texts[0] = url.getWide();
            }
            r.vFiles.push_back(e);
        }
        r.numFiles += L.numReferencedFiles;
        for (const ImpoLayoutParams& alternative : params->vAlternativeLayouts) {
            for (int32_t i = 0; i < alternative.numReferencedFiles; ++i)
                r.vFiles.push_back(impoAt(alternative.vReferencedFiles, i));
            r.numFiles += alternative.numReferencedFiles;
        }
    }
    return status;
}

// Files count as equal by local path alone. The first entry stays and a later one is dropped with
// its other fields, so a duplicate doesn't change the last entry, from which the next file's page
// offset is worked out.
bool ImpoDataWriter::push_back_CreatedContentFile(std::vector<ImpoFileRef>& list,
                                                  const ImpoFileRef& file) {
    constexpr const char* kName = "ImpoDataWriter::push_back_CreatedContentFile";
    DBG_TRACE_SCOPE(kName);
    for (const ImpoFileRef& entry : list)
        if (entry.localPath.getPath() == file.localPath.getPath())
            return false;
    DBG_TRACE(DBG::LEVEL_TEST, kName,
              "Created Content File (to be deleted at cleanup)" << file.localPath.getPath());
    list.push_back(file);
    return true;
}

std::wstring ImpoDataWriter::infoDateText(const std::wstring& format, const std::tm& t) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The tm fields count months from 0 and years from 1900: tm_mon 2 and tm_year 124 give m 3, Y
    // 2024 and y 24.
    const int d = t.tm_mday, m = t.tm_mon + 1, Y = t.tm_year + 1900, y = Y - 2000;
    // The double remainder keeps the index within 0 to 11 even for a month out of range: -1
    // becomes 11, which is Dec.
    const char* M = kMonths[(t.tm_mon % 12 + 12) % 12];
    char text[30] = {0};
    const std::size_t n = sizeof text;
    if (format == L"IMPLICIT")
        return impoFormatTime("%m/%d/%y", t, n - 1);
    // Formats must match whole and in upper case; "dd-mm-yy" ends in the last branch. For 7 March
    // 2024, DD-MMM-YY gives 07-Mar-24, DD/MM/YY gives 07/03/24 and MM/DD/YY gives 03/07/24.
    if (format == L"DD-MMM-YYYY")
        std::snprintf(text, n, "%02d-%s-%04d", d, M, Y);
    else if (format == L"DD-MMM-YY")
        std::snprintf(text, n, "%02d-%s-%02d", d, M, y);
    else if (format == L"DD MM YYYY")
        std::snprintf(text, n, "%02d %02d %04d", d, m, Y);
    else if (format == L"DD-MM-YYYY")
        std::snprintf(text, n, "%02d-%02d-%04d", d, m, Y);
    else if (format == L"DD MM YY")
        std::snprintf(text, n, "%02d %02d %02d", d, m, y);
    else if (format == L"DD-MM-YY")
        std::snprintf(text, n, "%02d-%02d-%02d", d, m, y);
    else if (format == L"DD/MM/YY")
        std::snprintf(text, n, "%02d/%02d/%02d", d, m, y);
    else if (format == L"MM/DD/YY")
        std::snprintf(text, n, "%02d/%02d/%02d", m, d, y);
    else if (format == L"YY MM DD")
        std::snprintf(text, n, "%02d %02d %02d", y, m, d);
    else if (format == L"YY-MM-DD")
        std::snprintf(text, n, "%02d-%02d-%02d", y, m, d);
    else if (format == L"YYYY MM DD")
        std::snprintf(text, n, "%04d %02d %02d", Y, m, d);
    else if (format == L"YYYY-MM-DD")
        std::snprintf(text, n, "%04d-%02d-%02d", Y, m, d);
    else {
        DBG_TRACE(DBG::LEVEL_TEST, kInfoText, "Unrecognized Date Format: " << format);
        // An unknown format is shown as it stands, cut to the text's room.
        return format.substr(0, n - 1);
    }
    return impoNarrowToWide(text);
}

std::wstring ImpoDataWriter::infoTimeText(const std::wstring& format, const std::tm& t) {
    char text[30] = {0};
    const std::size_t n = sizeof text;
    if (format == L"IMPLICIT")
        return impoFormatTime("%H:%M:%S", t, n - 1);
    // The explicit formats begin with a blank because the <<Date>> and <<Time>> holes stand side
    // by side in the line: five past nine gives " 09:05".
    if (format == L"HH:MM:SS")
        std::snprintf(text, n, " %02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    else if (format == L"HH:MM")
        std::snprintf(text, n, " %02d:%02d", t.tm_hour, t.tm_min);
    else {
        DBG_TRACE(DBG::LEVEL_TEST, kInfoText, "Unrecognized Time Format: " << format);
        // The blank counts towards the 29 characters kept, which leaves room for 28 of the format.
        return (L" " + format).substr(0, n - 1);
    }
    return impoNarrowToWide(text);
}

// Fills info.vInfoTextFields with a flat list of pairs, a text to find and then its replacement.
// Both params and job may be null; the fields taken from them are then empty. It also changes info
// itself: the suffixes and, in template creation mode, targetProfileOn.
int32_t ImpoDataWriter::prepareInfoTextData(InfoTextParams& info, ImpoDataRec* params,
                                            JobDataRec* job, ImpoOutputRec* /*result*/) {
    DBG_TRACE_SCOPE(kInfoText);
    std::wstring jobName = job ? job->jobName : std::wstring();
    if (jobName.empty() && job && !job->vDocuments.empty()) {
        jobName = OSPath(job->vDocuments.front().url).getFileName();
        DBG_TRACE(DBG::LEVEL_VERBOSE, kInfoText,
                  "Job Name is empty (JTInfo.sJobName). Is this intended? Using File Name >"
                      << jobName << "< for dynamic 'JobName' field.");
    }
    // The word "empty" stands for no name. The test comes after the fallback, so it applies to a
    // file name too.
    if (jobName == L"empty")
        jobName.clear();
    const std::wstring sep = info.separator.empty() ? std::wstring(L" ") : info.separator;
    std::wstring line;
    if (params && params->templateCreationMode) {
        // In this mode the line has just two holes that the pairs below fill, <<SchemaName>> and
        // <<JobComment>>. The $[...] fields get no pair here and stay in the text.
        line = L"$[jobname]<<SchemaName>> $[Sheetno].$[SurfaceName] $[Date] "
               L"$[Time]<<JobComment>>";
        line += info.sideBySide ? L" $[color all-c]" : L" $[color]";
        info.targetProfileOn = 0;
    } else {
        // The separator is written out at two places only. Optional fields bring their own in
        // their replacement, so a field left out leaves no doubled separator.
        line = L"<<JobName>><<SchemaName>><<JobID>><<SheetName>>" + sep +
               L"<<InstanceNo>><<SheetNo>><<Surface>>" + sep +
               L"<<Date>><<Time>><<JobComment>><<DeviceName>><<RasterInfo>><<TargetICCProfile>>";
    }
    std::vector<std::wstring>& f = info.vInfoTextFields;
    // The caller keeps info between calls, so without this a second call would append a second set
    // of pairs.
    f.clear();
    // The first pair swaps the system line for the template, whose text holds the holes that the
    // later pairs name.
    f.push_back(L"<<Job Information Line from System>>");
    f.push_back(line);
    if (info.frontSuffix == L"IMPLICIT")
        info.frontSuffix = L".1";
    if (info.backSuffix == L"IMPLICIT")
        info.backSuffix = L".2";
    const std::wstring schema = params ? params->PrintLayout.FoldingSchema.name : std::wstring();
    // Adding hole and text together keeps holes at even and texts at odd indices. Ten pairs, 20
    // entries, are made on every path.
    auto pair = [&](const wchar_t* hole, const std::wstring& text) {
        f.push_back(hole);
        f.push_back(text);
    };
    // A field without a value still gets its pair, with an empty text, so its hole disappears from
    // the line. With a blank as separator, job Flyer, schema F8 and job ID 17 switched on, the
    // line begins "Flyer (F8) 17".
    pair(L"<<JobName>>", jobName);
    pair(L"<<SchemaName>>", schema.empty() ? std::wstring() : sep + L"(" + schema + L")");
    pair(L"<<JobID>>", info.jobIdOn && !info.jobId.empty() ? sep + info.jobId : std::wstring());
    pair(L"<<JobComment>>",
         info.jobCommentText.empty() ? std::wstring() : sep + info.jobCommentText);
    pair(L"<<DeviceName>>",
         info.deviceNameOn && !info.deviceName.empty() ? sep + info.deviceName : std::wstring());
    pair(L"<<RasterInfo>>",
         info.rasterInfoOn && !info.rasterInfo.empty() ? sep + info.rasterInfo : std::wstring());
    pair(L"<<TargetICCProfile>>", info.targetProfileOn && !info.targetProfile.empty()
                                      ? sep + info.targetProfile + sep
                                      : std::wstring());

    ::tzset();
    // A nonzero infoTextTime replaces the clock, which makes the text repeatable; 0 means now.
    const std::time_t now = infoTextTime ? infoTextTime : std::time(nullptr);
    std::tm local{};
    // localtime_r need not read the time zone setting itself, hence the tzset call before it.
    localtime_r(&now, &local);
    if (info.dateFormat == L"IMPLICIT" && info.timeFormat == L"IMPLICIT") {
        const std::wstring text = impoFormatTime("%a %c", local, 127);
        pair(L"<<Date>>", text);
        // Date and time are one text here, placed in the <<Date>> hole. The empty pair is still
        // needed, or <<Time>> would stay in the line.
        pair(L"<<Time>>", std::wstring());
        DBG_TRACE(DBG::LEVEL_TEST, kInfoText,
                  "Replacing the <<Date>> and <<Time>> copy holes with: " << text);
    } else {
        // Also taken when just one of the two formats is IMPLICIT; each function then handles that
        // word by itself.
        const std::wstring date = infoDateText(info.dateFormat, local);
        pair(L"<<Date>>", date);
        DBG_TRACE(DBG::LEVEL_TEST, kInfoText, "Replacing the <<Date>> copy hole with: " << date);
        const std::wstring time = infoTimeText(info.timeFormat, local);
        pair(L"<<Time>>", time);
        DBG_TRACE(DBG::LEVEL_TEST, kInfoText, "Replacing the <<Time>> copy hole with: " << time);
    }
    return 1;
}

} // namespace RIRI
