// The reading form of the parser: the job ticket's imposition parameters in their fixed order
// into the record, a value replacing a member only where the ticket gives one.
#include "imposition/impo_data_parser.h"

#include <algorithm>
#include <filesystem>

#include "imposition/impo_layout_modification.h"
#include "imposition/impo_standard_layout.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/layout_modification_params.h"
#include "jobticket/page_distribution.h"
#include "jobticket/up_exception.h"

using JDF::WString;

namespace RIRI {

namespace {

constexpr const char* kImpoReadGet = "ImpoDataParser::get";
// Deeper nesting of inline templates than this is refused as well.
constexpr std::size_t kImpoMaxTemplateDepth = 16;

// An empty text counts as not given, so the member keeps what the record already held, such as a
// default or a value read earlier.
void setIfGiven(std::wstring& member, const WString& text) {
    if (!text.empty())
        member = text.getWide();
}

// Marks a size as unknown: -1 stands in for every measure, and such a size fails the tests for a
// width and height above zero that decide elsewhere in the parser whether a measure can be used.
void setImpoFromSCB(MediaSize& size) {
    size.name = L"FromSCB";
    size.dimension[0] = size.dimension[1] = -1;
    std::fill(size.printableArea, size.printableArea + 4, -1.0);
}

// Reads the layout modification; the first double (format adjustment) is returned.
double readImpoLayoutModification(KvPDF_Reader& reader, LayoutModificationRec& record) {
    LayoutModificationParams params;
    double adjustment = 0, height = 0;
    bool rotationGiven = false;
    // The height and the rotation flag are filled because the call takes them, but neither leaves
    // this function. The record gets its values from params, and the adjustment goes back to the
    // caller.
    reader.getJT_LayoutModificationParams(params, adjustment, height, rotationGiven,
                                          KvPDF_Base::LargeMedia::Read);
    impoLayoutModificationRec(params, record);
    return adjustment;
}

// A scheme with a cell for each place of one side only (a one-sided scheme) has no back for
// two-sided saddle stitching: the backs took the front's pages again and the rest of the job
// was left off the sheets. Perfect binding and one-sided work fill such a scheme side by side,
// and a scheme of one cell takes the pages one by one.
void refuseFrontOnlySaddle(const ImpoLayoutParams& L) {
    // Tells a one-sided scheme by counting: a 2 x 1 scheme has 2 places, so 2 pages or fewer mean
    // no back and the job is refused, while 4 pages pass. It needs the distribution type, the
    // spread type and the filled page cells, so it runs after all three have been read.
    const FoldingSchemaRec& schema = L.FoldingSchema;
    // The cast comes before the multiplication, so the product is formed in 64 bits and a large
    // grid from the ticket cannot overflow it.
    const int64_t places = static_cast<int64_t>(schema.numberUpX) * schema.numberUpY;
    if (L.pageDistributionType != PageDistribution::kSaddleStitched || L.spreadType != 2 ||
        places < 2 || static_cast<int64_t>(schema.pages.size()) > places)
        return;
    const std::string text =
        "Unsupported 'Sides' attribute found: " +
        std::string(L.spreadAxis == 1 ? "TwoSidedFlipX" : "TwoSidedFlipY") +
        " (the folding scheme '" + DBG::toNarrow(schema.name) + "' of " +
        std::to_string(schema.numberUpX) + " x " + std::to_string(schema.numberUpY) + " has " +
        std::to_string(schema.pages.size()) +
        " pages, one side only; two-sided saddle stitching needs its back too)";
    DBG_TRACE(DBG::LEVEL_WARNING, kImpoReadGet, DBG::narrow(text));
    throw UPException(UPException::JDF_ERROR, text, kImpoReadGet, __LINE__,
                      UPException::typeNameOf(UPException::JDF_ERROR));
}

// A value of the ticket the engine cannot impose: the job is refused with it, and why.
[[noreturn]] void refuseImpoValue(const std::string& attribute, const std::string& value,
                                  const std::string& why) {
    // The reason goes in brackets and is dropped with them when empty: a StackDepth of -3 without
    // a reason reads "Unsupported 'StackDepth' attribute found: -3".
    const std::string text = "Unsupported '" + attribute + "' attribute found: " + value +
                             (why.empty() ? "" : " (" + why + ")");
    DBG_TRACE(DBG::LEVEL_WARNING, kImpoReadGet, DBG::narrow(text));
    throw UPException(UPException::JDF_ERROR, text, kImpoReadGet, __LINE__,
                      UPException::typeNameOf(UPException::JDF_ERROR));
}

bool isImpoFileURLText(const std::wstring& text) {
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test that does not scan the rest of a long inline template.
    return text.rfind(L"file://", 0) == 0 || text.rfind(L"File://", 0) == 0 ||
           text.rfind(L"FILE://", 0) == 0;
}

} // namespace

// Reads in one of three ways: an external template fills the record through a nested parser, a
// Layout inside the ticket makes the ticket its own template, and otherwise the separate
// parameters are read step by step. Every path that returns gives true; a ticket that is refused
// leaves by an exception, and by then the record may be partly filled.
bool ImpoDataParser::get(KvPDF_Reader& reader, ImpoDataRec& record, JobDataRec& job,
                         int32_t option) {
    DBG_TRACE_SCOPE(kImpoReadGet);
    ImpoLayoutParams& L = record.PrintLayout;
    DataParser::get(reader, job, option != 0 ? Documents::Read : Documents::Kept);

    WString layoutText;
    // With a Layout the media are not taken from the ticket's media configuration, so readMedia is
    // skipped and placeholders are put in.
    if (reader.hasJT_Layout(layoutText)) {
        for (MediaSize* size : {&L.Media.Body, &L.Media.Cover, &L.Media.Insert, &L.Media.Insert1})
            setImpoFromSCB(*size);
        L.Media.theMConfigInfo.vMediaTypes.clear();
        // Three types are made from the four sizes, Insert1 getting none of its own. The list
        // therefore has three entries, and the fallback and the clamping of the assignments below
        // do not apply.
        for (const MediaSize* size : {&L.Media.Body, &L.Media.Cover, &L.Media.Insert}) {
            MediaTypeRec type;
            type.Resource.name = size->name;
            type.Resource.identifier = L"-1";
            type.dimension[0] = type.dimension[1] = -1;
            std::fill(type.printableArea, type.printableArea + 4, -1.0);
            L.Media.theMConfigInfo.vMediaTypes.push_back(type);
        }
    } else {
        readMedia(reader, L);
    }

    // Media assignment.
    ImpoMediaRec& media = L.Media;
    // The count is taken from the list again because readMedia drops media without a usable size
    // and, when the ticket has none, leaves the earlier list in place. Three media in the ticket,
    // one of them 0 wide, give 2 here.
    media.numMediaTypes = static_cast<int32_t>(media.theMConfigInfo.vMediaTypes.size());
    reader.getJT_MAssignCoverMedium(media.theMAssign[0]);
    reader.getJT_MAssignInsert(media.theMAssign[1]);
    // Both insert places share one assignment of the ticket, so the copy has to follow the reading
    // of the first.
    media.theMAssign[2] = media.theMAssign[1];
    const int32_t n = media.numMediaTypes;
    // Without any medium the three assignments fall back to 0, and the sizes and the exposing
    // window take the placeholder name, so no name of an earlier medium stays behind.
    if (n < 1) {
        std::fill(media.theMAssign, media.theMAssign + 3, 0);
        for (MediaSize* size : {&media.Body, &media.Cover, &media.Insert, &media.Insert1})
            size->name = L"FromSCB";
        L.ExposingWindow.name = L"FromSCB";
        L.ExposingWindow.sizeName = L"FromSCB";
    } else if (n <= 2) {
        // Brings an assignment that points past a short list back to its last entry: with two
        // types an index of 2 becomes 1, and with one type all three become 0.
        for (int i = 0; i < 3; ++i)
            media.theMAssign[i] = std::min(media.theMAssign[i], n - 1);
    }
    reader.getJT_MAssignCover(media.theMAssign[3]);

    // Read here although readSchemaAndMasterPages reads it again, because the external template
    // and the embedded Layout both return before that step. The adjustment is dropped here; the
    // later reading is the one that uses it.
    readImpoLayoutModification(reader, record.LayoutModification);
    // The nested parser has worked on this same record, so nothing more of the outer ticket is
    // read afterwards. What was read above stays unless the template replaced it.
    if (readExternalTemplate(reader, record, job))
        return true;

    // The local starts from the member, so a ticket that is silent keeps the present setting. This
    // has to come before readSpreadAndSignature, which leaves the signature margins alone for a
    // page proof.
    bool pageProof = L.pageProofer != 0;
    reader.getJT_ToolType_RendererPageProof(pageProof);
    L.pageProofer = pageProof ? 1 : 0;
    WString layoutName;
    ImpoTemplateRef& T = record.Template;
    if (reader.hasJT_Layout(layoutName)) {
        T.Data.titleSuffix = layoutName.getWide();
        DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoReadGet,
                  "Found Layout. Reconfiguring for Template based imposition method...");
        // The imposition is switched to the template method, with the job ticket itself as the
        // template file. The spread, marks and folding parameters are not read on this path.
        record.impoMethod = 2;
        T.Data.templateType = L"FromT";
        T.Template.identifier = L"-1";
        T.Template.name = L"EmbeddedLayout";
        T.creepMode = L"off";
        T.Template.path = job.jobTicketPath;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoReadGet,
                  "<<< Template Imposition Parameter for Layout processing >>>"
                      << "\nImposition Template Resource ID: " << T.Template.identifier
                      << "\nImposition Template Resource Name: " << T.Template.name
                      << "\nImposition Template Resource Path: " << T.secondPath.getPath()
                      << "\nImposition Template File Name: " << T.Template.path.getPath()
                      << "\nTemplate Type: " << T.Data.templateType
                      << "\nCreep Mode: " << T.creepMode << "\nCreep Value: " << T.creepValue);
        return true;
    }
    // Drops a template file left from an earlier reading; on this path the path is set again
    // further down if a folder for the template is known.
    T.Template.path = OSPath();
    ImpoMarksParams& marks = L.Marks;
    // Clears the mark names that came with the record. It has to precede readMarks, where a name
    // given by the ticket can still fill these members, and where the mark mode is then forced to
    // 0.
    if (skipMarkDocuments) {
        marks.InfoText.infoTextMethod.clear();
        marks.ColorBar.name.clear();
        marks.ColorPickerStrip.name.clear();
        marks.registerMarkPlacement.clear();
        marks.PullLay.type.clear();
    }

    const WString trimSizeName = reader.getJT_TrimSizeName();
    // The list may be empty, and front() on an empty vector is undefined. The name goes to the
    // first page alone, and a list of master pages in the ticket replaces it later.
    if (!trimSizeName.empty() && !L.vMasterPages.empty())
        L.vMasterPages.front().sizeName = trimSizeName.getWide();
    setIfGiven(L.signatureBleedMode, reader.getJT_SignatureBleedMode());
    setIfGiven(L.signatureMarginMode, reader.getJT_SignatureMarginMode());

    // The bit is added when print ranges exist and is not taken away here when there are none.
    if (!job.vPrintRanges.empty())
        record.optionsFlags |= 0x1;
    int method = record.impoMethod, creationPages = record.templateCreationPages;
    bool creation = record.templateCreationMode != 0;
    reader.getJT_ImpositionMethod(method, creation, creationPages);
    record.impoMethod = method;
    record.templateCreationMode = creation ? 1 : 0;
    record.templateCreationPages = creationPages;

    // The order of these steps matters: the folding step further down relies on the spread type,
    // the grid and the page distribution read here, and on the colour bar flags and PDF marks from
    // readMarks.
    readSpreadAndSignature(reader, record);
    readMarks(reader, record, job);

    // Template type and the locations of the two templates.
    T.Data.templateType = reader.getJT_TemplateType().getWide();
    if (!T.secondPath.getPath().empty()) {
        DBG_TRACE(DBG::LEVEL_TEST, kImpoReadGet,
                  "Using the Imposition Template Resource Location Information from JT. Path: "
                      << T.secondPath.getPath() << " Name: " << T.Template.name);
        // Folder and name are kept apart in the record and joined here, after the path was cleared
        // above.
        T.Template.path = OSPath(T.secondPath, T.Template.name);
    }
    if (!L.MarksRef.path.getPath().empty()) {
        DBG_TRACE(DBG::LEVEL_TEST, kImpoReadGet,
                  "Using the (Param) Imposition Template Resource Location Information from JT. "
                  "Path: "
                      << L.MarksRef.path.getPath() << " Name: " << L.MarksRef.name);
        // Joined before the test for existence that follows, so a folder named by the ticket but
        // not present on disk is replaced as well.
        L.markDocumentDirectory = OSPath(L.MarksRef.path, L.MarksRef.name);
    }
    // Without a parameter template the run's own folder stands in, never the shared one.
    if (L.markDocumentDirectory.getPath().empty() || !L.markDocumentDirectory.exists())
        L.markDocumentDirectory = tempFolder;

    readSchemaAndMasterPages(reader, record);
    // Comes last because the grid and the scheme are not settled until readSchemaAndMasterPages
    // has chosen between the ticket's scheme, a standard layout and a page proof.
    checkImpoSheetGrids(L, StepDocs::Checked, kImpoReadGet);
    return true;
}

// Each medium of usable size adds an entry to the list, while the body size and the exposing
// window are single and overwritten on every turn, so the last medium decides them. With three
// media, the second 0 wide, the list holds the first and third, and the body and window come from
// the third.
void ImpoDataParser::readMedia(KvPDF_Reader& reader, ImpoLayoutParams& L) {
    reader.adoptSignatureMedia();
    ImpoMediaRec& media = L.Media;
    int given = 0;
    const int count = reader.getJT_MConfigNumMediaTypes(given);
    media.numMediaTypes = count;
    // Records that the ticket brought no media. The return below comes before the list is cleared,
    // so types already in the record stay in use.
    media.notInTicket = count < 1 ? 1 : 0;
    if (count < 1) {
        DBG_TRACE(DBG::LEVEL_WARNING, kImpoReadGet, "No Media Configuration found in JT!");
        return;
    }
    media.theMConfigInfo.vMediaTypes.clear();
    for (int i = 0; i < count; ++i) {
        MediaTypeRec type;
        // -1 means not stated; readSpreadAndSignature tests for exactly 1, so a medium the ticket
        // says nothing about is not treated as a roll.
        type.spareInt = -1; // the roll flag
        type.Resource.identifier = reader.getJT_MConfigMediaTypeResID_At(i).getWide();
        type.Resource.name = reader.getJT_MConfigMediaTypeResName_At(i).getWide();
        media.Body.name = type.Resource.name;
        type.Resource.path = OSPath(reader.getJT_MConfigMediaTypeResPath_At(i).getWide());
        ExposingWindowRec& window = L.ExposingWindow;
        // Reset on every turn, so a medium without a window does not inherit the one before it. A
        // window left at zero also fails the test after the loop, and the imaging area then stays
        // as it was.
        window.x = window.y = window.width = window.height = 0;
        window.name = L"Custom";
        window.sizeName = L"Custom";
        bool centre = false;
        WString windowName(window.name), windowSizeName(window.sizeName);
        int roll = type.spareInt;
        reader.getJT_MConfigMediaSize_At(i, type.dimension[0], type.dimension[1], window.width,
                                         window.height, window.x, window.y, windowName,
                                         windowSizeName, centre, roll);
        window.name = windowName.getWide();
        window.sizeName = windowSizeName.getWide();
        media.flag = centre ? 1 : 0;
        type.spareInt = roll;
        media.Body.dimension[0] = type.dimension[0];
        media.Body.dimension[1] = type.dimension[1];
        // The whole sheet is the starting value for the imaging area: a medium of 595 by 842
        // begins with 0, 0, 595, 842, which the ticket may then replace.
        const double box[4] = {0, 0, type.dimension[0], type.dimension[1]};
        std::copy(box, box + 4, type.printableArea);
        reader.getJT_MConfigMediaImArea_At(i, type.printableArea[0], type.printableArea[1],
                                           type.printableArea[2], type.printableArea[3]);
        // A medium of unknown size is left out of the list, so the first entry, which sets the
        // spread box, has a positive width and height when it comes from here.
        if (type.dimension[0] > 0 && type.dimension[1] > 0)
            media.theMConfigInfo.vMediaTypes.push_back(type);
    }
    // The ticket's window is the press window of the job: the imaging area describes the same
    // window, which the sheet marks are placed in and a saved ticket writes back as its window.
    // Left at the editor's default press, the marks lay off the medium (a colour bar at 1398 pt
    // on a sheet of 950) and a saved job came back on that press's window instead of its medium.
    const ExposingWindowRec& window = L.ExposingWindow;
    if (window.width > 0 && window.height > 0)
        media.ImagingArea = imagingAreaOf(window);
}

// Gives false when the ticket names no external template. Otherwise the value is taken as a file
// URL, a path or the template's own text, and a nested parser reads it into the same record and
// job; the result is then true or an exception.
bool ImpoDataParser::readExternalTemplate(KvPDF_Reader& reader, ImpoDataRec& record,
                                          JobDataRec& job) {
    std::wstring t = reader.getJT_ExternalImpositionTemplate().getWide();
    if (t.empty())
        return false;
    ImpoLayoutParams& L = record.PrintLayout;
    // If the URL cannot be resolved this is logged, and t goes on to the steps below with the URL
    // text unchanged.
    if (isImpoFileURLText(t)) {
        WString resolved;
        if (reader.resolveURI(WString(t), WString(), resolved))
            t = resolved.getWide();
        else
            DBG_TRACE(DBG::LEVEL_ERROR, kImpoReadGet, "Failed to resolve URL: " << t);
    }
    const OSPath file(t);
    const bool isFile = file.isFile();
    // A template met again along the chain (one naming itself, two naming each other)
    // would be read forever.
    std::wstring identity = t;
    // A file is known by its canonical path, so two spellings such as a/../b and b count as the
    // same template. If the path cannot be worked out, or the value is no file, the text itself
    // serves as the identity. The error code form reports a file system error without throwing.
    if (isFile) {
        std::error_code ec;
        const std::filesystem::path canonical =
            std::filesystem::weakly_canonical(file.nativePath(), ec);
        if (!ec) {
            OSPath c;
            c.assign(canonical.string());
            identity = c.getPath();
        }
    }
    std::vector<std::wstring>& chain = chain_->templates;
    // The check comes before the push, so up to 16 templates can be open at once, files and inline
    // texts alike, and the next one is refused.
    if (std::find(chain.begin(), chain.end(), identity) != chain.end() ||
        chain.size() >= kImpoMaxTemplateDepth)
        throwEngineError(L"Unable to get input data from Imposition Template", kImpoReadGet,
                         __LINE__);
    chain.push_back(identity);
    // Takes the entry off on return and on exception alike, so the chain holds just the templates
    // being read at the moment and the same one may be used again afterwards. It is declared after
    // the push, so a refusal above removes nothing.
    struct PopOnExit {
        std::vector<std::wstring>& chain;
        ~PopOnExit() { chain.pop_back(); }
    } pop{chain};

    std::unique_ptr<ImpoDataParser> parser = child();
    if (isFile) {
        L.ContentRef.path = file;
        L.ContentRef.name = file.getBaseName();
        // The nested reading gets the same job and may change its ticket path. The copy is put
        // back after success and after failure, so the caller's job goes on naming its own ticket.
        const OSPath ticketPath = job.jobTicketPath;
        try {
            parser->get(file, record, job, 0, nullptr);
        } catch (...) {
            job.jobTicketPath = ticketPath;
            throw;
        }
        job.jobTicketPath = ticketPath;
    } else if (!t.empty()) {
        // A value that is not a file is handed to the nested parser as the template's text, under
        // a fixed name because it has no file name of its own.
        L.ContentRef.path = OSPath(t);
        L.ContentRef.name = L"TOXTemplate";
        parser->get(t, record, job, 0);
    } else {
        // Reached when a URL was resolved to an empty text, since an empty value in the ticket has
        // already returned false at the top.
        DBG_TRACE(DBG::LEVEL_ERROR, kImpoReadGet, "External Imposition Template does not exist: " << t);
        throw UPException(UPException::FILE_NOT_FOUND_ERROR,
                          "External Imposition Template does not exist: ", kImpoReadGet,
                          __LINE__, UPException::typeNameOf(UPException::FILE_NOT_FOUND_ERROR));
    }
    // Set after the nested reading, so a creation mode brought in by the template is switched off
    // too.
    record.templateCreationMode = 0;
    return true;
}

// Reads the spread, grid and page distribution, then derives the spread box from the first medium.
// The media must have been read before, and the orientation must be known before the box is
// derived.
void ImpoDataParser::readSpreadAndSignature(KvPDF_Reader& reader, ImpoDataRec& record) {
    ImpoLayoutParams& L = record.PrintLayout;
    reader.getJT_SpreadType(L.spreadType);
    double* box = L.spreadBox;
    reader.getJT_SpreadBox(box[0], box[1], box[2], box[3]);
    reader.getJT_SpreadOri(L.spreadOrientation);
    reader.getJT_SpreadAxis(L.spreadAxis);
    reader.getJT_PDFTrimSize(L.pdfTrimSize[0], L.pdfTrimSize[1]);
    // Put back to 0 before reading, so unlike most members here it does not carry over an earlier
    // value. A roll medium further down replaces even the ticket's value.
    L.pdfTrimSizeMode = 0;
    reader.getJT_PDFTrimSizeMode(L.pdfTrimSizeMode);

    bool autoRepeat = L.stepDocsFlag != 0;
    reader.getJT_SignatureGrid(L.numberUpX, L.numberUpY, L.stepDocsX, L.stepDocsY, autoRepeat);
    L.stepDocsFlag = autoRepeat ? 1 : 0;
    // A page proof keeps the margins it has. The call hands out eight values, of which the first
    // four are kept.
    if (!L.pageProofer) {
        double unused[4] = {0, 0, 0, 0};
        double* m = L.signatureMargin;
        reader.getJT_SignatureMargin(m[0], m[1], m[2], m[3], unused[0], unused[1], unused[2],
                                     unused[3]);
    }
    // The first pair of gutters is read and dropped; the pair for the repeated documents is what
    // the record keeps.
    double gutter[2] = {0, 0};
    reader.getJT_SignatureGutter(gutter[0], gutter[1], L.stepDocsGutter[0], L.stepDocsGutter[1]);

    reader.getJT_PageDistributionType(L.pageDistributionType);
    reader.getJT_StackDepth(L.stackDepth);
    // A negative depth is refused for this one distribution type; with the others it passes
    // unchecked here. The call does not return.
    if (L.pageDistributionType == PageDistribution::kCutAndStackPiled && L.stackDepth < 0)
        refuseImpoValue("StackDepth", std::to_string(L.stackDepth), "");
    reader.getJT_PageDistributionMode(L.pageDistributionMode);
    bool repeatY = L.stepRepeatY, repeatX = L.stepRepeatX, sequential = L.sequentialStepRepeat,
         backOnFront = L.backOnFront;
    reader.getJT_PageDistributionRepeat(repeatY, repeatX, sequential, backOnFront);
    L.stepRepeatY = repeatY;
    L.stepRepeatX = repeatX;
    L.sequentialStepRepeat = sequential;
    L.backOnFront = backOnFront;
    // Must come before the trim size at the end of this method, which decides by this mode when no
    // size is given.
    if (!L.vMasterPages.empty())
        reader.getJT_PagePositionMode(L.vMasterPages.front().pagePositionMode);

    // The spread box follows the body substrate.
    std::vector<MediaTypeRec>& types = L.Media.theMConfigInfo.vMediaTypes;
    if (L.Media.numMediaTypes > 0 && !types.empty()) {
        MediaTypeRec& m = types.front();
        // The roll flag set in readMedia. It wins over the trim size mode read above.
        if (m.spareInt == 1)
            L.pdfTrimSizeMode = -2;
        DBG_TRACE(DBG::LEVEL_TEST, kImpoReadGet,
                  "SpreadBox from JT [" << box[0] << " " << box[1] << " " << box[2] << " "
                                        << box[3] << "]");
        const bool turned = L.spreadOrientation != 0;
        const double w = m.dimension[0], h = m.dimension[1];
        // A known medium overrides the box of the ticket: a sheet of 595 by 842 gives 0, 0, 595,
        // 842, and with a turned spread 0, 0, 842, 595. The medium itself keeps its unturned
        // dimensions.
        if (w > 0 && h > 0) {
            box[0] = box[1] = 0;
            box[2] = turned ? h : w;
            box[3] = turned ? w : h;
            DBG_TRACE(DBG::LEVEL_TEST, kImpoReadGet,
                      "SpreadBox derived from Body Substrate dimensions ["
                          << box[0] << " " << box[1] << " " << box[2] << " " << box[3] << "]");
        } else {
            // readMedia keeps no type without a positive size, so this branch concerns types that
            // were already in the record when the ticket gave no media. Here the derivation runs
            // the other way, from the box to the medium.
            DBG_TRACE(DBG::LEVEL_WARNING, kImpoReadGet,
                      "Cannot reset SpreadBox from UNKNOWN Body Substrate dimensions. Proceeding "
                      "with SpreadBox from JT");
            // A box without a positive width and height is replaced by a fixed size, and the first
            // master page takes the same size, so that medium, box and page agree.
            if (box[2] <= 0 || box[3] <= 0) {
                box[0] = box[1] = 0;
                box[2] = turned ? 842 : 595;
                box[3] = turned ? 595 : 842;
                if (!L.vMasterPages.empty()) {
                    ImpoMasterPage& page = L.vMasterPages.front();
                    page.size[0] = box[2];
                    page.size[1] = box[3];
                    page.sizeName = L"FromPDF";
                }
            }
            const double area[4] = {0, 0, box[2], box[3]};
            std::copy(area, area + 4, m.printableArea);
            // Undoes the turn: a turned box of 842 by 595 gives a medium of 595 by 842. As m
            // refers to the list entry, the list itself is changed.
            m.dimension[0] = turned ? box[3] : box[2];
            m.dimension[1] = turned ? box[2] : box[3];
            DBG_TRACE(DBG::LEVEL_WARNING, kImpoReadGet, "This is probably a JDF issue...");
        }
    }

    setIfGiven(L.creepMode, reader.getJT_CreepMode_Param());
    bool fixCutMarks = L.creepFlag != 0;
    // One call fills two creep values, one for the parameters and one for the template.
    reader.getJT_CreepValue(L.creepValue, record.Template.creepValue, fixCutMarks);
    L.creepFlag = fixCutMarks ? 1 : 0;
    DBG_TRACE(DBG::LEVEL_TEST, kImpoReadGet,
              "Creep Values: Param: " << L.creepValue << " Templ: " << record.Template.creepValue);

    if (!L.vMasterPages.empty()) {
        ImpoMasterPage& page = L.vMasterPages.front();
        reader.getJT_TrimSize(page.size[0], page.size[1]);
        // A full trim size and position mode 0 both set the mode to 1, but just the second also
        // names the size after the PDF. In any other case the mode stays as the record had it.
        if (page.size[0] > 0 && page.size[1] > 0) {
            L.fromPDFMode = 1;
        } else if (page.pagePositionMode == 0) {
            page.sizeName = L"FromPDF";
            L.fromPDFMode = 1;
        }
    }
}

// Most mark groups follow one pattern: locals start from the record, the reader may replace them,
// and they are written back. Without that start a silent ticket would wipe the present settings.
void ImpoDataParser::readMarks(KvPDF_Reader& reader, ImpoDataRec& record, const JobDataRec& job) {
    ImpoLayoutParams& L = record.PrintLayout;
    ImpoMarksParams& marks = L.Marks;
    reader.getJT_SignatureBleed(L.signatureBleed);
    DynamicMarksContents dynamic;
    dynamic.uri = marks.DynamicMarks.url;
    reader.getJT_SignatureMarkMode(marks.markMode, marks.cutMarkOWL, marks.foldMarkOWL,
                                   marks.cutblockCutMarkOWL, marks.collatingMarkOWL,
                                   marks.collatingMarkMode, marks.sheetLayOWL, dynamic);
    marks.DynamicMarks.url = dynamic.uri;
    // Placed after the reading, so it overrides a mark mode given by the ticket.
    if (skipMarkDocuments) {
        marks.markMode = 0;
        DBG_TRACE(DBG::LEVEL_TEST, kImpoReadGet, "Set MarkMode to : " << marks.markMode);
    }

    // Info text.
    TextMarkParams& info = marks.InfoText;
    setIfGiven(info.infoTextMethod, reader.getJT_InfoTextMethod());
    ImpoInfoLineRec line;
    const WString comment = reader.getJT_JobComment(line);
    TextMarkContent& content = info.Content;
    // The job comment acts as the switch for the whole block: when it is empty, the other fields
    // of the line are ignored and the present content stays. The device name has no flag of its
    // own and is shown when it is not empty.
    if (!comment.empty()) {
        content.jobCommentText = comment.getWide();
        content.targetProfile = line.profileText;
        content.targetProfileOn = line.showCMMInfo ? 1 : 0;
        content.deviceName = line.deviceName;
        content.deviceNameOn = line.deviceName.empty() ? 0 : 1;
        content.jobId = line.jobNumberText;
        content.jobIdOn = line.showJobNumber ? 1 : 0;
        content.rasterInfo = line.screeningFamilyText;
        content.rasterInfoOn = line.showScreeningFamily ? 1 : 0;
    }
    bool sideBySide = content.sideBySide != 0;
    setIfGiven(info.positionCode, reader.getJT_InfoTextMarkMode(sideBySide));
    content.sideBySide = sideBySide ? 1 : 0;
    WString font(info.font);
    reader.getJT_InfoTextMarkParams(info.position[0], info.position[1], info.position[2],
                                    info.position[3], font, info.fontSize);
    info.font = font.getWide();
    reader.getJT_InfoTextMarkRotation(info.rotation);
    // A negative rotation becomes 0 before the conversion to quarter turns is used.
    info.rotation = info.rotation < 0 ? 0 : impoQuarterTurns(info.rotation);

    // Control strip.
    ColorBarParams& strip = marks.ColorBar;
    bool allProcess = strip.flags[2] != 0, match = strip.flags[3] != 0;
    setIfGiven(strip.name, reader.getJT_ControlStripType(allProcess, match));
    strip.flags[2] = allProcess;
    strip.flags[3] = match;
    setIfGiven(strip.positionCode, reader.getJT_ControlStripMode());
    bool repeat = strip.flags[0] != 0, fixPatches = strip.flags[1] != 0;
    setIfGiven(strip.Bar.name,
               reader.getJT_ControlStripPosition(strip.position[0], strip.position[1],
                                                 strip.Bar.fieldSize[0], strip.Bar.fieldSize[1],
                                                 repeat, strip.Bar.vRects, strip.Bar.scale,
                                                 fixPatches));
    strip.flags[0] = repeat;
    strip.flags[1] = fixPatches;
    bool automatic = strip.rotationFlag != 0;
    reader.getJT_ControlStripRotation(strip.rotation, automatic);
    strip.rotationFlag = automatic;
    // Position, field size, patches and rotation from the ticket are kept for this one bar. Any
    // other name, an empty one included, is replaced by it with fixed settings: offset 0 and 19,
    // no repeat, no rotation and no patch lists.
    if (strip.Bar.name != L"ZUD_DensityStrip") {
        strip.Bar.name = L"ZUD_DensityStrip";
        strip.flags[0] = strip.flags[1] = 0;
        strip.position[0] = 0;
        strip.position[1] = 19;
        strip.rotation = 0;
        strip.Bar.vRects.clear();
        strip.Bar.vValues.clear();
        strip.Bar.fieldSize[0] = strip.Bar.fieldSize[1] = -1;
    }

    // Colour picker, register and pull lay marks.
    ColorPickerStripParams& picker = marks.ColorPickerStrip;
    WString names[4] = {WString(picker.fieldTexts[0]), WString(picker.fieldTexts[1]),
                        WString(picker.fieldTexts[2]), WString(picker.fieldTexts[3])};
    setIfGiven(picker.name, reader.getJT_ColorPickerParams(picker.offset, names[0], names[1],
                                                           names[2], names[3]));
    for (int i = 0; i < 4; ++i)
        picker.fieldTexts[i] = names[i].getWide();
    WString registerType(marks.registerMarkPlacement);
    double* v = marks.registerMarkValues;
    reader.getJT_RegisterMarkParams(registerType, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                    marks.registerMarkScale);
    marks.registerMarkPlacement = registerType.getWide();
    // The mode follows from the placement text: LRTB gives 1, and anything else, an empty text
    // included, gives 2.
    marks.registerMarkMode = marks.registerMarkPlacement == L"LRTB" ? 1 : 2;
    PullLayParams& pull = marks.PullLay;
    WString pullType(pull.type);
    reader.getJT_PullLayMarkParams(pullType, pull.frontPosition, pull.backPosition, pull.sides,
                                   pull.offset, pull.size[0], pull.size[1], pull.lineWidth,
                                   pull.scale);
    pull.type = pullType.getWide();

    // PDF marks.
    const int count = reader.getJT_NumPDFMarks();
    // Marks in the ticket replace the whole list, and a ticket without any leaves the earlier list
    // standing. An entry with neither a file nor a text line is dropped, so the new list can be
    // shorter than count.
    if (count > 0) {
        marks.vPDFMarks.clear();
        for (int i = 0; i < count; ++i) {
            ImpoMarkRec mark;
            WString file;
            reader.getJT_PDFMark(job.jobTicketPath, i, file, mark);
            mark.file = file.getWide();
            if (!mark.file.empty() || !mark.Text.vLines.empty())
                marks.vPDFMarks.push_back(std::move(mark));
        }
    }
}

// Settles the folding scheme, then the master pages. The scheme comes from the ticket, from a
// standard layout, or from a page proof built here; a scheme already named in the record is left
// in place when the ticket has none.
void ImpoDataParser::readSchemaAndMasterPages(KvPDF_Reader& reader, ImpoDataRec& record) {
    ImpoLayoutParams& L = record.PrintLayout;
    ImpoStandardLayout standard;
    FoldingSchemaRec& schema = L.FoldingSchema;
    WString name(schema.name);
    double gaps[2] = {0, 0};
    bool alternate = schema.alternateRotation != 0, autoGaps = schema.autoGaps != 0;
    const bool hasSchema =
        reader.hasJT_FoldingSchema(name, schema.numberUpX, schema.numberUpY, gaps[0], gaps[1],
                                   schema.rotate, alternate, autoGaps, schema.gripper,
                                   schema.gripperMargin);
    schema.name = name.getWide();
    schema.alternateRotation = alternate;
    schema.autoGaps = autoGaps;
    if (hasSchema) {
        // The old cells go first, so none is left over from an earlier scheme. Cells are stored
        // under their page number, so a number that occurs twice keeps the later cell.
        schema.pages.clear();
        const int pages = reader.getJT_NumFoldingSchemaPages();
        for (int i = 0; i < pages; ++i) {
            FoldingPagePos cell;
            cell.index = -1;
            int number = -1;
            reader.getJT_FoldingSchemaPage(i, number, cell.index, cell.matrix,
                                           cell.masterPageIndex);
            schema.pages[number] = cell;
        }
        refuseFrontOnlySaddle(L);
    } else if (schema.name.empty() && buildImpoStandardLayout(reader, record, standard)) {
        // The ticket's own grid, folding and page order in the public JDF terms.
    } else if (schema.name.empty()) {
        // No schema and no imposition asked for: a page proof, a one-up signature of the job's
        // pages repeated over a sheet cut to them.
        record.optionsFlags |= 0x80;
        L.pageProofer = 1;
        // With the list emptied, the default page further down is built unless the ticket brings
        // master pages itself.
        L.vMasterPages.clear();
        record.impoMethod = 1;
        L.signatureMarginMode = L"custom";
        if (!L.Marks.vPDFMarks.empty()) {
            record.vProcessColors.clear();
            if (L.Marks.ColorBar.flags[2])
                reader.getJT_ProcessColorModel(record.vProcessColors);
        }
        L.pageDistributionType = PageDistribution::kPerfectBound;
        L.stepDocsFlag = 1;
        // The grid read earlier moves here before the scheme becomes 1 x 1: a ticket grid of 2 x 3
        // is kept as a custom number-up of 2 and 3, the repeats of the single page over the sheet.
        L.customNumberUp[0] = L.numberUpX;
        L.customNumberUp[1] = L.numberUpY;
        L.stepRepeatY = 0;
        L.Marks.ColorBar.position[0] = L.Marks.ColorBar.position[1] = 0;
        schema.name.clear();
        schema.numberUpX = schema.numberUpY = 1;
        schema.autoGaps = 0;
        schema.pages.clear();
        FoldingPagePos first;
        first.index = 0;
        schema.pages[1] = first;
        // Page number 1 has index 0 for the front. Unless the spread is one-sided, page number 2
        // with index 1 is added for the back.
        if (L.spreadType != 1) {
            FoldingPagePos second;
            second.index = 1;
            schema.pages[2] = second;
        }
    }

    double scaleAdjust = readImpoLayoutModification(reader, record.LayoutModification);
    const LayoutModificationRec& mod = record.LayoutModification;
    // The ticket's master pages replace the list as a whole, each starting from the same defaults.
    // If there are none, pages already in the record are kept, and a default page is built just
    // for an empty list.
    if (reader.hasJT_MasterPages()) {
        L.vMasterPages.clear();
        const int pages = reader.getJT_NumMasterPages();
        for (int i = 0; i < pages; ++i) {
            ImpoMasterPage page;
            page.name = L"Default";
            page.sizeName = L"FromPDF";
            page.pagePositionMode = 2;
            WString pageName(page.name), sizeName(page.sizeName);
            bool swapLR = page.swapLeftRightForEvenPages, swapTB = page.swapTopBottomForEvenPages;
            reader.getJT_MasterPage(i, pageName, page.size[0], page.size[1], sizeName,
                                    page.pagePositionMode, page.extraSpace, swapLR, swapTB,
                                    page.bleed);
            page.name = pageName.getWide();
            page.sizeName = sizeName.getWide();
            page.swapLeftRightForEvenPages = swapLR;
            page.swapTopBottomForEvenPages = swapTB;
            L.vMasterPages.push_back(page);
        }
    } else if (L.vMasterPages.empty()) {
        record.templateCreationMode = 0;
        ImpoMasterPage page;
        page.name = L"Default";
        page.sizeName = L"FromPDF";
        const double sx = mod.scaling[0], sy = mod.scaling[1];
        const double fx = mod.scaleToFitMedia[0], fy = mod.scaleToFitMedia[1];
        // Without any scaling the page gets position mode 5; one factor other than 1 is enough for
        // mode 2, which carries the scaling along in the spare values.
        if (sx == 1 && sy == 1 && fx == 1 && fy == 1) {
            page.pagePositionMode = 5;
        } else {
            page.pagePositionMode = 2;
            page.spareDoubles[0] = sx;
            page.spareDoubles[1] = sy;
            // One factor for both directions keeps the page's proportions, and the smaller one
            // fits both: a scaling of 0.5 with fit factors 1.2 and 0.9 gives 0.6 and 0.45, so 0.45
            // is used twice.
            if (scaleAdjust > 0 && mod.fitMode == 2)
                page.spareDoubles[0] = page.spareDoubles[1] = std::min(sx * fx, sy * fy);
        }
        // Read after the scaling is settled. A full trim size changes the size name, while the
        // position mode chosen above stays.
        reader.getJT_TrimSize(page.size[0], page.size[1]);
        if (page.size[0] > 0 && page.size[1] > 0)
            page.sizeName = L"Custom";
        L.vMasterPages.push_back(page);
    }
    // Called for every kind of scheme and after the master pages exist; standard still has its
    // initial state if buildImpoStandardLayout was not called.
    finishImpoStandardLayout(reader, record, standard);
}

} // namespace RIRI
