// The template reader of the parser: a template job's mark documents, layers and layout
// contents from its imposition template, the sizes taken from the template's contents box,
// and the classification of mark documents by their reserved names.
#include "imposition/impo_data_parser.h"

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/layout_modification_params.h"
#include "jobticket/up_exception.h"

using JDF::WString;

namespace RIRI {

namespace {

constexpr const char* kImpoTemplateData = "ImpoDataParser::getImpoTemplateData";

// The general file record has no fields of its own for these values, so the mapping is fixed by
// slot: MIME type in spareText, first and last page in spareInts, side in spareText2, URL in
// Details.texts[0]. Code that reads the record has to use the same slots, so a change here must be
// matched there.
ImpoFileRef impoFileRefOf(const ReferencedFileRec& entry) {
    ImpoFileRef file;
    file.path = entry.path;
    file.spareText = entry.mimeType;
    file.spareInts[0] = entry.firstPage;
    file.spareInts[1] = entry.lastPage;
    file.spareInt2 = entry.docIndex; // the third page value; spareInt is the page offset
    file.spareText2 = entry.side;
    file.Details.texts[0] = entry.url;
    file.markType = -1;
    file.pdfMarkIndex = -1;
    file.damagedSource = entry.damagedSource;
    file.source = entry.source;
    file.madeByReader = entry.madeByReader;
    file.unshownValues = entry.unshownValues;
    return file;
}

// Acts only on a size named FromSCB and leaves any other name as it is. The name is kept
// afterwards, so another template read can size the same entry again. With w 2000 and h 1400 the
// dimension becomes 2000 by 1400 and the printable area 0, 0, 2000, 1400, that is, the whole sheet
// with no margin.
void setImpoSizeFromSCB(MediaSize& size, double w, double h) {
    if (size.name != L"FromSCB")
        return;
    size.dimension[0] = w;
    size.dimension[1] = h;
    const double box[4] = {0, 0, w, h};
    std::copy(box, box + 4, size.printableArea);
}

} // namespace

// Returns 1 when a template was read and 0 when only the mark parameters were; a failed template
// read leaves by exception, not by a return code. The file lists are emptied first because
// readTemplate appends to vFiles, so a second run on the same record would otherwise list each
// mark document twice.
int32_t ImpoDataParser::getImpoTemplateData(ImpoDataRec& record, const JobDataRec& job,
                                            std::wstring templateText) {
    DBG_TRACE_SCOPE(kImpoTemplateData);
    // Calling front() on an empty vector is undefined, so a job without documents gets an empty
    // path instead. Only the mark parameter branch uses it.
    const OSPath reference =
        job.vDocuments.empty() ? OSPath() : OSPath(job.vDocuments.front().localPath);
    ImpoLayoutParams& L = record.PrintLayout;
    L.vReferencedFiles.clear();
    L.numReferencedFiles = 0;
    record.Template.Data.vFiles.clear();
    record.Template.Data.vMissingFiles.clear();
    record.Template.Data.numFiles = 0;
    if (record.impoMethod == 2)
        return readTemplate(record, job, templateText);
    readMarkParameters(record, job, reference);
    return 0;
}

// The steps depend on their order: the ticket is opened, its sheets are counted, the mark
// documents are listed, the layers are read, and only then are the contents taken, because that
// last step needs both the mark list and the referenced documents.
int32_t ImpoDataParser::readTemplate(ImpoDataRec& record, const JobDataRec& job,
                                     const std::wstring& templateText) {
    KvPDF_Reader& r = reader();
    ImpoTemplateRef& T = record.Template;
    // Opening stands before the try, so the clean-up in the catch block runs only for a ticket
    // that did open. A failed open leaves with vFiles still empty.
    openTemplate(T, job, templateText);
    try {
        checkTemplateSheets(r);
        // When mark documents are skipped, both lists stay empty and numFiles becomes 0;
        // takeTemplateContents passes the same switch on, so the mark objects are skipped as well.
        if (!skipMarkDocuments) {
            for (const ReferencedFileRec& entry : r.getJT_ReferencedMarkDocumentFiles())
                T.Data.vFiles.push_back(impoFileRefOf(entry));
            T.Data.vMissingFiles = r.getJT_UnresolvedMarkDocumentURLs();
        }
        T.Data.numFiles = static_cast<int32_t>(T.Data.vFiles.size());

        // Two separate answers come back: the return value says whether the layout could be read
        // at all, and the argument carries the flag that decides below whether layers are read.
        // Only a false return value is an error.
        bool first = false;
        if (!r.getJT_FirstSignature(first))
            throwEngineError(L"Unable to get Layout or PrintLayout data from Imposition Template",
                             kImpoTemplateData, __LINE__);
        std::vector<ImpoDocumentRec> referenced;
        if (!first)
            readTemplateLayers(r, T, referenced);
        takeTemplateContents(r, T, record.PrintLayout, referenced);
    } catch (...) {
        // A job that fails keeps none of the marks files its reading made.
        removeReaderMarkFiles(T.Data.vFiles);
        // The reader has to be closed on the failing path as well as on the normal one, since
        // openTemplate obtains it through the same reader() call. The bare throw then passes on
        // the original exception with its type unchanged.
        r.closeJT();
        throw;
    }
    r.closeJT();
    return 1;
}

// Three sources are tried in a fixed order: ticket text, then the job's document reference, then
// the template file. The first one present decides alone; if it fails to open, the next is not
// tried, so a bad text is never replaced by the file.
void ImpoDataParser::openTemplate(const ImpoTemplateRef& T, const JobDataRec& job,
                                  const std::wstring& templateText) {
    KvPDF_Reader& r = reader();
    if (!templateText.empty()) {
        if (!r.openJT(OSPath(), WString(templateText)))
            throwEngineError(L"Unable to get input data from Imposition Template",
                             kImpoTemplateData, __LINE__);
    } else if (job.reference) {
        // The document must be set before openJT, which is then called with an empty path and an
        // empty text and so has nothing else to read from.
        if (!r.setJDFDoc(job.reference, T.Template.path))
            throwEngineError(L"Unable to set JDF Document reference", kImpoTemplateData,
                             __LINE__);
        if (!r.openJT(OSPath(), WString()))
            throwEngineError(
                L"Unable to get input data from Imposition Template (from JDF Document reference)",
                kImpoTemplateData, __LINE__);
    } else {
        const std::wstring& file = T.Template.path.getPath();
        // The word none counts as no path at all. Testing it before isFile gives a missing path
        // its own message instead of the general one for a file that can't be opened.
        if (file.empty() || file == L"none") {
            DBG_TRACE(DBG::LEVEL_ERROR, kImpoTemplateData,
                      "Missing Path to Imposition Template for read access");
            DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoTemplateData,
                      "(Currently only Imposition Template file support in this version)");
            throw UPException(UPException::VIZIVEZCL_ERROR,
                              "Missing Path to Imposition Template for read access",
                              kImpoTemplateData, __LINE__,
                              UPException::typeNameOf(UPException::VIZIVEZCL_ERROR));
        }
        // A template is a ticket file; a folder would open as a mark folder.
        if (!T.Template.path.isFile() || !r.openJT(T.Template.path, WString()))
            throwEngineError(L"Unable to get input data from Imposition Template",
                             kImpoTemplateData, __LINE__);
    }
}

void ImpoDataParser::checkTemplateSheets(KvPDF_Reader& r) {
    // Counted before anything is filled or read of the sheets.
    int signatures = 0;
    r.getJT_LayoutNumSignatures(signatures);
    // The sum is 64 bits wide so that adding up many int counts can't overflow before the check
    // sees it. Signatures with 4, 4 and 2 sheets give 10.
    int64_t sheets = 0;
    for (int i = 0; i < signatures; ++i) {
        WString name;
        // The name isn't used, but the call is needed: getJT_SignatureNumSheets takes no index and
        // reports on the signature selected here. Without it each pass would not count its own
        // signature.
        r.getJT_LayoutSignature(i, name);
        int n = 0;
        r.getJT_SignatureNumSheets(n);
        sheets += n;
    }
    checkImpoTemplateSheets(sheets, kImpoTemplateData);
}

// The ticket's own layer list wins, and referenced then stays empty. Without one, only a template
// named EmbeddedLayout has its layers built from the part versions of its referenced files.
// Versions DE, empty, EN, DE give four referenced documents but two layers, DE and EN, in the
// order first met.
void ImpoDataParser::readTemplateLayers(KvPDF_Reader& r, ImpoTemplateRef& T,
                                        std::vector<ImpoDocumentRec>& referenced) {
    T.Data.vLayers = r.getJT_LayoutLayerListDetails();
    if (!T.Data.vLayers.empty()) {
        if (T.Data.vLayers.front().levelName.empty())
            DBG_TRACE(DBG::LEVEL_INFO, kImpoTemplateData,
                      "Created Layout LayerList to support 'old' 2008 Versioning");
        return;
    }
    if (T.Template.name != L"EmbeddedLayout")
        return;
    WString pageList;
    bool tiff = false;
    for (const ReferencedFileRec& f : r.getJT_ReferencedFiles(pageList, tiff)) {
        ImpoDocumentRec d;
        d.url = f.url;
        d.localPath = f.path;
        d.localPathText = f.path.getPath();
        d.pageRanges = {{f.firstPage, f.lastPage}};
        d.version = f.partVersion;
        // Added before the version test, so a file without a part version still counts as a
        // referenced document and merely brings no layer.
        referenced.push_back(d);
        // A referenced file's part version is its layer.
        if (f.partVersion.empty())
            continue;
        bool known = false;
        for (const ImpoLayerInfo& layer : T.Data.vLayers)
            if (layer.name == f.partVersion) {
                known = true;
                break;
            }
        if (!known) {
            ImpoLayerInfo layer;
            layer.name = f.partVersion;
            T.Data.vLayers.push_back(layer);
            DBG_TRACE(DBG::LEVEL_INFO, kImpoTemplateData,
                      "Added Layer '" << f.partVersion << "' to Layout LayerList");
        }
    }
}

// The contents record goes in holding the mark documents found so far and comes back completed;
// the template record is then updated from it. Sizes are handled last because W and H have their
// values only after the reader has run.
void ImpoDataParser::takeTemplateContents(KvPDF_Reader& r, ImpoTemplateRef& T, ImpoLayoutParams& L,
                                          const std::vector<ImpoDocumentRec>& referenced) {
    ImpoLayoutContents contents;
    // This has to stay a copy. If reading the contents throws, the catch block in readTemplate
    // still needs the list in T.Data.vFiles to remove the mark files made by the reader.
    contents.vMarkDocuments = T.Data.vFiles;
    contents.numMarkDocuments = T.Data.numFiles;
    double W = 0, H = 0;
    // Starts from the present orientation, so a reader that leaves the argument alone changes
    // nothing.
    int orientation = L.spreadOrientation;
    r.getJT_LayoutContents(contents, WString(T.Data.templateType), referenced, W, H, orientation,
                           layoutContentsFlag != 0 ? KvPDF_Base::RendererFields::Read
                                                   : KvPDF_Base::RendererFields::Skipped,
                           skipMarkDocuments != 0 ? KvPDF_Base::MarkObjects::Skipped
                                                  : KvPDF_Base::MarkObjects::Read);
    L.spreadOrientation = orientation;
    T.Data.vFiles = contents.vMarkDocuments;
    T.Data.vMarksOutside = std::move(contents.vMarksOutside);
    // Counted again because the list that came back may differ in length from the one handed in.
    T.Data.numFiles = static_cast<int32_t>(T.Data.vFiles.size());
    T.Data.maxOrd = contents.maxOrd;
    T.Data.Sig.vSheets = std::move(contents.vSheets);
    T.Data.Sig.numSheets = contents.numSheets;
    T.Data.Sig.numSurfaces = contents.numSurfaces;
    T.Data.flag = contents.pagesFromDocuments ? 1 : 0;

    // Sizes the template leaves to its sheets' contents boxes take them.
    if (L.ExposingWindow.name == L"FromSCB" && L.ExposingWindow.sizeName == L"FromSCB") {
        L.ExposingWindow.width = W;
        L.ExposingWindow.height = H;
    }
    for (MediaSize* size : {&L.Media.Body, &L.Media.Cover, &L.Media.Insert, &L.Media.Insert1})
        setImpoSizeFromSCB(*size, W, H);
    // The media types hold their own copies of the dimensions, so updating the four sizes above
    // does not reach them. They are matched by resource name.
    for (MediaTypeRec& type : L.Media.theMConfigInfo.vMediaTypes)
        if (type.Resource.name == L"FromSCB") {
            type.dimension[0] = W;
            type.dimension[1] = H;
            const double box[4] = {0, 0, W, H};
            std::copy(box, box + 4, type.printableArea);
        }
}

// The base name must match exactly. A prefix test would take ZUD_CutBlock for ZUD_Cut as well. On
// a match, ZUD_Cut.pdf goes to ~ZUD_Cut.pdf in the temporary folder if one is set; otherwise, with
// a reference Job7.pdf, to Job7_ZUD_Cut.pdf beside that reference.
bool ImpoDataParser::classify(const wchar_t* reservedName, const char* function,
                              const wchar_t* found, OnMiss onMiss, const OSPath& reference,
                              const OSPath& document, OSPath& destination) {
    DBG_TRACE_SCOPE(function);
    if (document.getBaseName() != reservedName) {
        if (onMiss == OnMiss::ClearDestination)
            destination = OSPath();
        return false;
    }
    DBG_TRACE(DBG::LEVEL_VERBOSE, function, found);
    if (!tempFolder.getPath().empty())
        destination = OSPath(tempFolder, L"~" + document.getFileName());
    else
        destination = OSPath(reference.getDirectory(),
                             reference.getBaseName() + L"_" + document.getFileName());
    return true;
}

// A miss empties destination. A caller that tries several of these tests on one variable must
// therefore stop at the first match, or the next test wipes the path just found.
bool ImpoDataParser::IsCutMark(OSPath reference, const OSPath& document, OSPath& destination) {
    return classify(L"ZUD_Cut", "ImpoDataParser::IsCutMark",
                    L"Found Cut Mark - Setup Destination Path for Variable Content File ...",
                    OnMiss::ClearDestination, reference, document, destination);
}

bool ImpoDataParser::IsCutBlockCutMark(OSPath reference, const OSPath& document,
                                       OSPath& destination) {
    return classify(
        L"ZUD_CutBlock", "ImpoDataParser::IsCutBlockCutMark",
        L"Found CutBlock Cut Mark - Setup Destination Path for Variable Content File ...",
        OnMiss::ClearDestination, reference, document, destination);
}

bool ImpoDataParser::IsFoldMark(OSPath reference, const OSPath& document, OSPath& destination) {
    return classify(L"ZUD_Fold", "ImpoDataParser::IsFoldMark",
                    L"Found Fold Mark - Setup Destination Path for Variable Content File ...",
                    OnMiss::ClearDestination, reference, document, destination);
}

bool ImpoDataParser::IsCollatingMark(OSPath reference, const OSPath& document,
                                     OSPath& destination) {
    return classify(L"ZUD_Collating", "ImpoDataParser::IsCollatingMark",
                    L"Found Collating Mark - Setup Destination Path for Variable Content File ...",
                    OnMiss::ClearDestination, reference, document, destination);
}

bool ImpoDataParser::IsTextMark(OSPath reference, const OSPath& document, OSPath& destination) {
    return classify(L"ZUD_JobInfo", "ImpoDataParser::IsTextMark",
                    L"Found Text Mark - Setup Destination Path for Variable Content File ...",
                    OnMiss::ClearDestination, reference, document, destination);
}

// From here on a miss leaves destination as it was, so only the return value tells whether the
// path belongs to this document. The reserved name is the one setImpoLayoutDefaults gives the
// colour bar.
bool ImpoDataParser::IsControlStripMark(OSPath reference, const OSPath& document,
                                        OSPath& destination) {
    return classify(
        L"ZUD_DensityStrip", "ImpoDataParser::IsControlStripMark",
        L"Found Control Strip Mark - Setup Destination Path for Variable Content File ...",
        OnMiss::KeepDestination, reference, document, destination);
}

bool ImpoDataParser::IsColorpickerMark(OSPath reference, const OSPath& document,
                                       OSPath& destination) {
    return classify(
        L"ZUD_Colorpicker", "ImpoDataParser::IsColorpickerMark",
        L"Found Colorpicker Mark - Setup Destination Path for Variable Content File ...",
        OnMiss::KeepDestination, reference, document, destination);
}

bool ImpoDataParser::IsRegisterMark(OSPath reference, const OSPath& document,
                                    OSPath& destination) {
    return classify(L"ZUD_Register", "ImpoDataParser::IsRegisterMark",
                    L"Found Register Mark - Setup Destination Path for Variable Content File ...",
                    OnMiss::KeepDestination, reference, document, destination);
}

bool ImpoDataParser::IsPullLayMark(OSPath reference, const OSPath& document,
                                   OSPath& destination) {
    return classify(L"ZUD_PullLay", "ImpoDataParser::IsPullLayMark",
                    L"Found PullLay Mark - Setup Destination Path for Variable Content File ...",
                    OnMiss::KeepDestination, reference, document, destination);
}

bool ImpoDataParser::IsSheetLayMark(OSPath reference, const OSPath& document,
                                    OSPath& destination) {
    return classify(L"ZUD_SheetLay", "ImpoDataParser::IsSheetLayMark",
                    L"Found SheetLay Mark - Setup Destination Path for Variable Content File ...",
                    OnMiss::KeepDestination, reference, document, destination);
}

} // namespace RIRI
