/*
 * Turns the settings in a BarcodeData into PDF drawing operators and stores those settings beside
 * the drawing, so that ReadSettings can build the data again. generate() leads the way: content
 * check, font, page or form, operators into a buffer, then the buffer as a content stream.
 * beginDrawing sets trim_ and art_, which the drawing steps read, so it has to come before them.
 * While form_ is set, resources and stream go into a form and otherwise onto a page. Objects that
 * symbols of a run have in common are kept by the tool under text keys. Create picks the generator
 * class for a barcode type.
 */
#include "marks/barcode_generator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fixed_point.h"
#include "base/mac_roman.h"
#include "base/text_convert.h"
#include "marks/barcode_bitmap.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_binary.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_elements.h"
#include "marks/barcode_font.h"
#include "marks/vdp_messages.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_res_obj.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/placed_font_tags.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"

namespace {

constexpr uint16_t kLibException = 204;
// Both directions too large, only the width, only the height: generate() reports at most one of
// the three for a symbol.
constexpr uint16_t kClipped = 1832, kClippedW = 1833, kClippedH = 1834;
// Bytes of memory given to the content buffer of a drawing, 262144, whether the thread's shared
// space or a buffer of its own is used.
constexpr int kBufferSize = 0x40000;
// The first room for the stored settings text, and the most a stored text is read to.
constexpr int kSettingsSize = 3072;
// Bounds both directions: writeSettings stops enlarging its buffer once past it, and ReadSettings
// hands it to the stream reader as the limit.
constexpr size_t kMaxSettingsSize = 1u << 20;

// Meant for the HANDLER branches. Without an info object nothing is recorded, and the caller's own
// return value is then the only sign of the failure.
void reportException(PDFTool& tool, const char* operation) {
    if (AnyInfo* info = tool.getInfo())
        info->addMessage(kInfoError, kLibException, operation, kInfoMergeEqual);
}

// A box value as a page's media box gives it back: stored in single precision from 16.16
// fixed point and read again to 16.16.
ASFixed boxValueReadBack(double value) {
    // A float has 24 significant bits, so between 512 and 1024 it moves in steps of 4/65536. The
    // 16.16 value 39012007 (about 595.276) therefore comes back as 39012008. beginForm needs this
    // so that a form's BBox equals the box a page would have given.
    const float stored = static_cast<float>(DoubleToFixed(value) / 65536.0);
    return static_cast<ASFixed>(std::lround(static_cast<double>(stored) * 65536.0));
}

// The resources of a cleared scratch page: its procedure sets only.
CosObj newClearedResources(CosDoc cos) {
    // The dictionary is an indirect object, so a page or form refers to it, while the array inside
    // it is direct.
    CosObj resources = CosNewDict(cos, true, 2);
    CosObj procSet = CosNewArray(cos, false, 3);
    for (int i = 0; i < 3; ++i)
        CosArrayPut(procSet, i, CosNewName(cos, false, atom(BarcodeFormResources::kProcSet[i])));
    pdfDictPut(resources, "ProcSet", procSet);
    return resources;
}

} // namespace

// A category and name pair occurs once: a second put replaces the value and keeps the entry's
// place. The search is linear, which suits the handful of resources a symbol has.
void BarcodeFormResources::put(ASAtom category, ASAtom name, CosObj value) {
    for (Entry& e : entries)
        if (e.category == category && e.name == name) {
            e.value = value;
            return;
        }
    entries.push_back(Entry{category, name, value});
}

// Entries of one category end up in one subdictionary, made when the first of them is met. The
// colour spaces bc1 and bc2, for instance, both go under ColorSpace. Each call builds a new
// dictionary and leaves the entries as they are.
CosObj BarcodeFormResources::make(CosDoc cos) const {
    CosObj resources = newClearedResources(cos);
    for (const Entry& e : entries)
        CosDictPut(pdfDictGetOrNewDict(cos, resources, e.category, {.sizeHint = 2}), e.name,
                   e.value);
    return resources;
}

// Takes a reference of its own, which the destructor gives back, so the caller's reference and the
// generator's are independent. Null is accepted here, but generate() needs data.
BarcodeGenerator::BarcodeGenerator(BarcodeData* data) : data_(data) {
    if (data_)
        data_->Retain();
}

BarcodeGenerator::~BarcodeGenerator() {
    Object::Release(data_);
}

// Formats one piece of content and appends it. room is what the buffer must have free beforehand,
// not a limit on the text; that limit is the 512 bytes of the local line.
bool BarcodeGenerator::print(PDFContentBuf& buf, int room, const char* fmt, ...) {
    if (!buf.ensureRoom(room))
        return false;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text would have had, so 512 or more means it was cut.
    // Nothing is written then, since half an operator would spoil the content stream.
    if (n < 0 || n >= int(sizeof line))
        return false;
    return buf.Write(line, n);
}

bool BarcodeGenerator::fillRect(PDFContentBuf& buf, double x, double y, double w, double h) {
    if (!buf.ensureRoom(128))
        return false;
    // What "%.3f" writes, without parsing a format: a symbol writes thousands of these.
    char line[4 * 48 + 8];
    // The four numbers are set one after the other with a space behind each: 1, 2, 3 and 4 give
    // "1.000 2.000 3.000 4.000 re f". A number that cannot be formatted ends the call before
    // anything reaches the buffer.
    char* at = line;
    for (const double v : {x, y, w, h}) {
        const int n = formatFixedDecimals(at, v, 3);
        if (n <= 0)
            return false;
        at += n;
        *at++ = ' ';
    }
    // Five bytes without the terminating zero; the length handed to Write is reckoned from the
    // pointer instead.
    std::memcpy(at, "re f\n", 5);
    return buf.Write(line, int(at + 5 - line));
}

// Returns the object kept under the key, or makes and keeps it. The key has to name everything the
// object depends on, because the next symbol with an equal key gets this very object without make
// being called.
CosObj BarcodeGenerator::runShared(PDFTool& tool, int32_t page, const std::string& key,
                                   const std::function<CosObj(bool share)>& make) {
    // On page 0 nothing is looked up or kept: the object is made for this drawing alone, and make
    // learns from false not to enter it in a cache.
    if (page < 1)
        return make(false);
    CosObj kept = tool.runResource(key);
    // A null object stands for "nothing kept yet". If make itself yields null, the next symbol
    // simply tries again.
    if (CosObjGetType(kept) == CosNull) {
        kept = make(true);
        tool.keepRunResource(key, kept);
    }
    return kept;
}

void BarcodeGenerator::loadFont(PDFTool& tool, const char* fontPath) {
    BarcodeFont& font = data_->GetFont();
    const int set = data_->GetTextCharSet();
    // A font that is already loaded gets no key and bypasses the run's store. The key is taken
    // before LoadFont runs, so the result is filed under the settings the next symbol will ask
    // with.
    const std::string key = font.GetPDFFont() ? std::string() : font.RunKey(set, fontPath);
    if (!key.empty()) {
        std::string name;
        if (std::shared_ptr<PDFFont> kept = tool.runFont(key, &name)) {
            // The name first: a new name drops the font.
            font.SetName(name.c_str());
            font.UseFont(kept, tool.getCosDoc());
            // What the run placed since the font was loaded may have taken its name.
            checkLoadedFont(tool, LoadedFont::Kept);
            // The check may have put another font object in place of the kept one. The run then
            // keeps the new one, so that later symbols start from it.
            if (font.GetSharedFont() != kept)
                tool.keepRunFont(key, font.GetSharedFont(), font.GetName());
            return;
        }
    }
    // Remembered to tell whether LoadFont really brought another font object. If it left the
    // earlier one, the check for a fresh font is not repeated.
    const CosObj before = font.GetPDFFont() ? font.GetPDFFont()->object() : CosNewNull();
    if (!font.LoadFont(tool.getPDDoc(), fontPath, set) || !font.GetPDFFont())
        return;
    if (!CosObjEqual(font.GetPDFFont()->object(), before))
        checkLoadedFont(tool, LoadedFont::Fresh);
    // Only after the check, which may have exchanged the font: what the run keeps must be the font
    // this symbol draws with.
    if (!key.empty() && font.GetPDFFont())
        tool.keepRunFont(key, font.GetSharedFont(), font.GetName());
}

void BarcodeGenerator::checkLoadedFont(PDFTool& tool, LoadedFont loadedFont) {
    // Hands an embedded font to placeLoadedFont together with the page it will be used on, and
    // adopts the font object that comes back. Fonts that are not embedded are left alone.
    const bool kept = loadedFont == LoadedFont::Kept;
    BarcodeFont& font = data_->GetFont();
    PDFFont* loaded = font.GetPDFFont();
    if (!loaded || !loaded->embedded)
        return;
    // The page the drawing will be on: the scratch page, or the new last page.
    const int32_t index = scratch_ >= 0 ? scratch_ : tool.numPages();
    DURING
    CosObj page = CosNewNull();
    // Declared outside the if so that the page stays held until placeLoadedFont has returned. For
    // a form, or a page still to be made, the page object stays null.
    std::unique_ptr<PageHolder> holder;
    if (scratch_ >= 0 && !form_) {
        holder = std::make_unique<PageHolder>(tool.getPDDoc(), scratch_);
        page = holder->obj();
    }
    // The page index is passed in two parts, remainder and quotient by 676: page 700 gives 24 and
    // 1, page 50 gives 50 and 0.
    const CosObj use =
        placeLoadedFont(tool.getPDDoc(), page, *loaded, index % 676, index / 676, kept);
    // Another object than the loaded one has to be wrapped in a PDFFont of its own. If that is not
    // valid, the font loaded before stays in use.
    if (!CosObjEqual(use, loaded->object())) {
        auto same = std::make_shared<PDFFont>(ASAtomNull, use);
        if (same->valid)
            font.UseFont(std::move(same), tool.getCosDoc());
    }
    // A failure here is reported but does not stop the drawing, as the method has no result; the
    // loaded font is kept.
    HANDLER
    reportException(tool, "BarcodeGenerator::loadFont");
    END_HANDLER
}

// Page and boxes ---------------------------------------------------------------------------------

int32_t BarcodeGenerator::ClearScratchPage(PDFTool& tool, int32_t page, const double media[4]) {
    DURING
    CosDoc cos = tool.getCosDoc();
    // Empties a page for the next drawing without removing it from the document. The result is the
    // page index, or -1 when clearing it or setting its media box fails.
    PageHolder holder(tool.getPDDoc(), page);
    CosObj obj = holder.obj();
    const ASAtom type = atom("Type"), parent = atom("Parent");
    // Parent has to stay, as it ties the page into the page tree, and Type marks it as a page.
    // Everything else goes, including contents, boxes and the settings record of the previous
    // symbol.
    pdfDictRemoveKeysIf(obj, [&](ASAtom key) { return key != type && key != parent; });
    // A page without its own Rotate or Resources inherits them from the nodes above it in the page
    // tree, so both are stated rather than just removed.
    pdfDictPut(obj, "Rotate", CosNewInteger(cos, false, 0));
    // A new dictionary, never the old one cleared: the forms made from earlier drawings may
    // share what it held.
    CosObj resources = newClearedResources(cos);
    pdfDictPut(obj, "Resources", resources);
    HANDLER
    reportException(tool, "BarcodeGenerator::ClearScratchPage");
    return -1;
    END_HANDLER
    return tool.setPageBox(page, "MediaBox", media) ? page : -1;
}

// Chooses the target: a form, the scratch page cleared again, or a new page after the last one. A
// negative result means failure. For a form the result is scratch_, which must therefore be 0 or
// more although that page is not touched.
int32_t BarcodeGenerator::newPage(PDFTool& tool, const double media[4]) {
    if (form_)
        return beginForm(tool, media) ? scratch_ : -1;
    if (scratch_ >= 0)
        return ClearScratchPage(tool, scratch_, media);
    return tool.createPage(media, tool.numPages() - 1);
}

// Works out the drawing's size and its boxes. Without fixed sizes the page wraps the symbol:
// spaces of 2, a symbol width of 30 and a frame of 3 give W = 2 + 30 + 2 + 6 = 40, with trim_ from
// 3 to 37 and art_ from 5 to 35.
int32_t BarcodeGenerator::beginDrawing(PDFTool& tool) {
    const BarcodeData& d = *data_;
    const double fw = d.GetFixedWidth(), fh = d.GetFixedHeight();
    const double w = d.GetSymbolWidth(), h = d.GetSymbolHeight();
    const double l = d.GetLeftSpace(BarcodeData::TextSpace::Included),
                 r = d.GetRightSpace(BarcodeData::TextSpace::Included);
    const double b = d.GetBottomSpace(BarcodeData::TextSpace::Included),
                 t = d.GetTopSpace(BarcodeData::TextSpace::Included);
    // Room for the frame is reserved on all four sides, and only when something is drawn in it;
    // otherwise the trim box equals the media box.
    const double f = d.HasCornerMarks() || d.HasRectFrame() ? d.GetFrameSize() : 0;
    const double W = fw > 0 ? fw : l + w + r + 2 * f;
    const double H = fh > 0 ? fh : b + h + t + 2 * f;
    const double media[4] = {0, 0, W, H};
    const int32_t page = newPage(tool, media);
    if (page < 0)
        return page;
    // Order of both boxes: left, bottom, right, top. The drawing steps index them this way.
    trim_[0] = f;
    trim_[1] = f;
    trim_[2] = W - f;
    trim_[3] = H - f;
    // A form keeps neither box: the drawing takes them from trim_ and art_.
    if (!form_)
        tool.setPageBox(page, "TrimBox", trim_);
    // Finds the symbol's lower edge in one direction. In a box of its natural size alignment has
    // no effect, as there is no room to spare.
    auto place = [](bool fixed, int align, double lo, double hi, double before, double after,
                    double size) {
        if (!fixed || align == 0)
            return lo + before;
        // Flush with the far edge: a fixed width of 60 with a frame of 3, spaces of 2 and a symbol
        // of 30 puts the left edge at 57 - 2 - 30 = 25.
        if (align == 2)
            return hi - after - size;
        // The room left over is halved: in the same box 3 + 2 + (54 - 2 - 2 - 30) / 2 = 15. A
        // symbol larger than the box makes it negative, so the symbol then sticks out evenly on
        // both sides.
        return lo + before + (hi - lo - before - after - size) / 2;
    };
    art_[0] = place(fw > 0, d.GetHorizontalAlignment(), trim_[0], trim_[2], l, r, w);
    art_[2] = art_[0] + w;
    // PDF coordinates grow upwards, so vertical alignment 0 is the bottom and 2 the top.
    art_[1] = place(fh > 0, d.GetVerticalAlignment(), trim_[1], trim_[3], b, t, h);
    art_[3] = art_[1] + h;
    if (!form_)
        tool.setPageBox(page, "ArtBox", art_);
    return page;
}

// The single way for a drawing to name a resource, so the drawing steps need not know whether they
// work for a form or a page.
void BarcodeGenerator::putResource(PDFTool& tool, int32_t page, ASAtom category, ASAtom name,
                                   CosObj value) {
    // Only collected here: endForm needs the complete set before it can ask whether an existing
    // dictionary may be shared. The page argument is not used.
    if (form_) {
        form_->resources.put(category, name, value);
        return;
    }
    PageHolder holder(tool.getPDDoc(), page);
    const CosObj resources = pdfPageResources(tool.getCosDoc(), holder.obj());
    CosDictPut(pdfDictGetOrNewDict(tool.getCosDoc(), resources, category, {.sizeHint = 2}), name,
               value);
}

// Straight into a form ---------------------------------------------------------------------------

bool BarcodeGenerator::drawsIntoForm() const {
    // Data that still has to finish on the page cannot go into a form, since generate() calls
    // FinishOnPage only when no form is being made.
    return data_ && !data_->FinishesOnPage();
}

// Runs generate() with form_ pointing at a target on the stack. The matrix and the share function
// are only pointed at, so both must last until the call returns. The result is null when this
// barcode needs a page or the drawing failed.
CosObj BarcodeGenerator::generateForm(PDFTool& tool, int32_t page, const double matrix[6],
                                      const ShareResources& share) {
    if (!drawsIntoForm())
        return CosNewNull();
    FormTarget target;
    target.matrix = matrix;
    target.share = &share;
    // scratch_ is borrowed for the call, as newPage returns it and loadFont reckons with it. Both
    // it and form_ are put back whatever generate() returned; form_ must not outlive the target.
    const int32_t scratch = scratch_;
    scratch_ = page;
    form_ = &target;
    const bool drawn = generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted);
    form_ = nullptr;
    scratch_ = scratch;
    return drawn ? target.form : CosNewNull();
}

// The keys a form made from the cleared scratch page would have before its resources: the
// form keys, the page's media box as its box, the matrix; the resources start as a cleared
// page's do.
bool BarcodeGenerator::beginForm(PDFTool& tool, const double media[4]) {
    DURING
    CosDoc cos = tool.getCosDoc();
    // Starts with no resources, so that the entries collected by the end belong to this drawing
    // alone.
    form_->resources.entries.clear();
    // A direct dictionary, because it becomes the attribute dictionary of the form's stream in
    // endForm.
    CosObj d = CosNewDict(cos, false, 10);
    pdfDictPut(d, "Type", cosnames::newName(cos, "XObject"));
    pdfDictPut(d, "Subtype", cosnames::newName(cos, "Form"));
    pdfDictPut(d, "FormType", CosNewInteger(cos, false, 1));
    // The corners are put in order, lower left first, whichever way round the media box names
    // them.
    const double box[4] = {std::min(media[0], media[2]), std::min(media[1], media[3]),
                           std::max(media[0], media[2]), std::max(media[1], media[3])};
    CosObj bbox = CosNewArray(cos, false, 4);
    for (int i = 0; i < 4; ++i)
        CosArrayPut(bbox, i, CosNewFixed(cos, false, boxValueReadBack(box[i])));
    pdfDictPut(d, "BBox", bbox);
    pdfDictPut(d, "Matrix", pdfNewNumberArray(cos, 6, form_->matrix, CosStorage::Direct));
    // Kept in the target until endForm, which adds the resources, the settings and the stream once
    // the content is complete.
    form_->dict = d;
    HANDLER
    reportException(tool, "BarcodeGenerator::beginForm");
    return false;
    END_HANDLER
    return true;
}

// The resources, the settings and the drawing's stream, as the scratch page's form takes them.
bool BarcodeGenerator::endForm(PDFTool& tool, PDFContentBuf& buf) {
    DURING
    CosDoc cos = tool.getCosDoc();
    CosObj d = form_->dict;
    // The caller may answer with a dictionary it already has for the same resources. Any answer
    // that is not a dictionary means none, and a new one is made from the entries.
    const CosObj shared = (*form_->share)(form_->resources);
    pdfDictPut(d, "Resources",
               CosObjGetType(shared) == CosDict ? shared : form_->resources.make(cos));
    CosObj tools = CosNewDict(cos, false, 1);
    if (!writeSettings(tool, tools))
        return false;
    pdfDictPut(d, "KRVS_Tools", tools);
    pdfDictPut(d, "Filter", CosNewName(cos, false, atom("FlateDecode")));
    // The attributes must be complete by now, because the stream is created with them. The buffer
    // holds plain operators and is handed over as decoded data under a Flate filter.
    ASStm stm = buf.getStream();
    if (!stm)
        return false;
    form_->form = pdfNewStreamFrom(cos, stm, StreamBytes::Decoded, d, CosNewNull(), -1);
    HANDLER
    reportException(tool, "BarcodeGenerator::endForm");
    return false;
    END_HANDLER
    return true;
}

// The drawing sequence ---------------------------------------------------------------------------

bool BarcodeGenerator::generate(PDFTool& tool, const char* fontPath, SizeWarnings warnings) {
    // Draws the whole symbol. Every step appends to one buffer and passes its success on through
    // ok, so the first failure skips the remaining steps, and the contents and settings are not
    // stored.
    BarcodeData& d = *data_;
    // A placeholder drawing has ground, frame and marks but neither bars nor text, so its content
    // is not checked and no font is loaded.
    const bool placeholder = d.IsPlaceholderOnly();
    std::string refusal;
    if (!placeholder && !d.CheckContent(refusal)) {
        // A symbol that cannot carry its content would read as something else, or as nothing.
        if (AnyInfo* info = tool.getInfo())
            info->addMessageUTF8(kInfoError, kVDPInvalid,
                                 (d.GetTypeName() + " - " + refusal).c_str(), kInfoMergeEqual);
        return false;
    }
    // Before beginDrawing: without a scratch page, checkLoadedFont takes numPages() as the index
    // of the page to come, which holds only until that page has been added.
    if (!placeholder && d.GetShowText())
        loadFont(tool, fontPath);
    const int32_t page = beginDrawing(tool);
    // Errors the info object already holds stop the drawing too, not just a failure to get a page.
    if (page < 0 || (tool.getInfo() && tool.getInfo()->hasErrors()))
        return false;
    const std::string folder = tool.getTempFolder().osPath();
    // One buffer per thread for all drawings: a quarter of a megabyte taken and given back for
    // each symbol made the allocator consolidate and trim its heap every time.
    thread_local std::vector<char> space;
    thread_local bool spaceInUse = false;
    std::unique_ptr<PDFContentBuf> own;
    // Gives the shared space back on every way out of the function, including the early returns.
    // Only the call that borrowed it may do so, which is what lent records.
    struct Lend {
        bool& inUse;
        bool lent;
        ~Lend() {
            if (lent)
                inUse = false;
        }
    } lend{spaceInUse, !spaceInUse};
    // A drawing started on this thread while another is still under way finds the space taken and
    // gets a buffer of its own, so the two cannot overwrite each other.
    if (lend.lent) {
        spaceInUse = true;
        // Allocates at the thread's first drawing only; later calls find the vector at this size
        // already.
        space.resize(kBufferSize);
        own = std::make_unique<PDFContentBuf>(folder.c_str(), space.data(), kBufferSize);
    } else {
        own = std::make_unique<PDFContentBuf>(folder.c_str(), kBufferSize);
    }
    PDFContentBuf& buf = *own;
    bool ok = true;
    // The ground keeps its own overprint inside q/Q, so that the bars after it take the state
    // of the page that paints the form unless the barcode sets one itself.
    if (!d.GetBackgroundColor().transparent())
        ok = print(buf, 2, "q\n") && enterEState(tool, page, buf, StateSide::Back) &&
             drawBackground(tool, page, buf) && print(buf, 2, "Q\n");
    // After the ground's closing Q, so that the bars' graphics state and colours are not undone by
    // it.
    ok = ok && enterForeground(tool, page, buf);
    if (ok && d.HasRectFrame())
        ok = drawFrame(buf);
    if (ok && d.HasCornerMarks())
        ok = drawCornerMarks(buf);
    if (ok && d.HasMarginIndicator())
        ok = drawMarginIndicators(buf);
    if (ok && !placeholder) {
        // "ocb" is the name enterForeground entered under Properties. Bars and text thus belong to
        // the optional content group, while ground, frame and marks lie outside it.
        ok = print(buf, 13, "/OC /ocb BDC\n") && drawCode(tool, page, buf, nullptr);
        // Without a loaded font the text is left out and the symbol is still drawn.
        if (ok && d.GetShowText() && d.GetFont().GetPDFFont()) {
            // The bar colour is still set from enterForeground, so the text needs an operator only
            // when its colour differs. Text is filled, hence no stroke colour.
            if (!d.GetBarColor().IsEqual(d.GetTextColor()))
                ok = enterColor(tool, page, buf, d.GetTextColor(), "bc3", {.fill = true});
            ok = ok && drawText(tool, page, buf);
        }
        ok = ok && print(buf, 4, "EMC\n");
    }
    if (form_)
        ok = ok && endForm(tool, buf);
    else
        ok = ok && endDrawing(tool, page, buf) && saveSettings(tool, page);
    buf.reset();
    if (!ok)
        return false;
    // The size warning comes only after a successful drawing and does not change the result. A
    // code of 0 means the symbol fits both ways.
    if (warnings == SizeWarnings::Reported && tool.getInfo()) {
        const bool w = d.FitsFixedWidth(), h = d.FitsFixedHeight();
        const uint16_t code = !w && !h ? kClipped : !w ? kClippedW : !h ? kClippedH : 0;
        if (code) {
            const std::wstring text = d.GetMarkTextW();
            tool.getInfo()->addMessageW(kInfoWarning, code, text.c_str(), kInfoMergeEqual);
        }
    }
    // Last, when the page already has its contents and settings.
    if (!form_)
        d.FinishOnPage(&tool, page);
    return true;
}

// The ground fills the trim box only; the band around it for frame and corner marks stays
// unpainted.
bool BarcodeGenerator::drawBackground(PDFTool& tool, int32_t page, PDFContentBuf& buf) {
    return enterColor(tool, page, buf, data_->GetBackgroundColor(), "bc1", {.fill = true}) &&
           print(buf, 128, "%.2lf %.2lf %.2lf %.2lf re f\n", trim_[0], trim_[1],
                 trim_[2] - trim_[0], trim_[3] - trim_[1]);
}

bool BarcodeGenerator::enterForeground(PDFTool& tool, int32_t page, PDFContentBuf& buf) {
    // The state and colour set here hold for everything that follows: frame, marks, bars and,
    // unless its colour differs, the text.
    if (!enterEState(tool, page, buf, StateSide::Front) ||
        !enterColor(tool, page, buf, data_->GetBarColor(), "bc2", {.fill = true, .stroke = true}))
        return false;
    DURING
    CosDoc cos = tool.getCosDoc();
    // One optional content group serves the whole run under the fixed key "OC", so all its symbols
    // can be shown or hidden together.
    const CosObj group = runShared(tool, page, "OC", [&](bool share) {
        PDFResObj made(cos, "Tovanex VDP");
        if (share)
            made.shareCached(tool.getPDDoc(), "OC", PDFResObj::OwnObject::Destroyed);
        return made.object();
    });
    putResource(tool, page, atom("Properties"), atom("ocb"), group);
    HANDLER
    reportException(tool, "BarcodeGenerator::enterForeground");
    return false;
    END_HANDLER
    return true;
}

bool BarcodeGenerator::enterColor(PDFTool& tool, int32_t page, PDFContentBuf& buf,
                                  const MarkColor& color, const char* name, PaintSides sides) {
    // Writes the operators that set a colour, in one of two ways: plain CMYK for a colour without
    // a name, or a DeviceN space with one or two colorants put into the resources under the given
    // name.
    const bool fill = sides.fill, stroke = sides.stroke;
    if (!buf.ensureRoom(128))
        return false;
    std::vector<std::string> names;
    std::vector<double> c, m, y, k;
    double tint = color.tint();
    // A transparent colour becomes the colorant None, which leaves no marks on any separation,
    // with a tint of 0.
    if (color.transparent()) {
        names.push_back("None");
        c.push_back(0), m.push_back(0), y.push_back(0), k.push_back(0);
        tint = 0;
    } else if (*color.GetName()) {
        names.push_back(color.GetName());
        c.push_back(color.cyan()), m.push_back(color.magenta()), y.push_back(color.yellow()),
            k.push_back(color.black());
    }
    const MarkColor& body = data_->GetBodyColor();
    // Compares addresses, not values: the ground is recognised only when the caller passes the
    // very reference GetBackgroundColor returns. A copy would be treated like a bar or text
    // colour.
    const bool isBackground = &color == &data_->GetBackgroundColor();
    // A named colour of bars or text gets the body colour as a second colorant, provided that one
    // is named, not transparent and different. The ground, a transparent colour and ProofColor
    // stay alone.
    if (!names.empty() && !isBackground && !body.transparent() && names[0] != "ProofColor" &&
        !color.transparent() && !color.IsEqual(body) && *body.GetName()) {
        names.push_back(body.GetName());
        c.push_back(body.cyan()), m.push_back(body.magenta()), y.push_back(body.yellow()),
            k.push_back(body.black());
    }
    // No colorant name: the tint is worked into the four CMYK values, and no resource is needed.
    if (names.empty()) {
        double t[4];
        color.GetTintedCMYK(t);
        return (!fill || print(buf, 128, "%.2lf %.2lf %.2lf %.2lf k\n", t[0], t[1], t[2], t[3])) &&
               (!stroke || print(buf, 128, "%.2lf %.2lf %.2lf %.2lf K\n", t[0], t[1], t[2], t[3]));
    }
    DURING
    CosDoc cos = tool.getCosDoc();
    // The space is made from the name and the colorants alone; the key holds them exactly.
    std::string key = std::string("CS/") + name;
    // The %a format writes a double exactly, in hexadecimal, so two colours that differ in the
    // last bit do not share a space. The tint is not part of the key, as it is given with each scn
    // operator.
    for (size_t i = 0; i < names.size(); ++i) {
        char values[128];
        std::snprintf(values, sizeof values, "/%a %a %a %a/", c[i], m[i], y[i], k[i]);
        key += names[i] + values;
    }
    const CosObj space = runShared(tool, page, key, [&](bool share) {
        std::vector<ASAtom> atoms;
        for (const std::string& n : names)
            atoms.push_back(atom(n.c_str()));
        PDFCSpace made;
        // The mark colours' own values.
        NumberForm given[PDFCSpace::kMaxComponents];
        std::fill(std::begin(given), std::end(given), NumberForm::AsGiven);
        made.makeDeviceN(cos, atom(name), int(names.size()), atoms.data(), c.data(), m.data(),
                         y.data(), k.data(), given);
        if (share)
            made.shareCached(tool.getPDDoc(), "CS", PDFResObj::OwnObject::Destroyed);
        return made.object();
    });
    putResource(tool, page, atom("ColorSpace"), atom(name), space);
    HANDLER
    reportException(tool, "BarcodeGenerator::enterColor");
    return false;
    END_HANDLER
    const bool two = names.size() == 2;
    if (fill && !(buf.putName(name) && (two ? print(buf, 128, " cs %.2lf 1 scn\n", tint)
                                            : print(buf, 128, " cs %.2lf scn\n", tint))))
        return false;
    if (stroke && !(buf.putName(name) && (two ? print(buf, 128, " CS %.2lf 1 SCN\n", tint)
                                              : print(buf, 128, " CS %.2lf SCN\n", tint))))
        return false;
    return true;
}

bool BarcodeGenerator::enterEState(PDFTool& tool, int32_t page, PDFContentBuf& buf,
                                   StateSide side) {
    const bool front = side == StateSide::Front;
    if (!buf.ensureRoom(128))
        return false;
    const char* name = front ? "fgs" : "bgs";
    // Bars overprint only without a body colour. With one, enterColor mixes the body into a named
    // bar colour instead.
    const bool overprint = front ? data_->GetBarOverprint() == BarcodeData::Overprint::On &&
                                       data_->GetBodyColor().transparent()
                                 : data_->GetBackgroundOverprint() == BarcodeData::Overprint::On;
    DURING
    CosDoc cos = tool.getCosDoc();
    // The ground always states its overprint (a white ground that overprinted would vanish).
    // The front states it only when the barcode overprints: without, the bars keep the
    // overprint of the page that paints the form, as they keep its opacity.
    const bool writeOverprint = !front || overprint;
    // Three keys can arise: GS/10 and GS/11 for the ground, GS/11 and GS/00 for the front. A
    // ground and bars that both overprint share one object.
    const std::string key =
        std::string("GS/") + (writeOverprint ? "1" : "0") + (overprint ? "1" : "0");
    const CosObj gs = runShared(tool, page, key, [&](bool share) {
        using GS = PDFExtGSObject;
        const Overprint op = overprint ? Overprint::On : Overprint::Off;
        // The overprint mode is 1 only together with overprint. Stroke adjustment is always
        // written and opacity never.
        GS made(cos, CosStorage::Indirect,
                writeOverprint ? GS::OverprintKeys::Written : GS::OverprintKeys::Omitted, op, op,
                overprint ? 1 : 0, GS::StrokeAdjustKey::Written, true, GS::AlphaKeys::Omitted, 1, 1,
                nullptr);
        if (share)
            made.shareCached(tool.getPDDoc(), "GS", PDFResObj::OwnObject::Destroyed);
        return made.object();
    });
    putResource(tool, page, atom("ExtGState"), atom(name), gs);
    HANDLER
    reportException(tool, "BarcodeGenerator::enterEState");
    return false;
    END_HANDLER
    if (!buf.putName(name, " gs\n"))
        return false;
    // Restores PDF's initial line settings for the front: butt caps, mitred joins, a limit of 10
    // and no dashes, whatever the painting page had set.
    return !front || print(buf, 128, "0 J 0 j 10 M []0 d\n");
}

// Frames, marks and bars -------------------------------------------------------------------------

// Fills take the fill opacity and overprint of the page that paints the form, strokes would keep
// the stroke ones.
bool BarcodeGenerator::fillPolyline(PDFContentBuf& buf, const double (&p)[3][2], double width) {
    // Fills the outline of a bent line through three points. n holds the left-hand unit normal of
    // each segment, from which both long edges are offset by half the width.
    double n[2][2];
    for (int i = 0; i < 2; ++i) {
        const double dx = p[i + 1][0] - p[i][0], dy = p[i + 1][1] - p[i][1];
        const double len = std::hypot(dx, dy);
        // A segment without length has no direction. Nothing is drawn then, and that counts as
        // success, so the rest of the symbol goes on.
        if (len <= 0)
            return true;
        n[i][0] = -dy / len;
        n[i][1] = dx / len;
    }
    const double hw = width / 2, dot = n[0][0] * n[1][0] + n[0][1] * n[1][1];
    // Offset of the join's corner on the left side; the right side takes the negative.
    const double k = dot > -0.98 ? hw / (1 + dot) : hw;
    const double mx = (n[0][0] + n[1][0]) * k, my = (n[0][1] + n[1][1]) * k;
    // Down the left side from start to end, then back along the right side, which makes one closed
    // area of six corners.
    return print(
        buf, 256,
        "%.3lf %.3lf m %.3lf %.3lf l %.3lf %.3lf l %.3lf %.3lf l %.3lf %.3lf l %.3lf %.3lf l h f\n",
        p[0][0] + n[0][0] * hw, p[0][1] + n[0][1] * hw, p[1][0] + mx, p[1][1] + my,
        p[2][0] + n[1][0] * hw, p[2][1] + n[1][1] * hw, p[2][0] - n[1][0] * hw,
        p[2][1] - n[1][1] * hw, p[1][0] - mx, p[1][1] - my, p[0][0] - n[0][0] * hw,
        p[0][1] - n[0][1] * hw);
}

// Frames, marks and bars are filled areas, not strokes, for the same reason.

bool BarcodeGenerator::drawFrame(PDFContentBuf& buf) {
    // The band of width s outside the trim box.
    const double s = data_->GetFrameSize();
    // Two rectangles in one path, filled with the even-odd operator f*: the area inside both
    // counts twice and stays empty. The outer one reaches the edge of the media box, since
    // beginDrawing set the trim box in by the same size.
    const double x0 = trim_[0], y0 = trim_[1], w = trim_[2] - trim_[0], h = trim_[3] - trim_[1];
    return print(buf, 160, "%.3lf %.3lf %.3lf %.3lf re %.3lf %.3lf %.3lf %.3lf re f*\n", x0 - s,
                 y0 - s, w + 2 * s, h + 2 * s, x0, y0, w, h);
}

bool BarcodeGenerator::drawCornerMarks(PDFContentBuf& buf) {
    // Each mark is an angle outside its corner of the trim box. The middle line lies half a line
    // width out, so with a width of 0.5 it runs at x0 - 0.25 and the painted edge just touches the
    // trim box.
    const double lw = data_->GetCornerMarkLineWidth(), half = lw / 2, L = data_->GetFrameSize();
    const double x0 = trim_[0], y0 = trim_[1], x1 = trim_[2], y1 = trim_[3];
    const double marks[4][3][2] = {
        {{x0 - half, y0 - L}, {x0 - half, y0 - half}, {x0 - L, y0 - half}},
        {{x1 + half, y0 - L}, {x1 + half, y0 - half}, {x1 + L, y0 - half}},
        {{x0 - half, y1 + L}, {x0 - half, y1 + half}, {x0 - L, y1 + half}},
        {{x1 + half, y1 + L}, {x1 + half, y1 + half}, {x1 + L, y1 + half}}};
    for (const auto& m : marks)
        if (!fillPolyline(buf, m, lw))
            return false;
    return true;
}

bool BarcodeGenerator::drawMarginIndicators(PDFContentBuf& buf) {
    // Two arrow heads above the lower trim edge, the left one pointing left and the right one its
    // mirror image.
    const double lw = data_->GetIndicatorLineWidth(), a = lw / 2, s = data_->GetIndicatorSize();
    const double x0 = trim_[0], y0 = trim_[1], x1 = trim_[2];
    // The tip's middle line is set in by half the line width times the square root of 2, because
    // at a right angle the mitred corner reaches that far beyond it. The painted tip thus comes
    // out at about the trim edge.
    const double r2 = 1.414213562373;
    const double left[3][2] = {
        {x0 + s / 2, y0 + a}, {x0 + a * r2, y0 + s / 2}, {x0 + s / 2, y0 + s}};
    const double right[3][2] = {
        {x1 - s / 2, y0 + a}, {x1 - a * r2, y0 + s / 2}, {x1 - s / 2, y0 + s}};
    // An indicator that is switched off counts as drawn, so the other one is still reached.
    return (!data_->HasLeftIndicator() || fillPolyline(buf, left, lw)) &&
           (!data_->HasRightIndicator() || fillPolyline(buf, right, lw));
}

bool BarcodeGenerator::drawRun(PDFContentBuf& buf, int count, const double* widths, bool firstIsBar,
                               double height, double& x, double& y) {
    // Widths are given in modules, bars and gaps in turn. x is moved on for the caller, so that
    // the next run continues where this one ended.
    const double mw = data_->GetModuleWidth();
    // At most half a module is taken away, so a bar one module wide keeps at least half its width.
    const double r = std::min(data_->GetReduction(), mw / 2);
    bool bar = firstIsBar;
    for (int i = 0; i < count; ++i, bar = !bar) {
        // With a module of 1 and a reduction of 0.2, a bar of 2 modules at x = 10 is painted from
        // 10.1 with width 1.8, and x still moves on to 12. The bars' spacing is thus unaffected by
        // the reduction. A width of 0 paints nothing but still switches between bar and gap.
        const double wi = widths[i] * mw;
        // The reduction is taken half from each edge of the bar.
        if (bar && wi > 0 && !fillRect(buf, x + r / 2, y, wi - r, height))
            return false;
        x += wi;
    }
    return true;
}

bool BarcodeGenerator::drawRuns(PDFContentBuf& buf, const BarcodeElementRun* runs, size_t count,
                                double guardExtra, double guardY) {
    // x runs on through all the runs whatever their track, so runs of the two tracks lie beside
    // each other, not one above the other.
    double x = art_[0];
    const double H = art_[3] - art_[1];
    for (size_t i = 0; i < count; ++i) {
        const BarcodeElementRun& r = runs[i];
        double y = art_[1], h = H;
        // Guard bars have their own lower edge and extra height. Of the others, track 0 takes the
        // lower half of the symbol, track 1 the upper, and any other track value the full height.
        if (r.kind == BarcodeElementRun::kGuard) {
            y = guardY;
            h = H + guardExtra;
        } else if (r.track == 0) {
            h = H / 2;
        } else if (r.track == 1) {
            y = art_[1] + H / 2;
            h = H / 2;
        }
        if (!drawRun(buf, int(r.widths.size()), r.widths.data(), r.firstIsBar, h, x, y))
            return false;
    }
    return true;
}

// There are no bars to draw without a symbology. The failure makes generate() fail too, unless
// only a placeholder is drawn.
bool BarcodeGenerator::drawCode(PDFTool&, int32_t, PDFContentBuf&, const char*) {
    return false;
}

// Contents and settings --------------------------------------------------------------------------

bool BarcodeGenerator::endDrawing(PDFTool& tool, int32_t page, PDFContentBuf& buf) {
    DURING
    CosDoc cos = tool.getCosDoc();
    PageHolder holder(tool.getPDDoc(), page);
    // The buffer is handed over as one stream that becomes the page's whole contents, replacing
    // whatever Contents held.
    ASStm stm = buf.getStream();
    if (!stm)
        return false;
    CosObj dict = CosNewDict(cos, false, 1);
    pdfDictPut(dict, "Filter", CosNewName(cos, false, atom("FlateDecode")));
    pdfDictPut(holder.obj(), "Contents",
               pdfNewStreamFrom(cos, stm, StreamBytes::Decoded, dict, CosNewNull(), -1));
    HANDLER
    reportException(tool, "BarcodeGenerator::endDrawing");
    return false;
    END_HANDLER
    return true;
}

bool BarcodeGenerator::saveSettings(PDFTool& tool, int32_t page) {
    DURING
    PageHolder holder(tool.getPDDoc(), page);
    // Uses the page's record, making it when there is none. A form has its settings written by
    // endForm into its own dictionary instead.
    return writeSettings(tool, pdfToolsRecordMade(tool.getCosDoc(), holder.obj(),
                                                  {.indirect = true, .sizeHint = 1}));
    HANDLER
    reportException(tool, "BarcodeGenerator::saveSettings");
    return false;
    END_HANDLER
}

// Writes the barcode's entry into the given dictionary, for pages and forms alike, in the layout
// ReadSettings expects.
bool BarcodeGenerator::writeSettings(PDFTool& tool, CosObj tools) {
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    data_->WriteSettings(*cfg);
    // The whole text is stored: a long 2D content must survive, so the buffer grows until
    // every pair fits.
    // Kept for the next symbol: a few kilobytes taken per symbol cost the allocator more than
    // the text.
    thread_local std::vector<char> text;
    int32_t length = 0;
    // Tries 3072, 6144, 12288 bytes and so on until Format accepts the room. length is one less
    // than the buffer, which leaves a zero at the end; afterwards it serves as the size of the
    // stored text.
    for (size_t size = kSettingsSize;; size *= 2) {
        text.assign(size, 0);
        length = int32_t(size - 1);
        if (cfg->Format(text.data(), length) == ConfigFile::kOk || size > kMaxSettingsSize)
            break;
    }
    DURING
    CosDoc cos = tool.getCosDoc();
    CosObj barcode = pdfDictGetOrNewDict(cos, tools, atom("Barcode"), {.sizeHint = 4});
    pdfDictPut(barcode, "Version", CosNewString(cos, false, "21.00.018", 9));
    // ReadSettings chooses the data class by this number; the name beside it is not read back
    // there.
    pdfDictPut(barcode, "Type", CosNewInteger(cos, false, data_->GetType()));
    const char* typeName = GetBarcodeTypeName(data_->GetType());
    pdfDictPut(barcode, "Name",
               CosNewString(cos, false, typeName, ASTArraySize(std::strlen(typeName))));
    // Content with placeholders is stored as a string of its own too, besides the compressed
    // settings.
    if (data_->HasPlaceholders() && data_->HasContent())
        pdfDictPut(barcode, "Replacer",
                   CosNewString(cos, false, data_->GetContent(),
                                ASTArraySize(std::strlen(data_->GetContent()))));
    pdfDictPut(barcode, "Data",
               pdfNewTextStream(cos, text.data(), size_t(length), StreamPacking::Flate));
    HANDLER
    reportException(tool, "BarcodeGenerator::saveSettings");
    return false;
    END_HANDLER
    return true;
}

BarcodeData* BarcodeGenerator::ReadSettings(CosObj dict, PDFTool* tool) {
    // Builds the data object from a form's or page's dictionary. The caller gets the reference and
    // must release it; null means no barcode record, an unknown type or unreadable settings.
    BarcodeData* data = nullptr;
    DURING
    CosObj d = pdfDictGet(pdfDictGet(dict, "KRVS_Tools"), "Barcode");
    // A form carries the record directly; a page has it in the private part of its PieceInfo,
    // which is tried second.
    if (!pdfIsDictOrStream(d) || !pdfIsDictOrStream(pdfDictGet(dict, "KRVS_Tools")))
        d = pdfDictGet(
            pdfDictGet(pdfDictGet(pdfDictGet(dict, "PieceInfo"), "KRVS_VendraMarkInfo"), "Private"),
            "Barcode");
    if (CosObjGetType(d) != CosDict)
        return nullptr;
    data = BarcodeData::Create(pdfGetInt(pdfDictGet(d, "Type")));
    if (!data)
        return nullptr;
    CosObj stream = pdfDictGet(d, "Data");
    // Without a settings stream the object keeps the values it was created with; only a stream
    // that cannot be read counts as failure.
    if (CosObjGetType(stream) == CosStream) {
        std::vector<char> text;
        if (!pdfReadStreamData(stream, text, kMaxSettingsSize)) {
            Object::Release(data);
            return nullptr;
        }
        data->ReadSettingsFromBuffer(text.data(), int(text.size()));
    }
    // A form whose text was set in one font: that font draws it again.
    CosObj fonts = pdfDictGet(pdfDictGet(dict, "Resources"), "Font");
    // With several fonts it could not be told which one set the text, so only a single one is
    // taken over.
    if (data->GetShowText() && CosObjGetType(fonts) == CosDict && pdfDictSize(fonts) == 1) {
        const std::vector<PDFEntry> entries = pdfEntries(fonts);
        const CosObj value = entries[0].value;
        if (CosObjGetType(value) == CosDict) {
            // Every record's copy of a form names the same font object: the run reads it once.
            std::string key;
            // Only an indirect object has a number that can identify it. The resource name is part
            // of the key because the PDFFont is made with it.
            if (tool && CosObjIsIndirect(value))
                key = "Read/" + std::to_string(CosObjGetID(value)) + "/" +
                      ASAtomGetString(CosNameValue(entries[0].key));
            std::shared_ptr<PDFFont> font = key.empty() ? nullptr : tool->runFont(key);
            // Number and name alone may also fit an object of another document, so the kept font
            // is used only if its object really is this one.
            if (!font || !CosObjEqual(font->object(), value)) {
                font = std::make_shared<PDFFont>(CosNameValue(entries[0].key), value);
                if (!key.empty() && font->valid)
                    tool->keepRunFont(key, font);
            }
            if (font->valid)
                data->GetFont().SetFromPDFFont(*font);
        }
    }
    HANDLER
    Object::Release(data);
    return nullptr;
    END_HANDLER
    return data;
}

bool BarcodeGenerator::addFontResource(PDFTool& tool, int32_t page, const char* name) {
    // Enters the loaded font under the name the text operators use; drawText relies on "bf" being
    // there before it writes its Tf.
    PDFFont* font = data_->GetFont().GetPDFFont();
    if (!font)
        return false;
    DURING
    putResource(tool, page, atom("Font"), atom(name), font->object());
    HANDLER
    reportException(tool, "BarcodeGenerator::addFontResource");
    return false;
    END_HANDLER
    return true;
}

// The text block ---------------------------------------------------------------------------------

// Lines of a block of several are aligned: along the line in horizontal writing, along the
// column in vertical writing, where each further line is the next column to the left.
bool BarcodeGenerator::drawMultiByteLines(PDFContentBuf& buf, int set, const std::string& text,
                                          double fs, double ls, double B, double D) {
    // Td moves in units the text matrix scales by the font size, so distances are divided by fs.
    // ls is already a multiple of it: with size 10, a spacing of 1.2 moves 12 points.
    const BarcodeFont& font = data_->GetFont();
    const int alignment = data_->GetHorizontalAlignment();
    const int columnAlignment = data_->GetVerticalAlignment();
    PDFFont* pdf = font.GetPDFFont();
    const bool vertical = !font.IsHorizontal();
    const std::vector<std::u16string> lines = splitLines(utf8ToUtf16(text));
    std::vector<char> str;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string codes = font.EncodeMultiByte(lines[i], set);
        const auto* bytes = reinterpret_cast<const unsigned char*>(codes.data());
        double R = 0, Q = 0;
        // A single line is as wide as its block and needs no shift. Empty lines are not shifted
        // either; R and Q stay 0 for them.
        if (lines.size() > 1 && !codes.empty()) {
            if (!vertical && alignment != 0) {
                const double w = getTextWidth(pdf, bytes, int(codes.size()), fs);
                // For a block of 50, a line of 30 and size 10, the shift is 2 when aligned right
                // and 1 when centred.
                R = alignment == 2 ? (B - w) / fs : (B - w) / 2 / fs;
                if (R != 0 && !print(buf, 64, "%.2lf %.2lf Td\n", R, 0.0))
                    return false;
            } else if (vertical && columnAlignment != 2) {
                const double h = getTextHeight(pdf, bytes, int(codes.size()), fs);
                // Columns start at the top, so alignment 2 needs no shift. For the bottom the
                // column moves down by all the spare height, for the centre by half.
                Q = columnAlignment == 0 ? (D - h) / fs : (D - h) / 2 / fs;
                if (Q != 0 && !print(buf, 64, "%.2lf %.2lf Td\n", 0.0, -Q))
                    return false;
            }
        }
        // Hexadecimal takes two digits per byte plus the angle brackets, which the 8 spare
        // characters cover.
        str.resize(2 * codes.size() + 8);
        const size_t n =
            pdfWriteString(codes.data(), codes.size(), str.data(), str.size(), HexString::Always);
        if (!buf.ensureRoom(int(n) + 8) || !buf.Write(str.data(), int(n)) || !buf.Write(" Tj\n"))
            return false;
        if (i + 1 == lines.size())
            break;
        // Td counts from the start of the current line, not from where its text ended. The line's
        // own shift is therefore taken back in the same move, or it would add up from line to
        // line.
        const bool moved = vertical ? print(buf, 64, "%.2lf %.2lf Td\n", -ls, Q)
                                    : print(buf, 64, "%.2lf %.2lf Td\n", -R, -ls);
        if (!moved)
            return false;
    }
    return true;
}

bool BarcodeGenerator::drawText(PDFTool& tool, int32_t page, PDFContentBuf& buf) {
    BarcodeData& d = *data_;
    if (!buf.ensureRoom(1024) || !addFontResource(tool, page, "bf"))
        return false;
    const std::string text = d.GetPrintableText();
    // Nothing to print is no failure; the font has been entered in the resources by then all the
    // same.
    if (text.empty())
        return true;
    const BarcodeFont& font = d.GetFont();
    const double fs = d.GetScaledFontSize(), c = font.GetCapHeight(fs), ls = d.GetLineSpacing();
    // B and D are the width and height of the whole block. They place it beside the symbol here
    // and serve below to align its lines.
    const double B = font.GetTextWidth(fs, text.c_str(), 0, 1.2);
    const double D = font.GetTextHeight(fs, text.c_str(), 0, ls);
    const double dist = d.GetEffectiveTextDistance();
    const double x0 = art_[0], y0 = art_[1], x1 = art_[2], y1 = art_[3];
    double X, Y;
    // X and Y are the start of the first baseline; further lines go down from there. 0 is below
    // the symbol, 1 above, 3 to the right and anything else to the left.
    switch (d.GetTextPosition()) {
    case 0:
        X = (x0 + x1) / 2 - B / 2;
        // With size 10, cap height 7 and distance 1 the baseline is 9.5 below the symbol, which
        // leaves the capitals 2.5 clear of the bars.
        Y = y0 - (c + fs) / 2 - dist;
        break;
    case 1:
        X = (x0 + x1) / 2 - B / 2;
        // D raises the first baseline by the height of the block, so that with several lines the
        // last one still stays above the symbol.
        Y = y1 + D - (c + fs) / 2 + dist;
        break;
    case 3:
        X = x1 + dist;
        // Centres the capitals on the symbol: height 20, cap height 7 and a block as high as the
        // size of 10 give y0 + 6.5. A block of 22 starts 6 higher, half its extra height.
        Y = y0 + (y1 - y0 - c) / 2 + (D - fs) / 2;
        break;
    default:
        X = x0 - dist - B;
        Y = y0 + (y1 - y0 - c) / 2 + (D - fs) / 2;
        break;
    }
    const int set = d.GetTextCharSet();
    const bool vertical = !font.IsHorizontal();
    // Vertical columns start at the block's right, their first glyph's top at the cap line.
    const double tx = vertical ? X + B - fs / 2 : X, ty = vertical ? Y + c : Y;
    // The font is selected at size 1 and scaled by the matrix, so every later Td is measured in
    // font sizes.
    if (!print(buf, 1024, "BT 0 Tr\n") || !print(buf, 1024, "/bf 1 Tf\n") ||
        !print(buf, 1024, "%.2lf 0 0 %.2lf %.2lf %.2lf Tm\n", fs, fs, tx, ty))
        return false;
    if (set >= 1 && set <= 5)
        return drawMultiByteLines(buf, set, text, fs, ls, B, D) && print(buf, 16, "ET\n");
    // Single-byte text: the character set's code page.
    std::string codes = text;
    const int page0 = BarcodeCharSetCodePage(set);
    // ASCII has the same codes in the code page, so only other text is converted. The multi-byte
    // sets, which have no page here, have already returned.
    if (page0 >= 0 && !isPlainAscii(text)) {
        const std::u16string u = utf8ToUtf16(text);
        codes.assign(u.size(), '?');
        std::vector<uint16_t> units(u.begin(), u.end());
        // One byte for each UTF-16 unit and one to spare. Line feeds come through as single bytes,
        // so the lines can be split afterwards.
        std::vector<unsigned char> out(u.size() + 1);
        initFontEncodings().unicodeToCodePage(page0, units.data(), int(units.size()), out.data());
        codes.assign(reinterpret_cast<const char*>(out.data()), u.size());
        // A second step on the converted codes, in place, since this font expects MacRoman rather
        // than the code page.
        if (font.HasMacRomanEuro())
            ansiToMacRoman(codes.c_str(), codes.data(), codes.size());
    }
    std::vector<std::string> lines;
    // The piece after the last line feed is always added, even when empty: "A" followed by a line
    // feed gives two lines, the second one empty.
    for (size_t start = 0;;) {
        const size_t end = codes.find('\n', start);
        lines.push_back(
            codes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const int align = d.GetHorizontalAlignment();
    // Enough for any line: an octal escape takes four characters for a byte, and the text never
    // has fewer UTF-8 bytes than single-byte codes.
    std::vector<char> str(4 * text.size() + 16);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        double Q = 0;
        if (align != 0 && lines.size() > 1) {
            Q = B - font.GetTextWidth(fs, line.c_str(), int(line.size()), 1.2);
            // A length of 0 asks GetTextWidth for the whole text, so the shift of an empty line is
            // set directly to the full block width.
            if (line.empty())
                Q = B;
            if (Q != 0) {
                Q = align == 2 ? Q / fs : Q / 2 / fs;
                if (!print(buf, 1024, "%.2lf 0 Td\n", Q))
                    return false;
            }
        }
        // Writing mode 2 runs the other way: the codes of each line are reversed. One byte is one
        // character here, so reversing bytes is enough, and the width measured before still holds.
        if (font.GetWritingMode() == 2)
            std::reverse(line.begin(), line.end());
        const size_t n =
            pdfWriteString(line.data(), line.size(), str.data(), str.size(), HexString::WhenNeeded);
        if (!buf.ensureRoom(int(n) + 8) || !buf.Write(str.data(), int(n)) || !buf.Write(" Tj\n"))
            return false;
        if (i + 1 < lines.size()) {
            // Goes back by the shift and down one line. Both moves print Q with the same rounding,
            // so the lines do not drift sideways.
            const bool ok = Q == 0 ? print(buf, 64, "0 -%.2lf Td\n", ls)
                                   : print(buf, 64, "%.2lf -%.2lf Td\n", -Q, ls);
            if (!ok)
                return false;
        }
    }
    return print(buf, 16, "ET\n");
}

// Factory ----------------------------------------------------------------------------------------

BarcodeGenerator* BarcodeGenerator::Create(BarcodeData* data) {
    // The caller owns the generator. Null can mean no data, a type without a generator, such as 11
    // or 12, or no memory, because new does not throw here.
    if (!data)
        return nullptr;
    const int type = data->GetType();
    // The two open ranges come first: 70 and above is text, 60 to 69 an image form. The switch
    // handles the single numbers below them.
    if (type >= 70)
        return new (std::nothrow) BarcodeGeneratorText(data);
    if (type >= 60 && type <= 69)
        return new (std::nothrow) BarcodeGeneratorXObject(data);
    switch (type) {
    case 0:
        return new (std::nothrow) BarcodeGeneratorEAN_8(data);
    case 1:
        return new (std::nothrow) BarcodeGeneratorEAN_13(data);
    case 2:
        return new (std::nothrow) BarcodeGeneratorUPC_A(data);
    case 3:
        return new (std::nothrow) BarcodeGeneratorUPC_E(data);
    case 4:
    case 5:
        return new (std::nothrow) BarcodeGeneratorCode39(data);
    case 21:
        return new (std::nothrow) BarcodeGeneratorPZN(data);
    case 6:
        return new (std::nothrow) BarcodeGeneratorCode128(data);
    case 7:
        return new (std::nothrow) BarcodeGeneratorGS1_128(data);
    case 8:
    case 9:
    case 10:
        return new (std::nothrow) BarcodeGeneratorI25(data);
    case 13:
        return new (std::nothrow) BarcodeGeneratorCodabar(data);
    case 14:
        return new (std::nothrow) BarcodeGeneratorKlebrand(data);
    case 16:
    case 30:
        return new (std::nothrow) BarcodeGeneratorLaetus(data);
    case 17:
    case 19:
    case 28:
    case 29:
        return new (std::nothrow) BarcodeGeneratorSICK(data);
    case 18:
        return new (std::nothrow) BarcodeGeneratorEberle(data);
    case 31:
        return new (std::nothrow) BarcodeGeneratorLaetus2Line(data);
    case 27:
    case 32:
    case 33:
        return new (std::nothrow) BarcodeGenerator2D(data);
    default:
        return nullptr;
    }
}

bool BarcodeGeneratorXObject::generate(PDFTool& tool, const char*, SizeWarnings) {
    // Nothing is drawn here: the form already exists and only has to be placed, so the font path
    // and the size warnings play no part.
    PDFXObject* form = data_->GetImageXObject(&tool);
    if (!form || CosObjGetType(form->object()) == CosNull)
        return false;
    // Without a scratch page, a new last page is made from the form and gets the settings.
    if (scratch_ < 0) {
        const int32_t page = tool.createPageFromForm(*form, tool.numPages() - 1);
        return page >= 0 && saveSettings(tool, page);
    }
    // As a page made from the form, on the scratch page cleared to the form's box.
    double box[4];
    // In this order: the form's box sets the size, clearing the page removes the previous symbol,
    // and only then is the form put on it. The settings follow last, as clearing would remove
    // them.
    if (!form->getBBox(box) || newPage(tool, box) < 0 || !tool.fillPageFromForm(*form, scratch_))
        return false;
    return saveSettings(tool, scratch_);
}
