/*
 * Wraps one PDF document for the job-ticket code and builds the marks layer of an imposition
 * result. The object pairs a message store with a document tool; either the tool or its document
 * may be missing, and the methods that need a document then return a neutral value such as 0, -1
 * or false. Errors raised by the PDF library are caught here and become return values or are
 * dropped. createMarksPDF stands apart from the wrapped document: it opens the mark documents
 * itself, checks the marks, then places them surface by surface, replacing the marks in the result
 * with references to the new pages.
 */
#include "jobticket/kv_pdf_tool.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "jdf/wstring.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "infra/os_utils.h"
#include "jobticket/impo_output_rec.h"
#include "jobticket/impo_sheet_rec.h"
#include "jobticket/raster_image_file.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

using JDF::WString;

namespace {

FilePath tempFolder() {
    return FilePath(OSPath::getTempPath().getPath().c_str());
}

// The extension with its dot, ASCII letters lowered: "X.TIF" gives ".tif". A null path or one
// without a dot gives an empty string.
std::string lowerExtension(const char* path) {
    std::string p(path ? path : "");
    const std::size_t dot = p.rfind('.');
    // A slash after the last dot means the dot belongs to a folder name, as in "/a.b/file", so
    // there is no extension.
    if (dot == std::string::npos || p.find('/', dot) != std::string::npos)
        return std::string();
    std::string e = p.substr(dot);
    for (char& c : e)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return e;
}

// Whether a new file can be made in the folder of path: a temporary file is made there and
// removed again, as the host's save makes one.
bool folderTakesFile(const std::string& path) {
    // Three cases keep the probe in the target's own folder: "out.pdf" probes "./", "/out.pdf"
    // probes "/", and "/a/out.pdf" probes "/a/".
    const std::size_t slash = path.rfind('/');
    std::string probe = slash == std::string::npos ? std::string("./.fp-marks-XXXXXX")
                        : slash == 0               ? std::string("/.fp-marks-XXXXXX")
                                                   : path.substr(0, slash) + "/.fp-marks-XXXXXX";
    // mkstemp writes the name it chose over the X characters in probe, so the same string later
    // names the file to unlink. It creates a new file and leaves existing ones untouched.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// A surface whose marks are on page k of the layer keeps its content objects and gets one
// reference to that page in place of its marks, at the first mark's position. It is thinned as
// soon as its page is made, so the layer grows in what its marks held (a large job's marks
// were most of its memory); the pages of the list it lets go are given back at once (a walk of
// the whole free heap every 256 surfaces grew with the job: 100 ms at 10,000 pages).
void thinToLayerReference(ImpoSurfaceRec& s, int k) {
    // Room for the content objects and one reference: 3 content objects among 500 marks need 4
    // places.
    std::vector<PlacedObjectRec> kept;
    kept.reserve(1 + static_cast<std::size_t>(
                         std::count_if(s.vPlacedObjects.begin(), s.vPlacedObjects.end(),
                                       [](const PlacedObjectRec& o) { return o.markFlag == 0; })));
    bool referenced = false;
    for (const PlacedObjectRec& o : s.vPlacedObjects) {
        if (o.markFlag == 0) {
            kept.push_back(o);
            continue;
        }
        if (referenced)
            continue;
        // The copy keeps the mark's other fields, markFlag among them, so the reference still
        // counts as a mark. The matrices are the identity and both rectangles are the surface's,
        // because the layer page was created with that same rectangle as its box.
        PlacedObjectRec ref = o;
        ref.Details.secondFileIndex = 0;
        ref.Details.pageInFile = ref.Details.secondPage = k;
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(identity, identity + 6, ref.ctm);
        std::copy(identity, identity + 6, ref.ctm2);
        std::copy(s.surfaceRect, s.surfaceRect + 4, ref.rect);
        std::copy(s.surfaceRect, s.surfaceRect + 4, ref.clipRect);
        ref.rectGiven = 1;
        kept.push_back(ref);
        referenced = true;
    }
    // Pointers into the old list are dead from here on; the caller must not use those it gathered.
    OSUtils::releaseWithPages(s.vPlacedObjects);
    s.vPlacedObjects = std::move(kept);
}

// The mark documents of the result, open: held ones as they are, the others from their
// files; false (traced) where one is missing or does not open.
bool openMarkDocuments(const ImpoOutputRec& result, const FilePath& temp, AnyInfo& info,
                       std::vector<std::unique_ptr<PDFTool>>& documents, const char* kName) {
    // The smaller of the stated count and the list's length, so a count that is too large does not
    // read past the list.
    const int files = std::min<int>(result.numFiles, static_cast<int>(result.vFiles.size()));
    for (int i = 0; i < files; ++i) {
        // One document is added per entry, so documents[i] belongs to vFiles[i]. A mark's
        // fileIndex and the release step in createMarksPDF both rely on that.
        const ImpoFileRef& e = result.vFiles[static_cast<std::size_t>(i)];
        if (e.documentHandle) {
            documents.push_back(std::make_unique<PDFTool>(e.documentHandle, temp, &info, nullptr,
                                                          nullptr, FilePath()));
        } else {
            // The path comes from texts[2] and texts[1] when both are filled, else from localPath;
            // texts[0] is the last resort when that path is empty.
            OSPath p = !e.Details.texts[2].empty() && !e.Details.texts[1].empty()
                           ? OSPath(e.Details.texts[2], e.Details.texts[1])
                           : e.localPath;
            // A fixed layout's own mark file is named by its location alone.
            if (p.getPath().empty() && !e.Details.texts[0].empty())
                p = OSPath(e.Details.texts[0]);
            if (!p.isFile()) {
                DBG_TRACE(DBG::LEVEL_ERROR, kName, "File does not exist: " << p.getPath());
                return false;
            }
            documents.push_back(std::make_unique<PDFTool>(FilePath(p.getPath().c_str()), &info));
        }
        // info is shared with the layer and the documents before this one, so an error gathered
        // earlier stops the run here too. Documents already opened stay in the list for the caller
        // to release.
        if (info.hasErrors() || !documents.back()->getPDDoc()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "PDFTool creation failed for " << e.localPath.getPath());
            return false;
        }
    }
    return true;
}

// The surfaces in the order of the layer's pages: each sheet's front, and its back where the
// result has both sides.
std::vector<ImpoSurfaceRec*> layerSurfaces(ImpoOutputRec& result, const char* kName) {
    // The pointers lead into result, so its signature and sheet lists must not be resized while
    // they are in use. Thinning a surface changes only that surface's own object list.
    std::vector<ImpoSurfaceRec*> surfaces;
    for (ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (int j = 0; j < sig.numSheets && j < static_cast<int>(sig.vSheets.size()); ++j) {
            ImpoSheetRec& sheet = sig.vSheets[static_cast<std::size_t>(j)];
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "add Marks to PDF: Sheet " << j + 1 << " / " << sig.numSheets);
            surfaces.push_back(&sheet.Front);
            // With both sides, two sheets give front 1, back 1, front 2, back 2; with any other
            // code only the fronts are taken.
            if (result.sidesCode == 3)
                surfaces.push_back(&sheet.Back);
        }
    return surfaces;
}

// Every active mark names a mark document and a page of it (a mark read from a ticket's own
// mark file names its page by its ordinal); false (traced) at the first that does not.
bool marksNameTheirPages(const std::vector<ImpoSurfaceRec*>& surfaces,
                         const std::vector<std::unique_ptr<PDFTool>>& documents,
                         const char* kName) {
    for (const ImpoSurfaceRec* s : surfaces)
        for (const PlacedObjectRec& o : s->vPlacedObjects) {
            // Inactive marks pass unchecked because createMarksPDF does not place them either.
            if (o.markFlag == 0 || !o.active)
                continue;
            if (o.fileIndex < 0 || o.fileIndex >= static_cast<int>(documents.size())) {
                DBG_TRACE(DBG::LEVEL_ERROR, kName,
                          "A mark names no mark document: " << o.fileIndex);
                return false;
            }
            // A negative pageInFile hands the choice to ord: -1 with ord 2 means page index 2, so
            // the document needs at least three pages. createMarksPDF chooses the page the same
            // way, and the two must stay alike for this check to cover what is placed.
            const int page = o.Details.pageInFile >= 0 ? o.Details.pageInFile : o.ord;
            if (page < 0 || page >= documents[static_cast<std::size_t>(o.fileIndex)]->numPages()) {
                DBG_TRACE(DBG::LEVEL_ERROR, kName,
                          "A mark names no page of its mark document: " << page);
                return false;
            }
        }
    return true;
}

} // namespace

// The one path serves as source and target. info_ is made in the initialiser list because the tool
// is handed its pointer.
KvPDFTool::KvPDFTool(const std::wstring& path) : info_(std::make_unique<AnyInfo>()) {
    DBG_TRACE_SCOPE("KvPDFTool::KvPDFTool");
    const FilePath file(path.c_str());
    tool_ = std::make_unique<PDFColMatch>(file, file, tempFolder(), info_.get(), nullptr, nullptr,
                                      FilePath());
}

KvPDFTool::KvPDFTool(const char* source, const char* target) : info_(std::make_unique<AnyInfo>()) {
    DBG_TRACE_SCOPE("KvPDFTool::KvPDFTool");
    const std::string ext = lowerExtension(source);
    // Only a source with a target is converted; without one, even a ".tif" path goes to the
    // document tool below. The result of convertImage is dropped here, but an image that cannot be
    // read leaves a message in info_ and no tool_.
    if (target && (ext == ".tif" || ext == ".tiff" || ext == ".ct")) {
        convertImage(source, target);
        return;
    }
    tool_ =
        std::make_unique<PDFColMatch>(FilePath(source ? source : ""), FilePath(target ? target : ""),
                                  tempFolder(), info_.get(), nullptr, nullptr, FilePath());
}

// The parent is not used. An empty source with a target path is the form convertImage and
// createMarksPDF also use for a document they fill from nothing.
KvPDFTool::KvPDFTool(KvPDFTool* /*parent*/, const char* path) : info_(std::make_unique<AnyInfo>()) {
    DBG_TRACE_SCOPE("KvPDFTool::KvPDFTool");
    tool_ = std::make_unique<PDFColMatch>(FilePath(), FilePath(path ? path : ""), tempFolder(),
                                      info_.get(), nullptr, nullptr, FilePath());
}

KvPDFTool::KvPDFTool() : info_(std::make_unique<AnyInfo>()) {}

// Returns an object even when no document could be made. tool_ is then null and getPDDoc() returns
// null, which is what a caller has to test, since the error is swallowed without a message.
std::unique_ptr<KvPDFTool> KvPDFTool::newHostDocument() {
    DBG_TRACE_SCOPE("KvPDFTool::newHostDocument");
    std::unique_ptr<KvPDFTool> tool(new KvPDFTool());
    // Over a document it is handed, the document object leaves it open when it goes.
    PDDoc doc = nullptr;
    DURING
    doc = PDDocCreate();
    HANDLER
    END_HANDLER
    if (doc)
        tool->tool_ = std::make_unique<PDFColMatch>(doc, tempFolder(), tool->info_.get(), nullptr,
                                                nullptr, FilePath());
    return tool;
}

KvPDFTool::~KvPDFTool() {
    DBG_TRACE_SCOPE("KvPDFTool::~KvPDFTool");
    // The tool goes while info_ still exists, because it was given a pointer to it; this does not
    // depend on the order in which the members are declared.
    tool_.reset();
}

// Reads the image into memory, makes a one-page document as large as the image, and saves it. The
// document is made only after the read succeeds, so an unreadable image creates no tool_.
bool KvPDFTool::convertImage(const char* source, const char* target) {
    constexpr const char* kName = "KvPDFTool::convertImage";
    RasterImage image;
    std::string reason;
    // Anything other than ".ct" goes to the TIFF reader; the constructor lets only the three image
    // extensions through.
    const bool tiff = lowerExtension(source) != ".ct";
    if (!(tiff ? readTiffImage(source, image, reason) : readScitexCTImage(source, image, reason))) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "The image " << DBG::narrow(source)
                               << " cannot be read: " << DBG::narrow(reason));
        // The reader's reason is reported when it gave one, else the source path.
        info_->addMessageUTF8(kInfoError, 53, reason.empty() ? source : reason.c_str(),
                              kInfoAddNew);
        return false;
    }
    tool_ = std::make_unique<PDFColMatch>(FilePath(), FilePath(target), tempFolder(), info_.get(),
                                      nullptr, nullptr, FilePath());
    // The same box serves as page size and image rectangle, so the image fills the page exactly.
    const double box[4] = {0, 0, image.widthPoints(), image.heightPoints()};
    const int page = tool_->createPage(box, -1);
    // One component passes 1, three pass 3, and any other count passes 4.
    const int colorType = image.components == 1 ? 1 : image.components == 3 ? 3 : 4;
    if (page < 0 || !tool_->addImage(page, box, nullptr, image.width, image.height, colorType, 8,
                                     image.samples.data())) {
        info_->addMessageUTF8(kInfoError, 53, reason.empty() ? source : reason.c_str(),
                              kInfoAddNew);
        return false;
    }
    // Set before the save so that the entry is part of the written file.
    setInfoValue("Creator", std::string("Folioprep21 image conversion of ") +
                                OSPath(DBG::toWide(source)).toString());
    return tool_->save(PDFTool::Save::Full);
}

int KvPDFTool::numPages() {
    DBG_TRACE_SCOPE("KvPDFTool::numPages");
    return tool_ && tool_->getPDDoc() ? tool_->numPages() : 0;
}

bool KvPDFTool::getPageBox(int page, const char* box, double rect[4]) {
    DBG_TRACE_SCOPE("KvPDFTool::getPageBox");
    if (!tool_ || !tool_->getPDDoc())
        return false;
    return tool_->getPageBox(page, box, rect);
}

bool KvPDFTool::getShownPageBox(int page, const char* box, double rect[4]) {
    DBG_TRACE_SCOPE("KvPDFTool::getShownPageBox");
    if (!tool_ || !tool_->getPDDoc())
        return false;
    return tool_->getShownPageBox(page, box, rect);
}

// The layer filter is ignored and the tool gets null in its place. Page indexes start at 0, so an
// index equal to the page count is refused here.
bool KvPDFTool::getPageBBox(int page, double rect[4], const char* /*layerFilter*/) {
    DBG_TRACE_SCOPE("KvPDFTool::getPageBBox");
    if (!tool_ || !tool_->getPDDoc() || page < 0 || page >= tool_->numPages())
        return false;
    return tool_->getPageBBox(page, rect, nullptr);
}

// Flattens the numbers found in the page's private data into one list. Whenever the result is
// false the list is empty, so a caller does not see old or half-read values.
bool KvPDFTool::getPieceInfo(int page, std::vector<double>& values) {
    DBG_TRACE_SCOPE("KvPDFTool::getPieceInfo");
    values.clear();
    if (!tool_ || !tool_->getPDDoc() || page < 0 || page >= tool_->numPages())
        return false;
    DURING
    PDPage p = PDDocAcquirePage(tool_->getPDDoc(), page);
    const CosObj pageObj = PDPageGetCosObj(p);
    // The page can be released at once: its Cos dictionary belongs to the document and stays valid
    // while that is open.
    PDPageRelease(p);
    const CosObj pieces = pdfDictGet(pageObj, "PieceInfo");
    if (CosObjGetType(pieces) != CosDict)
        return false;
    const CosObj header = pdfDictGet(pieces, "KVX_HeaderInfo");
    if (CosObjGetType(header) != CosDict)
        return false;
    const CosObj data = pdfDictGet(header, "Private");
    if (CosObjGetType(data) != CosDict)
        return false;
    const CosObj entries = pdfDictGet(data, "KVX_FmsInfo");
    if (CosObjGetType(entries) != CosArray)
        return false;
    const ASInt32 count = CosArrayLength(entries);
    for (ASInt32 i = 0; i < count; ++i) {
        const CosObj entry = CosArrayGet(entries, i);
        // An entry needs at least five elements; shorter ones and those that are not arrays add
        // nothing.
        if (CosObjGetType(entry) != CosArray || CosArrayLength(entry) <= 4)
            continue;
        for (ASInt32 k = 0; k < 4; ++k) {
            const CosObj v = CosArrayGet(entry, k);
            const CosType t = CosObjGetType(v);
            // A value that is not a number becomes 0.0 instead of being left out, so the numbers
            // after it keep their places.
            values.push_back(t == CosInteger || t == CosReal ? pdfRealValue(v) : 0.0);
        }
        // A fifth element that is an array adds one more number. A lone entry of 10, 20, 3, 5 and
        // an array of two gives 10, 20, 3, 5, 6; without the array it gives four numbers.
        const CosObj parts = CosArrayGet(entry, 4);
        if (CosObjGetType(parts) == CosArray)
            values.push_back(static_cast<double>(CosArrayLength(parts)) * values[2]);
    }
    HANDLER
    values.clear();
    return false;
    END_HANDLER
    return !values.empty();
}

double KvPDFTool::getTextWidth(const char* fontName, int /*option*/, double fontSize,
                               const char* text) {
    if (cjkScript(fontName) != 0) {
        // The CJK fonts have no width tables here: ideographs are one em, ASCII half of one.
        double ems = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes (binary 10xxxxxx) add nothing, so
        // a three-byte ideograph counts once. "A" and one ideograph at size 10 make 0.5 + 1.0 ems,
        // a width of 15. Null text has width 0.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
             *p; ++p)
            if (*p < 0x80)
                ems += 0.5;
            else if ((*p & 0xC0) != 0x80)
                ems += 1.0;
        return ems * fontSize;
    }
    // The bytes as addTextToContents draws them: WinAnsi.
    return static_cast<double>(
        PDFTool::getTextWidth(fontName, PDFTool::TextEncoding::WinAnsi, fontSize, text));
}

int KvPDFTool::getPageRotate(int page) {
    DBG_TRACE_SCOPE("KvPDFTool::getPageRotate");
    return tool_ && tool_->getPDDoc() ? tool_->getPageRotate(page) : 0;
}

// The new page follows the page with index after; -1 puts it first. The result is the new page's
// index, or -1 on failure or without a document.
int KvPDFTool::createPage(const double box[4], int after) {
    DBG_TRACE_SCOPE("KvPDFTool::createPage");
    return tool_ && tool_->getPDDoc() ? tool_->createPage(box, after) : -1;
}

bool KvPDFTool::addTextToContents(int page, const char* colorName, int model, const double* values,
                                  const char* fontName, int fontOption, const double* fontSize,
                                  const char* text, const double* x, const double* y,
                                  const double* scale) {
    DBG_TRACE_SCOPE("KvPDFTool::addTextToContents");
    // CJK fonts take their own route with the script number and without fontOption; the checks
    // below do not run for them.
    if (const int script = cjkScript(fontName))
        return addCJKTextToContents(page, colorName, model, values, script, fontSize, text, x, y,
                                    scale);
    if (!tool_ || !tool_->getPDDoc() || !text)
        return false;
    // model stands where sortUsedColors passes the component count, so values must hold that many
    // numbers.
    SColor ink(colorName, 1, model, values, -1);
    // One line: the text and the empty line that ends the list.
    std::string lines(text);
    lines.push_back('\0');
    lines.push_back('\0');
    // A fontOption other than 0 has the bytes read as WinAnsi, 0 as MacRoman; it changes accented
    // letters, not plain ASCII.
    return tool_->addTextToContents(page, &ink, fontName,
                                    fontOption != 0 ? PDFTool::TextEncoding::WinAnsi
                                                    : PDFTool::TextEncoding::MacRoman,
                                    fontSize, lines.data(), x, y, scale);
}

// Lends the handle without giving up anything; null when there is no tool.
_t_PDDoc* KvPDFTool::getPDDoc() const {
    return tool_ ? tool_->getPDDoc() : nullptr;
}

// Ends a document from newHostDocument, which its own tool leaves open. The caller's handle
// becomes null even if closing raises an error, so a second call does nothing. The tool must not
// be used on the document afterwards.
void KvPDFTool::closeHostDocument(_t_PDDoc*& doc) {
    DBG_TRACE_SCOPE("KvPDFTool::closeHostDocument");
    if (!doc)
        return;
    DURING
    PDDocClose(doc);
    HANDLER
    END_HANDLER
    doc = nullptr;
}

bool KvPDFTool::addRectToContents(int page, const char* colorName, const double values[4],
                                  const double rect[4], double tint, double width, double dash) {
    DBG_TRACE_SCOPE("KvPDFTool::addRectToContents");
    if (!tool_ || !tool_->getPDDoc())
        return false;
    // The component count is fixed at 4, so values must hold four numbers, unlike
    // addTextToContents, where the caller states the count.
    SColor ink(colorName, 1, 4, values, -1);
    return tool_->addRectToContents(page, &ink, rect, nullptr, &tint, &width, &dash);
}

bool KvPDFTool::addEllipseToContents(int page, const char* colorName, const double values[4],
                                     const double rect[4], double tint, double width,
                                     double dash) {
    DBG_TRACE_SCOPE("KvPDFTool::addEllipseToContents");
    if (!tool_ || !tool_->getPDDoc())
        return false;
    SColor ink(colorName, 1, 4, values, -1);
    return tool_->addEllipseToContents(page, &ink, rect, nullptr, &tint, &width, &dash);
}

// The option is ignored and the file is written in full. False also when there is no tool.
bool KvPDFTool::save(int /*option*/) {
    DBG_TRACE_SCOPE("KvPDFTool::save");
    return tool_ && tool_->save(PDFTool::Save::Full);
}

std::string KvPDFTool::getInfoValue(const char* key) {
    if (!tool_ || !tool_->getPDDoc())
        return std::string();
    std::string out;
    DURING
    char buf[1024] = {};
    // One byte of the buffer is kept back, and the copy is limited to 1023 bytes even if the call
    // reports a greater length. A longer value comes back cut; a missing key and an error both
    // give an empty string.
    const ASInt32 n = PDDocGetInfo(tool_->getPDDoc(), key, buf, sizeof buf - 1);
    if (n > 0)
        out.assign(buf, static_cast<std::size_t>(std::min<ASInt32>(n, sizeof buf - 1)));
    HANDLER
    END_HANDLER
    return out;
}

void KvPDFTool::setInfoValue(const char* key, const std::string& value) {
    if (!tool_ || !tool_->getPDDoc())
        return;
    // The length is passed along with the data, so the value does not depend on a closing zero. An
    // error is swallowed, and the caller gets no sign of it.
    DURING
    PDDocSetInfo(tool_->getPDDoc(), key, value.data(), static_cast<ASInt32>(value.size()));
    HANDLER
    END_HANDLER
}

// Looks at messages only. A tool whose document could not be created in newHostDocument has none
// and still answers true, so getPDDoc() is the test for a document.
bool KvPDFTool::ok() const {
    return !info_->hasErrors();
}

// Builds a colour table from the records, sorts it, then matches its entries back to the records
// by name. The list keeps its length: each record is moved over exactly once.
void KvPDFTool::sortUsedColors(std::vector<ImpoColorant>& colors) {
    DBG_TRACE_SCOPE("KvPDFTool::sortUsedColors");
    // The colour table's order decides; the records themselves move unchanged, so that what the
    // callers keep in them (a raw name, say) stays with its colour.
    SColTable table(std::max<int>(20, static_cast<int>(colors.size())));
    for (const ImpoColorant& c : colors) {
        // Values outside the expected ranges are replaced before they reach the table: a colour
        // type outside 1 to 5 becomes 0, and a component count is held to 0 to 8, with 0 passed as
        // 4.
        const int type = c.colorType >= 1 && c.colorType <= 5 ? c.colorType : 0;
        const int count = std::clamp(c.componentCount, 0, 8);
        auto ink = std::make_unique<SColor>(WString(c.name).getUTF8().c_str(), type,
                                            count > 0 ? count : 4, c.colorValues, -1.0);
        ink->setNeutralDensity(c.density);
        ink->setAlias(WString(c.alias).getUTF8().c_str());
        ink->setOverprint(c.overprint == 0 || c.overprint == 1 ? c.overprint : 2);
        // Modes other than 0, 1, 3, 4 and 6 are passed as 2, so a 5 becomes 2; the record itself
        // keeps its own value.
        const int m = c.outputMode;
        ink->setOutput(m == 0 || m == 1 || m == 3 || m == 4 || m == 6 ? m : 2);
        table.add(std::move(ink));
    }
    table.sort();
    // Marks the records already used. Two records of the same name are then matched to two table
    // entries in their original order, instead of the first being copied twice.
    std::vector<bool> taken(colors.size(), false);
    std::vector<ImpoColorant> sorted;
    sorted.reserve(colors.size());
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        // The name is compared in UTF-8 because that is the form the ink was given; a null name is
        // read as empty.
        const std::string name = ink && ink->getName() ? ink->getName() : "";
        for (std::size_t k = 0; k < colors.size(); ++k)
            if (!taken[k] && WString(colors[k].name).getUTF8() == name) {
                taken[k] = true;
                sorted.push_back(colors[k]);
                break;
            }
    }
    // Anything the table did not hold keeps its place at the end.
    for (std::size_t k = 0; k < colors.size(); ++k)
        if (!taken[k])
            sorted.push_back(colors[k]);
    colors = std::move(sorted);
}

// Returns the number of pages in the saved layer, or -1. The result is changed as the work goes
// on: failures found before placing leave its surfaces as they were, but a failure during placing
// or saving comes after some surfaces have exchanged their marks for references.
int KvPDFTool::createMarksPDF(ImpoOutputRec& result, const char* path, HeldDocuments held) {
    constexpr const char* kName = "KvPDFTool::createMarksPDF";
    DBG_TRACE_SCOPE(kName);
    AnyInfo info;
    const FilePath temp(OSPath::getTempPath().getPath().c_str());
    auto layer = std::make_unique<PDFTool>(FilePath(), FilePath(path ? path : ""), temp, &info,
                                           nullptr, nullptr, FilePath());
    std::vector<std::unique_ptr<PDFTool>> documents;
    // Everything this run opened goes; documents held in memory are closed once, here.
    auto release = [&](bool closeHeld) {
        // Dropping a tool leaves a document held in memory open, so closing is a separate step.
        // Without closeHeld the handles in result stay usable; with it they are closed and set to
        // null, so that no one reaches a closed document through them.
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (documents[i] && i < result.vFiles.size() && result.vFiles[i].documentHandle) {
                if (closeHeld) {
                    documents[i]->closePDDoc();
                    result.vFiles[i].documentHandle = nullptr;
                }
            }
            documents[i].reset();
        }
    };
    // No mark document is open yet, so there is nothing to release.
    if (info.hasErrors() || !layer->getPDDoc())
        return -1;
    if (!openMarkDocuments(result, temp, info, documents, kName)) {
        release(false);
        return -1;
    }
    // What would stop the layer half made is looked for before the first surface lets its
    // marks go: a mark naming no document or no page of it, a folder the file cannot be made in.
    const std::vector<ImpoSurfaceRec*> surfaces = layerSurfaces(result, kName);
    if (!marksNameTheirPages(surfaces, documents, kName)) {
        release(false);
        return -1;
    }
    if (!folderTakesFile(path ? path : "")) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "The Marks layer file cannot be made: " << DBG::narrow(path ? path : ""));
        release(false);
        return -1;
    }
    // Both the number of pages made so far and the index of the next one.
    int n = 0;
    // One form per mark page, shared by every surface that shows it: the layer holds each
    // mark's content once however often it is placed.
    CosDoc cos = layer->getCosDoc();
    const std::string tempText = temp.osPath();
    std::map<std::pair<int, int>, std::unique_ptr<PDFXObject>> forms;
    auto formOf = [&](int document, int page) -> PDFXObject* {
        // Looks up the entry or adds an empty one. The map holds the forms by pointer, so their
        // addresses stay the same as it grows, and named below can use them as keys.
        auto& made = forms[{document, page}];
        if (!made) {
            PDFTool& source = *documents[static_cast<std::size_t>(document)];
            if (page < 0 || page >= source.numPages())
                return nullptr;
            PageHolder src(source.getPDDoc(), page);
            made = std::make_unique<PDFXObject>(cos, src.get(),
                                                tempText.empty() ? nullptr : tempText.c_str(),
                                                nullptr);
            // Only a stream can be placed as a form; anything else is dropped, and the null result
            // stops the run.
            if (CosObjGetType(made->object()) != CosStream) {
                made.reset();
                return nullptr;
            }
        }
        return made.get();
    };
    bool placed = true;
    // One copy cache spans all surfaces. It is opened before the guarded block and ended after it,
    // so it is closed on the error path too.
    pdfBeginCopyCache(cos);
    DURING
    for (ImpoSurfaceRec* s : surfaces) {
        std::vector<const PlacedObjectRec*> marks;
        for (const PlacedObjectRec& o : s->vPlacedObjects)
            if (o.markFlag != 0 && o.active)
                marks.push_back(&o);
        // A surface without active marks gets no page and keeps its objects. Page numbers
        // therefore count marked surfaces only: three sheets with marked fronts and bare backs
        // give pages 0, 1 and 2.
        if (marks.empty())
            continue;
        // Each page is as large as its own surface's contents box.
        const int page = layer->createPage(s->surfaceRect, n - 1);
        if (page < 0) {
            placed = false;
            break;
        }
        PageHolder dest(layer->getPDDoc(), page);
        CosObj resources = pdfPageResources(cos, dest.obj());
        // The shared form under a name of this page's own resources.
        std::map<PDFXObject*, std::unique_ptr<PDFXObject>> named;
        for (const PlacedObjectRec* o : marks) {
            PDFXObject* form =
                formOf(o->fileIndex, o->Details.pageInFile >= 0 ? o->Details.pageInFile : o->ord);
            if (!form) {
                placed = false;
                break;
            }
            // Marks showing the same form on this surface share one resource name: four corner
            // marks from one mark page need one form, one name and four placements.
            auto& use = named[form];
            if (!use)
                use = std::make_unique<PDFXObject>(ASAtomNull, form->object());
            // A clip rectangle counts only when its corners are in order; one such as 0, 0, -1, -1
            // means no clipping, and null is passed.
            const bool clipped =
                o->clipRect[0] <= o->clipRect[2] && o->clipRect[1] <= o->clipRect[3];
            PDFTool::placeXObject(cos, dest.get(), resources, *use, clipped ? o->clipRect : nullptr,
                                  o->ctm, nullptr, nullptr, nullptr, nullptr,
                                  PDFTool::Stacking::OnTop);
        }
        // The inner break leaves only the loop over the marks. This one ends the run before the
        // surface whose marks were not all placed is thinned.
        if (!placed) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to add the marks of a surface");
            break;
        }
        // The pointers lead into the object list that the next call replaces, so they are dropped
        // first.
        marks.clear();
        // n is still the index of the page just made, because each page is added after page n - 1;
        // it must not be raised before this call.
        thinToLayerReference(*s, n);
        ++n;
    }
    HANDLER
    placed = false;
    END_HANDLER
    pdfEndCopyCache();
    // The forms go while the layer and the mark documents they were made from are still open.
    forms.clear();
    if (!placed) {
        release(false);
        return -1;
    }
    // A layer without pages is a failure and is not saved. No surface was thinned in this case, so
    // the marks in result are intact.
    if (n == 0) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "No pages created in Marks layer file! Number of Signatures: "
                      << result.PrintLayout.vSignatures.size());
        release(false);
        return -1;
    }
    DBG_TRACE(DBG::LEVEL_INFO, kName, "Saving Marks layer file...");
    // info also collects messages from the mark documents, so an error there fails the run even
    // when the save itself succeeded.
    if (!layer->save(PDFTool::Save::Full) || info.hasErrors()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Failed to save the Marks layer file " << DBG::narrow(path ? path : ""));
        release(false);
        return -1;
    }
    layer->closePDDoc();
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "Successfully created "
                  << n << " pages in Marks layer file: " << DBG::narrow(path ? path : ""));
    // Only a successful run closes the held documents, and only when the caller asked for it;
    // after a failure they remain open for the caller.
    release(held == HeldDocuments::Closed);
    return n;
}
