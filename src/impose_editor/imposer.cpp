// The imposed sheets as PDF.
#include "impose_editor/imposer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/code_page.h"
#include "base/text_with_name.h"
#include "fpsdk/calls.h"
#include "impose_editor/caught_error.h"
#include "impose_editor/layout_pages_hooks.h"
#include "infra/dbg_client.h"
#include "jdf/wstring.h"
#include "pdf/cos/acr_util.h"
#include "toolui/vnqr_doc.h"
#include "view/qvx_properties.h"

namespace {

std::wstring text(const char* key) {
    return QVXProperties::Instance().GetString(key);
}

void closeQuietly(PDDoc doc) {
    DURING
    PDDocClose(doc);
    HANDLER
    END_HANDLER
}

} // namespace

Imposer::Imposer() {
    DBG_TRACE_SCOPE("Imposer::Imposer");
}

Imposer::~Imposer() {
    DBG_TRACE_SCOPE("Imposer::~Imposer");
    delete output_;
}

void Imposer::SetDocInfo(const std::wstring& creator, const std::wstring& producer,
                         const std::wstring& title) {
    creator_ = creator;
    producer_ = producer;
    title_ = title;
}

// The progress window's title: the sheet submitted, or the whole job.
void Imposer::SetProgressTitle(const ImposerProgress& progress, int32_t sheetIndex) const {
    if (!progress.setTitle)
        return;
    if (sheetIndex >= 0) {
        std::wstring t = text("IDS_DLG_PROGRESS_SUBMITSHEET");
        if (size_t at = t.find(L"%d"); at != std::wstring::npos)
            t.replace(at, 2, std::to_wstring(sheetIndex + 1));
        progress.setTitle(t);
    } else {
        progress.setTitle(text("IDS_DLG_PROGRESS_SUBMIT"));
    }
}

// The sheets of the result (the one at sheetIndex when it is not -1) with their placements;
// fileNumber: the number of the last sheet made, as the progress counts them.
bool Imposer::CreateSheets(const ImpoOutputRec& result, int32_t sides, double maxSize,
                           int32_t sheetIndex, int32_t& fileNumber) {
    // The placements take their room at once (grown by doubling, the list held up to twice
    // what it needs when the document starts to take the pages).
    size_t placements = 0;
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets)
            placements += (sheet.Front.vPlacedObjects.size() + sheet.Back.vPlacedObjects.size()) *
                          (proofColor ? 2 : 1);
    marks_.reserve(sheetIndex >= 0 ? 0 : placements);
    int32_t counter = 0;
    bool done = false;
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures) {
        for (const ImpoSheetRec& sheet : sig.vSheets) {
            if (sheetIndex >= 0 && counter != sheetIndex) {
                ++counter;
                continue;
            }
            if (!CreateSheet(sheet, sides, maxSize))
                return false;
            // Files are numbered as the progress counts them.
            fileNumber = counter + 1;
            ++counter;
            if (sheetIndex >= 0) {
                done = true;
                break;
            }
        }
        if (done)
            break;
    }
    return true;
}

// The placements onto the sheet document, in one copy run.
void Imposer::PlaceMarks(PDDoc doc, const ImposerProgress& progress) {
    const size_t n = marks_.size();
    // One copy run for all placements: what placed pages take from the same source objects
    // (fonts, images, colour spaces) is copied once and shared, as their source pages share
    // it, instead of once per placed page.
    size_t first = n, last = n;
    for (size_t k = 0; k < n; ++k)
        if (marks_[k].source) {
            first = std::min(first, k);
            last = k;
        }
    for (size_t k = 0; k < n; ++k) {
        const IP_Mark& m = marks_[k];
        if (m.source) {
            // The sheet's own record of its placements, by which the layout-pages
            // command takes the sheet apart.
            AddSheetEntry(doc, m.targetPage, m.mark, static_cast<int32_t>(k));
            // A mark page placed on every sheet is one form of the document; each content
            // page keeps a form of its own, which the layout-pages command takes apart.
            output_->AddPageContent(*m.source, m.sourcePage, m.targetPage, m.clipRect, m.matrix,
                                    {.open = k == first, .close = k == last},
                                    m.mark ? PDFTool::FormCache::Use : PDFTool::FormCache::Bypass);
            output_->CopyOutputIntents(*m.source);
        } else {
            output_->AddProofRect(m.targetPage, m.proofRect, nullptr, 1.0, 1.0, 0.0);
        }
        if (progress.setProgress)
            progress.setProgress(static_cast<int>(k * 100 / n));
    }
}

// The sheet document written beside the others under a name of its own (a number added while
// the name is taken) and closed. False with the error text when it could not be written.
bool Imposer::SaveOutput(PDDoc doc, int32_t sides, int32_t sheetIndex, int32_t fileNumber) {
    constexpr const char* kName = "Imposer::Create";
    std::wstring suffix = L"-";
    if (sides & 1)
        suffix += L"F";
    if (sides & 2)
        suffix += L"B";
    std::wstring name = baseName + suffix;
    if (sheetIndex >= 0)
        name += std::to_wstring(fileNumber);
    OSPath path(outputFolder, name + L".pdf");
    for (int n = 1; path.exists(); ++n)
        path = OSPath(outputFolder, name + L"_" + std::to_wstring(n) + L".pdf");
    bool saved = false;
    ASErrorCode saveError = 0;
    ASPathName target = nullptr;
    try {
        target = ACRUtil::CreateASPathName(path.getPath());
        void* monitorData = nullptr;
        ASProgressMonitor monitor = AVAppGetDocProgressMonitor(&monitorData);
        PDDocSave(doc, 0x31, target, ASGetDefaultFileSys(), monitor, monitorData);
        saved = true;
    } catch (const ASHostError& e) {
        saveError = e.code();
    } catch (...) {
        // Whatever went wrong, the document is closed below and the failure reported.
    }
    if (target)
        ASFileSysReleasePath(ASGetDefaultFileSys(), target);
    delete output_;
    output_ = nullptr;
    closeQuietly(doc);
    // A save that fails is a failed output, never a quiet one: the user hears which file
    // could not be written and why, so the folder or the disk can be put right.
    if (!saved) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Cannot save " << path.getPath());
        errorText_ = TextWithName(text("IDS_ERR_SAVESHEETS"), path.getPath());
        if (const std::wstring reason = CaughtError::HostText(saveError); !reason.empty())
            errorText_ += L" (" + reason + L")";
        return false;
    }
    writtenFile_ = path;
    return true;
}

// The sheet document opened in a window of the host, which holds it from then on.
bool Imposer::OpenInHost(PDDoc doc) {
    constexpr const char* kName = "Imposer::Create";
    AVDoc view = nullptr;
    DURING
    const JDF::WString utf16(title_);
    ASText title =
        ASTextFromUnicode(reinterpret_cast<const ASUns16*>(utf16.c_str()), kUTF16HostEndian);
    view = AVDocOpenFromPDDoc(doc, title);
    ASTextDestroy(title);
    HANDLER
    view = nullptr;
    END_HANDLER
    delete output_;
    output_ = nullptr;
    if (!view) {
        errorText_ = text("IDS_ERR_UNKNOWN");
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Cannot open AVDoc from PDDoc");
        closeQuietly(doc);
        return false;
    }
    // The window holds the document now.
    PDDocRelease(doc);
    return true;
}

bool Imposer::Create(const std::vector<VNQRDoc*>& sources, int32_t contentCount,
                     const ImpoOutputRec& result, double maxSize, const ImposerProgress& progress,
                     Output output, int32_t sheetIndex) {
    const bool showInHost = output == Output::HostWindow;
    constexpr const char* kName = "Imposer::Create";
    DBG_TRACE_SCOPE(kName);
    PDDoc doc = PDDocCreate();
    output_ = new VNQRDoc(doc);
    output_->SetDocInfo(creator_, producer_, title_);
    SetProgressTitle(progress, sheetIndex);
    marks_.clear();
    sources_ = &sources;
    contentCount_ = contentCount;
    pageIndex_ = -1;
    const int32_t sides = result.sidesCode;
    auto fail = [&]() {
        delete output_;
        output_ = nullptr;
        closeQuietly(doc);
        return false;
    };
    int32_t fileNumber = 0;
    try {
        if (!CreateSheets(result, sides, maxSize, sheetIndex, fileNumber))
            return fail();
        if (resultRead)
            resultRead();
        PlaceMarks(doc, progress);
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unhandled exception when creating sheets");
        errorText_ = text("IDS_ERR_UNKNOWN");
        return fail();
    }
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    if (major < 8)
        for (int32_t i = 0; i < PDDocGetNumPages(doc); ++i)
            output_->SetPageOpacity(i, 1.0);

    if (!showInHost)
        return SaveOutput(doc, sides, sheetIndex, fileNumber);
    return OpenInHost(doc);
}

bool Imposer::CreateSheet(const ImpoSheetRec& sheet, int32_t sides, double maxSize) {
    DBG_TRACE_SCOPE("Imposer::CreateSheet");
    const double* r = sheet.Front.surfaceRect;
    if (r[2] - r[0] > maxSize || r[3] - r[1] > maxSize) {
        errorText_ = text("IDS_ERR_SUBSTSIZE");
        return false;
    }
    for (int side = 0; side < 2; ++side) {
        if (!(sides & (1 << side)))
            continue;
        const ImpoSurfaceRec& surface = side == 0 ? sheet.Front : sheet.Back;
        if (output_->CreatePage(r, pageIndex_) < 0) {
            errorText_ = text("IDS_ERR_UNKNOWN");
            return false;
        }
        AddProofColorMarks(surface);
        for (const PlacedObjectRec& o : surface.vPlacedObjects)
            // A mark without a mark document has nothing to place: its index would otherwise
            // name the last content document.
            CreateMark(o, o.markFlag ? (o.fileIndex < 0 ? -1 : o.fileIndex + contentCount_)
                                     : o.Details.resolvedFile);
        ++pageIndex_;
    }
    return true;
}

void Imposer::AddProofColorMarks(const ImpoSurfaceRec& surface) {
    if (!proofColor)
        return;
    for (const ImpoRect& block : surface.vCutBlocks) {
        IP_Mark m;
        std::copy(block.begin(), block.end(), m.proofRect);
        m.targetPage = pageIndex_ + 1;
        marks_.push_back(m);
    }
}

void Imposer::CreateMark(const PlacedObjectRec& object, int32_t sourceIndex) {
    DBG_TRACE_SCOPE("Imposer::CreateMark");
    if (!sources_ || sourceIndex < 0 || sourceIndex >= static_cast<int32_t>(sources_->size()))
        return;
    IP_Mark m;
    m.source = (*sources_)[static_cast<size_t>(sourceIndex)];
    // A mark file without a document draws nothing (a null source would be a proof outline).
    if (!m.source)
        return;
    std::copy(object.rect, object.rect + 4, m.clipRect);
    std::copy(object.clipRect, object.clipRect + 4, m.proofRect);
    std::copy(object.ctm, object.ctm + 6, m.matrix);
    m.targetPage = pageIndex_ + 1;
    if (object.markFlag) {
        m.sourcePage = object.ord;
        m.mark = true;
        marks_.push_back(m);
        return;
    }
    m.sourcePage = object.Details.resolvedPage;
    marks_.push_back(m);
    if (proofColor) {
        IP_Mark outline = m;
        outline.source = nullptr;
        marks_.push_back(outline);
    }
}
