// The output of a job's imposed sheets as the submit command runs it, without its dialogs: the
// print range and surfaces of the settings applied for the run, the imposition run for output,
// the sheets written by an Imposer, and the job's parameters put back as they were on every
// exit. The frame's submit command and the batch road share it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "impose_editor/imposer.h"
#include "infra/os_path.h"

class ImpoParam;
class JobContent;
class VNQRDoc;
struct ImpoOutputRec;
struct _t_PDDoc;
class JobRes;

struct SubmitSettings {
    OSPath outputFolder;
    int32_t printRangeKind = 0;
    std::wstring printRange;
    bool dialogFlag = false;
    int32_t marksColour = 0; // 0 "All", 1 "Black", other: none
    int32_t surfaces = 2;
    int32_t outputMode = 0; // 1 folding sheets (output kind 2), 2 print range per sheet (4)
};

struct SubmitChoices {
    bool oneFile = true;
    bool addProofColor = false;
    bool inHost = false;
};

class JobSubmit {
public:
    // False with the reason in error: a missing output folder or content document, or sheets
    // that would print a page wrong (CheckPlacedPages; nothing written), or the first sheet
    // that failed (the earlier files stay). Sheets written with a content page's trim beyond
    // their edge or cut by its cell are kept and the user is told (an alert each). Exceptions
    // of the imposition run pass on; the job's parameters are restored before anything leaves.
    static bool Run(JobRes& job, JobContent& content,
                    const std::map<int32_t, std::wstring>& variants, const SubmitSettings& settings,
                    const SubmitChoices& choices, const ImposerProgress& progress,
                    std::wstring& error, std::vector<OSPath>* written = nullptr);
    // The settings a submit starts from: the job's own print range and sides.
    static SubmitSettings SettingsOf(const ImpoParam& param);
    // The mark documents in the order the placed marks index them (after the content
    // documents): one entry per referenced mark file of the print layout, null where the file
    // has no open document; a template job's opened mark files as they are.
    static std::vector<_t_PDDoc*> MarkSources(const JobRes& job);
    // Why the job's pages have no document to come from (a file named but not found or not
    // opened, or a ticket without content), in the user's words; empty when every document is
    // open, and for a new layout that has no content yet.
    static std::wstring MissingContent(const JobRes& job, const JobContent& content);
    // Why the job would impose fewer pages than its ticket asks of a content document (a
    // RunList's Pages or NPage past the file's pages), naming the pages asked, the file, the
    // highest page asked and the pages the file has; empty when every page asked is there.
    static std::wstring PagesPastFile(const JobContent& content);
    // Why a fixed layout's content object names no page (its Ord outside the job's pages), in
    // the user's words; empty when every Ord holds.
    static std::wstring OrdOutOfRange(const JobRes& job);
    // Why a fixed layout's mark object names no page of its mark file (its Ord outside the
    // file's pages), naming the Ord and the file; empty when every mark Ord holds. Needs the
    // job's mark files open.
    static std::wstring MarkOrdOutOfRange(const JobRes& job);
    // Why a PDF mark has no file to be drawn from (the file it names not found, the question
    // cancelled), naming the file; empty when every PDF mark's file is found or the mark is
    // drawn from its text.
    static std::wstring MissingPDFMark(JobRes& job);
    // What the result's content pages would print wrong, in the user's words: a refusal (a
    // page too large for its cell under the SizePolicy Abort, a page that lies wholly off its
    // sheet, two pages over each other, and with abortPolicy a page the sheet's edge cuts), or
    // the warnings of sheets written all the same (pages the sheet's edge cuts, pages cut at
    // their cell's edge). Each names the page, its sheet and the amount in millimetres; sources
    // are the content documents (contentCount of them) and then the mark documents.
    struct PlacedPagesVerdict {
        std::wstring refusal;
        std::vector<std::wstring> warnings;
    };
    static PlacedPagesVerdict CheckPlacedPages(const ImpoOutputRec& result,
                                               const std::vector<VNQRDoc*>& sources,
                                               int32_t contentCount, bool abortPolicy);
    // What the user hears of sheets written on the editor's own press sheet because the job's
    // ticket gives no Media with a size (a page proof's sheet, which is its page, and a fixed
    // layout's aside); empty otherwise.
    static std::wstring SheetNotInTicket(const JobRes& job, const ImpoOutputRec& result);
    // Whether a layout of the job stops where a page does not fit (the SizePolicy Abort).
    static bool StopsWhereAPageDoesNotFit(const JobRes& job);
    // Why a fixed layout's marks have no mark file to come from (a file the ticket names not
    // found, or gone since), naming the file; empty otherwise (a file there that cannot be
    // opened has been named already). Needs the job's mark files open.
    static std::wstring MissingTemplateMarks(const JobRes& job);
};
