// Jobs without an imposition template get their printer's marks from the mark documents of a
// parameter template (a ticket or a folder): the documents the job's mark settings ask for,
// each with the destination of its variable content file, the job's PDF marks, and the marks
// sheet that places one object per document by its kind.
#include "imposition/impo_data_parser.h"

#include <algorithm>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/kvpdf_geometry.h"

using JDF::WString;

namespace RIRI {

namespace {

constexpr const char* kImpoMarkParams = "ImpoDataParser::getImpoTemplateData";

// Converted through a by-value copy, because PlatformPath2URL rewrites the string it is given and
// the callers still need their platform path.
std::wstring impoFileURL(std::wstring text) {
    WString s(text);
    KvPDF_Base::PlatformPath2URL(s);
    return s.getWide();
}

bool impoPickerWanted(const ColorPickerStripParams& picker) {
    // A picker counts as wanted only with a name and at least one position other than "-". A named
    // picker whose positions are all "-", or that has no positions, gives false, so
    // takeMarkDocuments drops its document even though the name alone made readMarkParameters open
    // the template.
    if (picker.name.empty())
        return false;
    for (const std::wstring& position : picker.fieldTexts)
        if (position != L"-")
            return true;
    return false;
}

// The corner-mark documents: one document gives all four corners of a cell.
bool isCornerDocument(const std::wstring& base) {
    // The comparison is exact, including case. A name outside this list is placed once by its mark
    // type instead of at the four corners.
    return base == L"ZUD_Cut" || base == L"ZUD_CutBlock" || base == L"ZUD_Fold" ||
           base == L"ZUD_Collating";
}

// One corner of a corner-mark document: the bar turned to the edge of quarter q.
void turnToCorner(PlacedObjectRec& o, const ImpoMarksParams& marks, const std::wstring& base,
                  int q) {
    // The collating document falls through to the cut mark's triple here, but width and length are
    // not used for it: its box and shift come from w below.
    const double* owl = base == L"ZUD_CutBlock" ? marks.cutblockCutMarkOWL
                        : base == L"ZUD_Fold"   ? marks.foldMarkOWL
                                                : marks.cutMarkOWL;
    // A triple here reads offset, width, length.
    const double width = owl[1], length = owl[2];
    o.rectGiven = 1;
    const bool collating = base == L"ZUD_Collating";
    const double w = marks.collatingMarkOWL[1];
    // The distance from the origin to the middle of the untransformed bar, which runs from 3 to
    // length + 3. Shifting by it after the turn centres the bar lengthwise on the origin: length
    // 20 gives 13, and the span 3 to 23 becomes -10 to 10.
    const double e = length * 0.5 + 3;
    if (collating) {
        // A square of twice the collating width. With the shift by w it lies centred on the origin
        // in each of the four turns, so only the direction of its content changes.
        const double c[4] = {0, 0, 2 * w, 2 * w};
        std::copy(c, c + 4, o.rect);
    } else {
        const double c[4] = {3, 0, length + 3, width};
        std::copy(c, c + 4, o.rect);
    }
    // The three tables share the index q and must be changed together. Quarters 0 and 1 stand the
    // bar upright, with its width to the right and to the left of the origin; quarters 2 and 3 lay
    // it flat, with its width above and below. In quarter 2, length 20 and width 1 give the box
    // -10, 0, 10, 1.
    static const double turns[4][4] = {{0, -1, 1, 0}, {0, 1, -1, 0}, {1, 0, 0, 1}, {-1, 0, 0, -1}};
    static const double collatingShift[4][2] = {{-1, 1}, {1, -1}, {-1, -1}, {1, 1}};
    static const double otherShift[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    static const int32_t subKinds[4] = {2, 0, 3, 1};
    std::copy(turns[q], turns[q] + 4, o.ctm);
    const double s = collating ? w : e;
    const double(*shift)[2] = collating ? collatingShift : otherShift;
    o.ctm[4] = shift[q][0] * s;
    o.ctm[5] = shift[q][1] * s;
    // The quarter is recorded as the mark kind, in the order 2, 0, 3, 1 for quarters 0 to 3, so a
    // corner's kind is not its quarter number.
    o.Details.markKind = subKinds[q];
    // The box was set up in the mark's own coordinates, so it is mapped only after the whole
    // matrix, shift included, is in place.
    _transRect(o.rect, o.ctm, RectOrder::AsMapped);
}

// A PDF mark at its position and turn, sized by its document's second box (read from the
// document where the mark has none or carries text).
void placePDFMark(KvPDF_Reader& r, const ImpoLayoutParams& L, ImpoMarkRec& m, int32_t markIndex,
                  const std::wstring& searchFolder, PlacedObjectRec& o) {
    o.Details.markKind = 6;
    // A negative rotation leaves the mark unplaced: the object keeps its kind, but its box stays
    // the spread-sized one from buildMarksSheet and rectGiven stays 0.
    if (m.rotation < 0)
        return;
    // A reference into the record's mark, so boxes read here stay with the mark. A mark with text
    // is read again even when it already has two boxes.
    std::vector<ImpoRect>& boxes = m.PieceInfo.vRects;
    if (boxes.size() < 2 || !m.Text.vLines.empty()) {
        const std::wstring url = impoFileURL(m.file);
        WString resolved;
        bool got = false;
        if (!r.resolveURI(WString(url), WString(searchFolder), resolved)) {
            DBG_TRACE(DBG::LEVEL_ERROR, kImpoMarkParams, "Failed to resolve URI: " << url);
        } else {
            const int found = r.getPDF_PDFBoxes(resolved, boxes, m.PieceInfo.values, m.Text,
                                                KvPDF_Reader::MarkBoxes::ContentBox);
            if (found < 2)
                DBG_TRACE(DBG::LEVEL_ERROR, kImpoMarkParams,
                          "Expected 2 PDF Boxes, found " << found);
            got = found >= 2;
        }
        // A failed read clears the boxes, so a partial result cannot pass the size checks below.
        // The mark then takes the exposing window's size and skips the origin correction.
        if (!got) {
            DBG_TRACE(DBG::LEVEL_ERROR, kImpoMarkParams, "Failed to get PDF Boxes from " << m.file);
            boxes.clear();
        }
    }
    // The scale has to go in before the turn. A quarter turn moves these two entries off the
    // diagonal, so scaling the diagonal afterwards would miss them.
    o.ctm[0] *= m.scale;
    o.ctm[3] *= m.scale;
    DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoMarkParams,
              markIndex + 1 << ": Considering PDF Mark Position and Rotation Data...");
    double w = L.ExposingWindow.width, h = L.ExposingWindow.height;
    if (boxes.size() >= 2) {
        w = boxes[1][2] - boxes[1][0];
        h = boxes[1][3] - boxes[1][1];
    }
    // The box starts at 0, 0 as set by buildMarksSheet, so width and height can be written
    // directly as its right and top edges.
    o.rect[2] = w;
    o.rect[3] = h;
    o.rectGiven = 1;
    const int32_t turn = impoQuarterTurns(m.rotation);
    ImpoDataParser::TransPlacedObjectClipbox(o, m.positionFront[0], m.positionFront[1], turn,
                                             L.ExposingWindow.height);
    // Without a second box there is no origin to correct, and the mark stays exactly at its
    // position.
    if (boxes.size() < 2)
        return;
    const double bx = boxes[1][0], by = boxes[1][1];
    // The turn acts about the document's origin, not the corner of its box, so the turned corner
    // is taken off the shift. At scale 1, a box starting at (10, 20) under turn 1 has its corner
    // at (-20, 10); adding 20 and subtracting 10 brings that corner back to the mark's position.
    switch (turn) {
    case 1:
        o.ctm[4] += by, o.ctm[5] -= bx;
        break;
    case 2:
        o.ctm[4] += bx, o.ctm[5] += by;
        break;
    case 3:
        o.ctm[4] -= by, o.ctm[5] += bx;
        break;
    default:
        o.ctm[4] -= bx, o.ctm[5] -= by;
        break;
    }
}

// The colour strip (2: along the gripper, 3: across) at its position and turn, its field size
// from its document's boxes (a default field where it has none).
void placeColorStrip(KvPDF_Reader& r, ImpoMarksParams& marks, int32_t markType, bool autoGaps,
                     double spreadWidth, double spreadHeight, PlacedObjectRec& o) {
    ColorBarParams& strip = marks.ColorBar;
    std::vector<ImpoRect>& boxes = strip.Bar.vRects;
    if (boxes.size() < 2) {
        std::vector<double> pieceInfo;
        if (r.getPDF_PDFBoxes(WString(strip.Bar.secondName), boxes, pieceInfo, MarkTextRec(),
                              KvPDF_Reader::MarkBoxes::PageBoxes) < 2) {
            // A partial read is discarded and both boxes become the same default field. Their size
            // difference is then zero, so the correction by that difference further down has no
            // effect.
            boxes.clear();
            boxes.push_back(ImpoRect{0, 0, 14.173203, 22.6772});
            boxes.push_back(ImpoRect{0, 0, 14.173203, 22.6772});
        }
    }
    const double w0 = boxes[0][2] - boxes[0][0], h0 = boxes[0][3] - boxes[0][1];
    const double w1 = boxes[1][2] - boxes[1][0], h1 = boxes[1][3] - boxes[1][1];
    // Stored before the rotation is tested, so the record has the field size even for a strip that
    // is not placed.
    strip.Bar.fieldSize[0] = w1;
    strip.Bar.fieldSize[1] = h1;
    if (!strip.Bar.name.empty()) {
        o.rect[2] = o.rect[0] + w1;
        o.rect[3] = o.rect[3] + h1;
    }
    const int32_t turn = strip.rotation;
    // A strip with a negative rotation keeps mark kind -1 and rectGiven 0.
    if (turn < 0)
        return;
    const double k = strip.Bar.scale;
    o.ctm[0] *= k;
    o.ctm[3] *= k;
    double x = strip.position[0], y = strip.position[1];
    // Automatic gaps move the strip to the other side of zero: a position of 10 with a field
    // height of 20 becomes -30, so the field reaches from -30 to -10. This comes before the cases
    // below because some of them carry y over into x.
    if (autoGaps)
        y = -(h1 + y);
    const int32_t code = impoQuarterTurns(turn);
    // For type 2 only codes 0 and 1 change the place; codes 2 and 3 keep x and y. Under code 1 the
    // distance from the edge passes from y to x with its sign reversed, so the -30 of an automatic
    // gap becomes x = 30.
    if (markType == 2) {
        if (code == 0) {
            x = 0;
        } else if (code == 1) {
            x = -y;
            y = 0;
        }
    } else if (code == 0) {
        x = 0;
    } else if (code == 1) {
        // A box turned by one quarter extends to the left of its place by its height, so the place
        // moves right by the field height to keep the strip on the same side of x.
        x = x + h1;
        y = 0;
    } else if (code == 2) {
        // A half turn makes the box extend left and down. It therefore starts from the far side of
        // the spread and is raised by the field height.
        x = spreadWidth;
        y = y + h1;
    } else {
        // Three quarter turns make the box run downwards, so it starts from the top of the spread.
        y = spreadHeight;
    }
    // The place is moved back by the scaled difference between the first and second box, along the
    // sheet's axes whatever the turn. Widths of 30 and 20 at scale 0.5 move x by -5.
    x -= (w0 - w1) * k;
    y -= (h0 - h1) * k;
    ImpoDataParser::TransPlacedObjectClipbox(o, x, y, code, spreadHeight);
    o.Details.markKind = markType == 2 ? 5 : 7;
    o.rectGiven = 1;
}

// The other marks by kind: info text (1), register marks (4), sheet lay (5), pull lay (9).
void placeSheetMark(const ImpoLayoutParams& L, const ImpoMarksParams& marks, int32_t markType,
                    bool autoGaps, double spreadHeight, PlacedObjectRec& o) {
    // The caller passes an object whose box is still the spread-sized default. A type that matches
    // none of these branches leaves it that way, with mark kind -1 and rectGiven 0.
    if (markType == 1) {
        const TextMarkParams& info = marks.InfoText;
        if (info.rotation < 0)
            return;
        // The text line's box keeps the spread's width and gets a height of the font size plus 3,
        // so a font size of 9 gives 12.
        o.rect[3] = info.fontSize + o.rect[1] + 3;
        if (L.pageProofer)
            o.rect[1] = o.rect[3] = 0;
        ImpoDataParser::TransPlacedObjectClipbox(o, info.position[0], info.position[1],
                                                 info.rotation, spreadHeight);
        // A turned line's text is set on the other side of its place than a turned mark's
        // (its place is the corner of its box, as the line's text mark is laid in once made):
        // the box it is cut with lies there too, or the line was cut away whole.
        const int32_t turn = impoQuarterTurns(info.rotation);
        // The box is moved by its own thickness to the opposite side of the place. At x = 100 with
        // thickness 12, turn 1 first gives 88 to 100 and this makes it 100 to 112; turn 3 goes
        // from 100 to 112 back to 88 to 100. Turn 2 does the same along y.
        if (turn != 0) {
            const int axis = turn == 2 ? 1 : 0;
            const double across = o.rect[axis + 2] - o.rect[axis];
            const double by = turn == 3 ? -across : across;
            o.rect[axis] += by;
            o.rect[axis + 2] += by;
        }
        // For a page proofer the matrix keeps the text's place, but the box is emptied and marked
        // as not given.
        if (L.pageProofer) {
            o.rectGiven = 0;
            std::fill(o.rect, o.rect + 4, 0.0);
        } else {
            o.rectGiven = 1;
        }
        o.Details.markKind = 4;
    } else if (markType == 4) {
        const double* v = marks.registerMarkValues;
        double x = v[0], y = v[1];
        // The third and fourth values are used as the mark's extents, and an extent that is not
        // positive is replaced by a default times the register mark scale. Position (5, 5) with
        // extents 20 and 30 becomes (-25, 35).
        if (autoGaps) {
            const double u = v[2] > 0 ? v[2] : marks.registerMarkScale * 19.84251968503937;
            const double w = v[3] > 0 ? v[3] : marks.registerMarkScale * 28.34645669291339;
            x = -x - u;
            y = w + y;
        }
        // The box keeps the size of the spread and is only moved to the mark's place. The same
        // holds for the pull lay and sheet lay marks below.
        ImpoDataParser::TransPlacedObjectClipbox(o, x, y, 0, spreadHeight);
        o.Details.markKind = 8;
        o.rectGiven = 1;
    } else if (markType == 9) {
        ImpoDataParser::TransPlacedObjectClipbox(o, 0, marks.PullLay.offset, 0, spreadHeight);
        o.Details.markKind = 11;
        o.rectGiven = 1;
    } else if (markType == 5) {
        const double s = marks.sheetLayOWL[0];
        ImpoDataParser::TransPlacedObjectClipbox(o, s, s, 0, spreadHeight);
        o.Details.markKind = 9;
        o.rectGiven = 1;
    }
}

// Whether the marks ask for a mark document of this kind (the classifier's code).
bool markDocumentKept(const ImpoMarksParams& marks, int32_t code) {
    // The codes are those of the table in takeMarkDocuments and do not follow the order of the
    // mode bits: cut block is 6 with bit 0x4, fold is 7 with bit 0x2. A document that no test
    // recognised has code -1 and is not kept.
    switch (code) {
    case 0:
        return (marks.markMode & 0x1) != 0;
    case 6:
        return (marks.markMode & 0x4) != 0;
    case 7:
        return (marks.markMode & 0x2) != 0;
    case 8:
        return (marks.markMode & 0x8) != 0;
    case 1:
        return !marks.InfoText.infoTextMethod.empty();
    case 2:
        return !marks.ColorBar.name.empty();
    case 3:
        return impoPickerWanted(marks.ColorPickerStrip);
    case 4:
        return !marks.registerMarkPlacement.empty();
    case 9:
        return !marks.PullLay.type.empty();
    case 5:
        return (marks.markMode & 0x10) != 0;
    default:
        return false;
    }
}

// The dynamic marks' contents the ticket names, unless the marks hold them already.
void readDynamicMarksContents(KvPDF_Reader& r, ImpoMarksParams& marks) {
    // Contents already present are left alone, since the loop appends and a second read would list
    // the same marks twice. If the ticket has none to give, the list stays empty.
    if (!marks.DynamicMarks.url.empty() && marks.DynamicMarks.vContents.empty()) {
        DynamicMarksContents dynamic;
        dynamic.uri = marks.DynamicMarks.url;
        if (r.getJT_DynamicMarksContents(dynamic))
            for (const DynamicMarkEntry& e : dynamic.marks)
                marks.DynamicMarks.vContents.push_back(
                    NamedTextLists{e.name, e.defaultValues, e.variableValues});
    }
}

} // namespace

void ImpoDataParser::readMarkParameters(ImpoDataRec& record, const JobDataRec& job,
                                        const OSPath& reference) {
    ImpoLayoutParams& L = record.PrintLayout;
    ImpoMarksParams& marks = L.Marks;
    // The mark mode counts only for method 1, while each of the other settings is enough by itself
    // to open the parameter template.
    const bool wanted = (record.impoMethod == 1 && marks.markMode > 0) ||
                        !marks.InfoText.infoTextMethod.empty() || !marks.ColorBar.name.empty() ||
                        !marks.ColorPickerStrip.name.empty() ||
                        !marks.registerMarkPlacement.empty() || !marks.PullLay.type.empty() ||
                        !marks.vPDFMarks.empty();
    if (!wanted)
        return;
    // A reference into the record, so the fallback folder chosen below also becomes the record's
    // mark document directory.
    OSPath& location = L.markDocumentDirectory;
    // Without a parameter template the run's own folder stands in: mark documents someone
    // left in the shared temporary folder must not print.
    if (location.getPath().empty() || !location.exists())
        location = tempFolder;
    DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoMarkParams,
              "Reading additional parameters from file (or directory): " << location.getPath());
    KvPDF_Reader& r = reader();
    // No usable folder, or one that does not open, is not an error: the job goes on without mark
    // documents, and the record's signature is left as it was.
    if (location.getPath().empty() || !r.openJT(location, WString())) {
        r.closeJT();
        return;
    }
    try {
        const bool folder = location.isDirectory();
        const std::wstring parameterFolder = folder ? location.getPath() : location.getDirectory();
        // Document names are appended directly to this lead, so a folder's path gets its separator
        // here.
        const std::wstring folderLead = folder ? parameterFolder + L"/" : parameterFolder;
        readDynamicMarksContents(r, marks);
        // The order matters. The sheet refers to files by their index in vReferencedFiles, so the
        // mark documents and PDF marks must both be listed before it is built, and the reader must
        // stay open until then because the sheet's media and the missing boxes are read through
        // it.
        takeMarkDocuments(r, L, reference, folderLead);
        takePdfMarks(r, L, reference, job.jobTicketPath.getDirectory());
        L.numReferencedFiles = static_cast<int32_t>(L.vReferencedFiles.size());
        buildMarksSheet(record, job);
    } catch (...) {
        // On failure the list gathered so far is handed over for removal of the reader's own mark
        // files before the exception goes on, as the caller gets no finished record to do it from.
        removeReaderMarkFiles(L.vReferencedFiles);
        r.closeJT();
        throw;
    }
    r.closeJT();
}

void ImpoDataParser::takeMarkDocuments(KvPDF_Reader& r, ImpoLayoutParams& L,
                                       const OSPath& reference, const std::wstring& folderLead) {
    ImpoMarksParams& marks = L.Marks;
    using Classifier = bool (ImpoDataParser::*)(OSPath, const OSPath&, OSPath&);
    struct Kind {
        Classifier test;
        int32_t code;
        const wchar_t* fixedDocument; // in the parameter folder; null: the entry's own
    };
    // The tests run in this order and the first match ends the search. The code becomes the file's
    // markType, which markDocumentKept and buildMarksSheet switch on, so a new kind needs a case
    // in both.
    static const Kind kinds[] = {
        {&ImpoDataParser::IsCutMark, 0, nullptr},
        {&ImpoDataParser::IsCutBlockCutMark, 6, nullptr},
        {&ImpoDataParser::IsFoldMark, 7, nullptr},
        {&ImpoDataParser::IsCollatingMark, 8, nullptr},
        {&ImpoDataParser::IsTextMark, 1, nullptr},
        {&ImpoDataParser::IsControlStripMark, 2, nullptr},
        {&ImpoDataParser::IsColorpickerMark, 3, L"ZUD_Colorpicker.pdf"},
        {&ImpoDataParser::IsRegisterMark, 4, L"ZUD_Register.pdf"},
        {&ImpoDataParser::IsPullLayMark, 9, L"ZUD_PullLay.pdf"},
        {&ImpoDataParser::IsSheetLayMark, 5, L"ZUD_SheetLay.pdf"},
    };
    for (const ReferencedFileRec& entry : r.getJT_ReferencedMarkDocumentFiles()) {
        ImpoFileRef file;
        // Both start at -1, meaning not recognised and not a PDF mark. buildMarksSheet tells the
        // two sorts of file apart by pdfMarkIndex.
        file.markType = -1;
        file.pdfMarkIndex = -1;
        file.path = entry.path;
        file.Details.texts[0] = impoFileURL(folderLead + entry.url);
        for (const Kind& kind : kinds)
            if ((this->*kind.test)(reference, entry.path, file.localPath)) {
                file.markType = kind.code;
                std::wstring fixed;
                // A named colour bar replaces the recognised document by its own file: name "bar"
                // gives "bar.pdf" in the parameter folder. The path is also kept in secondName,
                // from which placeColorStrip later reads the boxes.
                if (kind.code == 2 && !marks.ColorBar.Bar.name.empty()) {
                    fixed = folderLead + marks.ColorBar.Bar.name + L".pdf";
                    marks.ColorBar.Bar.secondName = fixed;
                } else if (kind.fixedDocument) {
                    fixed = folderLead + kind.fixedDocument;
                }
                if (!fixed.empty()) {
                    // The path is cut down to the bare file name, while the full location stays in
                    // the URL text.
                    file.path = OSPath(OSPath(fixed).getFileName());
                    file.Details.texts[0] = impoFileURL(fixed);
                }
                break;
            }
        file.spareText = entry.mimeType;
        file.spareInts[0] = entry.firstPage;
        file.spareInts[1] = entry.lastPage;
        file.spareInt2 = entry.docIndex; // the third page value
        file.madeByReader = entry.madeByReader;
        file.unshownValues = entry.unshownValues;
        const std::wstring name = file.path.getFileName();
        // Names starting with "~" are left out even when their kind is wanted; takePdfMarks gives
        // that prefix to the working files it names in tempFolder, which can also be the folder
        // being read here.
        if (markDocumentKept(marks, file.markType) && (name.empty() || name.front() != L'~')) {
            L.vReferencedFiles.push_back(std::move(file));
        } else if (entry.madeByReader) {
            // A document that is not kept but was made by the reader is removed at once, since it
            // never enters the list cleaned up later. Its original path is put back first, because
            // a fixed document may have replaced it with another name.
            std::vector<ImpoFileRef> unused{std::move(file)};
            unused.front().path = entry.path;
            removeReaderMarkFiles(unused);
        }
    }
}

void ImpoDataParser::takePdfMarks(KvPDF_Reader& r, ImpoLayoutParams& L, const OSPath& reference,
                                  const std::wstring& searchFolder) {
    const ImpoMarksParams& marks = L.Marks;
    for (std::size_t n = 0; n < marks.vPDFMarks.size(); ++n) {
        const ImpoMarkRec& mark = marks.vPDFMarks[n];
        // A mark needs something to show, a file or text lines, and at least one side to show it
        // on.
        if ((mark.file.empty() && mark.Text.vLines.empty()) || (!mark.onFront && !mark.onBack))
            continue;
        ImpoFileRef file;
        file.markType = -1;
        file.path = OSPath(OSPath(mark.file).getFileName());
        file.Details.texts[0] = mark.file;
        // The index counts in vPDFMarks, not among the marks kept here, so skipped marks do not
        // shift it and buildMarksSheet finds the right parameters.
        file.pdfMarkIndex = static_cast<int32_t>(n);
        const std::wstring& referenceText = file.Details.texts[0];
        // With a working folder, "logo.pdf" gets the local path "~logo.pdf" in it. Otherwise, and
        // for a mark with text only, the local path lies beside the reference and starts with its
        // base name: "job" and "logo.pdf" give "job_logo.pdf". If the URI cannot be resolved, the
        // bare file name is used.
        if (!tempFolder.getPath().empty() && !referenceText.empty()) {
            OSPath markFile = file.path;
            WString resolved;
            if (r.resolveURI(WString(referenceText), WString(searchFolder), resolved))
                markFile = OSPath(resolved.getWide());
            else
                DBG_TRACE(DBG::LEVEL_ERROR, kImpoMarkParams,
                          "Failed to resolve URI: " << file.path.getPath());
            file.localPath = OSPath(tempFolder, L"~" + markFile.getFileName());
            file.path = OSPath(markFile.getFileName());
        } else {
            file.localPath = OSPath(reference.getDirectory(),
                                    reference.getBaseName() + L"_" + file.path.getPath());
        }
        if (file.localPath.getPath().empty() && !referenceText.empty())
            file.Details.texts[0] = impoFileURL(referenceText);
        file.spareText = L"application/pdf";
        file.spareInts[0] = 0;
        file.spareInts[1] = -1;
        file.spareInt2 = 0;
        L.vReferencedFiles.push_back(std::move(file));
    }
}

void ImpoDataParser::buildMarksSheet(ImpoDataRec& record, const JobDataRec& job) {
    KvPDF_Reader& r = reader();
    ImpoLayoutParams& L = record.PrintLayout;
    ImpoMarksParams& marks = L.Marks;
    ImpoSignatureRec& sig = L.Sig;
    // Sheets already in the signature are dropped: the marks sheet replaces them and is the only
    // one.
    sig.vSheets.clear();
    sig.numSheets = 1;
    ImpoSheetRec sheet;
    sheet.sheetNumber = 1;
    MediaInfoRec& media = sheet.Info.media;
    double box[4] = {0, 0, 0, 0};
    WString name, type, location, unit;
    r.getJT_SheetMediaDimensions(media.dimensionX, media.dimensionY, box[0], box[1], box[2],
                                 box[3], name, type, location, unit);
    media.name = name.getWide();
    media.mediaType = type.getWide();
    media.location = location.getWide();
    media.mediaUnit = unit.getWide();

    const double spreadWidth = L.spreadBox[2] - L.spreadBox[0];
    const double spreadHeight = L.spreadBox[3] - L.spreadBox[1];
    const bool autoGaps = L.FoldingSchema.autoGaps != 0;
    const std::wstring searchFolder = job.jobTicketPath.getDirectory();
    // The cell marks take one template per cell edge from each group (cut, fold, ...): a
    // corner document gets all four edges, whether the template lists it once (a folder of
    // mark documents) or once per edge (the built-in template). The quarter counts within
    // the document's own run of entries.
    int q = 0;
    std::wstring cornerRun;
    for (std::size_t i = 0; i < L.vReferencedFiles.size(); ++i) {
        const ImpoFileRef& file = L.vReferencedFiles[i];
        PlacedObjectRec o;
        o.markFlag = 1;
        o.spareInt = 1;
        // The object's link to its document is the position in vReferencedFiles, so that list must
        // not be reordered or shortened once the sheet is built.
        o.fileIndex = static_cast<int32_t>(i);
        o.Details.secondFileIndex = static_cast<int32_t>(i);
        o.Details.pageInFile = 0;
        o.Details.secondPage = 0;
        o.Details.markKind = -1;
        o.layerID = o.ordID = -1;
        // The default box runs from the origin to the spread's upper right corner and counts as
        // not given. The placing functions overwrite or move it and set rectGiven when they
        // succeed.
        const double clip[4] = {0, 0, L.spreadBox[2], L.spreadBox[3]};
        std::copy(clip, clip + 4, o.rect);
        o.rectGiven = 0;

        const std::wstring base = file.path.getBaseName();
        // A PDF mark that happens to bear a corner document's name is still placed as a PDF mark.
        if (isCornerDocument(base) && file.pdfMarkIndex < 0) {
            if (base != cornerRun) {
                cornerRun = base;
                q = 0;
            }
            // Copied before the turn, so corners filled in at the end of the run start from the
            // same defaults and point to the run's last entry.
            const PlacedObjectRec unturned = o;
            turnToCorner(o, marks, base, q);
            q = (q + 1) % 4;
            sheet.Front.vPlacedObjects.push_back(o);
            const bool runEnds = i + 1 >= L.vReferencedFiles.size() ||
                                 L.vReferencedFiles[i + 1].path.getBaseName() != base;
            if (runEnds) {
                // Completes the set of four. A document listed once has placed quarter 0 and gets
                // 1, 2 and 3 here; one listed four times has brought q back to 0 and gets nothing
                // more.
                for (; q != 0; q = (q + 1) % 4) {
                    PlacedObjectRec corner = unturned;
                    turnToCorner(corner, marks, base, q);
                    sheet.Front.vPlacedObjects.push_back(corner);
                }
                cornerRun.clear();
            }
            continue;
        }
        cornerRun.clear();
        q = 0;

        // An index outside the mark list falls through to placement by markType instead of reading
        // past its end.
        if (file.pdfMarkIndex >= 0 &&
            static_cast<std::size_t>(file.pdfMarkIndex) < marks.vPDFMarks.size())
            placePDFMark(r, L, marks.vPDFMarks[static_cast<std::size_t>(file.pdfMarkIndex)],
                         file.pdfMarkIndex, searchFolder, o);
        else if (file.markType == 2 || file.markType == 3)
            placeColorStrip(r, marks, file.markType, autoGaps, spreadWidth, spreadHeight, o);
        else
            placeSheetMark(L, marks, file.markType, autoGaps, spreadHeight, o);
        // The object is added even when its placing function returned early, so each of these
        // files has an entry on the front.
        sheet.Front.vPlacedObjects.push_back(o);
    }
    sheet.Back.vPlacedObjects.clear();
    sig.vSheets.push_back(std::move(sheet));
}

} // namespace RIRI
