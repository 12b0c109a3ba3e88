// LayerData: the private clipboard document (copy and paste of selected objects between
// pages), extraction of the selection into a new document, embedding and unembedding fonts of
// selected texts, font size and spacing, and recompression of the selected image.
#include "settings/layer_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/doc/host_window.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_text_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// Content writing of the clipboard page.
constexpr size_t kClipboardBuffer = size_t(8) << 20;

// Read before a temporary page is added, so that a document that was unmodified can be marked so
// again afterwards.
bool layerNeedsSave(PDDoc doc) {
    return (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
}

// False means the box has no width or no height, so it cannot serve as a reference for placing
// objects.
bool layerPageBox(PDDoc doc, int n, const char* key, double box[4]) {
    PDFTool probe(doc, FilePath(), nullptr, nullptr, nullptr, FilePath());
    probe.getPageBox(n, key, box);
    return box[2] != box[0] && box[3] != box[1];
}

} // namespace

// Writes the selected objects of the current page into the page appended at the end of the
// document (a copy of the current one); the current page's own layers stay as they are.
bool LayerData::writeSelectionToLastPage(PageBoxes boxes) {
    PDFPage* p = page();
    PDFLayerList* list = layerList();
    const int n = GetCurrentPage();
    // The old page count is also the zero-based index of the new page: with 5 pages the copy is
    // page 5 and the count must become 6. Callers take the same number before the call and delete
    // from there on, even when this method fails.
    const int last = tool_->numPages();
    if (!tool_->addPage(tool_.get(), n, n, nullptr, nullptr, PDFTool::kCopyCacheAsIs) ||
        tool_->numPages() != last + 1)
        return false;
    // Brings the view back to the edited page if adding the copy moved it.
    AVPageView view = DialogData::pageView();
    if (view && AVPageViewGetPageNum(view) != n)
        AVPageViewGoTo(view, n);
    // Without these four keys the boxes fall back to the MediaBox, which is then set to the
    // selection's box, so the new page is exactly as large as the selection.
    if (boxes == PageBoxes::Selection) {
        for (const char* key : {"CropBox", "BleedBox", "TrimBox", "ArtBox"})
            tool_->removePageKey(last, key);
        tool_->setPageBox(last, "MediaBox", box_);
    }
    // The removal works on a clone, so the page's own objects and their selection are not
    // disturbed. Inverting the selection and then removing what is selected leaves just the
    // objects the user had chosen.
    std::unique_ptr<PDFLayerList> copy(list->clone());
    copy->invertSelection(PDFLayer::ClipLayers::Included);
    copy->removeSelected(true);
    double cropBox[4];
    if (pageBoxOf(1, cropBox)) {
        ASFixed fixedCrop[4];
        DoubleRectToFixedRect(fixedCrop, cropBox);
        copy->removeRedundantClips(fixedCrop);
    }
    bool written = false;
    PDFLayerList* own = p->layers();
    // storeContents works on the page's current layer list, so the clone is put in for the time of
    // writing. Both swaps keep the old list: the page's own is needed again, and the clone belongs
    // to the unique_ptr.
    p->setLayers(copy.get(), PDFPage::OldLayers::Kept);
    const std::string folder = tool_->getTempFolder().osPath();
    // An exception raised in this block ends in the handler, and control still reaches the line
    // that puts the page's own layers back. A return must not be added inside the block: it would
    // skip that line and leave the exception frame in place.
    DURING
    PDPage target = PDDocAcquirePage(tool_->getPDDoc(), last);
    PDFContentBuf buffer(folder.empty() ? nullptr : folder.c_str(), kClipboardBuffer);
    PDFGStateStack output(20);
    written = p->storeContents(tool_->getCosDoc(), target, buffer, output);
    if (written)
        p->removeUnusedResources(target, {.deep = true});
    PDPageRelease(target);
    // The copy is the upright page's, as the editor shows it: a turned page's copy is turned.
    if (written && edit_ && !edit_->upright())
        written = tool_->applyPageRotation(last, nullptr);
    HANDLER
    written = false;
    END_HANDLER
    p->setLayers(own, PDFPage::OldLayers::Kept);
    return written;
}

// The selection travels through a temporary page at the end of this document, which is copied into
// clipboard_ and then deleted. The document ends with its old page count and, if it was
// unmodified, without the save flag.
bool LayerData::CopySelection() {
    if (!ready() || selected_ <= 0)
        return false;
    PDDoc pd = tool_->getPDDoc();
    const bool modified = layerNeedsSave(pd);
    const int last = tool_->numPages();
    bool ok = writeSelectionToLastPage(PageBoxes::Kept);
    if (ok) {
        // An existing clipboard document is emptied and used again; a new one is created only when
        // there is none.
        DURING
        if (clipboard_ && PDDocGetNumPages(clipboard_) > 0)
            PDDocDeletePages(clipboard_, 0, PDDocGetNumPages(clipboard_) - 1);
        if (!clipboard_)
            clipboard_ = PDDocCreate();
        HANDLER
        ok = false;
        END_HANDLER
        if (ok && clipboard_) {
            PDFTool board(clipboard_, tool_->getTempFolder(), tool_->getInfo(), nullptr, nullptr,
                          tool_->getResourceFolder());
            // PasteSelection reads page 0, so the page just copied must be the only one there.
            ok =
                board.addPage(tool_.get(), last, last, nullptr, nullptr, PDFTool::kCopyCacheAsIs) &&
                board.numPages() == 1;
        }
        // After a failure the clipboard is dropped altogether, so a later paste finds nothing
        // instead of incomplete content.
        if (!ok)
            closeClipboard();
    }
    // This runs after success and failure alike, since the write can fail after the page was
    // added. If no page was added the counts are equal and nothing is deleted.
    if (tool_->numPages() > last)
        tool_->deletePages(last, tool_->numPages() - 1);
    if (!modified)
        PDDocClearFlags(pd, PDDocNeedsSave);
    if (!ok && context_)
        ShowMessages({});
    return ok;
}

void LayerData::closeClipboard() {
    if (clipboard_) {
        // An error on release is swallowed, and the pointer is cleared in either case, so the
        // document is not used again.
        DURING
        PDDocRelease(clipboard_);
        HANDLER
        END_HANDLER
    }
    clipboard_ = nullptr;
}

bool LayerData::PasteSelection() {
    // The clipboard's objects are the upright page's: the page is turned upright first.
    if (!ready() || !clipboard_ || PDDocGetNumPages(clipboard_) < 1 || !beginChange())
        return false;
    // The list and the boxes are fetched after beginChange, because turning the page may change
    // them.
    PDFLayerList* list = layerList();
    double crop[4], trim[4], boardTrim[4];
    pageBoxOf(1, crop);
    pageBoxOf(3, trim);
    if (!layerPageBox(clipboard_, 0, "TrimBox", boardTrim))
        return false;
    // The clipboard page is parsed into a temporary page object. Its layers are moved, selected
    // and measured there before they join the current page.
    PDFPage pasted(page()->resourceFolder(), LayerData::MarkTest, 0, 0);
    bool parsed = false;
    PDPage boardPage = nullptr;
    DURING
    boardPage = PDDocAcquirePage(clipboard_, 0);
    parsed = pasted.setPage(boardPage) &&
             pasted.parseContents(CosDictGetKeyString(PDPageGetCosObj(boardPage), "Contents"));
    HANDLER
    parsed = false;
    END_HANDLER
    if (!parsed || !pasted.layers()) {
        // On success the page stays acquired until its resources have been copied further down;
        // this branch releases it for the early return.
        if (boardPage)
            PDPageRelease(boardPage);
        return false;
    }
    PDFLayerList* layers = pasted.layers();
    // The lower left corners of the trim boxes are aligned. If this page's trim box starts at 10,
    // 10 and the clipboard's at 0, 0, the objects move by 10 in both directions and keep their
    // place relative to the trim.
    double dx = trim[0] - boardTrim[0], dy = trim[1] - boardTrim[1];
    double box[4];
    const bool hasBox = layers->getBBox(box, {.clipped = true});
    // If the trim boxes differ by more than 1 in width or height, the objects are centred instead.
    // With a trim box from 0 to 600 and objects from 100 to 200, dx is 300 - 150 = 150.
    if (hasBox && (std::abs((trim[2] - trim[0]) - (boardTrim[2] - boardTrim[0])) > 1 ||
                   std::abs((trim[3] - trim[1]) - (boardTrim[3] - boardTrim[1])) > 1)) {
        dx = (trim[0] + trim[2]) / 2 - (box[0] + box[2]) / 2;
        dy = (trim[1] + trim[3]) / 2 - (box[1] + box[3]) / 2;
    }
    if (dx != 0 || dy != 0) {
        const double m[6] = {1, 0, 0, 1, dx, dy};
        layers->transformOwnParts(m, crop);
    }
    // The old frame has to be invalidated while the selection it surrounds still exists.
    if (selected_ > 0) {
        InvalidateSelectionFrame(ViewRedraw::Later);
        list->deselectAll();
    }
    first_ = nullptr;
    for (PDFLayer* l = layers->first; l; l = l->next)
        l->selected = true;
    // Measured after the move, so the undo step and the redraw refer to the final position.
    // Without a bounding box the undo step is recorded with null. Recording comes before the
    // splice, while the page is still unchanged.
    double area[4] = {0, 0, 0, 0};
    if (layers->getBBox(area, {.clipped = true}))
        recordUndo(area);
    else
        recordUndo(nullptr);
    CosObj boardResources = CosDictGetKeyString(PDPageGetCosObj(boardPage), "Resources");
    CosObj resources = layerPageResources(WhenMissing::Made);
    // The names used by the pasted layers must be found in this page's resources. The copying goes
    // through layers, so it has to happen before the splice, and before the clipboard page is
    // released.
    if (CosObjGetType(resources) == CosDict)
        layers->copyResourcesTo(boardResources, resources, nullptr);
    PDPageRelease(boardPage);
    list->splice(*layers, nullptr);
    UpdateSelection({});
    RedrawSelection(area, {.statusText = true, .store = true});
    return true;
}

// Uses the same temporary page as CopySelection, but the copy goes into a new document that is
// opened in a window.
bool LayerData::ExtractSelection() {
    if (!ready() || selected_ <= 0)
        return false;
    // Either of the bits 1 and 4 is enough: modifiers of 1, 4 or 5 crop the new page to the
    // selection, while 2 alone does not.
    const bool crop = (modifiers() & 5) != 0;
    PDDoc pd = tool_->getPDDoc();
    const bool modified = layerNeedsSave(pd);
    const int last = tool_->numPages();
    bool ok = writeSelectionToLastPage(crop ? PageBoxes::Selection : PageBoxes::Kept);
    PDDoc extracted = nullptr;
    if (ok) {
        // The page was copied whole, so entries such as the thumbnail, the annotations and the
        // page actions still belong to the full page and are taken off the extract.
        for (const char* key : {"KRVS_Tools", "Thumb", "Annots", "AA"})
            tool_->removePageKey(last, key);
        DURING
        extracted = PDDocCreate();
        HANDLER
        extracted = nullptr;
        END_HANDLER
        if (extracted) {
            PDFTool target(extracted, tool_->getTempFolder(), tool_->getInfo(), nullptr, nullptr,
                           tool_->getResourceFolder());
            ok = target.addPage(tool_.get(), last, last, nullptr, nullptr,
                                PDFTool::kCopyCacheAsIs) &&
                 target.numPages() == 1;
        } else {
            ok = false;
        }
    }
    // The temporary page is removed before the window opens, so the source document has its old
    // pages back by then.
    if (tool_->numPages() > last)
        tool_->deletePages(last, tool_->numPages() - 1);
    if (!modified)
        PDDocClearFlags(pd, PDDocNeedsSave);
    if (ok) {
        std::string name, folder;
        tool_->getFileName(&name, &folder);
        // Only an extension of three characters is cut: plan.pdf becomes plan and then plan_,
        // while a name ending in .jpeg keeps its ending.
        if (name.size() >= 4 && name[name.size() - 4] == '.')
            name.resize(name.size() - 4);
        name += "_";
        openInHostWindow(extracted, name);
        // The window holds the document now.
        PDDocRelease(extracted);
    } else {
        if (extracted)
            PDDocRelease(extracted);
        if (context_)
            ShowMessages({});
    }
    return ok;
}

// Composite fonts and Type 3 fonts give false, as does a set lowest bit in masks_.text.
bool LayerData::HasSimpleFont() {
    PDFFont* font = summary_.text.font;
    if (selected_ <= 0 || (masks_.text & 0x1) || !font)
        return false;
    return font->subtype == ASAtomFromString("TrueType") ||
           font->subtype == ASAtomFromString("Type1");
}

// Fonts already in the requested state are skipped without a message. No undo step is recorded;
// the edit history is cleared once a font has changed.
bool LayerData::EmbedFonts(FontPrograms programs) {
    const bool embed = programs == FontPrograms::Embedded;
    if (!ready() || selected_ <= 0)
        return false;
    const std::vector<PDFFont*> fonts = selectedFonts();
    if (context_)
        context_->ClearMessageList();
    InvalidateSelectionFrame(ViewRedraw::Later);
    bool changed = false;
    // The results go below the status line: it clears the list when it is written.
    std::vector<std::pair<bool, std::string>> results;
    for (PDFFont* font : fonts) {
        // Named as the page named it: embedding may take an installed stand-in's name.
        const std::string base = font->baseName ? font->baseName.get() : "";
        bool done = false;
        if (embed && !font->embedded)
            done = font->embedSystemFont(PDFFont::StandardFonts::Embedded,
                                         PDFFont::SystemMatch::ByName,
                                         PDFFont::ProgramWidths::WhenMissing);
        else if (!embed && font->embedded)
            done = font->unembed();
        else
            continue;
        // A font that could not be changed is still listed, as a warning, while one success is
        // enough for the method to return true.
        changed = changed || done;
        if (!base.empty())
            results.emplace_back(done, base);
    }
    UpdateSelection({.drawFrame = true, .statusText = true});
    ReportList* rl = context_ ? context_->reportList : nullptr;
    // rl is set only when context_ is, so context_ needs no test of its own here.
    if (rl && context_->stringTable())
        for (const auto& [done, base] : results)
            rl->AddMessage(done ? kReportResult : kReportWarning,
                           done ? "IDS_OBJ_FONT_EMBEDDED" : "IDS_OBJ_FONT_NOT_EMBEDDED",
                           base.c_str());
    if (changed && edit_)
        edit_->clear();
    return changed;
}

// The selector is 0 for font size, 1 for character spacing and anything else for word spacing. NaN
// and infinity are refused before an undo step is recorded.
bool LayerData::setTextValue(int which, double v) {
    if (!ready() || selected_ <= 0 || !std::isfinite(v) || !beginChange())
        return false;
    recordUndo(box_);
    bool changed = false;
    double area[4];
    // The area starts as the old selection box and is passed to each setter, and the redraw uses
    // it instead of box_, so the place the text occupied before is covered too.
    std::copy(box_, box_ + 4, area);
    for (PDFLayer* l : selectedLayers()) {
        if (l->getKind() != PDFLayer::kText)
            continue;
        auto* text = static_cast<PDFTextLayer*>(l);
        if (which == 0) {
            // Sizes of zero or less are ignored, and so are differences up to 0.02: 12.01 leaves a
            // 12 point text alone. The spacings have no such test, since zero and negative spacing
            // are valid.
            if (v <= 0 || std::abs(text->getFontSize() - v) <= 0.02)
                continue;
            // The setter stands to the left of the or; the other way round, the texts after the
            // first changed one would be skipped.
            changed = text->setFontSize(v, area) || changed;
        } else if (which == 1) {
            changed = text->setCharSpacing(v, area) || changed;
        } else {
            changed = text->setWordSpacing(v, area) || changed;
        }
    }
    if (changed)
        RedrawSelection(area, {.statusText = true, .store = true});
    return changed;
}

bool LayerData::SetFontSize(double v) {
    return setTextValue(0, v);
}

bool LayerData::SetCharSpacing(double v) {
    return setTextValue(1, v);
}

bool LayerData::SetWordSpacing(double v) {
    return setTextValue(2, v);
}

// Unlike SetImageCompression, this passes the quality on unclamped and does not require a single
// selected object.
bool LayerData::RecompressImage(int method, int quality) {
    bool done = false;
    if (first_ && edit_ && beginChange() && first_) {
        recordUndo(box_);
        done = first_->recompress(method, quality);
    }
    // The quality is remembered for next time even if the image was not recompressed.
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong("JPEGQ", quality);
    if (done) {
        RedrawSelection(box_, {.store = true});
        // Method 5 at quality 80 invalidates the image's area in the view, at 100 it does not;
        // method 2 does so at any quality.
        if ((method == 2 || (method == 5 && quality < 100)) && DialogData::pageView())
            InvalidatePageRect(box_, 10);
        if (context_) {
            context_->ClearMessageList();
            if (context_->reportList)
                context_->reportList->AddNarrowText(
                    kReportResult, "IDS_STAT_FILTER_IMA_HAS_CHANGED", ReportRepeat::Add);
        }
    }
    return done;
}

// Returns null unless the first selected layer is an image. The caller owns the result.
std::unique_ptr<PDFImageInfo> LayerData::GetImageInfo() {
    const ImageAttrs* attrs = first_ ? first_->getImageInfo() : nullptr;
    if (!attrs)
        return nullptr;
    auto info = std::make_unique<PDFImageInfo>();
    // The object stays null for an image layer that is not an XObject layer, so the info then
    // rests on the attributes alone.
    CosObj image = CosNewNull();
    if (auto* x = dynamic_cast<PDFXObjLayer*>(first_))
        image = x->object();
    // Stands in when the layer has no matrix, so set receives a valid one in either case.
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double* m = first_->findMatrix();
    info->set(*attrs, image, &summary_.color.fillSpace, m ? m : identity);
    return info;
}
