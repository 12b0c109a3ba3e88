/*
 * Reads PDF content streams and turns their tokens into operator calls. parseContents opens each
 * stream and parseStream gathers tokens in operands_ until an operator arrives, then hands over to
 * executeOperator; a false result ends the stream. The graphics state stack, path buffers, text
 * flags and form levels are shared by the operations and live across streams. setPage comes before
 * a page's content, since it resets the flags and enumerates fonts and shadings. A form is drawn
 * between beginForm and endForm, which use the same save stack as q and Q. errorCode_ and
 * errorText_ carry the reason where a step recorded one.
 */
#include "pdf/content/pdf_parse.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/c_locale.h"
#include "base/obj_trfm.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/pdf_parse_ops.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/resource_faults.h"
#include "pdf/cos/stream_data.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

bool isDict(CosObj o) {
    return CosObjGetType(o) == CosDict;
}

// Copies at most size - 1 bytes of a C text, always terminated.
void copyText(char* out, size_t size, const char* text) {
    // size must be at least 1: for 0 the subtraction would wrap around, and the terminator needs a
    // byte of its own.
    const size_t n = std::min(size - 1, std::strlen(text));
    std::memcpy(out, text, n);
    out[n] = 0;
}

// The image an Alternates entry marks as the one to print, or the image itself. Nothing is
// stored: the document stays as it is.
CosObj printingAlternate(CosObj image) {
    CosObj alts = pdfDictGet(image, "Alternates");
    if (CosObjGetType(alts) != CosArray)
        return image;
    const int n = CosArrayLength(alts);
    for (int i = 0; i < n; ++i) {
        CosObj a = CosArrayGet(alts, i);
        if (!isDict(a))
            continue;
        CosObj flag = CosDictGetKeyString(a, "DefaultForPrinting");
        CosObj alt = CosDictGetKeyString(a, "Image");
        // The first entry that passes both tests wins. One that is flagged but whose Image is no
        // stream is passed over and the search goes on.
        if (CosObjGetType(flag) == CosBoolean && CosBooleanValue(flag) &&
            CosObjGetType(alt) == CosStream)
            return alt;
    }
    return image;
}

// The text after blanks and comments.
// Past blanks and comments up to end; NUL is a blank there, as the host lexer has it.
const char* skipBlanks(const char* p, const char* end) {
    // Blanks and comments may alternate, so both are skipped in turn until neither is found. A
    // comment ends before its line break, which the next round takes as a blank: from "% a", a
    // line break and " 12" the result points at "12".
    for (;;) {
        while (p < end &&
               (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == '\f' || *p == 0))
            ++p;
        if (p == end || *p != '%')
            return p;
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
    }
}

bool onlyBlanks(const char* p, const char* end) {
    return skipBlanks(p, end) == end;
}

// A literal or hexadecimal string starts at p (not a dictionary's "<<").
bool startsString(const char* p, const char* end) {
    // A "<" that is the last byte counts as an opened hexadecimal string, since no second "<"
    // follows to make it a dictionary.
    return p < end && (*p == '(' || (*p == '<' && (p + 1 == end || p[1] != '<')));
}

} // namespace

PDFParse::PDFParse()
    : stack_(20), operands_(20), inlineData_(8192), kinds_(1024), coords_(8192),
      fonts_(std::make_unique<PDFFontSet>(20)),
      shadings_(std::make_unique<PDFObjSet>(ASAtomFromString("Shading"), 20)),
      pageResources_(CosNewNull()), xobjectDict_(CosNewNull()) {
    // setPage copies this limit again, so a change to limits takes effect with the next page.
    stack_.limit = limits.maxSaveDepth;
    pdfInitImageAttrs(&imageAttrs_);
    for (int i = 0; i < kLevels; ++i)
        clearLevel(i);
    errorText_[0] = 0;
    // Operators are recognised by their atoms, made once.
    ASAtom highest = 0;
    ASAtom atoms[kOpCount] = {};
    for (int op = 1; op < kOpCount; ++op) {
        atoms[op] = ASAtomFromString(kPDFParseOpNames[op]);
        highest = std::max(highest, atoms[op]);
    }
    // Indexed by atom and sized to the highest operator atom, with kOpUnknown for the atoms
    // between. Other names can have larger atoms, so a lookup has to compare the atom with the
    // table's size first. An entry is one byte, which holds operator numbers up to 255.
    opTable_.assign(static_cast<size_t>(highest) + 1, kOpUnknown);
    for (int op = 1; op < kOpCount; ++op)
        opTable_[atoms[op]] = static_cast<unsigned char>(op);
    // The token reader delivers these three words as operator tokens; parseStream compares with
    // the atoms and leaves the words among the operands.
    trueAtom_ = ASAtomFromString("true");
    falseAtom_ = ASAtomFromString("false");
    nullAtom_ = ASAtomFromString("null");
}

PDFParse::~PDFParse() = default;

// Puts a level back to null objects, the identity matrix and the plain device spaces as its
// defaults. The saved stray flags are not touched here, as setLevel overwrites them when the level
// is entered.
void PDFParse::clearLevel(int level) {
    Level& lv = levels_[level];
    lv.form = CosNewNull();
    lv.resources = CosNewNull();
    std::memcpy(lv.matrix, kIdentityMatrix, sizeof lv.matrix);
    lv.name = ASAtomNull;
    lv.depth = 0;
    lv.defaultCMYK.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    lv.defaultRGB.setDeviceSpace(PDFCSpace::kDeviceRGB);
    lv.defaultGray.setDeviceSpace(PDFCSpace::kDeviceGray);
}

// Fills a level on entry to a form. depth is the save stack's depth just after the form's own
// save, the mark endForm unwinds to. The stray flags in force outside the form are kept with the
// level for leaveLevel. Matrix and default colour spaces are not set here; beginForm adds them
// afterwards.
void PDFParse::setLevel(int level, CosObj form, CosObj resources, ASAtom name, int depth) {
    Level& lv = levels_[level];
    lv.form = form;
    lv.resources = resources;
    lv.name = name;
    lv.depth = depth;
    lv.strayPath = strayPath_;
    lv.strayClip = strayClip_;
    lv.strayPoint = strayPoint_;
}

// Joins the flags saved on entry with those the form left behind, so a stray path, clip or point
// noted outside the form is still known after it, even if the form's content cleared the flag.
void PDFParse::leaveLevel(int level) {
    const Level& lv = levels_[level];
    strayPath_ = strayPath_ || lv.strayPath;
    strayClip_ = strayClip_ || lv.strayClip;
    strayPoint_ = strayPoint_ || lv.strayPoint;
    clearLevel(level);
}

// format must take exactly one string argument, the name. A null arg is shown as empty text.
void PDFParse::setError(ASInt32 code, const char* format, const char* arg) {
    errorCode_ = code;
    // A long resource name is cut so the message fits.
    char name[200];
    copyText(name, sizeof name, arg ? arg : "");
    std::snprintf(errorText_, sizeof errorText_, format, name);
}

void PDFParse::refuseNumber(const char* start, const char* end) {
    errorCode_ = 10;
    std::string number;
    // Collects the number as written, up to 64 characters or to the first blank or delimiter: from
    // "123 0 Td" it takes "123". A null end means the text runs to its NUL, and a null start
    // leaves the number empty, which the message shows as "(not kept)".
    for (const char* p = start; p && (end ? p < end : *p) && number.size() < 64; ++p) {
        if (*p == 0 || std::strchr(" \t\r\n\f()<>[]{}/%", *p))
            break;
        number += *p;
    }
    std::snprintf(errorText_, sizeof errorText_, "Number beyond the range of page content: %s",
                  number.empty() ? "(not kept)" : number.c_str());
    operands_.count = 0;
}

std::string pdfCitedOperator(const PDFTokenList& list) {
    char text[208];
    int length = 0;
    if (!list.format(text, 200, &length)) {
        // The operands did not fit, so at most their first 150 bytes stay and the operator's name
        // follows. With "... " before it, up to 40 bytes of name and "... " after a cut name, that
        // makes at most 198 bytes, within the 208 of the buffer.
        length = std::min(length, 150);
        const int last = list.count - 1;
        const char* op = last >= 0 && list.at(last).kind == PDFToken::kOperator
                             ? ASAtomGetString(static_cast<ASAtom>(list.at(last).value))
                             : nullptr;
        length +=
            std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "... %.40s%s",
                          op ? op : "", op && std::strlen(op) > 40 ? "... " : (op ? " " : ""));
        length = std::min(length, static_cast<int>(sizeof text) - 1);
    }
    std::string cited(text, static_cast<size_t>(std::max(length, 0)));
    // Line breaks become blanks so that the citation stays on one line of the message.
    std::replace(cited.begin(), cited.end(), '\n', ' ');
    return cited;
}

// The first error recorded stays; later calls change nothing. The message cites operands_, so this
// has to run before they are cleared, and the caller still returns false itself.
void PDFParse::failOperator(const char* reason) {
    if (errorCode_ != 0)
        return;
    errorCode_ = 10;
    // The operand text is at most 207 bytes and the reasons are short: the text fits.
    const std::string cited = pdfCitedOperator(operands_);
    std::memcpy(errorText_, cited.data(), cited.size());
    std::snprintf(errorText_ + cited.size(), sizeof errorText_ - cited.size(), "(%.40s)", reason);
}

// ---- Base operations ----

bool PDFParse::setPage(PDPage page) {
    // readWhole_ serves one call only: it is taken and cleared here. When it names this same page,
    // the nesting walk below is skipped and the images count as already judged.
    const PDPage readWhole = readWhole_;
    readWhole_ = nullptr;
    imagesJudged_ = page && page == readWhole;
    judgedImages_.clear();
    errorCode_ = 0;
    errorText_[0] = 0;
    compat_ = false;
    pathInText_ = textClipShown_ = textShown_ = strayPath_ = strayClip_ = pathCarried_ = false;
    textMatrixUnsettled_ = lineMatrixUnsettled_ = strayPoint_ = false;
    textSaveBase_ = 0;
    page_ = page;
    formEntries_ = 0;
    operatorCount_ = 0;
    stack_.limit = limits.maxSaveDepth;
    xobjectDict_ = CosNewNull();
    bool ok = true;
    DURING
    pageResources_ = page ? PDPageGetCosResources(page) : CosNewNull();
    // The document comes from the resources where they are a dictionary, otherwise from the page
    // object. If reading them raises, the page goes on with null resources and is not refused for
    // it.
    if (isDict(pageResources_))
        doc_ = CosObjGetDoc(pageResources_);
    else if (page)
        doc_ = CosObjGetDoc(PDPageGetCosObj(page));
    HANDLER
    pageResources_ = CosNewNull();
    END_HANDLER
    level_ = 0;
    clearLevel(0);
    // Needs level_ at 0 and pageResources_ already set, because the defaults of level 0 are looked
    // up there.
    readDefaultColorSpaces();
    fonts_->clear();
    shadings_->clear();
    if (page) {
        // Fonts, shadings and nesting are tried in this order and the first failure ends the
        // chain, so a later step cannot overwrite the error of an earlier one.
        if (!fonts_->readPage(page, {.recordUse = true})) {
            errorCode_ = 8;
            copyText(errorText_, sizeof errorText_, "Font enumeration failed");
            ok = false;
        } else if (!shadings_->readPage(page, {.recordUse = true})) {
            errorCode_ = 9;
            copyText(errorText_, sizeof errorText_, "Shading enumeration failed");
            ok = false;
        } else if (page != readWhole && !nestingAllowed(page)) {
            ok = false;
        }
    }
    return ok;
}

bool PDFParse::nestingAllowed(PDPage page) {
    // The page's walk: what the page draws inside what it draws (glyphs, soft masks and
    // appearances too, which walkers enter by roads of their own, or not at all) cycles or
    // nests too deep, or draws resources no reader takes alike, or what a cell, soft mask or
    // glyph draws is refused with the state it is drawn in (no walker reads them so). Other
    // damage of the content is left to the walker's own reading, which names it.
    PageContentsRead walk;
    walk.judgeNestingOnly();
    bool read = true;
    pdfTry([&] { read = walk.readPage(PDPageGetCosObj(page)); });
    // Only a walk that read the page without passing over damage spares the images a second
    // judging. Otherwise readInlineImage and doXObject judge them as they are met.
    imagesJudged_ = read && !walk.damagePassedOver();
    if (read || !walk.refusedWhereNestingJudged())
        return true;
    // Code 10 is the one failOperator gives to a failed operator; 2 is the one
    // formLimitsAllowEntry gives to cycles and too deep nesting.
    errorCode_ = walk.reason() == PageContentsRead::kSavesText ? 10 : 2;
    copyText(errorText_, sizeof errorText_, walk.reason().c_str());
    return false;
}

// Drops page, document and drawing state. The error fields, the counters and the font and shading
// sets keep their values until the next setPage, so an error can still be read after this call.
bool PDFParse::reset() {
    doc_ = nullptr;
    page_ = nullptr;
    imagesJudged_ = false;
    judgedImages_.clear();
    pageResources_ = CosNewNull();
    xobjectDict_ = CosNewNull();
    compat_ = false;
    pathInText_ = textClipShown_ = textShown_ = strayPath_ = strayClip_ = pathCarried_ = false;
    textMatrixUnsettled_ = lineMatrixUnsettled_ = strayPoint_ = false;
    textSaveBase_ = 0;
    for (int i = 0; i <= level_ && i < kLevels; ++i)
        clearLevel(i);
    level_ = 0;
    mode_ = kPageMode;
    // Setting the depth to 0 forgets the saved states without restoring any of them; the current
    // state is then reset in place.
    stack_.depth = 0;
    stack_.current().reset();
    operands_.count = 0;
    return true;
}

// push refuses only at the nesting limit. The stack is then unchanged, so a caller that gets false
// must not restore for it.
bool PDFParse::saveState() {
    if (!stack_.push()) {
        failOperator("limit reached");
        return false;
    }
    return true;
}

// Answers true at depth 0 as well, where pop does nothing: a Q without its q does not end the
// reading.
bool PDFParse::restoreState() {
    stack_.pop();
    return true;
}

// BT starts a text object with fresh text and line matrices; the rest of the text state, such as
// the font, carries over from earlier content.
bool PDFParse::beginText() {
    state().text.resetMatrices();
    mode_ = kTextMode;
    return true;
}

bool PDFParse::endText() {
    mode_ = kPageMode;
    return true;
}

// Empties the segment buffers by their counts alone; the vectors keep their memory for the next
// path.
bool PDFParse::beginPath() {
    kindCount_ = coordCount_ = 0;
    pendingClip_ = 0;
    pathInText_ = pathDraws_ = false;
    mode_ = kPathMode;
    return true;
}

// Discards the segments and the pending clip whatever the painting kind, so code that needs the
// path has to read kinds_ and coords_ before this runs.
bool PDFParse::endPath(ASInt32) {
    pathInText_ = false;
    mode_ = kPageMode;
    kindCount_ = coordCount_ = 0;
    pendingClip_ = 0;
    return true;
}

bool PDFParse::shading(PDFResObj*) {
    return true;
}

bool PDFParse::show(const unsigned char* bytes, int length) {
    return state().text.showText(bytes, length);
}

// Called by readInlineImage once imageAttrs_ is filled and the samples lie in the first
// inlineLength_ bytes of inlineData_.
bool PDFParse::inlineImage() {
    return true;
}

// Called by doXObject with imageAttrs_ already read from the object passed here, which may be the
// printing alternate and not the image the name stands for.
bool PDFParse::XImage(const char*, CosObj) {
    return true;
}

// Walks a pattern's cell in the middle of the operator that uses it. The cell's content runs
// through the same operands, mode and text flags, so these are saved first and put back
// afterwards, also when the walk fails. A pattern that is no stream, such as a shading pattern,
// has no content and succeeds at once.
bool PDFParse::walkTilingPattern(CosObj pattern) {
    if (CosObjGetType(pattern) != CosStream)
        return true;
    PDFTokenList saved(operands_);
    operands_.count = 0;
    const ASInt32 mode = mode_;
    const int textBase = textSaveBase_;
    const bool tmUnsettled = textMatrixUnsettled_, tlmUnsettled = lineMatrixUnsettled_;
    mode_ = kPageMode;
    // The name is a signal to beginForm, which compares it with "/Pattern" and then starts from
    // the enclosing level's matrix, not the current one.
    const bool ok = XForm("/Pattern", pattern);
    mode_ = mode;
    textSaveBase_ = textBase;
    textMatrixUnsettled_ = tmUnsettled;
    lineMatrixUnsettled_ = tlmUnsettled;
    operands_.count = 0;
    operands_.append(saved);
    return ok;
}

bool PDFParse::XForm(const char*, CosObj) {
    return true;
}

bool PDFParse::XObject(const char*, CosObj) {
    return true;
}

bool PDFParse::setCharWidth(const double*) {
    return true;
}

bool PDFParse::setCacheDevice(const double*) {
    return true;
}

bool PDFParse::beginMarked(bool) {
    return true;
}

bool PDFParse::endMarked() {
    return true;
}

bool PDFParse::markPoint(bool) {
    return true;
}

bool PDFParse::beginCompat() {
    compat_ = true;
    return true;
}

bool PDFParse::endCompat() {
    compat_ = false;
    return true;
}

bool PDFParse::postScript(const char*, int) {
    return true;
}

// ---- Path buffers ----

bool PDFParse::addSegment(ASInt32 kind, int n) {
    // A path of moves alone draws nothing; any other segment, even one skipped below, sets the
    // flag.
    pathDraws_ = pathDraws_ || kind != kMoveTo;
    if ((kind == kRectangle && skipRectangles) || (kind != kRectangle && skipPathSegments)) {
        // A skipped segment still has its operands read, so bad operands fail here just as they
        // would for a stored one. scratch limits n to 6, the count of a full curve.
        double scratch[6];
        return operands_.getDoubles(scratch, n, 0);
    }
    if (kindCount_ >= static_cast<int>(kinds_.size()))
        kinds_.resize(kinds_.size() * 2);
    // Doubling and adding n makes one growth enough whatever n is.
    if (coordCount_ + n > static_cast<int>(coords_.size()))
        coords_.resize(coords_.size() * 2 + static_cast<size_t>(n));
    // The counts move on only after the operands have been read, so a failed segment leaves the
    // stored path as it was.
    if (!operands_.getDoubles(coords_.data() + coordCount_, n, 0))
        return false;
    kinds_[kindCount_++] = kind;
    coordCount_ += n;
    return true;
}

// ---- Resources ----

void PDFParse::loadFontCMaps(const char* folder) {
    if (!folder || !*folder)
        return;
    for (int i = 0; i < fonts_->count(); ++i) {
        PDFFont* f = fonts_->font(i);
        // A font that already has its CMap is passed over, so repeated calls load nothing twice.
        if (f->needsCMap() && !f->cmap)
            f->loadCMap(folder);
    }
}

// The innermost open form with a Resources dictionary decides; a form without one uses those of
// the form around it and in the end the page's. The result may be no dictionary when the page has
// none, so callers test it.
CosObj PDFParse::getLevelResources() const {
    for (int l = level_; l >= 1; --l)
        if (isDict(levels_[l].resources))
            return levels_[l].resources;
    return pageResources_;
}

void PDFParse::readDefaultColorSpaces() {
    // Works on the current level, so level_ and the level's resources have to be set before the
    // call. Each default starts as its plain device space and stays so unless a usable entry
    // replaces it.
    Level& lv = levels_[level_];
    lv.defaultCMYK.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    lv.defaultRGB.setDeviceSpace(PDFCSpace::kDeviceRGB);
    lv.defaultGray.setDeviceSpace(PDFCSpace::kDeviceGray);
    if (!useDefaultColorSpaces)
        return;
    CosObj res = level_ == 0 ? pageResources_ : lv.resources;
    if (!isDict(res)) {
        // A form without a Resources dictionary takes over the defaults of the page, kept in level
        // 0.
        if (level_ >= 1) {
            lv.defaultCMYK.CopyFrom(levels_[0].defaultCMYK);
            lv.defaultRGB.CopyFrom(levels_[0].defaultRGB);
            lv.defaultGray.CopyFrom(levels_[0].defaultGray);
        }
        return;
    }
    CosObj cs = CosDictGetKeyString(res, "ColorSpace");
    if (!isDict(cs))
        return;
    struct Default {
        const char* key;
        PDFCSpace* space;
        ASInt32 device;
        bool (PDFCSpace::*test)();
    };
    const Default defaults[] = {
        {"DefaultCMYK", &lv.defaultCMYK, PDFCSpace::kDeviceCMYK, &PDFCSpace::isCMYK},
        {"DefaultRGB", &lv.defaultRGB, PDFCSpace::kDeviceRGB, &PDFCSpace::isRGB},
        {"DefaultGray", &lv.defaultGray, PDFCSpace::kDeviceGray, &PDFCSpace::isGray}};
    for (const Default& d : defaults) {
        CosObj v = CosDictGetKeyString(cs, d.key);
        if (CosObjGetType(v) == CosNull)
            continue;
        d.space->read(ASAtomFromString(d.key), v);
        // An entry that fails its test, such as a DefaultRGB for which isRGB answers false, is
        // dropped for the device space. So is one with more than 32 components, as a colour state
        // has no room for more.
        if (!(d.space->*d.test)() || d.space->components() > PDFColorState::kMaxComponents)
            d.space->setDeviceSpace(d.device);
    }
}

// Looks for an entry of set in up to four steps: by name and object, by prefixed name and object,
// by object without a name, and by name without an object. name may come with or without its
// slash. The result is null when no step finds anything.
PDFResObj* PDFParse::findResource(PDFObjSet* set, const char* category, const char* name) {
    const char* bare = name[0] == '/' ? name + 1 : name;
    const ASAtom atom = ASAtomFromString(bare);
    CosObj res = getLevelResources();
    CosObj dict = CosNewNull();
    if (isDict(res))
        dict = CosDictGetKeyString(res, category);
    else if (isDict(pageResources_))
        dict = CosDictGetKeyString(pageResources_, category);
    CosObj obj = isDict(dict) ? CosDictGet(dict, atom) : CosNewNull();
    PDFResObj* found = set->find(atom, obj);
    if (!found) {
        const ASAtom prefix = getResourcePrefix();
        if (prefix != ASAtomNull) {
            // With the prefix "A_" and the name "/F1" this step looks for "A_F1".
            std::string prefixed = ASAtomGetString(prefix);
            prefixed += bare;
            found = set->find(ASAtomFromString(prefixed.c_str()), obj);
        }
    }
    if (!found && CosObjGetType(obj) != CosNull)
        found = set->find(ASAtomNull, obj);
    if (!found)
        found = set->find(atom, CosNewNull());
    return found;
}

// ---- Forms ----

bool PDFParse::beginForm(const char* name, CosObj form, FormClip clip) {
    // Enters a form: limits, save, level, default spaces, matrix, then the BBox clip. A refusal
    // before the level is entered sets failedForm_, and a later failure leaves the level in place,
    // so endForm can follow in both cases and undoes just what was done.
    const bool pattern = std::strcmp(name, "/Pattern") == 0;
    CosObj matrix = pdfDictGet(form, "Matrix");
    CosObj bbox = pdfDictGet(form, "BBox");
    if (!doc_)
        doc_ = CosObjGetDoc(form);
    if (!formLimitsAllowEntry(form))
        return false;
    if (!saveState()) {
        failedForm_ = true;
        return false;
    }
    // The save comes before the level, so the depth recorded here already counts the form's own
    // save; endForm relies on that.
    ++level_;
    setLevel(level_, form, pdfDictGet(form, "Resources"),
             ASAtomFromString(name[0] == '/' ? name + 1 : name), stack_.depth);
    readDefaultColorSpaces();
    PDFGState& s = state();
    // Pattern space is the default space of the page or form in which the pattern is used.
    if (pattern)
        std::memcpy(s.matrix, levels_[level_ - 1].matrix, sizeof s.matrix);
    if (CosObjGetType(matrix) == CosArray && CosArrayLength(matrix) == 6) {
        // Matrix applies before the current matrix: with [2 0 0 2 0 0] in force, a Matrix of [1 0
        // 0 1 10 0] gives [2 0 0 2 20 0]. An entry that is no array of six leaves the matrix
        // alone.
        double m[6];
        pdfGetNumberArray(matrix, m);
        s.concat(m);
    }
    // Kept for patterns used inside this form: their space starts from this matrix, whatever the
    // form's content concatenates later.
    std::memcpy(levels_[level_].matrix, s.matrix, sizeof s.matrix);
    if (clip == FormClip::None || CosObjGetType(bbox) != CosArray || CosArrayLength(bbox) != 4)
        return true;
    double b[4];
    pdfGetNumberArray(bbox, b);
    // The corners may come in any order: a BBox of [100 50 0 0] gives x 0, y 0, width 100 and
    // height 50.
    const double x = std::min(b[0], b[2]), y = std::min(b[1], b[3]);
    const double w = std::max(b[0], b[2]) - x, h = std::max(b[1], b[3]) - y;
    // A box with a side above 32767 sets no clip; the form is still entered.
    if (w > 32767 || h > 32767)
        return true;
    const double r[4] = {x, y, w, h};
    // The clip takes the same road as a rectangle in the content, with operands_ carrying its four
    // numbers. Whatever the operands held is lost, which is one reason walkTilingPattern saves
    // them.
    operands_.count = 0;
    operands_.pushDoubles(r, 4);
    const bool ok = beginPath() && addSegment(kRectangle, 4) && endPath(kClipNonZero);
    operands_.count = 0;
    return ok;
}

bool PDFParse::formLimitsAllowEntry(CosObj form) {
    // Levels 1 to level_ hold the forms now open, so meeting the same object among them means the
    // form would draw itself. Drawing one form twice in succession is no cycle, since its level is
    // cleared between.
    for (int l = 1; l <= level_; ++l) {
        if (!CosObjEqual(levels_[l].form, form))
            continue;
        std::vector<std::string> labels;
        // The message names the forms from the repeated one inwards: with /A, /B and /C open and
        // /B drawn again, the labels are /B and /C.
        for (int k = l; k <= level_; ++k) {
            const char* text = ASAtomGetString(levels_[k].name);
            labels.push_back(std::string("/") + (text ? text : ""));
        }
        errorCode_ = 2;
        copyText(errorText_, sizeof errorText_, ContentNesting::cycleText(labels).c_str());
        failedForm_ = true;
        return false;
    }
    if (level_ >= kMaxFormLevel) {
        errorCode_ = 2;
        copyText(errorText_, sizeof errorText_, ContentNesting::tooDeepText().c_str());
        failedForm_ = true;
        return false;
    }
    // Counts every entry on the page, not the depth, since shallow nesting can multiply: ten draws
    // of a form that draws a second ten times, which draws a third ten times, make 10 + 100 + 1000
    // = 1110 entries. With a limit of 3 the third entry passes and the fourth is refused.
    if (++formEntries_ > limits.maxFormEntries) {
        errorCode_ = 2;
        std::snprintf(errorText_, sizeof errorText_,
                      "Number of Form XObjects drawn is exceeding the limit of %ld",
                      limits.maxFormEntries);
        failedForm_ = true;
        return false;
    }
    return true;
}

bool PDFParse::endForm() {
    // beginForm was refused before it entered a level, so there is nothing to restore; only the
    // mark is taken back.
    if (failedForm_) {
        failedForm_ = false;
        return true;
    }
    if (level_ <= 0)
        return restoreState();
    // Undoes each q the form left open, then the last restore undoes the form's own save. Entered
    // at depth 4, the form records 5; with two q left open the depth is 7, the loop brings it back
    // to 5 and the final restore to 4.
    while (stack_.depth > levels_[level_].depth)
        restoreState();
    leaveLevel(level_);
    --level_;
    return restoreState();
}

// ---- Reading ----

int PDFParse::readBlock(ASStm stm, std::vector<char>& block, size_t* size) {
    // Read in growing pieces and stop at the limit, so a compression bomb costs no more memory
    // than the limit allows.
    size_t used = 0;
    // The result is 0 with the whole stream in block, 1 when it is longer than the limit and 2
    // when memory runs out. size is set only for 0.
    try {
        if (block.size() < 65536)
            block.resize(65536);
        for (;;) {
            if (used == block.size()) {
                if (used > limits.maxStreamBytes)
                    return 1;
                // The cap lies just above the limit so that a longer stream can show itself: with
                // a limit of 100000 the block grows from 65536 to 100002, and filling more than
                // 100000 bytes of it proves the stream too long. It also guarantees that the block
                // grows in this step.
                block.resize(std::min(block.size() * 2, limits.maxStreamBytes + 2));
            }
            // One request asks for 64 MB at most, so the count stays small whatever the size of
            // the block.
            const size_t want = std::min<size_t>(block.size() - used, size_t(1) << 26);
            const ASTArraySize n =
                ASStmRead(block.data() + used, 1, static_cast<ASTArraySize>(want), stm);
            if (n <= 0)
                break;
            used += static_cast<size_t>(n);
        }
        if (used > limits.maxStreamBytes)
            return 1;
        if (used + 1 > block.size())
            block.resize(used + 1);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    block[used] = 0; // the token reader re-reads numbers as C text
    *size = used;
    return 0;
}

// The token reader calls this with the bytes of a string, and client is the parser itself. Pieces
// are joined in collector_, from which parseStream takes them.
void PDFParse::appendString(const char* data, ASInt32 length, void* client) {
    static_cast<PDFParse*>(client)->collector_.append(data, static_cast<size_t>(length));
}

void PDFParse::appendInlineData(const char* data, ASInt32 length, void* client) {
    auto* self = static_cast<PDFParse*>(client);
    // inlineLength_ counts the valid bytes; the vector is usually longer. At 8192 bytes of room
    // and 10000 needed it grows to 20000, so that many small pieces do not each cause a resize.
    const size_t need = static_cast<size_t>(self->inlineLength_) + static_cast<size_t>(length);
    if (need > self->inlineData_.size())
        self->inlineData_.resize(need * 2);
    std::memcpy(self->inlineData_.data() + self->inlineLength_, data, static_cast<size_t>(length));
    self->inlineLength_ += length;
}

// Decoded blocks up to this size are kept between pages.
constexpr size_t kKeptBlockBytes = size_t(1) << 20;

bool PDFParse::parseContents(CosObj contents) {
    bool ok = true;
    DURING
    auto parseOne = [&](CosObj stream) {
        // An empty stream counts as read and does not stop the ones after it.
        if (CosStreamLength(stream) <= 0)
            return true;
        ASStm stm = CosStreamOpenStm(stream, cosOpenFiltered);
        bool r = false;
        // The inner handler exists to close the stream before the error goes on to the outer one,
        // which turns it into the message.
        DURING
        r = parseStream(stm, nullptr);
        HANDLER
        ASStmClose(stm);
        RERAISE();
        END_HANDLER
        ASStmClose(stm);
        return r;
    };
    switch (CosObjGetType(contents)) {
    case CosStream: {
        CosObj sub2 = pdfDictGet(contents, "Subtype2");
        // Such a stream holds PostScript, not page operators, so it is passed over and counts as
        // read.
        if (CosObjGetType(sub2) == CosName && CosNameValue(sub2) == ASAtomFromString("PS"))
            break;
        ok = parseOne(contents);
        break;
    }
    case CosArray: {
        const int n = CosArrayLength(contents);
        // The streams of an array form one content: operands_ and the graphics state are not reset
        // between them, so an operator may take operands from the end of the stream before. A null
        // element is passed over; any other object that is no stream ends the reading.
        for (int i = 0; i < n && ok; ++i) {
            CosObj e = CosArrayGet(contents, i);
            if (CosObjGetType(e) == CosStream)
                ok = parseOne(e);
            else
                ok = CosObjGetType(e) == CosNull;
        }
        break;
    }
    case CosNull:
        break;
    default:
        ok = false;
        break;
    }
    HANDLER
    errorCode_ = 11;
    ASGetErrorString(ERRORCODE, errorText_, sizeof errorText_);
    ok = false;
    END_HANDLER
    // What was read holds nothing the model keeps: a large page's decoded content goes before
    // the model is written, small blocks stay for the next page.
    if (streamDepth_ == 0)
        for (std::vector<char>& block : blocks_)
            if (block.capacity() > kKeptBlockBytes)
                std::vector<char>().swap(block);
    return ok;
}

bool PDFParse::parseStream(ASStm stm, ASInt32* consumed) {
    ASInt32 offset = 0;
    ASStm source = stm;
    ASStm memory = nullptr;
    const char* text = nullptr;
    const char* textEnd = nullptr;
    // A stream can be parsed while an outer one is still being read, so each depth has its own
    // block.
    if (static_cast<int>(blocks_.size()) <= streamDepth_)
        blocks_.resize(static_cast<size_t>(streamDepth_) + 1);
    std::vector<char>& block = blocks_[static_cast<size_t>(streamDepth_)];
    // Counts the depth down again on every way out, the early return after a failed read included.
    struct DepthScope {
        int& depth;
        explicit DepthScope(int& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } scope(streamDepth_);
    // Having the decoded text at hand allows exact reals, the recognition of hexadecimal strings
    // and the search for unread text at the end. Without it the stream is read directly and these
    // steps are skipped.
    if (decodeToMemory) {
        size_t size = 0;
        const int status = readBlock(stm, block, &size);
        if (status != 0) {
            errorCode_ = 11;
            copyText(errorText_, sizeof errorText_,
                     status == 1 ? "Out of memory (limit reached)" : "Out of memory");
            block.clear();
            block.shrink_to_fit();
            return false;
        }
        memory = ASMemStmRdOpen(block.data(), size);
        source = memory;
        text = block.data();
        textEnd = text + size;
    }
    collector_.clear();
    bool ok = true;
    bool readFailed = false;
    bool openString = false;
    ASErrorCode readError = 0;
    PDFLexToken record;
    record.size = sizeof record;
    DURING
    for (;;) {
        // offset must match the bytes consumed so far, as it locates the next token's text.
        char* at = text ? block.data() + offset : nullptr;
        const int n = pdfReadToken(source, 0, &PDFParse::appendString, this, &record, at, textEnd);
        if (n < 0) {
            // The reader answers -1 at the end too: only text left unread is a failure.
            readFailed = at && !onlyBlanks(at, textEnd);
            if (readFailed)
                openString = startsString(skipBlanks(at, textEnd), textEnd);
            break;
        }
        if (n == 0 || record.kind == kPDFLexNone)
            break;
        // A string token written in hexadecimal: the first character after blanks and
        // comments is a single "<".
        const char* start = at ? skipBlanks(at, textEnd) : nullptr;
        const bool hex =
            record.kind == kPDFLexString && start && start[0] == '<' && start[1] != '<';
        offset += n;
        PDFToken& t = operands_.push(record);
        if (t.kind == PDFToken::kReal && start) {
            // The lexer's 16.16 value loses digits (0.01 reads as 0.0099945): the text gives
            // the exact number, so scales and positions survive a rewrite.
            char* end = nullptr;
            const double exact = strtodC(start, &end);
            // When no number could be converted, the lexer's value stays.
            if (end != start)
                t.real = exact;
        }
        // The comparison is written in the negative so that a NaN, for which every comparison is
        // false, is refused too.
        if (t.isNumber() && !(std::fabs(t.getDouble()) <= kMaxContentNumber)) {
            refuseNumber(start, textEnd);
            ok = false;
            break;
        }
        // A bare token that opens or closes nothing (a "~", a brace) is damage, as the page's
        // walk names it: taken for an operand, the content after it would be read unjudged.
        if (t.kind == PDFToken::kName && (t.text.empty() || t.text[0] != '/') && t.text != "[" &&
            t.text != "]" && t.text != "<<" && t.text != ">>") {
            errorCode_ = 10;
            std::snprintf(errorText_, sizeof errorText_, "%.60s (a stray token)", t.text.c_str());
            operands_.count = 0;
            ok = false;
            break;
        }
        if (record.kind == kPDFLexString) {
            // An empty collector leaves the token as push made it. Otherwise value becomes the
            // length in bytes, and the collector is emptied for the next string.
            if (!collector_.empty()) {
                t.text.assign(collector_);
                t.value = static_cast<ASInt32>(t.text.size());
                collector_.clear();
            }
            if (hex)
                t.kind = PDFToken::kHexString;
        }
        if (t.kind == PDFToken::kOperator) {
            const ASAtom a = static_cast<ASAtom>(t.value);
            if (a == trueAtom_ || a == falseAtom_ || a == nullAtom_)
                continue; // operands, never operators
            // The operator gets the stream and offset because it may read on by itself, as
            // readInlineImage does, and has to count those bytes.
            if (!executeOperator(source, &offset)) {
                ok = false;
                break;
            }
        }
    }
    HANDLER
    readFailed = true;
    readError = ERRORCODE;
    END_HANDLER
    if (memory)
        ASStmClose(memory);
    if (block.capacity() > (size_t(64) << 20)) {
        block.clear();
        block.shrink_to_fit(); // a huge stream does not keep its memory for the next one
    }
    // An operator or token that failed has given its own reason, which stays; only a failed read
    // is reported here. A raised error is named before an unclosed string, and that before the
    // general message.
    if (readFailed && ok) {
        errorCode_ = 11;
        if (readError)
            ASGetErrorString(readError, errorText_, sizeof errorText_);
        else if (openString)
            copyText(errorText_, sizeof errorText_, PageContentsRead::kOpenString);
        else
            copyText(errorText_, sizeof errorText_, "Content token could not be read");
        ok = false;
    }
    // Set after a failure as well, except when the stream could not be decoded into memory, where
    // the method has already returned.
    if (consumed)
        *consumed = offset;
    return ok;
}

bool PDFParse::readInlineImage(ASStm stm, ASInt32* offset) {
    bool ok = false;
    DURING
    CosObj res = getLevelResources();
    if (!doc_ && isDict(res))
        doc_ = CosObjGetDoc(res);
    if (doc_) {
        CosObj dict = CosNewNull();
        ASInt32 dataLength = 0;
        // appendInlineData adds to what is there, so the count has to start from 0 for each image.
        inlineLength_ = 0;
        // The reader passes the samples to appendInlineData and returns the bytes it took. They
        // are added to offset at once, so the position stays right even if the image is refused
        // below.
        const ASInt32 used = CosReadInlineImage(stm, doc_, res, &PDFParse::appendInlineData, this,
                                                &dict, &dataLength);
        *offset += used;
        const bool attrs = pdfReadImageAttrs(dict, pageResources_, getLevelResources(),
                                             ImageDict::Inline, &imageAttrs_);
        // Judged here as the page's walk judges it where the walk did not reach the image:
        // a space that names no resource would be stored as an image nothing reads.
        const bool refused =
            attrs && !imagesJudged_ &&
            imageRefused(pdfImageFault(dict, res, pageResources_, ImageDict::Inline), "BI");
        CosObjDestroy(dict);
        if (refused) {
            ok = false;
        } else if (attrs) {
            // A device space named inline may stand for the page's default; an image mask
            // names none.
            if (useDefaultColorSpaces && !imageAttrs_.imageMask &&
                imageAttrs_.colorSpaceAtom != ASAtomNull &&
                CosObjGetType(imageAttrs_.colorSpace) == CosNull) {
                PDFCSpace space;
                space.readFromResources(imageAttrs_.colorSpaceAtom, pageResources_, res);
                // A changed kind shows that a default space has stepped in, for example an
                // ICCBased DefaultRGB for DeviceRGB. The attributes then name that space;
                // otherwise they stay as read.
                const ASInt32 before = space.kind();
                useDefaultSpace(space);
                if (space.kind() != before) {
                    imageAttrs_.colorSpaceAtom = space.name();
                    imageAttrs_.colorSpace = space.object();
                }
            }
            const size_t need = PDFXImage::samplesNeeded(imageAttrs_);
            // Compares the bytes received, not the size of inlineData_, which has spare room.
            if (tolerateShortInlineImages || static_cast<size_t>(inlineLength_) >= need)
                ok = inlineImage();
            else
                failOperator("inline image data too short");
        } else {
            failOperator("inline image attributes unusable");
        }
    }
    HANDLER
    errorCode_ = 1;
    ASGetErrorString(ERRORCODE, errorText_, sizeof errorText_);
    ok = false;
    END_HANDLER
    return ok;
}

// True means refused, the reverse of the operations' results. An empty fault means nothing was
// found; otherwise label and fault make the message, so "/Im1 Do" and "no width" give "/Im1 Do (no
// width)".
bool PDFParse::imageRefused(const std::string& fault, const std::string& label) {
    if (fault.empty())
        return false;
    errorCode_ = 2;
    copyText(errorText_, sizeof errorText_, (label + " (" + fault + ")").c_str());
    return true;
}

// name comes without its slash. xobjectDict_ is left at the last XObject dictionary searched,
// which is the one holding the object when one is found.
CosObj PDFParse::findXObject(const char* name) {
    const ASAtom key = ASAtomFromString(name);
    CosObj obj = CosNewNull();
    CosObj res = getLevelResources();
    if (isDict(res)) {
        CosObj xo = CosDictGetKeyString(res, "XObject");
        if (isDict(xo)) {
            xobjectDict_ = xo;
            obj = CosDictGet(xo, key);
        }
    }
    // A name the form's resources lack is looked up in the page's too, unless they are the same
    // dictionary, already searched.
    if (CosObjGetType(obj) == CosNull && isDict(pageResources_) &&
        !CosObjEqual(res, pageResources_)) {
        CosObj xo = CosDictGetKeyString(pageResources_, "XObject");
        if (isDict(xo)) {
            xobjectDict_ = xo;
            obj = CosDictGet(xo, key);
        }
    }
    return obj;
}

bool PDFParse::doXObject() {
    const PDFToken& t = operands_.at(0);
    if (t.kind != PDFToken::kName || t.text.size() < 2 || t.text[0] != '/') {
        setError(2, "XObject Resource %s missing", t.getText());
        return false;
    }
    // A copy, since t refers to a slot of operands_ that is cleared below and used again by a
    // form's content.
    std::string name = t.text;
    bool ok = false;
    DURING
    const ASAtom key = ASAtomFromString(name.c_str() + 1);
    CosObj obj = findXObject(name.c_str() + 1);
    // Cleared before anything is drawn, so that the content of a form starts without operands.
    operands_.count = 0;
    if (CosObjGetType(obj) != CosStream) {
        setError(2, "XObject Resource %s missing", name.c_str());
    } else {
        CosObj subtype = pdfDictGet(obj, "Subtype");
        const ASAtom st = CosObjGetType(subtype) == CosName ? CosNameValue(subtype) : ASAtomNull;
        if (st == ASAtomFromString("Image")) {
            bool refused = false;
            // The insert succeeds only for an object not yet in the set, so an image drawn a
            // hundred times on a page is judged once if it passes.
            if (!imagesJudged_ && judgedImages_.insert(obj.id).second) {
                refused = imageRefused(
                    PageContentsRead::imageFault(obj, getLevelResources(), pageResources_),
                    name + " Do");
                if (refused)
                    judgedImages_.erase(obj.id); // judged again where it is drawn again
            }
            obj = printingAlternate(obj);
            if (refused) {
                ok = false;
            } else if (pdfReadImageAttrs(obj, pageResources_, getLevelResources(),
                                         ImageDict::XObject, &imageAttrs_)) {
                ok = XImage(name.c_str(), obj);
            } else {
                // The operands were cleared above, so the name and Do are put back for
                // failOperator to cite.
                operands_.pushName(key);
                operands_.pushOperator(ASAtomFromString("Do"));
                failOperator("image attributes unusable");
            }
        } else if (st == ASAtomFromString("Form")) {
            ok = XForm(name.c_str(), obj);
        } else {
            // Takes streams with any other Subtype, or with none.
            ok = XObject(name.c_str(), obj);
        }
    }
    HANDLER
    errorCode_ = 11;
    ASGetErrorString(ERRORCODE, errorText_, sizeof errorText_);
    ok = false;
    END_HANDLER
    return ok;
}
