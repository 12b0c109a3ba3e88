// The result writer's steps: the info text's replacement list with its date and time formats
// (TZ pinned), the created-file list, the entry's order of steps, the marks step in its
// ticket form and its mark-document form (documents made under free names in the private
// folder, checked with qpdf), the layout update after the marks, and the layout step with
// its marks layer (one MarkObject per surface with marks, the layer checked with qpdf), a
// failed layer leaving the ticket as it was.
#include "imposition/impo_data_sets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "imposition/impo_engine.h"
#include "imposition/impo_layout_update.h"
#include "jobticket/kvpdf_writer.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"
#include "pdf/cos/support/cos_host.h"

using namespace jttest;
namespace fs = std::filesystem;

namespace {

// Takes calendar values as people write them and shifts them to the C library's counting: 2031, 3
// becomes tm_year 131 and tm_mon 2. The weekday stays 0 and is not worked out from the date, so a
// check that needs a weekday can't use this helper.
std::tm brokenDown(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The replacement text of a copy hole in the list.
std::wstring holeText(const std::vector<std::wstring>& fields, const std::wstring& hole) {
    // The list alternates hole and replacement, so the search looks only at even positions; a
    // replacement that happens to read like a hole is not taken for one. The i + 1 bound makes an
    // empty list, or a last hole without its text, end the loop instead of reading past the end.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        if (fields[i] == hole)
            return fields[i + 1];
    // An absent hole gets a text of its own, so a check for L"" passes only when the hole is in
    // the list with an empty replacement.
    return L"<missing>";
}

// The layout tests search the saved ticket for ContentObject and MarkObject, so the starting
// ticket must hold neither of them.
std::string emptyJobTicket() {
    return ticket("", "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" Status=\"Ready\"");
}

// One sheet of 1000 x 700 with a content page and, on the front, the marks given.
ImpoOutputRec sheetWithMarks(int marks) {
    // Front object 0 is the page and the marks follow from index 1, an order the layout tests rely
    // on when they index vPlacedObjects. The Back surface gets no objects. The marks all use
    // fileIndex 0, so a test that wants a marks layer has to put the mark document first in the
    // result's vFiles.
    ImpoOutputRec r;
    r.sidesCode = 1;
    ImpoSignatureRec sig;
    ImpoSheetRec sheet;
    sheet.sheetNumber = 1;
    const double box[4] = {0, 0, 1000, 700};
    std::copy(box, box + 4, sheet.Front.mediaBox);
    std::copy(box, box + 4, sheet.Front.surfaceRect);
    PlacedObjectRec page;
    page.Details.resolvedFile = 0;
    const double clip[4] = {100, 50, 400, 650};
    std::copy(clip, clip + 4, page.clipRect);
    // Element 4 of the matrix is the x offset and matches the clip box's left edge of 100. The y
    // offset in element 5 stays 0, which is the starting point for the shifts checked in the
    // layout update test.
    page.ctm[4] = 100;
    sheet.Front.vPlacedObjects.push_back(page);
    for (int i = 0; i < marks; ++i) {
        PlacedObjectRec mark;
        mark.markFlag = 1;
        mark.fileIndex = 0;
        mark.ctm[4] = 90 + i;
        // A 10 x 10 clip box that moves along with the mark's x offset: mark 2 sits at x 92 with
        // the box 92, 40, 102, 50.
        const double c[4] = {90.0 + i, 40, 100.0 + i, 50};
        std::copy(c, c + 4, mark.clipRect);
        sheet.Front.vPlacedObjects.push_back(mark);
    }
    // The sheet is copied into the signature, and the signature into the layout, so both have to
    // be filled before these lines; later changes to the locals would not reach the result.
    sig.vSheets = {sheet};
    sig.numSheets = 1;
    r.PrintLayout.vSignatures = {sig};
    return r;
}

} // namespace

TEST(InfoText, DatesAndTimesByTheirFormats) {
    // Day, month, hour and minute all have one digit, so a missing leading zero shows. Day 5 and
    // month 3 differ, so a swapped order shows too.
    const std::tm t = brokenDown(2031, 3, 5, 9, 7, 45);
    // IMPLICIT gives the same text as MM/DD/YY for a date alone. A format with no part the writer
    // knows, such as D.M.Y, comes back unchanged, and an empty format gives an empty text.
    struct Case {
        const wchar_t* format;
        const wchar_t* date;
    } dates[] = {{L"DD-MMM-YY", L"05-Mar-31"},
                 {L"DD-MMM-YYYY", L"05-Mar-2031"},
                 {L"YYYY-MM-DD", L"2031-03-05"},
                 {L"MM/DD/YY", L"03/05/31"},
                 {L"DD/MM/YY", L"05/03/31"},
                 {L"YY MM DD", L"31 03 05"},
                 {L"IMPLICIT", L"03/05/31"},
                 {L"D.M.Y", L"D.M.Y"},
                 {L"", L""}};
    for (const Case& c : dates)
        EXPECT_EQ(RIRI::ImpoDataWriter::infoDateText(c.format, t), c.date) << c.format;
    // The year 2005 must be cut to 05 and not to 5, and December checks the upper end of the month
    // range, where tm_mon is 11 but the text says 12.
    EXPECT_EQ(RIRI::ImpoDataWriter::infoDateText(L"DD-MM-YY", brokenDown(2005, 12, 1, 0, 0, 0)),
              L"01-12-05");
    // The time text brings its own leading space, because the info line sets <<Time>> directly
    // after <<Date>>; even an empty format yields that space. IMPLICIT is the exception and has
    // none. Letters are matched by case, so hh is copied as it stands.
    struct TimeCase {
        const wchar_t* format;
        const wchar_t* time;
    } times[] = {{L"HH:MM", L" 09:07"},
                 {L"HH:MM:SS", L" 09:07:45"},
                 {L"IMPLICIT", L"09:07:45"},
                 {L"", L" "},
                 {L"hh", L" hh"}};
    for (const TimeCase& c : times)
        EXPECT_EQ(RIRI::ImpoDataWriter::infoTimeText(c.format, t), c.time) << c.format;
    // A format longer than the text's room is cut, not overrun.
    EXPECT_EQ(RIRI::ImpoDataWriter::infoDateText(std::wstring(200, L'x'), t).size(), 29u);
}

TEST(InfoText, ReplacementListOfAJob) {
    const char* savedTZ = std::getenv("TZ");
    // The value is copied before setenv runs, since that call may overwrite or invalidate the
    // string getenv returned. Afterwards savedTZ serves only to tell whether the variable existed.
    const std::string tz = savedTZ ? savedTZ : "";
    // The date and time fields come from a conversion to local time, so without a pinned zone the
    // expected hour, and near midnight the day, would depend on the machine.
    setenv("TZ", "UTC", 1);
    RIRI::ImpoDataWriter w;
    // A fixed moment in place of the clock. 1930554465 is 22344 whole days of 86400 seconds plus
    // 32865 seconds, and 32865 seconds are 9 hours, 7 minutes and 45 seconds.
    w.infoTextTime = 1930554465; // 2031-03-06 09:07:45 UTC, a Thursday
    ImpoDataRec params;
    params.PrintLayout.FoldingSchema.name = L"F8-7";
    InfoTextParams info;
    info.separator = L" | ";
    info.jobIdOn = 1;
    info.jobId = L"J17";
    info.targetProfileOn = 1;
    info.targetProfile = L"ISOcoated";
    info.dateFormat = L"YYYY-MM-DD";
    info.timeFormat = L"HH:MM";
    JobDataRec job;
    // In lower case this word counts as no name. The job has no documents yet either, so the
    // <<JobName>> hole is expected to be blank.
    job.jobName = L"empty";
    EXPECT_EQ(w.prepareInfoTextData(info, &params, &job, nullptr), 1);
    const std::vector<std::wstring>& f = info.vInfoTextFields;
    ASSERT_GE(f.size(), 2u);
    // The first pair replaces the system line with a text that is itself made of holes; later
    // pairs in the same list, such as <<JobName>> and <<Date>>, supply the texts for them.
    EXPECT_EQ(f[0], L"<<Job Information Line from System>>");
    EXPECT_EQ(f[1], L"<<JobName>><<SchemaName>><<JobID>><<SheetName>> | "
                    L"<<InstanceNo>><<SheetNo>><<Surface>> | "
                    L"<<Date>><<Time>><<JobComment>><<DeviceName>><<RasterInfo>>"
                    L"<<TargetICCProfile>>");
    EXPECT_EQ(holeText(f, L"<<JobName>>"), L"");
    // The separator is part of the field's replacement, so a field that is off, like
    // <<DeviceName>> below, leaves no stray separator in the line. The profile carries one on both
    // sides.
    EXPECT_EQ(holeText(f, L"<<SchemaName>>"), L" | (F8-7)");
    EXPECT_EQ(holeText(f, L"<<JobID>>"), L" | J17");
    EXPECT_EQ(holeText(f, L"<<DeviceName>>"), L"");
    EXPECT_EQ(holeText(f, L"<<TargetICCProfile>>"), L" | ISOcoated | ");
    EXPECT_EQ(holeText(f, L"<<Date>>"), L"2031-03-06");
    EXPECT_EQ(holeText(f, L"<<Time>>"), L" 09:07");
    EXPECT_EQ(info.frontSuffix, L".1");
    EXPECT_EQ(info.backSuffix, L".2");

    // "Empty" is a name; a job without a name takes its first document's file name.
    job.jobName = L"Empty";
    // The same info goes in again, and the checks read it afresh: the call rebuilds
    // vInfoTextFields and does not append to it, otherwise holeText would still find the older
    // pair first.
    w.prepareInfoTextData(info, &params, &job, nullptr);
    EXPECT_EQ(holeText(info.vInfoTextFields, L"<<JobName>>"), L"Empty");
    job.jobName.clear();
    ImpoDocumentRec d;
    d.url = L"/jobs/brochure.pdf";
    job.vDocuments = {d};
    w.prepareInfoTextData(info, &params, &job, nullptr);
    EXPECT_EQ(holeText(info.vInfoTextFields, L"<<JobName>>"), L"brochure.pdf");

    // Both formats implicit: weekday, date and time in one text.
    info.dateFormat = info.timeFormat = L"IMPLICIT";
    w.prepareInfoTextData(info, &params, &job, nullptr);
    // The weekday stands twice because it is put before a date text that begins with its own
    // weekday. That text pads the day to two columns, hence the double space before 6. The
    // <<Time>> hole is then blank, or the time would appear twice.
    EXPECT_EQ(holeText(info.vInfoTextFields, L"<<Date>>"), L"Thu Thu Mar  6 09:07:45 2031");
    EXPECT_EQ(holeText(info.vInfoTextFields, L"<<Time>>"), L"");

    // A job made from its template alone: the variable line, no profile.
    params.templateCreationMode = 1;
    w.prepareInfoTextData(info, &params, &job, nullptr);
    // The $[...] variables take the place of the job's own values, so neither the job name nor the
    // date formats set above show up in this line. The schema name and the comment are still
    // ordinary holes.
    EXPECT_EQ(info.vInfoTextFields[1],
              L"$[jobname]<<SchemaName>> $[Sheetno].$[SurfaceName] $[Date] "
              L"$[Time]<<JobComment>> $[color all-c]");
    // The call changes the parameters it is given: the profile, switched on at the start of this
    // test, is now off in info itself and stays off for later calls with it.
    EXPECT_EQ(info.targetProfileOn, 0);
    EXPECT_EQ(holeText(info.vInfoTextFields, L"<<TargetICCProfile>>"), L"");
    // An empty TZ is not the same as an unset one, so the variable is removed when it did not
    // exist before.
    if (savedTZ)
        setenv("TZ", tz.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored zone again; otherwise later tests in this process
    // could go on with UTC.
    tzset();
}

TEST(ResultWriterEntry, CreatedFilesAndTheOrderOfSteps) {
    RIRI::ImpoDataWriter w;
    std::vector<ImpoFileRef> list;
    ImpoFileRef a;
    a.localPath = OSPath(L"/tmp/a.pdf");
    EXPECT_TRUE(w.push_back_CreatedContentFile(list, a));
    // The second call with the same path is refused: it returns false and the list keeps its
    // single entry.
    EXPECT_FALSE(w.push_back_CreatedContentFile(list, a));
    EXPECT_EQ(list.size(), 1u);

    // Without a layout the files of the result are the template's, the set's and every
    // alternative's, in that order.
    ImpoDataRec params;
    params.impoMethod = 0;
    // The counts are kept beside the vectors and are not derived from them, so each resize here is
    // paired with its num field.
    params.Template.Data.vFiles.resize(2);
    params.Template.Data.numFiles = 2;
    params.PrintLayout.vReferencedFiles.resize(3);
    params.PrintLayout.numReferencedFiles = 3;
    params.vAlternativeLayouts.resize(1);
    params.vAlternativeLayouts[0].vReferencedFiles.resize(1);
    params.vAlternativeLayouts[0].numReferencedFiles = 1;
    JobDataRec job;
    ImpoOutputRec result;
    EXPECT_EQ(
        w.put(OSPath(), &params, &job, &result, {.useJDFWriter = true, .marksLayer = 1, .appe = 1}),
        0);
    // 2 files of the template, 3 of the set and 1 of the alternative make 6. The count and the
    // vector are checked separately because both must follow.
    EXPECT_EQ(result.numFiles, 6);
    EXPECT_EQ(result.vFiles.size(), 6u);

    // The removal runs alone: the files are not rebuilt.
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "job.jdf", emptyJobTicket());
    // The list is emptied first, so that entries found after the next call could only come from
    // that call.
    result.vFiles.clear();
    result.numFiles = 0;
    // The other steps are asked for as well, to show that removeLayout takes precedence over them.
    // The untouched file list is the sign that the ordinary path was not entered.
    EXPECT_EQ(w.put(OSPath(file.wstring()), &params, &job, &result,
                    {.useJDFWriter = true,
                     .writeParameters = true,
                     .writeResult = true,
                     .createMarks = true,
                     .removeLayout = true,
                     .marksLayer = 1,
                     .appe = 1}),
              1);
    EXPECT_TRUE(result.vFiles.empty());
    EXPECT_EQ(xmllintProblems(file), "");

    // A result without its input records is only traced.
    TraceCapture trace;
    // Both input pointers are null while writing is asked for. The trace line is what gets checked
    // here; the return value is not.
    w.put(OSPath(), nullptr, nullptr, &result,
          {.useJDFWriter = true,
           .writeResult = true,
           .createMarks = true,
           .writeLayout = true,
           .marksLayer = 1,
           .appe = 1});
    EXPECT_TRUE(trace.has(L"Missing Input Parameters (pImpoDataInDS, pDataInDS)"));
}

// Both successful calls here return 0, whereas the form that makes mark documents, in the next
// test, returns 1; a caller can't read 0 as a failure. Failure is reported by an exception.
TEST(MarksStep, TicketFormWritesTheReferencesOrFails) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "job.jdf", emptyJobTicket());
    ImpoDataRec params;
    params.impoMethod = 1;
    params.PrintLayout.Marks.markMode = 1;
    ImpoFileRef cut;
    cut.path = OSPath(L"ZUD_Cut.pdf");
    cut.markType = -1;
    cut.spareInts[1] = 0;
    params.PrintLayout.markDocumentDirectory = OSPath(dir.path().wstring());
    params.PrintLayout.vReferencedFiles = {cut};
    params.PrintLayout.numReferencedFiles = 1;
    JobDataRec job;
    ImpoOutputRec result;
    {
        RIRI::ImpoDataWriter w;
        // The bytes are kept for comparison: with LeftOpen the changes live only in the writer's
        // open ticket, and the caller has to close it, as closeJT does below.
        const std::string before = fptest::readFile(file);
        EXPECT_EQ(w.putMarks(OSPath(file.wstring()), params, job, result,
                             RIRI::ImpoDataWriter::Ticket::LeftOpen),
                  0);
        EXPECT_EQ(fptest::readFile(file), before); // left open, not saved
        w.writer().closeJT();
    }
    {
        // A new writer opens the ticket from disk again, so the reference found afterwards was
        // written by this call and is not left over from the one above.
        RIRI::ImpoDataWriter w;
        EXPECT_EQ(w.putMarks(OSPath(file.wstring()), params, job, result,
                             RIRI::ImpoDataWriter::Ticket::SavedAndClosed),
                  0);
        EXPECT_EQ(xmllintProblems(file), "");
        EXPECT_NE(fptest::readFile(file).find("ZUD_Cut.pdf"), std::string::npos);
    }
    {
        // A ticket that cannot be opened, and one that cannot be saved, are errors.
        RIRI::ImpoDataWriter w;
        const fs::path broken = dir / "broken.jdf";
        fptest::writeFile(broken, "<JDF><unclosed");
        // A ticket that does not parse has to throw before anything is written back; the next
        // check confirms that the broken content is still there byte for byte.
        EXPECT_THROW(w.putMarks(OSPath(broken.wstring()), params, job, result,
                                RIRI::ImpoDataWriter::Ticket::SavedAndClosed),
                     RIRI::UPException);
        EXPECT_EQ(fptest::readFile(broken), "<JDF><unclosed");
    }
}

TEST(MarksStep, VariableDocumentsUnderFreeNames) {
    costest::bindHost();
    fptest::TempDir dir;
    ImpoDataRec params;
    params.impoMethod = 1;
    ImpoLayoutParams& L = params.PrintLayout;
    L.Marks.markMode = 0x3;
    L.Marks.cutMarkOWL[1] = 24;
    L.Marks.cutMarkOWL[2] = 0.3;
    L.Marks.foldMarkOWL[1] = 24;
    L.Marks.foldMarkOWL[2] = 0.3;
    const fs::path cutFile = dir / "~ZUD_Cut.pdf";
    // Occupies the name the cut document asks for, while the fold document's name stays free.
    fptest::writeFile(cutFile, "someone else's file");
    ImpoFileRef cut, fold;
    cut.path = OSPath(L"ZUD_Cut.pdf");
    cut.markType = 0;
    cut.localPath = OSPath(cutFile.wstring());
    fold.path = OSPath(L"ZUD_Fold.pdf");
    fold.markType = 7;
    fold.localPath = OSPath((dir / "~ZUD_Fold.pdf").wstring());
    L.vReferencedFiles = {cut, fold};
    L.numReferencedFiles = 2;
    JobDataRec job;
    ImpoOutputRec result = sheetWithMarks(0);
    result.vColorants.resize(1);
    result.vColorants[0].name = L"Black";
    RIRI::ImpoDataWriter w;
    {
        TraceCapture trace;
        // An exception is turned into a failure that prints the captured trace, so a failed run
        // shows what the writer had logged up to that point.
        try {
            EXPECT_EQ(w.putMarks(OSPath(), params, job, result,
                                 RIRI::ImpoDataWriter::Ticket::SavedAndClosed),
                      1);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << testing::PrintToString(trace.all());
        }
    }
    // This has to stop the test on a mismatch, because the lines below index both entries.
    ASSERT_EQ(result.vCreatedFiles.size(), 2u);
    // The taken name stays as it was; the document got the next free one, and its reference
    // follows it.
    EXPECT_EQ(fptest::readFile(cutFile), "someone else's file");
    // putMarks changes the parameters passed in: the reference in the layout is rewritten, not
    // just the entry in vCreatedFiles. Its local path and both texts must agree on the new name,
    // or the reference would point to the foreign file.
    const ImpoFileRef& made = L.vReferencedFiles[0];
    EXPECT_EQ(made.localPath.getPath(), cutFile.wstring() + L".1");
    EXPECT_NE(made.Details.texts[0].find(L"~ZUD_Cut.pdf.1"), std::wstring::npos);
    EXPECT_EQ(made.Details.texts[1], L"~ZUD_Cut.pdf.1");
    // One running page sequence.
    EXPECT_EQ(result.vCreatedFiles[0].spareInt, 0);
    // spareInt is the document's first page in the sequence, and spareInts hold the first and last
    // page of its range. The second document starts after the first one's page count: a range of 0
    // to 3 would give 3 - 0 + 1 = 4.
    const ImpoFileRef& first = result.vCreatedFiles[0];
    EXPECT_EQ(result.vCreatedFiles[1].spareInt, first.spareInts[1] - first.spareInts[0] + 1);
    for (const ImpoFileRef& f : result.vCreatedFiles) {
        const fptest::RunResult check =
            fptest::runProgram({"qpdf", "--check", f.localPath.toString()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
    // A document that cannot be written names itself and stops the step.
    L.vReferencedFiles[1].localPath = OSPath((dir / "absent" / "~ZUD_Fold.pdf").wstring());
    // The folder "absent" is never created, so the fold document can't be written. The list of the
    // earlier run is emptied before the step starts again.
    result.vCreatedFiles.clear();
    try {
        w.putMarks(OSPath(), params, job, result, RIRI::ImpoDataWriter::Ticket::SavedAndClosed);
        ADD_FAILURE() << "a document in a missing folder was reported as made";
    } catch (const RIRI::UPException& e) {
        // The message must carry the full path that was asked for, since that is what tells the
        // user which mark document failed.
        EXPECT_EQ(std::string(e.what()), "Unable to create variable mark file at: " +
                                             (dir / "absent" / "~ZUD_Fold.pdf").string());
        EXPECT_EQ(e.kind(), RIRI::UPException::VIZIVEZCL_ERROR);
    }
    // Nothing wanted: nothing made, the info text still prepared.
    ImpoDataRec none;
    none.impoMethod = 1;
    ImpoOutputRec empty;
    // With no marks wanted the step still counts as done and returns 1, the same value as when
    // documents are made.
    EXPECT_EQ(w.putMarks(OSPath(), none, job, empty, RIRI::ImpoDataWriter::Ticket::SavedAndClosed),
              1);
    EXPECT_TRUE(empty.vCreatedFiles.empty());
    EXPECT_FALSE(none.PrintLayout.Marks.InfoText.Content.vInfoTextFields.empty());
}

TEST(LayoutUpdate, InfoTextAndControlStripInAPageProof) {
    // Not a page proof: the text object takes the measured text; nothing moves.
    {
        // pageProofer is not set here, and that decides this case: the text's box is computed, but
        // the shifts checked in the next block stay away.
        ImpoDataRec params;
        params.PrintLayout.Marks.InfoText.rotation = 0;
        ImpoOutputRec r = sheetWithMarks(0);
        r.viewMode = 2;
        // markKind 4 is how the update finds the info text among the placed objects; the page
        // before it has no such kind.
        PlacedObjectRec text;
        text.markFlag = 1;
        text.Details.markKind = 4;
        text.ctm[4] = 100;
        text.ctm[5] = 50;
        ImpoSheetRec& sheet = r.PrintLayout.vSignatures[0].vSheets[0];
        sheet.Front.vPlacedObjects.push_back(text);
        RIRI::impoMoveLayoutForInfoText(params, r, 200, 12, 0, 0);
        const PlacedObjectRec& t = sheet.Front.vPlacedObjects[1];
        // The box starts at the text's offset and extends by the measured size: 100 + 200 = 300
        // and 50 + 12 = 62. The clip box must follow, or the text would be cut to its old area.
        const double want[4] = {100, 50, 300, 62};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t.Details.markBox[i], want[i]);
            EXPECT_EQ(t.clipRect[i], want[i]);
        }
        EXPECT_EQ(sheet.Front.vPlacedObjects[0].ctm[5], 0);
        EXPECT_EQ(sheet.Front.mediaBox[3], 700);
    }
    // A page proof: the sheet grows by the text, the page moves up by it.
    {
        ImpoDataRec params;
        ImpoLayoutParams& L = params.PrintLayout;
        L.pageProofer = 1;
        L.Marks.InfoText.infoTextMethod = L"InfoLine";
        L.Marks.InfoText.rotation = 0;
        // The text already starts at 19 and measures 31, so only the missing 31 - 19 = 12 is
        // added. The sheet's top goes from 700 to 712, the exposing window from 1000 to 1012, and
        // the page's offset from 0 to 12.
        L.Marks.InfoText.position[1] = 19;
        L.ExposingWindow.height = 1000;
        ImpoOutputRec r = sheetWithMarks(1);
        PlacedObjectRec text;
        text.markFlag = 1;
        text.Details.markKind = 4;
        text.ctm[5] = 19;
        ImpoSheetRec& sheet = r.PrintLayout.vSignatures[0].vSheets[0];
        sheet.Front.vPlacedObjects.push_back(text);
        RIRI::impoMoveLayoutForInfoText(params, r, 200, 31, 0, 0);
        EXPECT_EQ(sheet.Front.mediaBox[3], 712);
        EXPECT_EQ(L.ExposingWindow.height, 1012);
        EXPECT_EQ(sheet.Front.vPlacedObjects[0].ctm[5], 12);      // the page
        EXPECT_EQ(sheet.Front.vPlacedObjects[0].clipRect[1], 62); // its clip box too
        // Index 2, because the helper placed the page and one mark before the text. The text goes
        // the other way from the page, down to the sheet's lower edge.
        EXPECT_EQ(sheet.Front.vPlacedObjects[2].ctm[5], 0);       // the text: 19 - 19
    }
    // The control strip moves the back objects down by its patch height.
    {
        ImpoDataRec params;
        ImpoLayoutParams& L = params.PrintLayout;
        L.pageProofer = 1;
        L.Marks.ColorBar.name = L"dstrip";
        L.Marks.ColorBar.Bar.fieldSize[1] = 22.677;
        L.Marks.ColorBar.rotation = 0;
        ImpoOutputRec r = sheetWithMarks(0);
        ImpoSheetRec& sheet = r.PrintLayout.vSignatures[0].vSheets[0];
        PlacedObjectRec back, strip;
        // markKind 5 marks the strip itself, which must keep its place while the other back object
        // makes room for it. The front has no strip and does not move.
        strip.Details.markKind = 5;
        sheet.Back.vPlacedObjects = {back, strip};
        RIRI::impoMoveLayoutForControlStrip(params, r);
        EXPECT_DOUBLE_EQ(sheet.Back.vPlacedObjects[0].ctm[5], -22.677);
        EXPECT_EQ(sheet.Back.vPlacedObjects[1].ctm[5], 0);
        EXPECT_EQ(sheet.Front.vPlacedObjects[0].ctm[5], 0);
        // With the info text turned and its back x at -30 the shift would be negative: none.
        L.Marks.InfoText.infoTextMethod = L"InfoLine";
        L.Marks.InfoText.rotation = 1;
        L.Marks.InfoText.position[2] = -30;
        // The update is not idempotent by itself: another full shift would bring the back object
        // to -45.354. The unchanged -22.677 shows that this call added nothing.
        RIRI::impoMoveLayoutForControlStrip(params, r);
        EXPECT_DOUBLE_EQ(sheet.Back.vPlacedObjects[0].ctm[5], -22.677);
    }
    // Sheets of another parameter set are left alone.
    {
        ImpoDataRec params;
        params.PrintLayout.pageProofer = 1;
        params.PrintLayout.Marks.ColorBar.name = L"dstrip";
        params.PrintLayout.Marks.ColorBar.Bar.fieldSize[1] = 10;
        ImpoOutputRec r = sheetWithMarks(0);
        ImpoSheetRec& sheet = r.PrintLayout.vSignatures[0].vSheets[0];
        sheet.Info.layoutName = L"Alternative";
        // One back object with a zero offset is enough: had the sheet been treated as belonging to
        // these parameters, its y would now be -10.
        sheet.Back.vPlacedObjects.resize(1);
        RIRI::impoMoveLayoutForControlStrip(params, r);
        EXPECT_EQ(sheet.Back.vPlacedObjects[0].ctm[5], 0);
    }
}

TEST(LayoutStep, MarksLayerPagesPerSurfaceAndAFailedLayer) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "A17.jdf", emptyJobTicket());
    ImpoFileRef cut;
    cut.localPath = OSPath((dir.path() / "cut.pdf").wstring());
    cut.markType = 0;
    {
        KvPDF_Writer maker;
        // The layer is assembled from a real mark document, so one is made first. The block ends
        // the maker's life before the file is read.
        ASSERT_TRUE(maker.CreateCutMark(&cut, 0.3, 24, "All"));
    }
    ImpoDataRec params;
    JobDataRec job;
    job.jobTicketPath = OSPath(file.wstring());
    ImpoDocumentRec d;
    d.url = L"file:///jobs/a.pdf";
    job.vDocuments = {d};
    // Three marks on one surface, to tell one MarkObject per surface from one per mark.
    ImpoOutputRec result = sheetWithMarks(3);
    result.vFiles = {cut};
    result.numFiles = 1;
    RIRI::ImpoDataWriter w;
    ASSERT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                    RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 1, 1, dir.path().wstring(),
                    RIRI::ImpoDataWriter::TicketReference::Closed, 0),
              1);
    // The layer beside the ticket, one page for the one surface with marks.
    const fs::path layer = dir / "A17_Marks.pdf";
    ASSERT_TRUE(fs::exists(layer));
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", layer.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(xmllintProblems(file), "");
    const fptest::RunResult objects = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom lxml import etree\n"
         "t = etree.parse(sys.argv[1])\n"
         "ns = {'j': 'http://www.CIP4.org/JDFSchema_1_1'}\n"
         "ms = t.xpath('//j:Layout//j:MarkObject', namespaces=ns)\n"
         "print(len(ms), len(t.xpath('//j:Layout//j:ContentObject', namespaces=ns)))\n"
         "for m in ms: print(m.get('Ord'), m.get('CTM'))\n",
         file.string()});
    // One MarkObject and one ContentObject. Ord 0 is the layer's first page, and the matrix 1 0 0
    // 1 0 0 moves nothing, because the marks' offsets 90, 91 and 92 are already drawn into that
    // page.
    EXPECT_EQ(objects.out, "1 1\n0 1 0 0 1 0 0\n");

    // A layer that cannot be made: the write fails and the ticket stays as it was.
    const fs::path fresh = writeTicket(dir.path(), "B17.jdf", emptyJobTicket());
    job.jobTicketPath = OSPath(fresh.wstring());
    const std::string before = fptest::readFile(fresh);
    ImpoOutputRec broken = sheetWithMarks(1);
    ImpoFileRef missing;
    // This file is never created, so assembling the layer fails although the ticket itself can be
    // written.
    missing.localPath = OSPath((dir.path() / "missing.pdf").wstring());
    missing.markType = 0;
    broken.vFiles = {missing};
    broken.numFiles = 1;
    RIRI::ImpoDataWriter w2;
    try {
        w2.put(OSPath(fresh.wstring()), broken, params, job,
               RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 1, 1, dir.path().wstring(),
               RIRI::ImpoDataWriter::TicketReference::Closed, 0);
        ADD_FAILURE() << "a missing marks layer was accepted";
    } catch (const RIRI::UPException& e) {
        // The message names the layer that was to be made, not the mark document that was missing.
        EXPECT_EQ(std::string(e.what()),
                  "createMarksPDF() failed for " + (dir / "B17_Marks.pdf").string());
    }
    // A ticket saved before its layer exists would refer to a file that isn't there, so the bytes
    // must be equal to those read before the call.
    EXPECT_EQ(fptest::readFile(fresh), before);
}

TEST(LayoutStep, TheEnginesCancelStopsTheSheets) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "job.jdf", emptyJobTicket());
    RIRI::ZovuZarovo engine(false, 0, L"NATIVE", OSPath());
    // Set before the writing starts, so the writer meets it at the first sheet.
    engine.cancel = true;
    // This writer belongs to the engine and reaches the cancel flag through pOwnerEngine. The
    // reference is good only as long as the engine lives.
    RIRI::ImpoDataWriter& w = engine.input().parameters.writer();
    EXPECT_EQ(w.pOwnerEngine, &engine);
    EXPECT_EQ(engine.input().parameters.parser().ownerEngine, &engine);
    ImpoDataRec params;
    JobDataRec job;
    ImpoOutputRec result = sheetWithMarks(0);
    TraceCapture trace;
    // Cancelling is not an error: the call returns 1 and leaves a well-formed ticket on disk, only
    // without the sheet's objects.
    EXPECT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                    RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0, L"",
                    RIRI::ImpoDataWriter::TicketReference::Closed, 0),
              1);
    EXPECT_TRUE(trace.has(L"Cancelling writing to JDF (at Sheet << 1 / 1)")) << trace.all();
    EXPECT_EQ(xmllintProblems(file), "");
    const std::string text = fptest::readFile(file);
    EXPECT_EQ(text.find("ContentObject"), std::string::npos);
    EXPECT_NE(text.find("Imposition Engine"), std::string::npos); // the audit all the same
}

TEST(LayoutStep, NoMarksLayerNoMarkObjects) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = writeTicket(dir.path(), "job.jdf", emptyJobTicket());
    ImpoDataRec params;
    JobDataRec job;
    job.jobTicketPath = OSPath(file.wstring());
    ImpoOutputRec result = sheetWithMarks(2); // marks placed, but no mark document
    RIRI::ImpoDataWriter w;
    EXPECT_EQ(w.put(OSPath(file.wstring()), result, params, job,
                    RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 0, 0, L"",
                    RIRI::ImpoDataWriter::TicketReference::Closed, 0),
              1);
    const std::string text = fptest::readFile(file);
    // The page is still written; only the marks are left out when they have no document to come
    // from.
    EXPECT_NE(text.find("ContentObject"), std::string::npos);
    EXPECT_EQ(text.find("MarkObject"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "job_Marks.pdf"));
}

// The marks of a job without a folder of its own (no ticket beside it, no marks folder given)
// go into a folder only this run may enter, under the names the system gives them. Two runs side
// by side (two processes, with 2 and 5 marks) each find their own whole layer where their ticket
// names it; a "Marks.pdf" planted in the temporary folder (a link to someone else's file) is
// neither followed nor read nor replaced. pikepdf counts each layer's placed marks.
TEST(LayoutStep, TheMarksOfAJobWithoutAFolderMeetNoOtherRun) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path temp = OSPath::getTempPath().nativePath();
    fptest::writeFile(dir / "victim.txt", "victim");
    // A link left by an earlier run would make create_symlink fail, so the name is cleared first.
    fs::remove(temp / "Marks.pdf");
    fs::create_symlink(dir / "victim.txt", temp / "Marks.pdf");
    ImpoFileRef cut;
    cut.localPath = OSPath((dir.path() / "cut.pdf").wstring());
    cut.markType = 0;
    {
        KvPDF_Writer maker;
        ASSERT_TRUE(maker.CreateCutMark(&cut, 0.3, 24, "All"));
    }
    // Different counts, so that a run which picked up the other's layer, or a mixture of both,
    // shows in the number of marks.
    const int marks[] = {2, 5};
    std::vector<pid_t> runs;
    for (int n : marks) {
        const fs::path file = writeTicket(dir.path(), "job" + std::to_string(n) + ".jdf",
                                          emptyJobTicket());
        // Both children are started before either is waited for, so their writes can overlap. The
        // mark document was made beforehand and is only read by them.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A test assertion that fails in the child would not reach the parent, so the outcome
            // travels as the exit code: 0 for success, 2 for a wrong return value, 3 for an
            // exception.
            int code = 0;
            try {
                ImpoDataRec params;
                JobDataRec job;
                ImpoOutputRec result = sheetWithMarks(n);
                result.vFiles = {cut};
                result.numFiles = 1;
                RIRI::ImpoDataWriter w;
                code = w.put(OSPath(file.wstring()), result, params, job,
                             RIRI::ImpoDataWriter::TicketOpening::OpenedHere, 1, 1, L"",
                             RIRI::ImpoDataWriter::TicketReference::Closed, 0) == 1
                           ? 0
                           : 2;
            } catch (...) {
                code = 3;
            }
            // Ends the child here, without unwinding: it must not go on with the parent's loop,
            // and the destructor of its copy of dir must not run while the parent still uses the
            // folder.
            std::_Exit(code);
        }
        runs.push_back(pid);
    }
    for (pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit code means something only after a normal exit, so a child ended by a signal is
        // caught by WIFEXITED first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The link is still a link, so it was not replaced, and its target keeps its text, so nothing
    // was written through it.
    EXPECT_TRUE(fs::is_symlink(temp / "Marks.pdf"));
    EXPECT_EQ(fptest::readFile(dir / "victim.txt"), "victim");
    for (int n : marks) {
        SCOPED_TRACE(n);
        const fs::path file = dir / ("job" + std::to_string(n) + ".jdf");
        EXPECT_EQ(xmllintProblems(file), "");
        // The script takes the layer's path from the ticket, as a reader of the ticket would, and
        // insists on a single one. It uses lstat so that a link posing as the folder would not
        // pass, and 0o77 covers the rights of group and others. Each Do operator in the page
        // content draws one placed mark.
        const fptest::RunResult read = fptest::runProgram(
            {fptest::python3(), "-c",
             "import os, re, stat, sys, urllib.parse, pikepdf\n"
             "text = open(sys.argv[1]).read()\n"
             "urls = set(re.findall(r'file:[^\"]*Marks\\.pdf', text))\n"
             "assert len(urls) == 1, urls\n"
             "p = urllib.parse.unquote(urls.pop()[len('file://'):])\n"
             "d = os.path.dirname(p)\n"
             "st = os.lstat(d)\n"
             "print(os.path.basename(p), os.path.dirname(d) == sys.argv[2].rstrip('/'),\n"
             "      stat.S_ISDIR(st.st_mode) and st.st_mode & 0o77 == 0)\n"
             "pdf = pikepdf.open(p)\n"
             "print(sum(1 for page in pdf.pages for ops, op in pikepdf.parse_content_stream(page)\n"
             "          if str(op) == 'Do'))\n",
             file.string(), temp.string()});
        EXPECT_EQ(read.exitCode, 0) << read.out;
        EXPECT_EQ(read.out, "Marks.pdf True True\n" + std::to_string(n) + "\n");
    }
    fs::remove(temp / "Marks.pdf");
    // rfind with start 0 can match only at the beginning of the name, so it works as a prefix
    // test.
    for (const auto& e : fs::directory_iterator(temp))
        if (e.path().filename().string().rfind("fp-marks-", 0) == 0)
            fs::remove_all(e.path());
}
