// The preview job: the imposition layout of a job as one PDF file of sheet pages, one per
// surface (and one more for every further mark group of a surface), with the sheet output
// that finishes and writes the file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XMLException.hpp>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/t_exception.h"
#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_layout.h"
#include "jdf/jdf_number_list.h"
#include "marks_replacer/marks_replacer.h"
#include "marks_replacer/xmr_attributes.h"
#include "pdf/doc/pdf_tool_x.h"

using JDF::KElement;
using JDF::WString;

namespace {

// The count must match exactly, since callers index the result or pass its data on as a bare
// pointer to four numbers. A wrong length throws, which generatePreviewSurfaces turns into
// XMR_NO_SURFACE_FILE.
std::vector<double> previewNumbers(const WString& text, size_t count) {
    const JDF::JDFNumberList list(text);
    if (list.size() != count)
        throw JDF::IllegalArgumentException(u"a box of the wrong length: " + text);
    return list.values();
}

// The abort query over the job's callback.
uint16_t previewAbortProc(void* data) {
    // data is the MarksReplacer that generatePreviewSurfaces handed to its AnyAbort. Without a
    // callback the answer is 0, so the job runs on.
    auto* replacer = static_cast<MarksReplacer*>(data);
    return replacer->m_abortCB && replacer->m_abortCB(replacer->m_abortData) ? 1 : 0;
}

// The first message with code 1642 or 1643, reported as an audit (warning).
void previewReportColorMarks(const MarksReplacer& replacer, const AnyInfo& info) {
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info.getMessage(i, &severity, &code);
        if (code != 1642 && code != 1643)
            continue;
        // The ids ending in 2 are the ones that take the message text as their argument, so an
        // empty text has to choose the plain id.
        const bool withText = text && *text;
        const char* id = code == 1642 ? (withText ? "NonMatchingColormark2" : "NonMatchingColormark")
                                      : (withText ? "NonOptimumColormark2" : "NonOptimumColormark");
        replacer.auditMessage(__FILE__, __LINE__, WString(id), 3,
                              withText ? WString(std::string(text)) : WString());
        return;
    }
}

// This is called for the layout, then the signature, then the sheet, on the same two variables. An
// element with neither child leaves them alone, so the value set before it stays in force. A Media
// child is taken first, and its MediaSource is then not looked at.
void previewMedia(const KElement& element, KElement& media, KElement& mediaSource) {
    const KElement m = element.GetElement(u"Media");
    if (!m.isNull()) {
        media = m;
        return;
    }
    const KElement s = element.GetElement(u"MediaSource");
    if (!s.isNull())
        mediaSource = s;
}

// The ink of the proof marks: black where they go to the black plate, else a green of its own
// that prints on no plate.
std::unique_ptr<SColor> makePreviewProofInk(bool toBlack) {
    if (toBlack)
        return std::make_unique<SColor>("Black", kColorNormal, 0, nullptr, -1);
    const double cmyk[4] = {1, 0, 1, 0};
    return std::make_unique<SColor>("ProofColor", kColorTransparent, 4, cmyk, -1);
}

// The box the marks of a sheet are laid out in: the sheet's marks or surface contents box, else
// the media's dimension.
std::vector<double> previewSheetBox(const KElement& sheet, KElement& media,
                                    const KElement& mediaSource) {
    // An explicit box wins over the media and must hold four numbers. The media is not consulted
    // in that case, so it may lack a dimension.
    if (const auto box =
            xmr::firstPresent(sheet, u"KVX:XMR_MarksContentsBox", u"SurfaceContentsBox"))
        return previewNumbers(*box, 4);
    // media is a reference to the caller's variable, so the Media found inside the source also
    // stays set for the sheets that follow.
    if (!mediaSource.isNull() && !mediaSource.GetElement(u"Media").isNull())
        media = mediaSource.GetElement(u"Media");
    if (media.isNull() || !media.HasAttribute(u"Dimension"))
        throw XMR_Exception(XMR_MEDIA_WITHOUT_DIMENSION);
    const std::vector<double> d = previewNumbers(media.GetAttribute(u"Dimension"), 2);
    // A dimension has no origin of its own, so the box starts at zero: "1000 700" becomes 0 0 1000
    // 700.
    return {0, 0, d[0], d[1]};
}

// The variants the first surface's objects name, in their order; one empty variant without.
std::vector<WString> previewSheetVariants(const std::vector<JDF::JDFSurface>& surfaces) {
    // Objects with the variants 1, 2, 1 give the list 1, 2, and makePreviewSignature then goes
    // through all surfaces twice. Objects without the attribute add nothing to the list, because
    // insertObjects places them for each variant.
    std::vector<WString> variants;
    if (!surfaces.empty())
        for (const KElement& child : surfaces[0].GetChildElements()) {
            if (!child.HasAttribute(u"KVX:Variant"))
                continue;
            const WString v = child.GetAttribute(u"KVX:Variant");
            if (std::find(variants.begin(), variants.end(), v) == variants.end())
                variants.push_back(v);
        }
    // The single empty entry keeps the caller's loop running once for a sheet without variants;
    // with an empty list no surface would be made.
    if (variants.empty())
        variants.emplace_back();
    return variants;
}

} // namespace

// These are the settings a sheet page needs before createSheet. Both insertObjects, for a page in
// between, and createPreviewSheet, for the last page, go through here, so a setting added here
// reaches all pages of a surface.
void MarksReplacer::prepareSurfaceSheet(SheetSide side) {
    m_PDFSheet->clearDynamicMarks();
    addDynamicMarks(side);
    // A resolution of 0 or less means the images are not resampled.
    if (m_imageResolution > 0)
        m_PDFSheet->setResampling(m_imageResolution, m_imageDownsampleThreshold,
                                  PDFSheet::ViewAlternates::Removed);
    m_PDFSheet->removeTraps = m_trappingRetrap;
    m_PDFSheet->removePostScript = m_removePS;
    // A negative dot area means that none was given. Others are stored in ten-thousandths, and the
    // 0.5 rounds to the nearest: 0.33336 becomes 3333.6 and is stored as 3334.
    if (m_marksDotArea >= 0)
        m_PDFSheet->colorScale = static_cast<int>(m_marksDotArea * 10000 + 0.5);
}

// This runs after createSheet. A false result of finishSheet does not count as a failure by
// itself; what decides is whether info holds an error.
int MarksReplacer::finishSurfaceSheet(AnyInfo& info) {
    if (!m_PDFSheet->finishSheet(m_productName.getUTF8().c_str(), m_jobID.getUTF8().c_str(),
                                 m_customerID.getUTF8().c_str(), m_sheetName.getUTF8().c_str()) &&
        info.hasErrors())
        return XMR_SHEET_ERRORS;
    if (info.hasErrors())
        return XMR_SHEET_ERRORS;
    // Only the page just finished, the last one of the document, gets its MediaBox reduced to its
    // TrimBox. A document without pages gives last = -1 and is left alone.
    if (m_clipToPaperBox) {
        const int32_t last = m_PDFSheet->numPages() - 1;
        double trim[4];
        if (last >= 0 && m_PDFSheet->getPageBox(last, "TrimBox", trim))
            m_PDFSheet->setPageBox(last, "MediaBox", trim);
    }
    return XMR_OK;
}

// The children are placed in document order. The first mark group and its contents stay pending on
// the document for createPreviewSheet; each further known mark object first completes the page so
// far. Three known mark objects therefore give three pages: two are made in this method and the
// last one by the caller.
int MarksReplacer::insertObjects(const KElement& surface, SheetSide side, const double* contentsBox,
                                 int objectCount, const SColor& proofInk,
                                 const std::vector<KElement>& children, AnyInfo& info,
                                 AnyAbort& abort, const WString& variant) {
    static const char* const kName = "MarksReplacer::insertObjects";
    DBG_TRACE_SCOPE(kName);
    const auto skipped = [&](const KElement& e) {
        // An object without a variant belongs to all of them. Only one that names a different
        // variant is left out.
        return e.HasAttribute(u"KVX:Variant") && e.GetAttribute(u"KVX:Variant") != variant;
    };
    try {
        bool markSeen = false;
        for (const KElement& child : children) {
            if (skipped(child))
                continue;
            const WString name = child.GetLocalName();
            if (name == "MarkObject") {
                // A mark object starts a new page only when its Ord is the page index of an entry
                // in m_markObjects, which doPreviewJob filled from the marks run list. An unknown
                // one causes no page break, though it still counts as a mark seen.
                const int ord = xmr::intOr(child, u"Ord", -1);
                const bool known =
                    std::any_of(m_markObjects.begin(), m_markObjects.end(),
                                [&](const XMR_RunListEntry& e) { return e.pageIndex == ord; });
                if (markSeen && known && m_PDFSheet) {
                    // A further mark group: the objects so far make a sheet page of their own.
                    prepareSurfaceSheet(side);
                    // The ink flags must be complete here, so this stands after the contents have
                    // been inserted and before createSheet. They are set back below for the next
                    // page.
                    m_PDFSheet->substituteProcessPlates(m_processInksUsed);
                    DBG_TRACE(DBG::LEVEL_INFO, kName,
                              "CMYK usage = " << m_processInksUsed[0] << m_processInksUsed[1]
                                              << m_processInksUsed[2] << m_processInksUsed[3]);
                    DBG_TRACE(DBG::LEVEL_INFO, kName, "KRVSUtil.dll starts sheet creation ...");
                    const bool made =
                        m_PDFSheet->createSheet({.placeMarks = true,
                                                 .lowResImages = m_removeHighResImages,
                                                 .abort = &abort,
                                                 .automaticMarks = m_autoMarks});
                    DBG_TRACE(DBG::LEVEL_INFO, kName, "KRVSUtil.dll finished sheet creation!");
                    // The abort is tested before the errors, so a cancelled job is reported as
                    // XMR_ABORTED even when info holds errors as well.
                    if (abort.isAborted())
                        throw XMR_Exception(XMR_ABORTED);
                    if (m_drawTrimBox || m_drawMediaBox)
                        m_PDFSheet->drawSheetFrames(
                            {.mediaBox = m_drawMediaBox, .trimBox = m_drawTrimBox},
                            PDFSheet::FrameStyle{1.0, m_pageClipLineWidth, m_pageClipDashed});
                    // A page that was made despite errors goes on to the transparency check and
                    // the colour mark report. finishSurfaceSheet then returns XMR_SHEET_ERRORS for
                    // it.
                    if (info.hasErrors() && !made)
                        throw XMR_Exception(XMR_SHEET_ERRORS);
                    if (!checkTransparencies(side))
                        throw XMR_Exception(XMR_TRANSPARENCY_CHECK);
                    previewReportColorMarks(*this, info);
                    if (const int code = finishSurfaceSheet(info))
                        throw XMR_Exception(code);
                    // The document is set up again with the same colour table, box, count and
                    // proof ink as for the first page, which opens the next page of this surface.
                    m_PDFSheet->setup(&m_colorTable, contentsBox, objectCount, &proofInk);
                    if (info.hasErrors())
                        throw XMR_Exception(XMR_SHEET_ERRORS);
                    m_processInksUsed = {false, false, false, false};
                    if (!m_inspectionLevel.empty()) {
                        const double tint = 1.0, zero = 0;
                        // The order of the arguments is tint, width and dash, as in
                        // createPreviewSheet, so width and dash are both zero here.
                        m_PDFSheet->setClipFrameStyle(&tint, &zero, &zero);
                        m_PDFSheet->setClipPathFrameStyle(&tint, &zero, &zero);
                    }
                    // The finished page took its contents with it, so the surface's contents are
                    // placed again under the new mark group, with the same variant and content
                    // tests as in the main loop.
                    for (const KElement& again : children) {
                        if (skipped(again) || again.GetLocalName() != "ContentObject" ||
                            !checkContentObject(again, variant))
                            continue;
                        if (const int code = insertContentObject(again, side, surface))
                            throw XMR_Exception(code);
                    }
                }
                if (const int code = insertMarkObject(child, side, surface))
                    throw XMR_Exception(code);
                markSeen = true;
            } else if (name == "ContentObject") {
                // A content object that fails the check is passed over and does not fail the
                // surface.
                if (!checkContentObject(child, variant))
                    continue;
                if (const int code = insertContentObject(child, side, surface))
                    throw XMR_Exception(code);
            }
        }
    } catch (const XMR_Exception& e) {
        // Only XMR_Exception becomes a return code. Other exceptions leave this method and reach
        // the handlers of generatePreviewSurfaces.
        return e.code();
    }
    return XMR_OK;
}

// The header is optional: without a path, a document or a file that opens, the method returns
// without reporting anything. At most 65535 bytes are read, and they go to page 0.
void MarksReplacer::attachOPCHeader() {
    if (m_resolvedPath.empty() || !m_PDFSheet)
        return;
    const std::string path = m_resolvedPath.getUTF8();
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return;
    std::vector<char> bytes(65535);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    m_PDFSheet->setPageOPCData(0, bytes.data(), static_cast<int>(n));
}

// The number is returned on success and -1 when the base name or the target is missing. Without a
// drive, the folder "/out", the name "sheet", the extension "pdf" and the number 3 give
// "/out/sheet_3.pdf". The slash and the dot are added only where the caller left them out.
int MarksReplacer::makePathname(const wchar_t* drive, const wchar_t* folder,
                                const wchar_t* baseName, const wchar_t* extension,
                                std::wstring* out, int number) {
    if (!baseName || !out)
        return -1;
    std::wstring name = std::wstring(baseName) + L"_" + std::to_wstring(number);
    if (name.size() > 255)
        name.resize(255);
    std::wstring path = drive ? drive : L"";
    if (folder && *folder) {
        path += folder;
        if (path.back() != L'/')
            path += L'/';
    }
    path += name;
    if (extension && *extension) {
        if (*extension != L'.')
            path += L'.';
        path += extension;
    }
    *out = path;
    return number;
}

// The sheet pages brought to the output page size: scaled, or (proportional or centred) their
// MediaBox widened by the adjustment and moved by the side's offset, the TrimBox cut to it.
void MarksReplacer::fitSheetPagesToSize(PDFSheet& sheet, SheetSide side) {
    // There are three ways through the loop. With neither flag the page is scaled freely and is
    // then done. Proportional scales first and adjusts the box afterwards. Centred does not scale
    // and changes only the boxes. Proportional wins when both flags are set.
    const double W = m_pageSize[0];
    const double H = m_pageSize[1];
    const bool proportional = m_pageSizeProportional;
    const bool center = !proportional && m_pageSizeDoCenter;
    for (int32_t i = 0; i < sheet.numPages(); ++i) {
        if (!center) {
            sheet.scalePageToSize(
                i, W, H, proportional ? PDFTool::Proportions::Kept : PDFTool::Proportions::Free,
                "MediaBox");
            if (!proportional)
                continue;
        }
        double box[4];
        sheet.getPageBox(i, "MediaBox", box);
        const double w = box[2] - box[0];
        const double h = box[3] - box[1];
        // dx and dy are the space still missing on each axis. In centred mode a page of 800 by 600
        // on an output of 1000 by 800 gives 200 and 200. A page larger than the output gives
        // negative values, and the box shrinks.
        double dx = W - w;
        double dy = H - h;
        // The product is negative when one size is upright and the other lies across, and the
        // output's sides are then swapped. With an output of 1000 by 700 and a page of 600 by 900,
        // dx is 700 - 600 = 100 and dy is 1000 - 900 = 100.
        if (proportional && (w - h) * (W - H) < 0) {
            dx = H - w;
            dy = W - h;
        }
        // The named side stays where it is and the space is added opposite to it, so "Left" moves
        // the right edge. With dx = 200, "Center" turns 0..800 into -100..900. A word not listed
        // here leaves the axis unchanged.
        if (m_adjustmentX == "Left") {
            box[2] += dx;
        } else if (m_adjustmentX == "Center") {
            box[0] -= dx / 2;
            box[2] += dx / 2;
        } else if (m_adjustmentX == "Right") {
            box[0] -= dx;
        }
        if (m_adjustmentY == "Bottom") {
            box[3] += dy;
        } else if (m_adjustmentY == "Middle") {
            box[1] -= dy / 2;
            box[3] += dy / 2;
        } else if (m_adjustmentY == "Top") {
            box[1] -= dy;
        }
        const std::array<double, 2>& offset =
            side == SheetSide::Front ? m_offsetFront : m_offsetBack;
        // Both edges move by the same amount, so the size stays. Moving the box against the offset
        // makes the contents appear shifted along it: with an offset of 10, 0..1000 becomes
        // -10..990 and the contents sit 10 further right.
        box[0] -= offset[0];
        box[2] -= offset[0];
        box[1] -= offset[1];
        box[3] -= offset[1];
        sheet.setPageBox(i, "MediaBox", box);
        double trim[4];
        if (sheet.getPageBox(i, "TrimBox", trim)) {
            // The TrimBox is cut to the part that lies inside the new MediaBox. If nothing is
            // left, the key is removed, as an empty or inverted box must not be written.
            const double cut[4] = {std::max(trim[0], box[0]), std::max(trim[1], box[1]),
                                   std::min(trim[2], box[2]), std::min(trim[3], box[3])};
            if (cut[2] > cut[0] && cut[3] > cut[1])
                sheet.setPageBox(i, "TrimBox", cut);
            else
                sheet.removePageKey(i, "TrimBox");
        }
    }
}

// The PDF/VT records of a page print job whose first surface names a record: each run of
// surfaces with one record ID is one record over their sheet pages. 0 or an XMR_ErrorCode.
int MarksReplacer::createPDFVTRecords(PDFSheet& sheet, AnyInfo& info) {
    static const char* const kName = "MarksReplacer::handlePDFSheet";
    const std::vector<JDF::JDFSignature> signatures = m_layout.GetSignatureVector();
    const auto firstSurface = [&]() {
        // Each level may be empty, so the vectors are tested before their first entry is used. A
        // null element then means that there are no records to make.
        if (signatures.empty())
            return KElement();
        const std::vector<JDF::JDFSheet> sheets = signatures[0].GetSheetVector();
        if (sheets.empty())
            return KElement();
        const std::vector<JDF::JDFSurface> surfaces = sheets[0].GetSurfaceVector();
        return surfaces.empty() ? KElement() : KElement(surfaces[0]);
    };
    const KElement first = firstSurface();
    if (!first.isNull() && first.HasAttribute(u"KVX:PDFVTRecordID")) {
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Creating PDF/VT Records...");
        sheet.createDPartRoot();
        if (info.hasErrors())
            return XMR_SHEET_ERRORS;
        // A record names the sheet pages its surfaces were written to: a surface may give
        // more than one page (further mark groups) or none (a side left out). Without that
        // record of the walk, surface j is page j.
        int j = 0;
        // current, firstPage and lastPage describe the run that is still open. Surfaces with the
        // IDs 7, 7, 8 on pages 0, 1, 2 give the ranges [0, 1] and [2, 2].
        int current = 0;
        bool started = false;
        int32_t firstPage = -1;
        int32_t lastPage = -1;
        const auto addRange = [&]() {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "append PDF/VT Record with Page Range [" << firstPage << ", " << lastPage
                                                               << "]");
            sheet.addDPartRange(firstPage, lastPage);
            return !info.hasErrors();
        };
        for (const JDF::JDFSignature& sig : signatures)
            for (const JDF::JDFSheet& sh : sig.GetSheetVector())
                for (const JDF::JDFSurface& surface : sh.GetSurfaceVector()) {
                    // j counts all surfaces, including those skipped below, so that it remains the
                    // surface's position in the layout.
                    std::array<int32_t, 2> pages = {j, j};
                    ++j;
                    if (!m_surfacePages.empty()) {
                        const auto it = std::find_if(
                            m_surfacePages.begin(), m_surfacePages.end(),
                            [&](const auto& e) { return e.first == KElement(surface); });
                        // When the page record exists, a surface missing from it produced no page.
                        // It is passed over and does not end the open run.
                        if (it == m_surfacePages.end())
                            continue;
                        pages = it->second;
                    }
                    if (!surface.HasAttribute(u"KVX:PDFVTRecordID"))
                        continue;
                    // The ID is compared with the open run only, so one that returns later starts
                    // a record of its own: 7, 8, 7 gives three records.
                    const int r = surface.GetAttribute(u"KVX:PDFVTRecordID").toIntegerStrict();
                    if (!started) {
                        started = true;
                        current = r;
                        firstPage = pages[0];
                        lastPage = pages[1];
                    } else if (r == current) {
                        lastPage = pages[1];
                    } else {
                        if (!addRange())
                            return XMR_SHEET_ERRORS;
                        current = r;
                        firstPage = pages[0];
                        lastPage = pages[1];
                    }
                }
        // No surface follows the last run to close it, so its range is added after the loop.
        if (started && !addRange())
            return XMR_SHEET_ERRORS;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "All PDF/VT Records successfully created");
    }
    return XMR_OK;
}

// The steps build on each other: the pages are resized and the approval material is inserted
// before the PDF/VT records, the separations follow, and saving comes last. Failures come back as
// a code, and the caller closes the document.
int MarksReplacer::handlePDFSheet(const FileString& file,
                                  const std::vector<std::pair<WString, WString>>& partMap,
                                  AnyInfo& info, SheetSide side) {
    static const char* const kName = "MarksReplacer::handlePDFSheet";
    DBG_TRACE_SCOPE(kName);
    if (!m_PDFSheet)
        return XMR_SHEET_ERRORS;
    PDFSheet& sheet = *m_PDFSheet;
    // The result is used for the closing trace only; a document that does not conform to PDF/X is
    // written all the same.
    const bool pdfx = sheet.makePDFX(0);
    attachOPCHeader();
    if (m_cdmsRequested) {
        int32_t count = 0;
        sheet.makeViewImages(0, 0, &count, 20.0, 0, nullptr, nullptr, nullptr);
    }
    // A value of -1 in either direction means that no output size was asked for.
    if (m_pageSize[0] != -1 && m_pageSize[1] != -1)
        fitSheetPagesToSize(sheet, side);
    if ((m_sequenceType == "SendBookletPDF" || m_sequenceType == "SendImposedPDF" ||
         m_sequenceType == "ImposedPDF") &&
        insert3DPreviews() != 0)
        return XMR_APPROVAL_FAILED;
    // The list is emptied so that the test below sees what this call put there. PDF/VT records are
    // made for a "PagePrint" sequence only while the list is still empty.
    m_approvalList.clear();
    if (!insertApprovalPage(partMap))
        return XMR_APPROVAL_FAILED;
    if (m_approvalList.empty() && m_sequenceType == "PagePrint" && !m_layout.isNull())
        if (const int code = createPDFVTRecords(sheet, info))
            return code;
    // With this name set, the method ends successfully here, before separating and saving.
    if (!m_filenameForPreview.empty())
        return XMR_OK;
    if (m_makeSeparations) {
        PDFToolX x(sheet);
        x.CompDocToSeps(nullptr, nullptr, PDFToolX::CompositePages::Replaced);
        // The separation reports its errors through info, so they have to be looked for here,
        // before the document is saved.
        if (info.hasErrors()) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "error separating");
            return XMR_SHEET_ERRORS;
        }
    }
    // The sheet is closed once written (m_PDFSheet.reset() after this): what was kept to make
    // its pages goes before the save's own records grow beside the sheets' objects.
    sheet.releaseCaches({.marks = true, .sheets = true});
    sheet.save(PDFTool::Save::LastFull);
    if (info.hasErrors())
        return XMR_SHEET_ERRORS;
    // The size check needs the written file and so comes after the save.
    if (!checkFileSizeForApproval(file.narrow()))
        return XMR_APPROVAL_FAILED;
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "generated PDF file: " << file.narrow()
                                     << (pdfx ? " is PDF/X conform" : " is not PDF/X conform"));
    return XMR_OK;
}

// The lists gathered by the surface walk start empty for each document. startCount keeps the
// number of objects placed so far, and the caller compares against it to see whether this walk
// placed any.
int MarksReplacer::initPreviewPDFSheet(AnyInfo& info, int& startCount) {
    m_surfaceIDList.clear();
    m_surfacePages.clear();
    m_pageSurfaces.clear();
    m_markObjectPages.clear();
    m_unshownValues.clear();
    startCount = m_placedOnSheet;
    m_outputFileText = WString(m_previewFile);
    // A replacer that was given no temporary folder takes the environment's.
    if (m_tempDir.empty()) {
        // The variables are tried in this order, and one that is set but empty counts as missing.
        // The folder found is kept in m_tempDir, so the environment is not asked again while that
        // member stays filled.
        for (const char* name : {"KV_TEMP", "TEMP", "TMPDIR"})
            if (const char* folder = std::getenv(name); folder && *folder) {
                m_tempDir = folder;
                break;
            }
        if (m_tempDir.empty())
            return XMR_NO_TEMP_ENVIRONMENT;
    }
    // The document reports its errors into the caller's info, so info has to live as long as
    // m_PDFSheet. generatePreviewSurfaces therefore resets the document before its local info goes
    // out of scope.
    m_PDFSheet = std::make_unique<PDFSheet>(FilePath(), FilePath(m_previewFile.c_str()),
                                            FilePath(m_tempDir.c_str()), &info,
                                            FilePath(m_normalizerResPath.c_str()), 0);
    // A constructor has no return code, so failure shows as errors in info or as a missing
    // document.
    if (info.hasErrors() || !m_PDFSheet->getPDDoc())
        return XMR_SHEET_ERRORS;
    if (!m_romanFontPath.empty())
        m_PDFSheet->setFontFolder(m_romanFontPath.c_str());
    m_PDFSheet->setCJKFontOptions(m_cjkFontProvider, m_cjkFontData);
    const std::string title = FilePath(m_previewFile.c_str()).getFileName().narrow();
    m_PDFSheet->setDocInfo(m_creator.c_str(), m_producer.c_str(), title.c_str());
    return XMR_OK;
}

// The layout a preview can be made of (available, not automated), its name and its proof.
void MarksReplacer::readPreviewLayout() {
    static const char* const kName = "MarksReplacer::generatePreviewSurfaces";
    if (m_layout.GetAttribute(u"Status") != "Available") {
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "JDF error: Wrong status of Layout Resource (not 'Available').");
        throw XMR_Exception(XMR_NO_LAYOUT);
    }
    if (m_layout.GetAttribute(u"Automated") == "true") {
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Automated imposition not supported yet!");
        throw XMR_Exception(XMR_AUTO_IMPOSITION);
    }
    xmr::takeText(m_layout, u"DescriptiveName", m_layoutName);
    // The proof ID is emptied so that none remains from an earlier layout. The layout, the
    // signature, the sheet and the surface then offer their own in turn, and the innermost one has
    // the last word.
    m_proofID.clear();
    xmr::takeText(m_layout, u"KVX:ProofID", m_proofID);
}

// The sheets of one signature (si: its index), each surface once per variant.
void MarksReplacer::makePreviewSignature(const JDF::JDFSignature& signature, size_t si,
                                         KElement& media, KElement& mediaSource, int side,
                                         int sides, const SColor& proofInk, AnyInfo& info,
                                         AnyAbort& abort) {
    static const char* const kName = "MarksReplacer::generatePreviewSurfaces";
    // The traces count from 1, while the substitute names below use the index from 0: an unnamed
    // first signature is "Sig0" and its unnamed first sheet "Sheet0".
    const int sigNo = static_cast<int>(si) + 1;
    DBG_TRACE(DBG::LEVEL_INFO, kName, "********** " << sigNo << ". Signature **********");
    // media and mediaSource are references that live through the whole walk. A signature or sheet
    // without media of its own works with what was set last before it.
    previewMedia(signature, media, mediaSource);
    m_signatureName = xmr::textOr(signature, u"Name", WString("Sig" + std::to_string(si)));
    xmr::takeText(signature, u"KVX:ProofID", m_proofID);
    const std::vector<JDF::JDFSheet> sheets = signature.GetSheetVector();
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              sigNo << ". Signature has " << sheets.size() << " Sheet element(s).");
    for (size_t shi = 0; shi < sheets.size(); ++shi) {
        const JDF::JDFSheet& sheet = sheets[shi];
        const int sheetNo = static_cast<int>(shi) + 1;
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "********** " << sheetNo << ". Sheet of " << sigNo << ". Signature **********");
        ++m_sheetCount;
        xmr::takeText(sheet, u"KVX:ProofID", m_proofID);
        m_sheetID = sheet.GetAttribute(u"KVX:SheetID");
        m_sheetName = xmr::textOr(sheet, u"Name", WString("Sheet" + std::to_string(shi)));
        const std::vector<JDF::JDFSurface> surfaces = sheet.GetSurfaceVector();
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  sigNo << ". Signature: " << sheetNo
                        << ". Sheet: Number of Surface elements: " << surfaces.size());
        previewMedia(sheet, media, mediaSource);
        const std::vector<double> box = previewSheetBox(sheet, media, mediaSource);
        // The variants form the outer loop, so the surfaces of one variant stay together in the
        // file: with two variants and two sides the order is front 1, back 1, front 2, back 2. The
        // box is worked out once and serves all of them.
        for (const WString& variant : previewSheetVariants(surfaces))
            for (size_t su = 0; su < surfaces.size(); ++su)
                makePreviewSurface(surfaces[su], static_cast<int>(su) + 1, sheetNo, sigNo, side,
                                   sides, box.data(), proofInk, info, abort, variant);
    }
}

// The values the marks could not show (message 1645 of the sheet document), each once.
void MarksReplacer::collectUnshownValues(const AnyInfo& info) {
    static const char* const kName = "MarksReplacer::generatePreviewSurfaces";
    // info gathers the messages of the whole document, so this runs once after the last surface.
    // Messages without a text are left out, and the values keep the order in which they first
    // appeared.
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const wchar_t* text = info.getMessageW(i, &severity, &code);
        if (code != 1645 || !text)
            continue;
        const WString value{std::wstring(text)};
        if (std::find(m_unshownValues.begin(), m_unshownValues.end(), value) ==
            m_unshownValues.end()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "The mark cannot show the value " << value);
            m_unshownValues.push_back(value);
        }
    }
}

// The layout is checked, the document opened, the signatures walked and the file written, in that
// order. Failures raised on the way end as the returned code. files goes up only after
// handlePDFSheet succeeded, so it tells the caller whether there is a result.
int MarksReplacer::generatePreviewSurfaces(int& files, int side, int sides) {
    static const char* const kName = "MarksReplacer::generatePreviewSurfaces";
    DBG_TRACE_SCOPE(kName);
    AnyInfo info;
    AnyAbort abort(previewAbortProc, this);
    m_sheetFileName = FileString(m_previewFile.c_str());
    const std::unique_ptr<SColor> proofInk = makePreviewProofInk(m_proofColorToK);
    int result = XMR_OK;
    try {
        // A name that does not read as UTF-8 would be written under another name.
        if (m_previewFile != m_sheetFileName.narrow())
            throw XMR_Exception(XMR_FILENAME_TRANSCODING);
        readPreviewLayout();
        KElement media, mediaSource;
        previewMedia(m_layout, media, mediaSource);
        // The old document is closed before the new one is opened. The assignment in
        // initPreviewPDFSheet would build the new one first and destroy the old one afterwards, so
        // both would exist at once.
        m_PDFSheet.reset();
        int startCount = 0;
        if (const int code = initPreviewPDFSheet(info, startCount))
            throw XMR_Exception(code);
        const std::vector<JDF::JDFSignature> signatures = m_layout.GetSignatureVector();
        if (signatures.empty())
            throw XMR_Exception(XMR_NO_SIGNATURE);
        for (size_t si = 0; si < signatures.size(); ++si)
            makePreviewSignature(signatures[si], si, media, mediaSource, side, sides, *proofInk,
                                 info, abort);
        collectUnshownValues(info);
        // If no object was placed, nothing is written and the code stays XMR_OK with files
        // unchanged. doPreviewJob treats that combination as a failure.
        if (m_placedOnSheet > startCount) {
            if (const int code =
                    handlePDFSheet(m_sheetFileName, m_partitionMap, info, SheetSide::Front))
                throw XMR_Exception(code);
            auditMessage(__FILE__, __LINE__, u"File", 2, WString(m_sheetFileName.narrow()));
            ++files;
        }
        m_PDFSheet.reset();
        DBG_TRACE(DBG::LEVEL_INFO, kName, " All surfaces handled successfully!");
    } catch (const XMR_Exception& e) {
        // An XMR_Exception keeps its own code and is explained by reportPreviewFailure. The
        // handlers after this one do their own tracing and all return XMR_NO_SURFACE_FILE.
        result = e.code();
        reportPreviewFailure(result, info);
    } catch (const xercesc::XMLException& e) {
        // An exception in the walk is a failed job, whatever was written before it.
        const char16_t* message = reinterpret_cast<const char16_t*>(e.getMessage());
        std::wostringstream line;
        line << "XMLException caught." << " Exception message is: "
             << WString(std::u16string(message ? message : u""));
        // The source file and line are added only when the exception carries them.
        if (e.getSrcFile())
            line << " From: " << e.getSrcFile() << " line: " << e.getSrcLine();
        DBG_TRACE(DBG::LEVEL_ERROR, kName, line.str());
        result = XMR_NO_SURFACE_FILE;
    } catch (const JDF::Exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "JDFException: " << e.getMessage());
        result = XMR_NO_SURFACE_FILE;
    } catch (const TException& e) {
        // The failures of the sheet document's own layers: the sheet file is what the user can
        // put right (another program holding it open).
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "TException caught: " << e.getText() << " From: "
                                        << (e.function() ? e.function() : "")
                                        << " line: " << e.line() << "type: "
                                        << (e.typeName() ? e.typeName() : ""));
        const std::string file = m_sheetFileName.narrow();
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Unable to write/overwrite PDF file '"
                      << WString(file) << "'. Check if the PDF file is opened by another application!");
        // This is the one handler here that also writes an audit, since the user can act on a file
        // that could not be written.
        auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.OutPDFFile.Write", 4, WString(file));
        result = XMR_NO_SURFACE_FILE;
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "A standard exception was caught: " << e.what());
        result = XMR_NO_SURFACE_FILE;
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unexpected exception caught!");
        result = XMR_NO_SURFACE_FILE;
    }
    // After an exception the document is still open. It is closed here, while the info and abort
    // objects it was given still exist.
    m_PDFSheet.reset();
    return result;
}

void MarksReplacer::reportPreviewFailure(int code, const AnyInfo& info) const {
    static const char* const kName = "MarksReplacer::generatePreviewSurfaces";
    switch (code) {
    // All messages are traced, and some of them also become audits, depending on severity and
    // code. An error whose code is not in the table below appears in the trace only.
    case XMR_SHEET_ERRORS: {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "The KRVSUtil.dll was unable to generate the PDF file(s)!");
        static const char* const kTypes[] = {"INFO", "WARNING", "ERROR", "NONE"};
        for (int i = 0; i < info.count(); ++i) {
            int severity = 0;
            uint16_t c = 0;
            const char* text = info.getMessage(i, &severity, &c);
            // The severity serves as an index, so a value outside 0 to 3 is shown as "NONE" and
            // does not read past the table.
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "InfoType: " << (severity >= 0 && severity <= 3 ? kTypes[severity] : "NONE")
                                   << ", ErrorCode: " << c << " : " << (text ? text : ""));
            // Each row links a message code to an audit id and tells whether that audit takes the
            // file name as its argument. A further code needs one more row.
            static const struct {
                int code;
                const char* id;
                bool withFile;
            } kAudits[] = {{4, "KVXCommon.Error.STD.NotEnoughMemory", false},
                           {51, "KVXCommon.Error.File.NotFoundOrDirectory", true},
                           {52, "KVXCommon.Error.File.Access", true},
                           {53, "KVXCommon.Error.File.Open", true},
                           {54, "KVXCommon.Error.File.Close", true},
                           {55, "KVXCommon.Error.File.Seek", true},
                           {56, "KVXCommon.Error.File.Read", true},
                           {57, "KVXCommon.Error.File.Write", true},
                           {59, "KVXCommon.Error.File.Remove", true},
                           {60, "KVXCommon.Error.File.Rename", true},
                           {200, "KVXCommon.Error.PDF.Parsing", false},
                           {203, "KVXCommon.Error.PDF.ErrInitPDFLib", false},
                           {204, "KVXCommon.Error.PDF.PDFLibException", false},
                           {206, "KVXCommon.Error.PDF.VersNotSupported", false}};
            if (severity == 1 && (c == 1642 || c == 1643)) {
                const bool withText = text && *text;
                const char* id = c == 1642
                                     ? (withText ? "NonMatchingColormark2" : "NonMatchingColormark")
                                     : (withText ? "NonOptimumColormark2" : "NonOptimumColormark");
                auditMessage(__FILE__, __LINE__, WString(id), 3,
                             withText ? WString(std::string(text)) : WString());
            } else if (severity == 1 && (c == 325 || c == 326)) {
                auditMessage(__FILE__, __LINE__,
                             WString(c == 325 ? "TrapDiraExists" : "TrapDiraRemoved"), 3,
                             WString());
            } else if (severity == 2) {
                for (const auto& a : kAudits) {
                    if (a.code != c)
                        continue;
                    // A file error names the file it is about when its message does (a mark
                    // page's file that could not be opened), else the sheet file: the sheet file
                    // of a job's marks is a working file the user never named.
                    const std::string file =
                        text && *text ? std::string(text) : m_sheetFileName.narrow();
                    auditMessage(__FILE__, __LINE__, WString(a.id), 4,
                                 a.withFile ? WString(file) : WString());
                    // Failures to open or to write a file whose name exceeds 255 bytes get a
                    // second audit, which points at the length as a likely cause.
                    if ((c == 53 || c == 57) && file.size() > 255)
                        auditMessage(__FILE__, __LINE__, u"PathnameTooLong", 4, WString());
                }
            }
        }
        break;
    }
    case XMR_FILENAME_TRANSCODING: {
        const std::string file = m_sheetFileName.narrow();
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Unable to transcode the filename for file: " << WString(file));
        auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.InFile.NotTranscodable", 4,
                     WString(file));
        break;
    }
    case XMR_MEDIA_WITHOUT_DIMENSION:
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "JDF error: The MediaSource element had no Media child element.");
        break;
    case XMR_NO_SIGNATURE:
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "JDF error: The Layout resource element had no Signature child element.");
        break;
    case XMR_NO_TEMP_ENVIRONMENT:
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Environment variables TEMP or KV_TEMP are not set.");
        break;
    case XMR_APPROVAL_FAILED:
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Approval error!");
        break;
    case XMR_ABORTED:
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Processing was aborted!");
        break;
    // The remaining codes add no trace here. The two layout codes, for instance, were already
    // traced in readPreviewLayout before it threw them.
    default:
        break;
    }
}

// The partition the surface's pages are recorded under, and the surface's proof.
void MarksReplacer::setSurfacePartition(const JDF::JDFSurface& surface, SheetSide side) {
    // The map is rebuilt for each surface. recordSurfacePages stores a copy with each page, and
    // the map of the last surface is the one handlePDFSheet receives. Of the part versions, only
    // the first goes in.
    m_partitionMap.clear();
    if (!m_partVersions.empty())
        m_partitionMap.emplace_back(u"PartVersion", m_partVersions[0]);
    m_partitionMap.emplace_back(u"SignatureName", m_signatureName);
    m_partitionMap.emplace_back(u"SheetName", m_sheetName);
    m_partitionMap.emplace_back(u"Side", side == SheetSide::Front ? u"Front" : u"Back");
    xmr::takeText(surface, u"KVX:ProofID", m_proofID);
}

// The plates follow the variants of the contents this surface places (those its objects add
// below), not the variants the surfaces before it left: the first surface would show no plate
// and every later one its predecessor's.
void MarksReplacer::collectSurfaceVariants(const JDF::JDFSurface& surface, const WString& variant) {
    m_variants.clear();
    // A content object counts when it belongs to this variant or names none, passes
    // checkContentObject and has an Ord that occurs in the document run list. The last test keeps
    // plates from being listed for contents that the run list does not supply.
    for (const KElement& c : surface.GetChildElements(u"ContentObject")) {
        const WString own = c.GetAttribute(u"KVX:Variant");
        if ((c.HasAttribute(u"KVX:Variant") && own != variant) || !checkContentObject(c, variant))
            continue;
        const int ord = xmr::intOr(c, u"Ord", 0);
        if (std::none_of(m_contentObjects.begin(), m_contentObjects.end(),
                         [&](const XMR_RunListEntry& e) { return e.pageIndex == ord; }))
            continue;
        // own is empty for an object without a variant. That empty entry matters:
        // collectSurfacePlates reads it as the request for plates without a variant.
        if (std::find(m_variants.begin(), m_variants.end(), own) == m_variants.end())
            m_variants.push_back(own);
    }
    // A surface of marks alone shows the plates of its own variant.
    if (m_variants.empty())
        m_variants.push_back(variant);
}

// The surface's plates of the selected variants (into the separations text) and those of the
// variant "0" that are not selected.
void MarksReplacer::collectSurfacePlates(const JDF::JDFSurface& surface, PlateList& used,
                                         PlateList& other) {
    // If m_variants holds the empty text, plates without a variant and those of variant "0" are
    // selected. If it holds just "2", the plates of "2" are selected, those of "0" go to other,
    // and plates without a variant appear in neither list. m_variants must therefore be filled
    // first.
    const bool emptyVariant =
        std::find(m_variants.begin(), m_variants.end(), WString()) != m_variants.end();
    for (const KElement& sep : surface.GetChildElements(u"KVX:Separation")) {
        if (!sep.HasAttribute(u"KVX:PlateID") || !sep.HasAttribute(u"Name"))
            continue;
        const WString name = sep.GetAttribute(u"Name");
        const WString plate = sep.GetAttribute(u"KVX:PlateID");
        const bool hasVariant = sep.HasAttribute(u"KVX:Variant");
        const WString v = sep.GetAttribute(u"KVX:Variant");
        const bool selected = (hasVariant && std::find(m_variants.begin(), m_variants.end(), v) !=
                                                 m_variants.end()) ||
                              (hasVariant && v == "0" && emptyVariant) ||
                              (!hasVariant && emptyVariant);
        if (selected) {
            // The text is a flat list of name and plate pairs, such as "Cyan;P1;Black;P4;".
            m_separationsText += name + ";" + plate + ";";
            used.emplace_back(name, plate);
        } else if (v == "0") {
            other.emplace_back(name, plate);
        }
    }
}

// The approval's comments, the surface's comment and its output stamp's proof and plate codes.
void MarksReplacer::readSurfaceComments(const JDF::JDFSurface& surface) {
    // Both are emptied first, because a surface without an ApprovalStatus would otherwise show the
    // comments of the surface before it.
    m_operatorComment.clear();
    m_approvalComment.clear();
    const KElement approval = surface.GetElement(u"KVX:ApprovalStatus");
    if (!approval.isNull()) {
        m_approvalComment = approval.GetAttribute(u"Comment");
        m_operatorComment = approval.GetAttribute(u"OperatorComment");
    }
    m_surfaceComment = surface.GetAttribute(u"KVX:Comment");
    const KElement stamp = surface.GetElement(u"KVX:OutputStamp");
    if (!stamp.isNull())
        readOutputStamp(stamp);
}

// An imposition output takes the stamp's codes and dates (a plate code that is not the proof
// code marked as such); other jobs list the proof's per part version.
void MarksReplacer::readOutputStamp(const KElement& stamp) {
    if (m_sequenceType == "ImpositionOutput") {
        xmr::takeText(stamp, u"KVX:ProofCode", m_proofCode);
        xmr::takeText(stamp, u"KVX:ProofDate", m_proofDate);
        xmr::takeText(stamp, u"KVX:PlateCode", m_plateCode);
        xmr::takeText(stamp, u"KVX:PlateDate", m_plateDate);
        if (stamp.HasAttribute(u"KVX:PlateCode") && stamp.HasAttribute(u"KVX:ProofCode") &&
            m_proofCode != m_plateCode)
            m_plateCode = "##" + stamp.GetAttribute(u"KVX:PlateCode") + "??";
        return;
    }
    // Without part versions the newest value replaces the old one. With them the values are
    // collected from surface to surface: for the versions DE and FR, the value 12 gives "DE, FR:
    // 12", and a later 15 makes it "DE, FR: 12, DE, FR: 15".
    const auto versioned = [&](const char16_t* attribute, WString& into) {
        if (!stamp.HasAttribute(attribute))
            return;
        const WString value = stamp.GetAttribute(attribute);
        if (m_partVersions.empty()) {
            into = value;
            return;
        }
        if (!into.empty())
            into += ", ";
        into += m_partVersions[0];
        for (size_t i = 1; i < m_partVersions.size(); ++i)
            into += ", " + m_partVersions[i];
        into += ": " + value;
    };
    versioned(u"KVX:ProofCode", m_proofCode);
    versioned(u"KVX:ProofDate", m_proofDate);
}

// The legend of the plates: those the sheet's separate inks print, then in brackets the other
// variants' plates of inks not printed.
void MarksReplacer::writePlateLegend(const PlateList& used, const PlateList& other) {
    // The legend follows the order of the colour table, not that of the surface's separations, so
    // setupColorTable has to run first. Inks that are not output separately, transparent inks and
    // proof colours do not appear.
    for (int i = 0; i < m_colorTable.getCount(); ++i) {
        const SColor& ink = *m_colorTable.at(i);
        if (ink.getOutput() != kOutputSeparate || ink.getType() == kColorTransparent ||
            ink.isProofColor())
            continue;
        for (const auto& [name, plate] : used)
            if (name == WString(std::string(ink.getName())))
                m_plateLegend += plate + " - " + name + "         ";
    }
    WString bracket;
    // An ink that already has a used plate is left out of the brackets. Plates P3 for Gold and P4
    // for Silver give "(P3 - Gold    P4 - Silver)". With nothing to list, no brackets are written.
    for (const auto& [name, plate] : other) {
        const bool isUsed = std::any_of(used.begin(), used.end(),
                                        [&n = name](const auto& u) { return u.first == n; });
        if (isUsed)
            continue;
        bracket += bracket.empty() ? WString("(") : WString("    ");
        bracket += plate + " - " + name;
    }
    if (!bracket.empty())
        m_plateLegend += bracket + ")";
}

// The surface's objects placed on the sheet document and its last sheet page made and
// finished; failures thrown as their XMR_ErrorCode.
void MarksReplacer::createPreviewSheet(const JDF::JDFSurface& surface, SheetSide side,
                                       const double* box, int objectCount, const SColor& proofInk,
                                       const std::vector<KElement>& children, AnyInfo& info,
                                       AnyAbort& abort, const WString& variant) {
    static const char* const kName = "MarksReplacer::generatePreviewSurfaces";
    // The setup opens the surface's first page, insertObjects fills it and may complete pages in
    // between, and the rest of this method makes the page that is still open. A surface with one
    // mark group gets its only page here.
    m_PDFSheet->setup(&m_colorTable, box, objectCount, &proofInk);
    if (info.hasErrors())
        throw XMR_Exception(XMR_SHEET_ERRORS);
    if (const int code = insertObjects(surface, side, box, objectCount, proofInk, children, info,
                                       abort, variant))
        throw XMR_Exception(code);
    if (m_drawPageClips) {
        // The three values are the tint, the width and the dash of the frames. They are set before
        // createSheet, which makes the page.
        const double tint = 1.0, width = 0.2, dash = 2;
        m_PDFSheet->setTrimFrameStyle(&tint, &width, &dash);
        m_PDFSheet->setClipFrameStyle(&tint, &width, &dash);
        m_PDFSheet->setClipPathFrameStyle(&tint, &width, &dash);
    }
    prepareSurfaceSheet(side);
    m_PDFSheet->substituteProcessPlates(m_processInksUsed);
    DBG_TRACE(DBG::LEVEL_INFO, kName, "KRVSUtil.dll starts sheet creation ...");
    const bool made = m_PDFSheet->createSheet({.placeMarks = true,
                                               .lowResImages = m_removeHighResImages,
                                               .abort = &abort,
                                               .automaticMarks = m_autoMarks});
    DBG_TRACE(DBG::LEVEL_INFO, kName, "KRVSUtil.dll finished sheet creation!");
    // As in insertObjects, a cancelled job is told apart from a failed one before the errors are
    // looked at.
    if (abort.isAborted())
        throw XMR_Exception(XMR_ABORTED);
    if (info.hasErrors() && !made)
        throw XMR_Exception(XMR_SHEET_ERRORS);
    // The last page of a surface gets what an intermediate page gets: the process plates the
    // contents leave free, the frames and the transparency check.
    if (m_drawTrimBox || m_drawMediaBox)
        m_PDFSheet->drawSheetFrames(
            {.mediaBox = m_drawMediaBox, .trimBox = m_drawTrimBox},
            PDFSheet::FrameStyle{1.0, m_pageClipLineWidth, m_pageClipDashed});
    if (!checkTransparencies(side))
        throw XMR_Exception(XMR_TRANSPARENCY_CHECK);
    previewReportColorMarks(*this, info);
    if (const int code = finishSurfaceSheet(info))
        throw XMR_Exception(code);
}

// The sheet pages the surface was written to, and the partition and surface of each.
void MarksReplacer::recordSurfacePages(const JDF::JDFSurface& surface, int32_t firstPage) {
    // firstPage is the page count from before the surface was made. With 2 pages before and 2
    // added, the record is {2, 3}. If none was added, the last page is 1 and lies below firstPage,
    // so nothing is recorded and createPDFVTRecords passes over the surface.
    const int32_t lastPage = m_PDFSheet->numPages() - 1;
    if (lastPage >= firstPage)
        m_surfacePages.push_back({surface, {firstPage, lastPage}});
    for (int32_t page = firstPage; page <= lastPage; ++page) {
        int32_t first = page, second = page;
        // The key is the page's first entry in the sheet order when there is one, and otherwise
        // the page number itself. A page recorded under the same key later replaces the earlier
        // entry.
        const int original = m_PDFSheet->getSheetOrder(page, &first, &second) ? first : page;
        m_pageSurfaces[original] = {m_partitionMap, surface.GetAttribute(u"ID")};
    }
}

void MarksReplacer::makePreviewSurface(const JDF::JDFSurface& surface, int surfaceNo, int sheetNo,
                                       int sigNo, int side, int sides, const double* box,
                                       const SColor& proofInk, AnyInfo& info, AnyAbort& abort,
                                       const WString& variant) {
    static const char* const kName = "MarksReplacer::generatePreviewSurfaces";
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "********** " << surfaceNo << ". Surface of " << sheetNo << ". Sheet of " << sigNo
                            << ". Signature **********");
    // Only the text "Back" makes a back side; a missing or different Side counts as the front.
    const SheetSide surfaceSide =
        surface.GetAttribute(u"Side") != "Back" ? SheetSide::Front : SheetSide::Back;
    const bool front = surfaceSide == SheetSide::Front;
    // The filter works only when sides is 2: side 1 then keeps the fronts and side 2 the backs. It
    // returns before anything is recorded, so a side left out has no entry in the surface lists.
    if (sides == 2 && ((!front && side == 1) || (front && side == 2)))
        return;
    // This has to be read before any page is made, since recordSurfacePages takes it as the start
    // of the surface's range.
    const int32_t firstPage = m_PDFSheet->numPages();
    setSurfacePartition(surface, surfaceSide);
    m_separationsText.clear();
    m_plateLegend.clear();
    // The order matters: the variants chosen here decide which plates are selected, and the plates
    // go into the legend further down. The separations and the legend text are emptied before, as
    // both are only appended to.
    collectSurfaceVariants(surface, variant);
    PlateList usedPlates, otherPlates;
    collectSurfacePlates(surface, usedPlates, otherPlates);
    readSurfaceComments(surface);
    // Each ID is followed by a comma, the last one too: "S1,S2,".
    m_surfaceIDList += surface.GetAttribute(u"ID") + ",";
    const std::vector<KElement> children = surface.GetChildElements();
    int contents = 0;
    int marks = 0;
    for (const KElement& c : children) {
        // The comparison gives 0 or 1, so adding it counts the elements. Both counts cover the
        // objects of all variants, and their sum can exceed the number placed for this one.
        contents += c.GetLocalName() == "ContentObject";
        marks += c.GetLocalName() == "MarkObject";
    }
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              sigNo << ".Signature: " << sheetNo << ". Sheet: " << surfaceNo
                    << ". Surface: Number of ContentObject elements: " << contents);
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              sigNo << ".Signature: " << sheetNo << ". Sheet: " << surfaceNo
                    << ". Surface: Number of MarkObject elements: " << marks);
    // Each surface gathers the process inks of its own contents.
    m_processInksUsed = {false, false, false, false};
    // The colour table is set up for this side before the legend, which reads its inks, and before
    // createPreviewSheet, which hands the table to the document.
    setupColorTable(surfaceSide);
    writePlateLegend(usedPlates, otherPlates);
    createPreviewSheet(surface, surfaceSide, box, contents + marks, proofInk, children, info, abort,
                       variant);
    recordSurfacePages(surface, firstPage);
}

// The node is set and the parameters are reset before anything is read, and the run lists must be
// filled before the layout walk, which looks up the Ord numbers in them. Success means that at
// least one file was written.
int MarksReplacer::doPreviewJob(const JDF::JDFNode& node, int side, int sides,
                                const char* partVersion) {
    static const char* const kName = "MarksReplacer::doPreviewJob";
    DBG_TRACE_SCOPE(kName);
    try {
        m_node = node;
        resetParams();
        // The preview mode and the part version are set after resetParams, so the reset cannot
        // undo them, and before the parameters are read.
        m_previewMode = true;
        if (partVersion && *partVersion)
            m_partVersions = {WString(std::string(partVersion))};
        getParamsFromJDFNode();
        // A failure of the run lists is returned as it is and gets none of the audits written
        // below.
        if (const int code = getRunLists())
            return code;
        m_contentObjects.clear();
        m_markObjects.clear();
        if (!m_documentRunList.isNull())
            getPlacedObjects(m_documentRunList, m_contentObjects);
        if (!m_marksRunList.isNull())
            getPlacedObjects(m_marksRunList, m_markObjects);
        m_placedObjectCount = static_cast<int>(m_contentObjects.size() + m_markObjects.size());
        // The counter starts at zero for the job. initPreviewPDFSheet takes it as the starting
        // point for telling whether anything was placed.
        m_placedOnSheet = 0;
        const std::vector<KElement> layouts = m_jdfUtil.getInputResources(m_node, u"Layout");
        if (layouts.empty()) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "JDF error: No Layout Resource available.");
            throw XMR_Exception(XMR_NO_LAYOUT);
        }
        // If several layouts are linked, the first one is used.
        m_layout = JDF::JDFLayout(layouts[0]);
        const KElement pageList = m_layout.GetElement(u"KVX:PageListName");
        if (!pageList.isNull())
            xmr::takeText(pageList, u"Name", m_pageListName);
        int files = 0;
        const int code = generatePreviewSurfaces(files, side, sides);
        // Both conditions are needed, since a walk that placed nothing returns XMR_OK with files
        // at 0. Any failure is passed on as XMR_NO_SURFACE_FILE; the more precise code from
        // generatePreviewSurfaces shows in the traces and audits only.
        if (code == XMR_OK && files >= 1) {
            DBG_TRACE(DBG::LEVEL_INFO, kName, "Number of created PDF surface files: " << files);
            return XMR_OK;
        }
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "No creation of PDF surface file(s)!");
        throw XMR_Exception(XMR_NO_SURFACE_FILE);
    } catch (const XMR_Exception& e) {
        // A job without a Layout resource is audited as such. A layout refused within
        // generatePreviewSurfaces arrives here as XMR_NO_SURFACE_FILE and is audited as a missing
        // PDF.
        if (e.code() == XMR_NO_LAYOUT)
            auditMessage(__FILE__, __LINE__, u"NoLayoutResource", 4, WString());
        else if (e.code() == XMR_NO_SURFACE_FILE)
            auditMessage(__FILE__, __LINE__, u"NoPDFCreation", 4, WString());
        return e.code();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "exception caught: " << e.what());
        return XMR_SHEET_ERRORS;
    }
}

int MarksReplacer::doMarksReplacingForPreview(const JDF::JDFNode& node, const char* file,
                                              HighResImages highResImages, int side, int sides,
                                              const char* partVersion) {
    static const char* const kName = "MarksReplacer::doMarksReplacingForPreview";
    DBG_TRACE_SCOPE(kName);
    // A missing file name is refused before any member is changed.
    if (!file || !*file)
        return XMR_ARGUMENT_MISSING;
    m_previewMode = true;
    m_previewFile = file;
    // The flag reaches createSheet as lowResImages, for the pages in between as well as for the
    // last page.
    m_removeHighResImages = highResImages == HighResImages::Removed;
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "KVX:MarksReplacementForPreview started on " << m_productName);
    const int code = doPreviewJob(node, side, sides, partVersion);
    // The preview state is cleared before the code is looked at, so it is gone after a failed job
    // too. The file name must stay set until here, because the whole walk reads it.
    m_previewMode = false;
    m_previewFile.clear();
    if (code != XMR_OK) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "MarksReplacementForPreview failed.");
        return code;
    }
    DBG_TRACE(DBG::LEVEL_INFO, kName,
              "KVX:MarksReplacementForPreview completed on " << m_productName);
    return XMR_OK;
}
