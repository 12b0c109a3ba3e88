// The submit command's output run.
#include "impose_editor/job_submit.h"

#include <memory>

#include "impose_editor/impo_calc.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_document.h"
#include "impose_editor/job_res.h"
#include "infra/dbg_client.h"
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

bool JobSubmit::Run(JobRes& job, JobContent& content,
                    const std::map<int32_t, std::wstring>& variants, const SubmitSettings& settings,
                    const SubmitChoices& choices, const ImposerProgress& progress,
                    std::wstring& error, std::vector<OSPath>* written) {
    DBG_TRACE_SCOPE("JobSubmit::Run");
    ParameterRestore restore(job);
    restore.param().SetPrintRange({settings.printRangeKind, settings.printRange});
    restore.param().SetSurfaceSelection(settings.surfaces);
    if (!choices.inHost && !settings.outputFolder.isDirectory()) {
        error = QVXProperties::Instance().GetString("IDS_ERR_INVSUBMITPATH");
        if (size_t at = error.find(L"%s"); at != std::wstring::npos)
            error.replace(at, 2, settings.outputFolder.getPath());
        return false;
    }
    const std::wstring base = OSPath(job.title).getBaseName();
    if (progress.setProgress)
        progress.setProgress(0);
    const int32_t outputKind = settings.outputMode == 1 ? 2 : settings.outputMode == 2 ? 4 : 1;
    // The marks colour of the output holds for the sheets of every layout of the job.
    const wchar_t* marksColor = settings.marksColour == 0   ? L"All"
                                : settings.marksColour == 1 ? L"Black"
                                                            : L"";
    job.impoData.PrintLayout.Marks.marksColor = marksColor;
    for (ImpoLayoutParams& alternative : job.impoData.vAlternativeLayouts)
        alternative.Marks.marksColor = marksColor;
    ImpoCalc calc;
    calc.UpdateResultData(job, variants, 0, 2, outputKind, 3);
    job.UpdMarkDocVec();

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
    bool ok = true;
    auto one = [&](int32_t index) {
        ok =
            imposer.Create(sources, contentCount, result, 28000.0, progress, choices.inHost, index);
        if (ok && written && !choices.inHost)
            written->push_back(imposer.GetWrittenFile());
    };
    if (choices.oneFile) {
        one(-1);
    } else {
        for (size_t s = 0; ok && s < calc.CountSheets(); ++s)
            one(static_cast<int32_t>(s));
    }
    if (!ok)
        error = imposer.GetErrorText();
    // A damaged stream is found only when the output reads it: the sheets are written, but
    // the user hears which file lost part of its pages.
    for (size_t i = 0; i < content.GetNumDocuments(); ++i)
        if (JobDocument* doc = content.GetDocument(i))
            doc->ReportDamage();
    job.ReportMarkDamage();
    return ok;
}
