// The submit command's output run.
#include "impose_editor/job_submit.h"

#include <algorithm>
#include <iomanip>
#include <memory>
#include <sstream>

#include "base/text_with_name.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_document.h"
#include "impose_editor/job_res.h"
#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "pdf/cos/acr_util.h"
#include "toolui/vnqr_doc.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// Puts the job's parameters back as they were when it was made, however the run ends.
class ParameterRestore {
public:
    explicit ParameterRestore(JobRes& job) { param_.Init(&job); }
    ~ParameterRestore() { param_.RevertToSnapshot(); }
    ImpoParam& param() { return param_; }

private:
    ImpoParam param_;
};

} // namespace

SubmitSettings JobSubmit::SettingsOf(const ImpoParam& param) {
    SubmitSettings settings;
    PrintRangeText range;
    param.GetPrintRange(range);
    settings.printRangeKind = range.kind;
    settings.printRange = range.text;
    settings.surfaces = param.GetSurfaceSelection();
    return settings;
}

std::vector<PDDoc> JobSubmit::MarkSources(const JobRes& job) {
    if (job.impoData.impoMethod == 2)
        return job.markDocs;
    // A placed mark names its document by its place in the print layout's referenced files (the
    // marks sheet the engine builds from them), so a file without a document keeps its place
    // empty instead of moving the later ones down.
    // The engine numbers the marks of an alternative layout's sheets after the files of the
    // layouts before it: the print layout's, then each alternative's in turn.
    std::vector<PDDoc> out;
    auto add = [&](const ImpoLayoutParams& layout) {
        for (const ImpoFileRef& ref : layout.vReferencedFiles) {
            PDDoc doc = nullptr;
            for (PDDoc open : job.markDocs)
                if (open == ref.documentHandle)
                    doc = open;
            out.push_back(doc);
        }
    };
    add(job.impoData.PrintLayout);
    for (const ImpoLayoutParams& alternative : job.impoData.vAlternativeLayouts)
        add(alternative);
    return out;
}

namespace {

// A file the job names by URL or path and did not find, as the user knows it: a file URL or a
// path by its path; a relative URL as the ticket writes it with the path it was looked for at,
// beside the ticket (named by the URL alone, nobody knew where that was).
std::wstring fileName(const JobRes& job, const std::wstring& uri) {
    const std::wstring relative =
        KvJDF_RelativeURL2Path(JDF::WString(uri), JDF::WString(job.GetJTPath().getDirectory()))
            .getWide();
    if (!relative.empty())
        return TextWithValues(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_LOOKEDAT"),
                              {JobResDisplayName(uri), relative});
    const std::wstring path = KvJDF_URL2Path(JDF::WString(uri)).getWide();
    return path.empty() ? JobResDisplayName(uri) : path;
}

} // namespace

std::wstring JobSubmit::MissingPDFMark(JobRes& job) {
    // A fixed layout brings its marks in its mark files.
    if (job.impoData.impoMethod == 2)
        return {};
    auto check = [&job](const ImpoLayoutParams& layout) -> std::wstring {
        for (const ImpoMarkRec& mark : layout.Marks.vPDFMarks) {
            // Lines of text are drawn without the file.
            if (mark.file.empty() || !mark.Text.vLines.empty())
                continue;
            std::wstring local;
            if (!job.FindFile(mark.file, local))
                return TextWithName(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_NOPDFMARK"),
                                    fileName(job, mark.file));
        }
        return {};
    };
    if (std::wstring missing = check(job.impoData.PrintLayout); !missing.empty())
        return missing;
    for (const ImpoLayoutParams& alternative : job.impoData.vAlternativeLayouts)
        if (std::wstring missing = check(alternative); !missing.empty())
            return missing;
    return {};
}

std::wstring JobSubmit::MissingTemplateMarks(const JobRes& job) {
    if (job.impoData.impoMethod != 2)
        return {};
    const ImpoTemplateData& data = job.impoData.Template.Data;
    // A file of the marks RunList the ticket reader did not find: its marks have no file.
    if (!data.vMissingFiles.empty())
        return TextWithName(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_NOMARKFILE"),
                            fileName(job, data.vMissingFiles.front()));
    // A file found when the ticket was read, then gone (the question cancelled).
    for (const ImpoSheetRec& sheet : data.Sig.vSheets)
        for (const ImpoSurfaceRec* surface : {&sheet.Front, &sheet.Back})
            for (const PlacedObjectRec& o : surface->vPlacedObjects) {
                if (!o.markFlag || o.fileIndex < 0 ||
                    static_cast<size_t>(o.fileIndex) >= data.vFiles.size())
                    continue;
                const size_t index = static_cast<size_t>(o.fileIndex);
                if (index < job.markDocs.size() && job.markDocs[index])
                    continue;
                const ImpoFileRef& file = data.vFiles[index];
                // A file that is there but cannot be opened was named to the user when the
                // job tried to open it; its sheets go without its marks.
                if (OSPath(file.Details.texts[0]).isFile())
                    continue;
                return TextWithName(
                    QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_NOMARKFILE"),
                    !file.source.getPath().empty() ? file.source.getPath()
                                                   : fileName(job, file.Details.texts[0]));
            }
    return {};
}

std::wstring JobSubmit::MissingContent(const JobRes& job, const JobContent& content) {
    bool placeholder = content.GetNumDocuments() == 0;
    for (size_t i = 0; i < content.GetNumDocuments(); ++i) {
        const JobDocument* doc = content.GetDocument(i);
        placeholder = placeholder || !doc || !doc->GetPDDoc();
    }
    if (!placeholder)
        return {};
    // A file the job names that could not be found (the question cancelled) or opened. The
    // content decides, not the disk: a file put back after the question was cancelled still
    // has no pages in this job until it is opened again.
    for (size_t i = 0; i < content.GetNumDocuments(); ++i) {
        const JobDocument* doc = content.GetDocument(i);
        if (!doc || doc->GetPDDoc())
            continue;
        if (!doc->GetPath().empty())
            return TextWithName(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_NODOC"),
                                doc->GetPath());
        if (!doc->GetMissingFile().empty())
            return TextWithName(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_NODOC"),
                                fileName(job, doc->GetMissingFile()));
    }
    for (const ImpoDocumentRec& doc : job.jobData.vDocuments)
        if (!doc.url.empty() && !OSPath(doc.url).isFile())
            return TextWithName(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_NODOC"),
                                fileName(job, doc.url));
    // A new layout has no content yet and shows its sheets as they are; a ticket without
    // content names nothing to impose.
    if (job.GetJTPath().getPath().empty())
        return {};
    return TextWithName(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_NOCONTENT"),
                        job.GetJTPath().getPath());
}

std::wstring JobSubmit::PagesPastFile(const JobContent& content) {
    // The pages the lists ask of each open document, counted once per document, and the
    // highest of them.
    struct Asked {
        const JobDocument* document;
        int64_t pages = 0;
        int32_t highest = 0;
    };
    std::vector<Asked> asked;
    for (const DocPageList& list : content.GetPageLists()) {
        if (!list.document || !list.document->GetPDDoc())
            continue;
        auto it = std::find_if(asked.begin(), asked.end(),
                               [&](const Asked& a) { return a.document == list.document; });
        if (it == asked.end())
            it = asked.insert(asked.end(), Asked{list.document});
        it->pages += static_cast<int64_t>(list.pages.size());
        for (const int32_t page : list.pages)
            it->highest = std::max(it->highest, page);
    }
    for (const Asked& a : asked)
        if (a.highest > a.document->GetNumPages())
            return TextWithValues(QVXProperties::Instance().GetString("IDS_ERR_SUBMIT_PAGESPAST"),
                                  {std::to_wstring(a.pages), a.document->GetPath(),
                                   std::to_wstring(a.highest),
                                   std::to_wstring(a.document->GetNumPages())});
    return {};
}

namespace {

// The number of pages of the PDF file; 0 when it cannot be opened.
int64_t PageCountOf(const OSPath& file) {
    int64_t pages = 0;
    ASPathName name = nullptr;
    PDDoc doc = nullptr;
    DURING
    name = ACRUtil::CreateASPathName(file.getPath());
    doc = PDDocOpen(name, ASGetDefaultFileSys(), nullptr, true);
    pages = PDDocGetNumPages(doc);
    HANDLER
    END_HANDLER
    if (doc)
        PDDocClose(doc);
    if (name)
        ASFileSysReleasePath(ASGetDefaultFileSys(), name);
    return pages;
}

// The user-interface text of key with %1, %2 ... replaced by the values in order.
std::wstring filledText(const char* key, const std::vector<std::wstring>& values) {
    return TextWithValues(QVXProperties::Instance().GetString(key), values);
}

} // namespace

std::wstring JobSubmit::OrdOutOfRange(const JobRes& job) {
    const auto& fill = filledText;
    // A fixed layout's content objects name the job's pages by their Ord.
    if (job.impoData.impoMethod == 2) {
        const int64_t pages = static_cast<int64_t>(job.pagesMetaData.vPages.size());
        for (const ImpoSheetRec& sheet : job.impoData.Template.Data.Sig.vSheets)
            for (const ImpoSurfaceRec* surface : {&sheet.Front, &sheet.Back})
                for (const PlacedObjectRec& o : surface->vPlacedObjects)
                    if (!o.markFlag && (o.ord < 0 || o.ord >= pages))
                        return fill("IDS_ERR_SUBMIT_CONTENTORD",
                                    {std::to_wstring(o.ord), std::to_wstring(pages)});
    }
    return {};
}

std::wstring JobSubmit::MarkOrdOutOfRange(const JobRes& job) {
    // A fixed layout's mark objects name a page of their mark file by its Ord; the files are
    // those the job opened, in the layout's order. A file the ticket reader filled stands for
    // the file the ticket names: its objects whose Ord names no page of that file kept it.
    if (job.impoData.impoMethod != 2)
        return {};
    const std::vector<ImpoFileRef>& files = job.impoData.Template.Data.vFiles;
    // An Ord past the pages the marks RunList gives of its file.
    for (const ImpoMarkOrdOutside& o : job.impoData.Template.Data.vMarksOutside) {
        std::wstring name;
        if (o.fileIndex >= 0 && static_cast<size_t>(o.fileIndex) < job.markDocs.size() &&
            job.markDocs[static_cast<size_t>(o.fileIndex)])
            name = JobResDocumentPath(job.markDocs[static_cast<size_t>(o.fileIndex)]);
        if (o.fileIndex >= 0 && static_cast<size_t>(o.fileIndex) < files.size() &&
            !files[static_cast<size_t>(o.fileIndex)].source.getPath().empty())
            name = files[static_cast<size_t>(o.fileIndex)].source.getPath();
        return filledText("IDS_ERR_SUBMIT_MARKORD",
                          {std::to_wstring(o.ord), name, std::to_wstring(o.runListPages)});
    }
    for (const ImpoSheetRec& sheet : job.impoData.Template.Data.Sig.vSheets)
        for (const ImpoSurfaceRec* surface : {&sheet.Front, &sheet.Back})
            for (const PlacedObjectRec& o : surface->vPlacedObjects) {
                if (!o.markFlag || o.fileIndex < 0 ||
                    static_cast<size_t>(o.fileIndex) >= job.markDocs.size())
                    continue;
                PDDoc doc = job.markDocs[static_cast<size_t>(o.fileIndex)];
                if (!doc)
                    continue;
                int64_t pages = PDDocGetNumPages(doc);
                if (o.ord >= 0 && o.ord < pages)
                    continue;
                std::wstring name = JobResDocumentPath(doc);
                if (static_cast<size_t>(o.fileIndex) < files.size() &&
                    !files[static_cast<size_t>(o.fileIndex)].source.getPath().empty()) {
                    const OSPath& source = files[static_cast<size_t>(o.fileIndex)].source;
                    name = source.getPath();
                    pages = PageCountOf(source);
                    if (o.ord >= 0 && o.ord < pages)
                        continue;
                }
                return filledText("IDS_ERR_SUBMIT_MARKORD",
                                  {std::to_wstring(o.ord), name, std::to_wstring(pages)});
            }
    return {};
}

std::wstring JobSubmit::SheetNotInTicket(const JobRes& job, const ImpoOutputRec& result) {
    const ImpoLayoutParams& layout = job.impoData.PrintLayout;
    // A page proof's sheet is its page, a fixed layout's the ticket's own.
    if (!layout.Media.notInTicket || layout.pageProofer || job.impoData.impoMethod == 2 ||
        job.GetJTPath().getPath().empty())
        return {};
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets) {
            const double* r = sheet.Front.surfaceRect;
            auto mm = [](double points) {
                std::wostringstream out;
                out << std::fixed << std::setprecision(1) << points * 25.4 / 72.0;
                return out.str();
            };
            return filledText("IDS_WARN_SUBMIT_NOMEDIA", {mm(r[2] - r[0]), mm(r[3] - r[1])});
        }
    return {};
}

bool JobSubmit::StopsWhereAPageDoesNotFit(const JobRes& job) {
    auto aborts = [](const ImpoLayoutParams& layout) {
        return std::any_of(layout.vMasterPages.begin(), layout.vMasterPages.end(),
                           [](const ImpoMasterPage& page) { return page.pagePositionMode == 4; });
    };
    return aborts(job.impoData.PrintLayout) ||
           std::any_of(job.impoData.vAlternativeLayouts.begin(),
                       job.impoData.vAlternativeLayouts.end(), aborts);
}

bool JobSubmit::Run(JobRes& job, JobContent& content,
                    const std::map<int32_t, std::wstring>& variants, const SubmitSettings& settings,
                    const SubmitChoices& choices, const ImposerProgress& progress,
                    std::wstring& error, std::vector<OSPath>* written) {
    DBG_TRACE_SCOPE("JobSubmit::Run");
    ParameterRestore restore(job);
    restore.param().SetPrintRange({settings.printRangeKind, settings.printRange});
    restore.param().SetSurfaceSelection(settings.surfaces);
    if (!choices.inHost && !settings.outputFolder.isDirectory()) {
        error = TextWithName(QVXProperties::Instance().GetString("IDS_ERR_INVSUBMITPATH"),
                             settings.outputFolder.getPath());
        return false;
    }
    // Pages without their document, and an Ord that names no page, would leave blank places
    // on sheets reported as done.
    if (error = MissingContent(job, content); !error.empty())
        return false;
    if (error = PagesPastFile(content); !error.empty())
        return false;
    if (error = OrdOutOfRange(job); !error.empty())
        return false;
    // A PDF mark without its file would leave the mark off sheets reported as done.
    if (error = MissingPDFMark(job); !error.empty())
        return false;
    const std::wstring base = OSPath(job.title).getBaseName();
    if (progress.setProgress)
        progress.setProgress(0);
    const int32_t outputKind = settings.outputMode == 1   ? ImpoCalc::kOutputFoldingSheets
                               : settings.outputMode == 2 ? ImpoCalc::kOutputPerSheet
                                                          : ImpoCalc::kOutputSheets;
    // The marks colour of the output holds for the sheets of every layout of the job.
    const wchar_t* marksColor = settings.marksColour == 0   ? L"All"
                                : settings.marksColour == 1 ? L"Black"
                                                            : L"";
    job.impoData.PrintLayout.Marks.marksColor = marksColor;
    for (ImpoLayoutParams& alternative : job.impoData.vAlternativeLayouts)
        alternative.Marks.marksColor = marksColor;
    ImpoCalc calc;
    calc.UpdateResultData(job, variants, 0, ImpoCalc::kOutputRun, outputKind, ImpoCalc::kBothSides);
    // A print range that leaves no sheet ended with nothing written and no word of it: one past
    // the job's sheets, or one of pages over a variable-data job, which the engine does not take.
    if (calc.CountSheets() == 0 && !job.jobData.vPrintRanges.empty()) {
        const bool pagesOfRecords = job.pagesMetaData.segmented &&
                                    job.jobData.printRangeMode >= 0 &&
                                    job.jobData.printRangeMode <= 1;
        error = filledText(pagesOfRecords ? "IDS_ERR_SUBMIT_VDPRANGE" : "IDS_ERR_SUBMIT_NOSHEET",
                           {settings.printRange});
        return false;
    }
    job.UpdMarkDocVec();
    // A mark file that is not there, or a mark Ord past its file's pages, would leave the
    // marks out of sheets reported as done.
    if (error = MissingTemplateMarks(job); !error.empty())
        return false;
    if (error = MarkOrdOutOfRange(job); !error.empty())
        return false;

    std::vector<std::unique_ptr<VNQRDoc>> owned;
    std::vector<VNQRDoc*> sources;
    for (size_t i = 0; i < content.GetNumDocuments(); ++i) {
        owned.push_back(std::make_unique<VNQRDoc>(content.GetDocument(i)->GetPDDoc()));
        sources.push_back(owned.back().get());
    }
    for (PDDoc mark : MarkSources(job)) {
        owned.push_back(mark ? std::make_unique<VNQRDoc>(mark) : nullptr);
        sources.push_back(owned.back().get());
    }
    Imposer imposer;
    imposer.SetDocInfo(QVXSystem::Instance().GetProductName(),
                       QVXSystem::Instance().GetProductVersion(), base);
    imposer.proofColor = choices.addProofColor;
    if (!choices.inHost) {
        imposer.outputFolder = settings.outputFolder;
        imposer.baseName = base;
    }
    const int32_t contentCount = static_cast<int32_t>(content.GetNumDocuments());
    const ImpoOutputRec& result = *calc.GetResultData();
    // Read before the output lets the result go: what the sheets would print wrong refuses the
    // run before a file is written, what an operator may mean is said once they are.
    const PlacedPagesVerdict placed =
        CheckPlacedPages(result, sources, contentCount, StopsWhereAPageDoesNotFit(job));
    if (!placed.refusal.empty()) {
        error = placed.refusal;
        return false;
    }
    const std::wstring sheetNotInTicket = SheetNotInTicket(job, result);
    bool ok = true;
    auto one = [&](int32_t index) {
        const Imposer::Output output =
            choices.inHost ? Imposer::Output::HostWindow : Imposer::Output::Files;
        ok = imposer.Create(sources, contentCount, result, 28000.0, progress, output, index);
        if (ok && written && !choices.inHost)
            written->push_back(imposer.GetWrittenFile());
    };
    if (choices.oneFile) {
        // All sheets go into one document: the result is let go once its placements are read,
        // so it is not held beside the whole document while that is built and saved.
        imposer.resultRead = [&calc] { calc.ReleaseResultData(); };
        one(-1);
    } else {
        for (size_t s = 0; ok && s < calc.CountSheets(); ++s)
            one(static_cast<int32_t>(s));
    }
    if (!ok)
        error = imposer.GetErrorText();
    else
        for (const std::wstring& warning : placed.warnings)
            ImpoAlert::Error(warning);
    if (ok && !sheetNotInTicket.empty())
        ImpoAlert::Error(sheetNotInTicket);
    // A damaged stream is found only when the output reads it: the sheets are written, but
    // the user hears which file lost part of its pages.
    for (size_t i = 0; i < content.GetNumDocuments(); ++i)
        if (JobDocument* doc = content.GetDocument(i))
            doc->ReportDamage();
    job.ReportMarkDamage();
    return ok;
}
