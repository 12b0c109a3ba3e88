// VarnishHandler: coating forms exchanged with PDF files: the pages of a coating-form file placed
// onto document pages aligned by their TrimBox, and document pages exported as a version
// document of the coating ink.
#include "coating/varnish_handler.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/doc_helpers.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"

using namespace cosnames;

namespace {

// Copies the text into the buffer, cut before a UTF-8 character that would not fit whole.
void varnishCopyName(const char* text, char* out, size_t size) {
    if (!out || size == 0)
        return;
    size_t n = text ? std::strlen(text) : 0;
    // The cut steps back over UTF-8 continuation bytes. For "abé" (four bytes) and a buffer of 4,
    // n starts at 3, on the second byte of "é", and goes to 2, so "ab" is kept.
    if (n >= size) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

// Compares with a count taken earlier, because the info may already hold errors from previous
// work. Without an info no error is seen.
bool varnishErrorsAfter(AnyInfo* info, int before) {
    return info && info->errors() > before;
}

} // namespace

// Places the file's pages on the chosen document pages and records the coating inks found in the
// file. inkName is emptied at once, so it holds a name only after a page was placed and the file
// had a coating ink; it is then the first of them.
bool VarnishHandler::mergeCoatingFile(const char* path, int32_t first, int32_t last, int32_t mode,
                                      char* inkName, size_t inkNameSize, AnyProgress* progress,
                                      AnyAbort* abort) {
    varnishCopyName("", inkName, inkNameSize);
    if (!path || !*path || !tool_ || !tool_->getPDDoc())
        return false;
    if (!mayModify()) {
        reportProtected();
        return false;
    }
    int step = 1, from = first, to = last;
    resolvePageRange(tool_->numPages(), pageIndex_, mode, &from, &to, &step, first, last);
    AnyInfo* info = tool_->getInfo();
    const int errorsBefore = info ? info->errors() : 0;
    PDFTool file(FilePath(path), info);
    if (varnishErrorsAfter(info, errorsBefore) || !file.getPDDoc())
        return false;
    const int32_t filePages = file.numPages();
    if (filePages <= 0)
        return false;
    // Every page of the file is prepared once, before the loop below, which may place the same
    // page many times.
    for (int32_t m = 0; m < filePages; ++m) {
        int32_t former = 0;
        if (!file.applyPageRotation(m, &former) || !file.removeTransparency(m))
            return false;
    }
    SColTable found(20);
    // Colours that cannot be read do not stop the merge: the table is emptied, the pages are still
    // placed, and no ink name is recorded.
    if (!file.fillColorTable(&found, 0, filePages - 1, InkOutput::Own) ||
        !file.adaptInks(&found, 0, filePages - 1))
        found.clear();
    SColTable coats(5);
    for (int i = 0; i < found.getCount(); ++i) {
        SColor* c = found.at(i);
        // Only transparent and dieline inks count as coating; the file's other colours are not put
        // on record.
        if (c && c->getName() &&
            (c->getType() == kColorTransparent || c->getType() == kColorDieline))
            coats.add(c, SColTable::InkEntry::Copied);
    }
    inks_->merge(coats, SColTable::Merged::All);
    releasePages();
    CosDoc doc = tool_->getCosDoc();
    bool ok = to >= from;
    int32_t m = 0;
    // The file's pages are used in turn and start again at the end: two file pages on document
    // pages 0 to 4 go on as 0, 1, 0, 1, 0. With a step of 2 the file page still moves on by one.
    // An empty range leaves ok false from the start.
    for (int32_t h = from; h <= to && ok; h += step, m = (m + 1) % filePages) {
        int32_t former = 0;
        double target[4], source[4];
        ok = tool_->applyPageRotation(h, &former);
        tool_->getPageBox(h, "TrimBox", target);
        file.getPageBox(m, "TrimBox", source);
        // A pure shift that brings the lower left TrimBox corners together, without scaling. A
        // target corner at (20, 30) and a source corner at (5, 10) give a shift of 15 and 20. The
        // minimum is used because a box may list its corners in any order. Both pages have had
        // their rotation applied before their boxes are read.
        const double matrix[6] = {1, 0, 0, 1, std::min(target[0], target[2]) -
                                                  std::min(source[0], source[2]),
                                  std::min(target[1], target[3]) - std::min(source[1], source[3])};
        if (ok)
            ok = tool_->encloseContents(h);
        if (ok)
            ok = tool_->placePageEx(h, &file, m, nullptr, matrix, nullptr, "q\n", "Q\n",
                                    PDFTool::kCopyCacheAsIs, nullptr, PDFTool::Stacking::OnTop,
                                    nullptr);
        if (!ok)
            break;
        ok = tool_->hostFrame([&] {
            PageHolder page(tool_->getPDDoc(), h);
            CosObj tools = pdfToolsRecordMade(doc, page.obj(), {.sizeHint = 2});
            pdfDictPut(tools, "Merged", CosNewBoolean(doc, false, true));
            CosObj record = dictGet(tools, "Varnish");
            // A record from earlier coating work is kept and added to; only a missing one, or one
            // that is no dictionary, is made new.
            if (CosObjGetType(record) != CosDict) {
                record = CosNewDict(doc, false, 2);
                pdfDictPut(record, "Version",
                           CosNewString(doc, false, kVersionText,
                                        ASTArraySize(std::strlen(kVersionText))));
                pdfDictPut(tools, "Varnish", record);
            }
            if (coats.getCount() > 0) {
                CosObj names = dictGet(record, "Inks");
                if (CosObjGetType(names) != CosArray) {
                    names = CosNewArray(doc, false, ASTArraySize(coats.getCount()));
                    pdfDictPut(record, "Inks", names);
                }
                for (int i = 0; i < coats.getCount(); ++i) {
                    CosObj n = newName(doc, coats.at(i)->getName());
                    // Merging the same file again must not list an ink twice.
                    if (!pdfArrayContains(names, n))
                        CosArrayInsert(names, CosArrayLength(names), n);
                }
                varnishCopyName(coats.at(0)->getName(), inkName, inkNameSize);
            }
            PDPageNotifyContentsDidChangeEx(page.get(), true);
        });
        // The share of pages done, mapped to the caller's span: with a span of 0 to 100 and pages
        // 0 to 3, page 1 gives 100 * 2 / 4 = 50. The product is taken in 64 bits so that it cannot
        // overflow.
        if (progress && to > from)
            progress->setProgress(progress->spanBegin + int32_t(int64_t(progress->spanEnd -
                                                                        progress->spanBegin) *
                                                                (h - from + 1) / (to - from + 1)));
        // Checked after a page is complete, so an abort leaves no page half done. The pages placed
        // so far stay, and the result is that of the last one.
        if (abort && abort->isAborted())
            break;
    }
    return ok;
}

// Copies the chosen pages into a new document, reduces that to a version for the one ink, and
// saves it. The ink has to occur in the copied pages; otherwise the result is false.
bool VarnishHandler::exportCoatingSeparation(const char* target, int32_t first, int32_t last,
                                             int32_t mode, SColor* ink, AnyProgress* progress,
                                             AnyAbort* abort) {
    if (!target || !*target || !ink || !ink->getName() || !tool_ || !tool_->getPDDoc())
        return false;
    AnyInfo* info = tool_->getInfo();
    const int errorsBefore = info ? info->errors() : 0;
    const int32_t n = tool_->numPages();
    std::unique_ptr<PDFTool> made;
    // Mode 1, or a document of one page, copies a continuous range in one go.
    if (mode == 1 || n == 1) {
        int step = 1, from = first, to = last;
        resolvePageRange(n, pageIndex_, 1, &from, &to, &step, first, last);
        made = std::make_unique<PDFTool>(*tool_, FilePath(target), from, to, abort, progress, true);
    } else if (mode == 2 || mode == 3) {
        int step = 1, from = first, to = last;
        resolvePageRange(n, pageIndex_, mode, &from, &to, &step, first, last);
        if (to < from)
            return false;
        // These modes may skip pages, so the document starts with the first page and takes the
        // others one at a time. Any other mode exports the current page alone.
        made = std::make_unique<PDFTool>(*tool_, FilePath(target), from, from, abort, progress,
                                         true);
        for (int32_t p = from + step; p <= to; p += step)
            if (!made->addPage(tool_, p, p, nullptr, abort, PDFTool::kCopyCacheAsIs))
                break;
    } else {
        made = std::make_unique<PDFTool>(*tool_, FilePath(target), pageIndex_, pageIndex_, abort,
                                         progress, true);
    }
    if (varnishErrorsAfter(info, errorsBefore) || !made->getPDDoc() || made->numPages() <= 0)
        return false;
    PDFToolX version(*made);
    SColTable table(10);
    table.addProcessColors();
    const int32_t pages = version.numPages();
    if (!version.fillColorTable(&table, 0, pages - 1, InkOutput::Own))
        return false;
    // Looked up in the table filled from the copy, since makeVersionWithOptions works with that
    // table's entries and not with the caller's ink.
    SColor* own = table.find(ink->getName());
    if (!own)
        return false;
    own->setLayer(1);
    if (!version.makeVersionWithOptions(0, pages - 1, table, 0, PDFToolX::VersionRole::Version,
                                        ink->getName(), -1, abort, progress) ||
        varnishErrorsAfter(info, errorsBefore))
        return false;
    // Only now, once the version has been made without a new error, are the annotations taken off
    // its pages, before the save.
    for (int32_t p = 0; p < pages; ++p)
        version.removeAnnots(p, nullptr);
    return made->save(PDFTool::Save::Full);
}
