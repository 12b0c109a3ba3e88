// The job resources: reading the ticket, resolving content and mark files, the mark documents,
// the selected pages and the component parameter files.
#include "impose_editor/job_res.h"

#include <cstdio>
#include <string>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "base/text_with_name.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/job_document.h"
#include "impose_editor/jt_handler.h"
#include "infra/dbg_client.h"
#include "infra/uri_resolver.h"
#include "infra/uri_resolver_utils.h"
#include "jobticket/kvjdf_utils.h"
#include "pdf/cos/acr_util.h"
#include "view/qvx_properties.h"

namespace {

std::wstring canonical(const std::wstring& path) {
    std::wstring out;
    ACRUtil::CanonicalOSPath(path, out);
    return out;
}

// Asks for the missing file until the user locates a file or cancels; true with the file and
// its folder when located.
bool locate(const std::wstring& uri, std::wstring& file, std::wstring& folder,
            VVURIResolver& resolver, bool addFolderFirst) {
    const std::wstring name = JobResDisplayName(uri);
    for (;;) {
        file.clear();
        folder.clear();
        if (ImpoAlert::AskMissingFile(name, file, folder) != ImpoAlert::kRetry)
            return false;
        if (addFolderFirst && !folder.empty())
            resolver.addSearchPath(JDF::WString(folder));
        if (OSPath(file).isFile())
            return true;
    }
}

} // namespace

std::wstring JobResDisplayName(const std::wstring& uri) {
    try {
        return URIResolverUtils::unescape(uri);
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "JobRes::GetContentDocuments", "Invalid URI " << uri);
        return std::wstring();
    }
}

std::wstring JobResDocumentPath(PDDoc doc) {
    OSPath path;
    DURING
    if (ASFile file = PDDocGetFile(doc)) {
        ASPathName name = ASFileAcquirePathName(file);
        ACRUtil::GetOSPathFromASPathName(ASGetDefaultFileSys(), name, path);
        ASFileSysReleasePath(ASGetDefaultFileSys(), name);
    }
    HANDLER
    END_HANDLER
    return path.getPath();
}

JobRes::JobRes() {
    DBG_TRACE_SCOPE("JobRes::JobRes");
    uriResolver = std::make_unique<VVURIResolver>(JDF::WString(OSPath::getTempPath().getPath()),
                                                  VVURIResolver::Downloads::Kept);
    setDefault();
}

JobRes::~JobRes() {
    DBG_TRACE_SCOPE("JobRes::~JobRes");
    CloseMarkDocs();
    // The marks files the ticket reader made for this job are its own.
    removeReaderMarkFiles(impoData);
    uriResolver.reset();
    DBG_TRACE(DBG::LEVEL_TEST, "JobRes::~JobRes", "JobRes object deleted");
}

void JobRes::ReadJT(const OSPath& path) {
    DBG_TRACE_SCOPE("JobRes::ReadJT");
    if (!path.exists()) {
        const std::wstring text =
            TextWithName(QVXProperties::Instance().GetString("IDS_ERR_OPEN_FILE"), path.getPath());
        std::string narrow;
        StringAssignWide(narrow, text);
        throw IVException(IVException::USER_MESSAGE, narrow, "JobRes::ReadJT", __LINE__);
    }
    JTHandler handler;
    std::wstring work1, work2;
    handler.ParseJT(path, impoData, jobData, work1, work2);
    jobData.jobName = title;
    if (path == jtPath)
        KeepAsRead();
    else
        asRead.reset();
}

void JobRes::UpdateJT() {
    DBG_TRACE_SCOPE("JobRes::UpdateJT");
    CheckPDFMarks();
    JTHandler handler;
    handler.UpdateJT(impoData, jobData);
}

bool JobRes::resolve(const std::wstring& uri, std::wstring& local) {
    // A relative URL names a file beside the ticket, as JDF takes it.
    const JDF::WString relative =
        KvJDF_RelativeURL2Path(JDF::WString(uri), JDF::WString(jtPath.getDirectory()));
    if (!relative.empty()) {
        if (!OSPath(relative.getWide()).isFile())
            return false;
        local = canonical(relative.getWide());
        return true;
    }
    // The job keeps its files as plain local paths: such a path is the file itself. The
    // resolver looks for it only under its folders (the temporary folder first), so a job in
    // any other folder lost its documents. A share path ("//host/...") is the resolver's.
    if (uri.size() > 1 && uri[0] == L'/' && uri[1] != L'/' && OSPath(uri).isFile()) {
        local = canonical(uri);
        return true;
    }
    JDF::WString found;
    if (!uriResolver->resolve(JDF::WString(uri), found))
        return false;
    local = canonical(found.getWide());
    return true;
}

void JobRes::GetContentDocuments(std::vector<ContentDocRec>& out) {
    DBG_TRACE_SCOPE("JobRes::GetContentDocuments");
    uriResolver->clearSearchPaths();
    const std::wstring ticketFolder = jtPath.getDirectory();
    if (!ticketFolder.empty())
        uriResolver->setSearchPath(JDF::WString(ticketFolder));
    // One answer for the whole call: the question is asked until a file is located or the
    // user cancels, never again after that.
    bool ask = true;
    for (ImpoDocumentRec& doc : jobData.vDocuments) {
        if (doc.url.empty())
            continue;
        ContentDocRec rec;
        std::wstring local;
        if (resolve(doc.url, local)) {
            rec.path = local;
            doc.url = local;
        } else {
            rec.path = kUndefined;
            rec.missing = doc.url;
            std::wstring file, folder;
            if (ask) {
                ask = false;
                if (locate(doc.url, file, folder, *uriResolver, false)) {
                    uriResolver->setLocalPath(JDF::WString(doc.url), JDF::WString(file),
                                              URIResolver::LocalFile::Found);
                    if (!folder.empty())
                        uriResolver->addSearchPath(JDF::WString(folder));
                    rec.path = file;
                    rec.missing.clear();
                    doc.url = canonical(file);
                }
            }
        }
        rec.version = doc.version;
        for (const auto& [first, last] : doc.pageRanges) {
            if (last == -1) {
                rec.pages.push_back(-1);
                continue;
            }
            for (int32_t p = first; p <= last; ++p)
                rec.pages.push_back(p);
        }
        out.push_back(std::move(rec));
    }
}

void JobRes::CheckPDFMarks() {
    DBG_TRACE_SCOPE("JobRes::CheckPDFMarks");
    for (ImpoMarkRec& mark : impoData.PrintLayout.Marks.vPDFMarks) {
        if (mark.file.empty() && !mark.Text.vLines.empty())
            continue; // a text mark
        std::wstring local;
        if (!mark.file.empty() && resolve(mark.file, local)) {
            mark.file = local;
            continue;
        }
        std::wstring file, folder;
        if (locate(mark.file, file, folder, *uriResolver, true)) {
            mark.file = canonical(file);
            mark.PieceInfo.vRects.clear();
        }
    }
}

void JobRes::UpdMarkDocVec() {
    DBG_TRACE_SCOPE("JobRes::UpdMarkDocVec");
    const std::wstring ticketFolder = jtPath.getDirectory();
    if (!ticketFolder.empty())
        uriResolver->addSearchPath(JDF::WString(ticketFolder));
    if (impoData.impoMethod == 2) {
        // This visit's documents replace an earlier visit's: one handle per mark file however
        // often the marks are collected. The earlier ones close only after the new are open, so
        // a file still open stays the same document.
        std::vector<PDDoc> earlier;
        earlier.swap(markDocs);
        bool ask = true;
        for (ImpoFileRef& ref : impoData.Template.Data.vFiles) {
            std::wstring& uri = ref.Details.texts[0];
            std::wstring local;
            const size_t before = markDocs.size();
            if (resolve(uri, local)) {
                uri = local;
                OpenAndAddPDDoc(OSPath(local));
            } else if (ask) {
                std::wstring file, folder;
                if (locate(uri, file, folder, *uriResolver, true)) {
                    uri = canonical(file);
                    OpenAndAddPDDoc(OSPath(file));
                } else {
                    ask = false;
                }
                // The other mark files are still resolved: a located folder often holds them
                // too.
            }
            // The marks name their file by its place in the list: a file without a document
            // keeps its place empty, or the later files' marks would draw its pages.
            if (markDocs.size() == before)
                markDocs.push_back(nullptr);
        }
        while (!markDocs.empty() && !markDocs.back())
            markDocs.pop_back();
        closeDocuments(earlier);
        ReportMarkDamage();
        return;
    }
    auto collect = [this](const ImpoLayoutParams& layout) {
        for (const ImpoFileRef& ref : layout.vReferencedFiles) {
            if (!ref.documentHandle)
                continue;
            bool known = false;
            for (PDDoc d : markDocs)
                known = known || d == ref.documentHandle;
            // A handle collected twice would be closed twice.
            if (!known)
                markDocs.push_back(ref.documentHandle);
        }
    };
    collect(impoData.PrintLayout);
    for (const ImpoLayoutParams& layout : impoData.vAlternativeLayouts)
        collect(layout);
    // A PDF mark's document is its file, opened by the mark writer.
    ReportMarkDamage();
}

void JobRes::OpenAndAddPDDoc(const OSPath& path) {
    DBG_TRACE_SCOPE("JobRes::OpenAndAddPDDoc");
    ASPathName name = nullptr;
    PDDoc doc = nullptr;
    auto open = [&](bool repair) {
        DURING
        if (!name)
            name = ACRUtil::CreateASPathName(path.getPath());
        doc = PDDocOpen(name, ASGetDefaultFileSys(), nullptr, repair);
        HANDLER
        doc = nullptr;
        END_HANDLER
    };
    open(false);
    // A damaged file is read back together as far as it goes, as the job's other files are, and
    // named to the user (ReportMarkDamage): its marks would otherwise be missing in silence.
    if (!doc && name)
        open(true);
    if (name)
        ASFileSysReleasePath(ASGetDefaultFileSys(), name);
    if (doc) {
        markDocs.push_back(doc);
        return;
    }
    DBG_TRACE(DBG::LEVEL_ERROR, "JobRes::OpenAndAddPDDoc", "Cannot open " << path.getPath());
    if (unopenedMarksNamed.insert(path.getPath()).second)
        ImpoAlert::Error(
            TextWithName(QVXProperties::Instance().GetString("IDS_ERR_OPEN_FILE"), path.getPath()));
}

void JobRes::ReportMarkDamage() {
    DBG_TRACE_SCOPE("JobRes::ReportMarkDamage");
    auto report = [this](const std::wstring& path) {
        if (!path.empty() && damagedMarksNamed.insert(path).second)
            ImpoAlert::Error(
                TextWithName(QVXProperties::Instance().GetString("IDS_ERR_REPAIREDFILE"), path));
    };
    // A mark document opened from its file, found damaged by the host.
    for (PDDoc doc : markDocs) {
        if (!doc || !(PDDocGetFlags(doc) & PDDocWasRepaired))
            continue;
        report(JobResDocumentPath(doc));
    }
    // A mark document made from a damaged file: that file is named.
    // A value the filled marks could not show (their variable stands as written): named once.
    auto made = [&](const std::vector<ImpoFileRef>& files) {
        for (const ImpoFileRef& ref : files) {
            report(ref.damagedSource.getPath());
            for (const std::wstring& value : ref.unshownValues)
                if (damagedMarksNamed.insert(L"\n" + value).second)
                    ImpoAlert::Error(TextWithName(
                        QVXProperties::Instance().GetString("IDS_ERR_MARKVALUE"), value));
        }
    };
    if (impoData.impoMethod == 2) {
        made(impoData.Template.Data.vFiles);
        return;
    }
    made(impoData.PrintLayout.vReferencedFiles);
    for (const ImpoLayoutParams& layout : impoData.vAlternativeLayouts)
        made(layout.vReferencedFiles);
}

void JobRes::closeDocuments(std::vector<PDDoc>& docs) {
    for (PDDoc doc : docs) {
        if (!doc)
            continue;
        DURING
        PDDocClose(doc);
        HANDLER
        END_HANDLER
    }
    docs.clear();
}

void JobRes::CloseMarkDocs() {
    DBG_TRACE_SCOPE("JobRes::CloseMarkDocs");
    closeDocuments(markDocs);
    // The writer's handles are gone with them.
    auto forget = [](ImpoLayoutParams& layout) {
        for (ImpoFileRef& ref : layout.vReferencedFiles)
            ref.documentHandle = nullptr;
    };
    forget(impoData.PrintLayout);
    for (ImpoLayoutParams& layout : impoData.vAlternativeLayouts)
        forget(layout);
}

void JobRes::GetSelectedPages(std::vector<int32_t>& out, int32_t pageCount) const {
    if (jobData.printRangeMode != 3) {
        out.clear();
        return;
    }
    for (auto [first, last] : jobData.vPrintRanges) {
        if (last == -1)
            last = pageCount;
        for (int32_t p = first; p <= last; ++p)
            out.push_back(p - 1);
    }
}

int32_t JobRes::GetNumPagesWithoutDocument() const {
    if (impoData.impoMethod == 2)
        return impoData.Template.Data.maxOrd + 1;
    if (impoData.impoMethod == 1)
        return impoData.templateCreationPages;
    return 2;
}

std::unique_ptr<std::map<std::wstring, std::wstring>>
JobRes::ReadParameterFile(const OSPath& path) {
    constexpr const char* kName = "VRTXJobRes::ReadParameterFile";
    DBG_TRACE_SCOPE(kName);
    FILE* file = std::fopen(path.nativePath().c_str(), "rb");
    if (!file) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Could not open component parameter file " << path.getPath() << ", state: 1");
        return nullptr;
    }
    auto map = std::make_unique<std::map<std::wstring, std::wstring>>();
    std::string line;
    auto takeLine = [&]() {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            return;
        size_t start = line.find_first_not_of('=');
        if (start == std::string::npos)
            start = line.size();
        const size_t end = line.find('=', start);
        std::wstring key, value;
        WStringAssignMultiByte(key, std::string_view(line).substr(start, end - start));
        if (end != std::string::npos && end + 1 < line.size())
            value = JDF::WString(line.substr(end + 1)).getWide();
        if (!map->emplace(key, value).second)
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Duplicate key '" << key << "' ignored.");
    };
    // Lines are read whole, however long.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            takeLine();
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty())
        takeLine();
    std::fclose(file);
    return map;
}
