#include "pdf/content/page_contents_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/any_info.h"
#include "pdf/content/page_drawing_state.h"
#include "pdf/content/pdf_parse_ops.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/resource_faults.h"
#include "pdf/cos/stream_data.h"

using namespace page_ops;

namespace {

constexpr uint16_t kReadContentUnreadable = 200; // "IDS_PDF_PARSE_ERR_T2"
constexpr uint16_t kReadOperandsMisfit = 230;    // "IDS_PDF_OPERANDS_MISFIT"
constexpr uint16_t kReadPathOpenAtText = 231;    // "IDS_PDF_PATH_OPEN_AT_TEXT"

// Whether the operands, their count fitted, are of the kinds the interpreter takes: it refuses
// the page at others, and readers draw them apart (poppler passes over a real render mode or
// line cap that MuPDF and Ghostscript take as an integer, MuPDF reads a name as a coordinate).
bool operandKindsFit(ASAtom op, const PDFTokenList& list) {
    const char* text = ASAtomGetString(op);
    const auto is = [text](const char* o) { return std::strcmp(text, o) == 0; };
    const int n = list.count - 1;
    const auto name = [&list](int i) {
        const PDFToken& t = list.at(i);
        return t.kind == PDFToken::kName && !t.text.empty() && t.text[0] == '/';
    };
    if (is("Tr") || is("j") || is("J"))
        return n == 1 && list.at(0).kind == PDFToken::kInteger;
    if (is("gs") || is("cs") || is("CS") || is("Do") || is("sh") || is("ri"))
        return n == 1 && name(0);
    if (is("Tf"))
        return n == 2 && name(0) && list.at(1).isNumber();
    if (is("Tj") || is("'"))
        return n == 1 && list.at(0).isString();
    if (is("PS")) {
        for (int i = 0; i < n; ++i)
            if (!list.at(i).isString())
                return false;
        return n >= 1;
    }
    if (is("\""))
        return n == 3 && list.at(0).isNumber() && list.at(1).isNumber() && list.at(2).isString();
    if (is("TJ")) {
        if (n < 2 || !list.at(0).isDelimiter("[") || !list.at(n - 1).isDelimiter("]"))
            return false;
        for (int i = 1; i < n - 1; ++i)
            if (!list.at(i).isNumber() && !list.at(i).isString())
                return false;
        return true;
    }
    PDFTokenList::Operands kind = PDFTokenList::Operands::Any;
    if (pdfContentOperandCount(op, &kind) < 0 || kind != PDFTokenList::Operands::Numbers)
        return true;
    for (int i = 0; i < n; ++i)
        if (!list.at(i).isNumber())
            return false;
    return true;
}

} // namespace

namespace {

// The most tokens of one stream kept for the rewrite that follows the check (some 6 MB).
constexpr size_t kKeptTokens = size_t(1) << 17;

std::string readHostErrorText(ASErrorCode code) {
    char text[256] = {};
    ASGetErrorString(code, text, sizeof text);
    return text;
}

// The operators of page content, as atoms, sorted; BI, BX and EX are handled by the reader.
const std::vector<ASAtom>& readContentOperators() {
    static const std::vector<ASAtom> atoms = [] {
        std::vector<ASAtom> all;
        for (int op = 1; op < kOpCount; ++op)
            all.push_back(ASAtomFromString(kPDFParseOpNames[op]));
        std::sort(all.begin(), all.end());
        return all;
    }();
    return atoms;
}

// The token as it stands in the data at p (blanks and comments before it skipped), cut short.
std::string readTokenText(const char* p, const char* end) {
    for (;;) {
        while (p < end && (*p == 0 || std::strchr(" \t\r\n\f", *p)))
            ++p;
        if (p == end || *p != '%')
            break;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
    }
    std::string text;
    while (p < end && text.size() < 64 && *p && !std::strchr(" \t\r\n\f()<>[]{}/%", *p))
        text += *p++;
    return text;
}

bool readOpensString(const char* p, const char* end) {
    while (p < end && (*p == 0 || std::strchr(" \t\r\n\f", *p)))
        ++p;
    return p < end && (*p == '(' || (*p == '<' && (p + 1 == end || p[1] != '<')));
}

// Reads the decoded data to their end, or until they pass limit bytes (more set, data empty):
// in pieces that are joined once the end is reached, so data past the limit are never decoded
// and what is held while reading stays within the limit and a piece. False (data emptied) when
// memory runs out.
bool readStreamUpTo(ASStm stm, std::vector<char>& data, size_t limit, bool* more) {
    // Pieces grow from 64 KB to 4 MB: a small stream is not read into a buffer of megabytes.
    constexpr size_t kLargestPiece = 4194304;
    *more = false;
    data.clear();
    try {
        std::vector<std::vector<char>> pieces;
        size_t total = 0;
        for (size_t size = 65536;; size = std::min(size * 2, kLargestPiece)) {
            std::vector<char> piece(size);
            const ASTArraySize n = ASStmRead(piece.data(), 1, static_cast<ASTArraySize>(size), stm);
            const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
            total += got;
            if (total > limit) {
                *more = true;
                return true;
            }
            piece.resize(got);
            pieces.push_back(std::move(piece));
            if (got < size)
                break;
        }
        if (pieces.size() == 1) {
            data = std::move(pieces.front());
            data.shrink_to_fit();
            return true;
        }
        data.reserve(total);
        for (std::vector<char>& piece : pieces) {
            data.insert(data.end(), piece.begin(), piece.end());
            std::vector<char>().swap(piece);
        }
    } catch (const std::bad_alloc&) {
        data.clear();
        data.shrink_to_fit();
        return false;
    }
    return true;
}

// The entry of a dictionary or stream; null for anything else.
CosObj readEntryOf(CosObj dict, const char* key) {
    return pdfIsDictOrStream(dict) ? pdfDictGet(dict, key) : CosNewNull();
}

} // namespace

size_t PageContentsRead::decodedLimit(int64_t stored) {
    const uint64_t bytes = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    return static_cast<size_t>(std::max<uint64_t>(
        kDecodedFloor, std::min<uint64_t>(bytes, SIZE_MAX / kDecodedRatio / 2) * kDecodedRatio));
}

std::string PageContentsRead::decodedLimitText() {
    return "a content stream decodes to more than " + std::to_string(kDecodedFloor >> 20) +
           " MB and more than " + std::to_string(kDecodedRatio) +
           " times its stored size (a compression bomb)";
}

bool PageContentsRead::fail(const std::string& why) {
    reason_ = why;
    return false;
}

bool PageContentsRead::refuse(const std::string& why) {
    resourceRefused_ = true;
    return fail(why);
}

bool PageContentsRead::damagePasses() {
    if (!nestingOnly_ || nestingExceeded_ || resourceRefused_ || paintedRefused_)
        return false;
    // No walker reads a cell, soft mask or glyph as the walk does: what stops the walk there
    // stops every walker of the page.
    if (paintedDepth_ > 0) {
        paintedRefused_ = true;
        return false;
    }
    reason_.clear();
    dataDamaged_ = false;
    damagePassed_ = true;
    return true;
}

void PageContentsRead::report(int32_t page, AnyInfo* info) const {
    if (!info)
        return;
    const std::string text = "page " + std::to_string(page + 1) + ": " + reason_;
    info->addMessage(kInfoError, kReadContentUnreadable, text.c_str(), kInfoAddNew);
}

namespace {

// A run walks a page more than once (before it starts and at the page): told once.
void warnOnce(AnyInfo* info, uint16_t code, const std::string& text) {
    for (int i = 0; i < info->count(); ++i) {
        int severity = 0;
        uint16_t said = 0;
        const char* t = info->getMessage(i, &severity, &said);
        if (said == code && t && text == t)
            return;
    }
    info->addMessage(kInfoWarning, code, text.c_str(), kInfoMergeEqual);
}

} // namespace

void PageContentsRead::reportMisfits(int32_t page, AnyInfo* info) const {
    if (!info)
        return;
    const std::string named = "page " + std::to_string(page + 1) + ": ";
    if (misfits_ > 0) {
        std::string text = named + firstMisfit_;
        if (misfits_ > 1)
            text += " and " + std::to_string(misfits_ - 1) + " more";
        warnOnce(info, kReadOperandsMisfit, text);
    }
    if (openPathsAtText_ > 0) {
        std::string text = named + "m ... BT";
        if (openPathsAtText_ > 1)
            text += " (" + std::to_string(openPathsAtText_) + " times)";
        warnOnce(info, kReadPathOpenAtText, text);
    }
}

namespace {

// The operator on top of list with its operands, on one line, at most some 150 characters.
std::string operatorLine(const PDFTokenList& list) {
    char text[208];
    int length = 0;
    if (!list.format(text, 160, &length))
        length = std::min(length, 150);
    std::string said(text, static_cast<size_t>(std::max(length, 0)));
    std::replace(said.begin(), said.end(), '\n', ' ');
    while (!said.empty() && said.back() == ' ')
        said.pop_back();
    return said;
}

} // namespace

void PageContentsRead::noteMisfit(const PDFTokenList& list, int taken) {
    if (misfits_++ > 0)
        return;
    firstMisfit_ = operatorLine(list) + " (" + std::to_string(list.operandCount()) +
                   " operands, it takes " + std::to_string(taken) + ")";
}

void PageContentsRead::noteTextReadApart(const PDFTokenList& list, const char* note) {
    if (firstTextReadApart_.empty())
        firstTextReadApart_ = operatorLine(list) + note;
}

namespace {
PageContentsRead::PageListener gPageListener = nullptr;
} // namespace

void PageContentsRead::setPageListener(PageListener listener) {
    gPageListener = listener;
}

bool PageContentsRead::readPage(CosObj page) {
    if (gPageListener)
        gPageListener(page);
    reason_.clear();
    damagePassed_ = false;
    pageColours_ = {{1, 1}}; // DeviceGray
    pagePainted_ = {Painted()};
    misfits_ = 0;
    firstTextReadApart_.clear();
    openPathsAtText_ = 0;
    firstMisfit_.clear();
    dataDamaged_ = false;
    nestingExceeded_ = false;
    resourceRefused_ = false;
    paintedRefused_ = false;
    paintedDepth_ = 0;
    kept_.clear();
    doc_ = CosObjGetDoc(page);
    pageResources_ = readEntryOf(page, "Resources");
    if (CosObjGetType(pageResources_) != CosDict)
        pageResources_ = pdfGetInheritedKey(page, ASAtomFromString("Resources"));
    const CosObj contents = readEntryOf(page, "Contents");
    if (const std::string box = pdfPageBoxFault(page); !box.empty())
        return refuse(box);
    // Saves left open by one stream of the page stay open in the next, and so does a text
    // object.
    pageSaves_ = 0;
    pageText_ = false;
    pageDrawing_ = std::make_shared<DrawingState>();
    Extent extent;
    if (CosObjGetType(contents) == CosStream) {
        if (!readStream(contents, pageResources_, std::string(), 0, &extent))
            return false;
    } else if (CosObjGetType(contents) == CosArray) {
        const int n = CosArrayLength(contents);
        for (int i = 0; i < n; ++i) {
            const CosObj e = CosArrayGet(contents, i);
            if (CosObjGetType(e) == CosStream &&
                !readStream(e, pageResources_, std::string(), 0, &extent))
                return false;
        }
    }
    return readAppearances(page);
}

bool PageContentsRead::readAppearances(CosObj page) {
    const CosObj annots = readEntryOf(page, "Annots");
    if (CosObjGetType(annots) != CosArray)
        return true;
    const int n = CosArrayLength(annots);
    for (int i = 0; i < n; ++i) {
        const CosObj ap = readEntryOf(CosArrayGet(annots, i), "AP");
        const std::string label = "the appearance of annotation " + std::to_string(i + 1);
        for (const char* which : {"N", "R", "D"}) {
            const CosObj look = readEntryOf(ap, which);
            // One stream, or one per state of the annotation.
            std::vector<CosObj> streams;
            if (CosObjGetType(look) == CosStream)
                streams.push_back(look);
            else if (CosObjGetType(look) == CosDict)
                for (const PDFEntry& e : pdfEntries(look))
                    if (CosObjGetType(e.value) == CosStream)
                        streams.push_back(e.value);
            for (CosObj s : streams) {
                const CosObj own = pdfDictGet(s, "Resources");
                Extent extent;
                if (!readStream(s, CosObjGetType(own) == CosDict ? own : pageResources_, label, 0,
                                &extent))
                    return false;
            }
        }
    }
    return true;
}

bool PageContentsRead::readStream(CosObj stream, CosObj resources, const std::string& label,
                                  int saves, Extent* extent, DrawingState* caller,
                                  const Painted* painted, bool handingDown) {
    *extent = Extent();
    const bool drawn = !label.empty();
    // A stream of the page itself is read on every page (the saves it leaves open follow it).
    const Painted from = painted ? *painted : Painted();
    // Under a soft mask a form's paintings are judged by the colours themselves.
    const Inherited in = caller ? caller->inherited(handingDown, !from.mask.name.empty())
                                : Inherited{0, 0.0, 0, false, Colours()};
    const std::tuple<ASUns64, ASUns64, Inherited, std::string> key{stream.id, resources.id, in,
                                                                   from.key()};
    if (auto was = drawn ? read_.find(key) : read_.end(); was != read_.end()) {
        // Read whole before: only its nesting where it is drawn now is left to judge.
        *extent = was->second;
        if (caller)
            caller->addStrays(extent->strays);
        if (nesting_.level() + extent->levels > ContentNesting::kMaxLevel) {
            nestingExceeded_ = true;
            return fail(ContentNesting::tooDeepText());
        }
        if (saves + extent->saves > PageContentsRead::kMaxSaves) {
            nestingExceeded_ = true;
            return fail(PageContentsRead::kSavesText);
        }
        return true;
    }
    if (drawn && saves + 1 > PageContentsRead::kMaxSaves) {
        nestingExceeded_ = true;
        return fail(PageContentsRead::kSavesText);
    }
    if (drawn && !nesting_.enter(stream, label)) {
        nestingExceeded_ = true;
        return fail(nesting_.text());
    }
    struct Leave {
        ContentNesting* nesting;
        ~Leave() {
            if (nesting)
                nesting->leave();
        }
    } leave{drawn ? &nesting_ : nullptr};
    // A drawn stream is drawn inside a save of its own.
    Extent inner{0, drawn ? 1 : 0};
    if (!pdfNameIs(pdfDictGet(stream, "Subtype2"), "PS") && CosStreamLength(stream) > 0) {
        std::vector<char> data;
        bool whole = false, more = false;
        ASErrorCode error = 0;
        const size_t limit = decodedLimit(CosStreamLength(stream));
        const bool opened = pdfTry(
            [&] {
                ASStm stm = CosStreamOpenStm(stream, cosOpenFiltered);
                DURING
                whole = readStreamUpTo(stm, data, limit, &more) && !more;
                // Damaged data hand out their good bytes first: only a read past them tells.
                char probe = 0;
                if (whole)
                    ASStmRead(&probe, 1, 1, stm);
                HANDLER
                ASStmClose(stm);
                RERAISE();
                END_HANDLER
                ASStmClose(stm);
            },
            &error);
        // Data that decode to far more than they store (a compression bomb) are refused
        // before they are held: every reader of the page would hold them whole.
        if (opened && more) {
            nestingExceeded_ = true;
            return fail(decodedLimitText());
        }
        if (!opened) {
            dataDamaged_ = true;
            fail(readHostErrorText(error));
            if (!damagePasses())
                return false;
        }
        // Data too large to hold: the runs' own readers meet the same limit.
        if (opened && whole) {
            const size_t size = data.size();
            data.push_back(0);
            KeptStream kept;
            KeptStream* keep = keep_ && !drawn ? &kept : nullptr;
            if (keep)
                keptWhole_ = true;
            ASStm source = ASMemStmRdOpen(data.data(), size);
            const bool ok = readTokens(source, data.data(), data.data() + size, resources, keep,
                                       saves, drawn, &inner, in, from);
            ASStmClose(source);
            if (!ok && !damagePasses())
                return false;
            if (ok && keep && keptWhole_ && !kept.tokens.empty()) {
                kept.data = std::move(data);
                kept_.push_back(std::move(kept));
            }
        }
    }
    *extent = inner;
    if (caller)
        caller->addStrays(extent->strays);
    if (drawn) {
        extent->levels += 1;
        read_[key] = *extent;
    }
    return true;
}

bool PageContentsRead::readTokens(ASStm source, char* text, const char* end, CosObj resources,
                                  KeptStream* keep, int saves, bool drawn, Extent* extent,
                                  const Inherited& in, const Painted& from) {
    const std::vector<ASAtom>& known = readContentOperators();
    static const ASAtom kBI = ASAtomFromString("BI"), kBX = ASAtomFromString("BX"),
                        kEX = ASAtomFromString("EX"), kDo = ASAtomFromString("Do"),
                        kScn = ASAtomFromString("scn"), kSCN = ASAtomFromString("SCN"),
                        kTf = ASAtomFromString("Tf"), kGs = ASAtomFromString("gs"),
                        kq = ASAtomFromString("q"), kQ = ASAtomFromString("Q"),
                        kBT = ASAtomFromString("BT"), kET = ASAtomFromString("ET"),
                        kTr = ASAtomFromString("Tr"), kTrue = ASAtomFromString("true"),
                        kFalse = ASAtomFromString("false"), kNull = ASAtomFromString("null");
    // The components of the fill and stroke spaces in force by save level, where the walk
    // knows them (0 where not: a form drawn from anywhere, a Pattern space): what sc, scn, SC
    // and SCN take. A page's streams begin in DeviceGray and go on from each other.
    std::vector<std::array<int, 2>> colours =
        drawn ? std::vector<std::array<int, 2>>{{0, 0}} : pageColours_;
    // The fill and stroke patterns, the font and the soft mask in force, by save level (a form
    // begins with those it is drawn with, a page's stream with those the one before left): a
    // tiling pattern's cell, a Type 3 font's glyphs and a soft mask are read again with the
    // state of where they paint, as the interpreter walks a cell (and MuPDF draws a mask).
    std::vector<Painted> painted = drawn ? std::vector<Painted>{from} : pagePainted_;
    PDFTokenList list(20);
    std::string scratch;
    ASInt32 offset = 0;
    int arrays = 0, dicts = 0, compat = 0;
    // A path under construction (m ... until it is painted): open where a text object begins,
    // it is painted with the next painting operator, which the run's warning says.
    bool pathOpen = false;
    // Saves open, counted from where the stream is drawn: a drawn stream's own save first, the
    // page's carried over from its stream before; a Q closes none of those of a drawn stream.
    const int floor = drawn ? 1 : 0;
    int open = drawn ? 1 : pageSaves_;
    // Inside a text object (BT ... ET): a drawn stream begins outside one.
    bool inText = drawn ? false : pageText_;
    // A glyph's procedure begins with d0 or d1 (one after other operators is read): the first.
    bool glyphBegun = false;
    // What a page's stream leaves goes on in the next, as its text object does; a form begins
    // with what it inherits from where it is drawn.
    DrawingState own = DrawingState::from(in);
    DrawingState& drawing = drawn ? own : *pageDrawing_;
    bool ok = true;
    ASErrorCode error = 0;
    const bool read = pdfTry(
        [&] {
            for (; ok;) {
                char* at = text + offset;
                const int n = pdfPushContentToken(source, at, list, scratch, end);
                if (n < 0) {
                    ok = fail(readOpensString(at, end)
                                  ? kOpenString
                                  : "a token that cannot be read: " + readTokenText(at, end));
                    break;
                }
                if (n == 0)
                    break;
                offset += n;
                const PDFToken& t = *list.last();
                if (keep) {
                    keep->tokens.push_back(t);
                    keep->lengths.push_back(n);
                    // A stream of more tokens is read again where its rewrite needs them:
                    // held, a page of some 300,000 paths would hold several hundred MB.
                    if (keep->tokens.size() > kKeptTokens) {
                        keptWhole_ = false;
                        std::vector<PDFToken>().swap(keep->tokens);
                        std::vector<int32_t>().swap(keep->lengths);
                        keep = nullptr;
                    }
                }
                if (t.isNumber()) {
                    if (!(std::fabs(t.getDouble()) <= kMaxNumber))
                        ok = fail("a number beyond the range of PDF: " + readTokenText(at, end));
                } else if (t.kind == PDFToken::kName && (t.text.empty() || t.text[0] != '/')) {
                    if (t.text == "[") {
                        // No operator takes an array of arrays (renderers stop at one).
                        if (arrays > 0 && dicts == 0) {
                            ok = fail("[ (an array inside an array)");
                            break;
                        }
                        ++arrays;
                    } else if (t.text == "<<") {
                        ++dicts;
                    } else if (t.text == "]" && arrays > 0) {
                        --arrays;
                    } else if (t.text == ">>" && dicts > 0) {
                        --dicts;
                    } else {
                        ok = fail(t.text + " (a stray token)");
                    }
                } else if (t.kind == PDFToken::kOperator) {
                    const ASAtom op = static_cast<ASAtom>(t.value);
                    if (op == kTrue || op == kFalse || op == kNull)
                        continue;
                    const char* name = ASAtomGetString(op);
                    if (arrays > 0 || dicts > 0) {
                        ok = fail(std::string(name) + " (inside an array or dictionary)");
                        break;
                    }
                    // Operands that do not fit the operator are read as every walker reads
                    // them (PDFTokenList::OperandFit), and noted for the run's warning.
                    PDFTokenList::Operands kind = PDFTokenList::Operands::Any;
                    const int taken = colourOperandCount(op, list, resources, colours, &kind);
                    const int have = list.operandCount();
                    if (taken >= 0 && have >= 0 && have != taken) {
                        noteMisfit(list, taken);
                        if (pdfIsTextOperator(op))
                            noteTextReadApart(list, "");
                        if (list.fitOperands(taken, kind) == PDFTokenList::OperandFit::Short) {
                            list.count = 0;
                            continue;
                        }
                    }
                    if (op == kTr && list.count == 2 && list.at(0).isNumber() &&
                        (list.at(0).getDouble() < 0 || list.at(0).getDouble() > 7))
                        noteTextReadApart(list, " (no render mode)");
                    const int count = list.count;
                    const PDFToken* last = count >= 2 ? &list.at(count - 2) : nullptr;
                    const bool named = last && last->kind == PDFToken::kName &&
                                       last->text.size() > 1 && last->text[0] == '/';
                    if (isPathConstruction(name)) {
                        pathOpen = true;
                    } else if (isPathPainting(name)) {
                        pathOpen = false;
                    } else if (op == kBT && pathOpen) {
                        ++openPathsAtText_;
                        pathOpen = false; // told once for the path
                    }
                    // Text placed or shown outside a text object, and a text object begun
                    // inside one (whose clip readers apply at different ends), as the
                    // interpreter refuses them; an ET that ends none is passed over.
                    if (compat == 0 && (inText ? op == kBT : isTextPlacing(name))) {
                        ok = fail(pdfCitedOperator(list) + "(not allowed here)");
                        break;
                    }
                    // Text of a cell, glyph or soft mask in a render mode readers take apart:
                    // MuPDF draws a cell's in the mode of where it paints and a glyph's in mode
                    // 0, poppler and Ghostscript the other way round; a soft mask's MuPDF in
                    // the mode where it masks, the others in that of its gs.
                    if (inText && isTextShowing(name) && drawing.levels.back().handed) {
                        ok = fail(pdfCitedOperator(list) + "(in render mode " +
                                  std::to_string(drawing.levels.back().mode) +
                                  " where it is drawn, which readers take apart)");
                        break;
                    }
                    // Text shown before a form drawn inside the text object MuPDF draws inside
                    // the form's clip.
                    if (!drawing.take(name, list, inText, compat, open) ||
                        (op == kDo && inText && drawing.shown && named &&
                         pdfNameIs(
                             readEntryOf(drawnResource("XObject", last->text.substr(1), resources),
                                         "Subtype"),
                             "Form"))) {
                        ok = fail(pdfCitedOperator(list) + "(not allowed here)");
                        break;
                    }
                    if (!operandKindsFit(op, list)) {
                        ok = fail(pdfCitedOperator(list) + "(operand count or type)");
                        break;
                    }
                    if (op == kBT)
                        inText = true;
                    else if (op == kET)
                        inText = false;
                    if (drawn)
                        noteGlyphPainting(name, extent, &glyphBegun);
                    if (!trackPainted(name, list, resources, painted))
                        ok = readPainted(name, list, resources, painted.back(), saves + open,
                                         extent, open, &drawing);
                    if (!ok)
                        break;
                    if (op == kBI) {
                        if (keep) {
                            // The samples are read from the data, not as tokens.
                            keptWhole_ = false;
                            keep = nullptr;
                        }
                        // Its data are counted, not handed out: the walks that rewrite the page
                        // take them.
                        CosObj dict = CosNewNull();
                        ASInt32 dataLength = 0, taken = 0;
                        ASErrorCode refused = 0;
                        if (!pdfTry(
                                [&] {
                                    taken = CosReadInlineImage(source, doc_, resources, nullptr,
                                                               nullptr, &dict, &dataLength);
                                },
                                &refused)) {
                            // The host refuses data its decoders would take apart by name.
                            if (ErrGetSystem(refused) != ErrSysPlugIn)
                                ASRaise(refused);
                            char text[256] = "";
                            pdfTry([&] { ASGetErrorString(refused, text, sizeof text); });
                            ok = refuse("BI (" + std::string(text) + ")");
                            break;
                        }
                        offset += taken;
                        ok = judgeInlineImage(dict, resources, dataLength) &&
                             readPainted(name, list, resources, painted.back(), saves + open,
                                         extent, open, &drawing, dict);
                        CosObjDestroy(dict);
                    } else if (op == kBX) {
                        ++compat;
                    } else if (op == kEX) {
                        compat = std::max(0, compat - 1);
                    } else if (!std::binary_search(known.begin(), known.end(), op)) {
                        if (compat == 0)
                            ok = fail(std::string(name) + " (unknown operator)");
                    } else if (!namedResourceFound(op, list, resources)) {
                        ok = false;
                    } else if (op == kq) {
                        if (saves + open >= PageContentsRead::kMaxSaves) {
                            nestingExceeded_ = true;
                            ok = fail(PageContentsRead::kSavesText);
                        }
                        extent->saves = std::max(extent->saves, ++open);
                    } else if (op == kQ) {
                        open = std::max(floor, open - 1);
                    } else if (op == kDo && named) {
                        ok = readDrawn("XObject", last->text.substr(1), resources, saves + open,
                                       extent, open, &drawing, &painted.back());
                    } else if ((op == kScn || op == kSCN || op == kGs) && named) {
                        // A soft mask is drawn with the state of where the gs stands (MuPDF,
                        // poppler and Ghostscript alike); a pattern set here is read as it
                        // stands, and again where it paints.
                        ok = readDrawn(op == kGs ? "ExtGState" : "Pattern", last->text.substr(1),
                                       resources, saves + open, extent, open,
                                       op == kGs ? &drawing : nullptr);
                        const CosObj mask =
                            op == kGs ? readEntryOf(drawnResource("ExtGState", last->text.substr(1),
                                                                  resources),
                                                    "SMask")
                                      : CosNewNull();
                        if (CosObjGetType(mask) == CosDict) {
                            Painted& now = painted.back();
                            now.mask = {last->text.substr(1), resources,
                                        drawing.levels.back().mode};
                            now.maskColours = drawing.levels.back().colour;
                        } else if (CosObjGetType(mask) == CosName) {
                            painted.back().mask = {};
                        }
                    } else if (op == kTf && count >= 3 &&
                               list.at(count - 3).kind == PDFToken::kName &&
                               list.at(count - 3).text.size() > 1) {
                        ok = readDrawn("Font", list.at(count - 3).text.substr(1), resources,
                                       saves + open, extent, open, nullptr);
                    }
                    list.count = 0;
                }
            }
        },
        &error);
    if (drawn)
        extent->strays = drawing.strayBits();
    if (!drawn) {
        pageSaves_ = open;
        pageText_ = inText;
        pageColours_ = std::move(colours);
        pagePainted_ = std::move(painted);
    }
    if (!read)
        return fail(readHostErrorText(error));
    return ok;
}

int PageContentsRead::colourOperandCount(ASAtom op, const PDFTokenList& list, CosObj resources,
                                         std::vector<std::array<int, 2>>& colours,
                                         PDFTokenList::Operands* kind) {
    struct Colour {
        const char* op;
        int side;       // 0 fill, 1 stroke
        int components; // a device space's; 0: the operator's own name (cs), -1: the values
    };
    static const Colour kColours[] = {
        {"g", 0, 1},  {"G", 1, 1},  {"rg", 0, 3},  {"RG", 1, 3},  {"k", 0, 4},    {"K", 1, 4},
        {"cs", 0, 0}, {"CS", 1, 0}, {"sc", 0, -1}, {"SC", 1, -1}, {"scn", 0, -1}, {"SCN", 1, -1},
    };
    static const ASAtom kq = ASAtomFromString("q"), kQ = ASAtomFromString("Q");
    if (op == kq)
        colours.push_back(colours.back());
    else if (op == kQ && colours.size() > 1)
        colours.pop_back();
    const char* text = ASAtomGetString(op);
    for (const Colour& c : kColours) {
        if (std::strcmp(text, c.op) != 0)
            continue;
        int& inForce = colours.back()[static_cast<size_t>(c.side)];
        if (c.components > 0) {
            inForce = c.components;
        } else if (c.components == 0) {
            const int at = list.count - 2;
            inForce = 0;
            if (at >= 0 && list.at(at).kind == PDFToken::kName && list.at(at).text.size() > 1 &&
                list.at(at).text[0] == '/') {
                PDFCSpace space;
                space.readFromResources(ASAtomFromString(list.at(at).text.c_str() + 1), resources,
                                        pageResources_);
                if (space.kind() != PDFCSpace::kPattern && space.components() > 0)
                    inForce = space.components();
            }
        } else {
            *kind = PDFTokenList::Operands::Numbers;
            return inForce > 0 ? inForce : -1;
        }
        break;
    }
    return pdfContentOperandCount(op, kind);
}

void PageContentsRead::noteGlyphPainting(const char* op, Extent* extent, bool* begun) {
    static const char* const kColour[] = {"g",  "G",  "rg", "RG",  "k",  "K",
                                          "cs", "CS", "sc", "SC", "scn", "SCN"};
    static const char* const kPainting[] = {"BI", "Do", "sh"};
    const bool d0 = !std::strcmp(op, "d0");
    if (!*begun && (d0 || !std::strcmp(op, "d1"))) {
        *begun = true;
        extent->d0 = d0;
    }
    if (isOneOf(op, kColour))
        extent->coloured = extent->ownColour = true;
    if (isOneOf(op, kPainting))
        extent->ownColour = true;
}

bool PageContentsRead::namedResourceFound(ASAtom op, const PDFTokenList& list, CosObj resources) {
    struct Named {
        const char* op;
        const char* category;
        int back; // the name's place before the operator
        const char* missing;
    };
    static const Named kNamed[] = {
        {"cs", "ColorSpace", 1, "ColorSpace Resource %s missing"},
        {"CS", "ColorSpace", 1, "ColorSpace Resource %s missing"},
        {"Do", "XObject", 1, "XObject Resource %s missing"},
        {"Tf", "Font", 2, "Font Resource %s missing"},
        {"gs", "ExtGState", 1, "GraphicState Resource %s missing"},
        {"sh", "Shading", 1, "Shading Resource %s missing"},
    };
    const char* text = ASAtomGetString(op);
    for (const Named& n : kNamed) {
        if (std::strcmp(text, n.op) != 0)
            continue;
        const int at = list.count - 1 - n.back;
        if (at < 0 || list.at(at).kind != PDFToken::kName || list.at(at).text.size() < 2 ||
            list.at(at).text[0] != '/')
            return true; // the operands are the interpreters' to judge
        const std::string& name = list.at(at).text;
        // The device spaces and Pattern need no resource.
        if (n.category[0] == 'C' && (name == "/DeviceGray" || name == "/DeviceRGB" ||
                                     name == "/DeviceCMYK" || name == "/Pattern"))
            return true;
        const char* key = name.c_str() + 1;
        CosObj found = readEntryOf(readEntryOf(resources, n.category), key);
        if (CosObjGetType(found) == CosNull)
            found = readEntryOf(readEntryOf(pageResources_, n.category), key);
        if (CosObjGetType(found) != CosNull) {
            // An Indexed table short of its entries, or a tint transform or shading function
            // short of its samples, paints what each reader makes up: judged once each.
            if ((n.category[0] != 'C' && n.category[0] != 'S') ||
                !judgedResources_.insert(found.id).second)
                return true;
            std::string fault;
            if (n.category[0] == 'S') {
                fault = pdfShadingFault(found, resources, pageResources_);
            } else {
                PDFCSpace space(ASAtomFromString(key), found);
                fault = pdfColorSpaceFault(space, resources, pageResources_);
            }
            if (fault.empty())
                return true;
            judgedResources_.erase(found.id);
            return refuse(name.substr(0, 200) + " " + text + " (" + fault + ")");
        }
        char said[320];
        std::snprintf(said, sizeof said, n.missing, name.substr(0, 200).c_str());
        return fail(said);
    }
    return true;
}

CosObj PageContentsRead::drawnResource(const char* category, const std::string& name,
                                       CosObj resources) const {
    const CosObj drawn = readEntryOf(readEntryOf(resources, category), name.c_str());
    return pdfIsDictOrStream(drawn)
               ? drawn
               : readEntryOf(readEntryOf(pageResources_, category), name.c_str());
}

std::string PageContentsRead::Painted::key() const {
    std::string key;
    for (const Named* n : {&patterns[0], &patterns[1], &font, &mask})
        if (!n->name.empty())
            key += n->name + " " + std::to_string(n->resources.id) + " " +
                   std::to_string(n->mode);
        else
            key += "-";
    for (size_t side = 0; side < 2; ++side) {
        key += inherits[side] ? (apart[side] ? " A" : " I") : " -";
        // What is drawn under a soft mask is judged by its colours (Inherited) against the
        // mask's.
        if (!mask.name.empty())
            key += " " + maskColours[side];
    }
    return key;
}

bool PageContentsRead::trackPainted(const char* op, const PDFTokenList& list, CosObj resources,
                                    std::vector<Painted>& painted) {
    const auto is = [op](const char* o) { return std::strcmp(op, o) == 0; };
    const PDFToken* last = list.count >= 2 ? &list.at(list.count - 2) : nullptr;
    const auto named = [](const PDFToken* t) {
        return t && t->kind == PDFToken::kName && t->text.size() > 1 && t->text[0] == '/';
    };
    if (is("q")) {
        painted.push_back(painted.back());
    } else if (is("Q")) {
        if (painted.size() > 1)
            painted.pop_back();
    } else if (is("Tf")) {
        const PDFToken* font = list.count >= 3 ? &list.at(list.count - 3) : nullptr;
        painted.back().font =
            named(font) ? Painted::Named{font->text.substr(1), resources} : Painted::Named();
    } else if (is("scn") || is("SCN") || is("sc") || is("SC")) {
        // A colour of no name keeps the pattern (an uncoloured one takes it as its colour).
        const size_t side = is("scn") || is("sc") ? 0 : 1;
        if (named(last))
            painted.back().patterns[side] = {last->text.substr(1), resources};
        // The colour itself the drawing state keeps (DrawingState::takeColour).
        painted.back().inherits[side] = painted.back().apart[side] = false;
    } else if (is("cs") || is("g") || is("rg") || is("k") || is("CS") || is("G") || is("RG") ||
               is("K")) {
        const size_t side = is("cs") || is("g") || is("rg") || is("k") ? 0 : 1;
        painted.back().patterns[side] = {};
        painted.back().inherits[side] = painted.back().apart[side] = false;
    } else {
        return false;
    }
    return true;
}

bool PageContentsRead::readPainted(const char* op, const PDFTokenList& list, CosObj resources,
                                   const Painted& painted, int saves, Extent* extent, int open,
                                   DrawingState* drawing, CosObj inlineImage) {
    const auto is = [op](const char* o) { return std::strcmp(op, o) == 0; };
    bool fill = false, stroke = false;
    if (isPathPainting(op)) {
        fill = !is("S") && !is("s") && !is("n");
        stroke = is("S") || is("s") || is("B") || is("B*") || is("b") || is("b*");
    } else if (isTextShowing(op)) {
        const int mode = drawing->levels.back().mode;
        fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
        stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
        // The glyphs read as the font was set were read with no state: read again where they
        // are drawn under one.
        const Painted::Named& font = painted.font;
        const CosObj type3 = font.name.empty()
                                 ? CosNewNull()
                                 : drawnResource("Font", font.name, font.resources);
        const bool isType3 = pdfNameIs(readEntryOf(type3, "Subtype"), "Type3");
        const Colours& colour = drawing->levels.back().colour;
        Inherited state = drawing->inherited();
        std::get<4>(state) = Colours(); // the glyphs' own reading takes no colour
        if (isType3 && state != Inherited{0, 0.0, 0, false, Colours()} &&
            !readDrawn("Font", font.name, font.resources, saves, extent, open, drawing, nullptr,
                       drawing->levels.back().mode != 0))
            return false;
        // In a soft mask's group a fill the readers give apart is black to none of them.
        const bool black =
            (DrawingState::blackAlike(colour[0]) || blackSeparation(colour[0], resources)) &&
            !(painted.inherits[0] && painted.apart[0]);
        if (isType3 && !judgeType3Text(list, type3, mode, colour[0] != colour[1], black))
            return false;
    } else if (is("BI") && CosObjGetType(inlineImage) == CosDict) {
        for (const char* key : {"IM", "ImageMask"})
            fill = fill || cosnames::isTrue(pdfDictGet(inlineImage, key));
    } else if (is("Do") && list.count >= 2 && list.at(list.count - 2).kind == PDFToken::kName &&
               list.at(list.count - 2).text.size() > 1) {
        const CosObj image = drawnResource("XObject", list.at(list.count - 2).text.substr(1),
                                           resources);
        fill = pdfNameIs(readEntryOf(image, "Subtype"), "Image") &&
               cosnames::isTrue(readEntryOf(image, "ImageMask"));
    }
    // An image mask of a glyph's procedure that begins with d0, no colour set before it.
    if (fill && (is("BI") || is("Do")) && extent->d0 && !extent->coloured)
        extent->maskUncoloured = true;
    // A soft mask's group painting with a colour it takes from where it is drawn.
    for (size_t side = 0; side < 2; ++side) {
        if (!(side == 0 ? fill : stroke) || !painted.inherits[side])
            continue;
        colourInherited_ |= 1 << side;
        if (painted.apart[side])
            return fail(pdfCitedOperator(list) + "(with the " +
                        (side == 0 ? "fill" : "stroke") +
                        " colour of where its soft mask is drawn, which readers take apart)");
    }
    // MuPDF draws a soft mask with the state of what it masks, poppler and Ghostscript with that
    // of its gs (read there).
    // Its group's colours are those of where it masks to the one, of its gs to the others.
    const Painted::Named& mask = painted.mask;
    if (!mask.name.empty() && ((isPathPainting(op) && !is("n")) || isTextShowing(op) ||
                               is("Do") || is("BI") || is("sh"))) {
        Painted group;
        for (size_t side = 0; side < 2; ++side) {
            group.inherits[side] = true;
            group.apart[side] = drawing->levels.back().colour[side] != painted.maskColours[side];
        }
        if (!readDrawn("ExtGState", mask.name, mask.resources, saves, extent, open, drawing,
                       &group, drawing->levels.back().mode != mask.mode))
            return false;
    }
    for (int side = 0; side < 2; ++side) {
        const Painted::Named& pattern = painted.patterns[static_cast<size_t>(side)];
        if ((side == 0 ? fill : stroke) && !pattern.name.empty() &&
            !readDrawn("Pattern", pattern.name, pattern.resources, saves, extent, open, drawing,
                       nullptr, drawing->levels.back().mode != 0))
            return false;
    }
    return true;
}

bool PageContentsRead::blackSeparation(const std::string& colour, CosObj resources) const {
    const size_t bar = colour.find('|');
    if (bar == std::string::npos || bar < 2 || colour[0] != '/' || colour.substr(bar) != "| 1")
        return false;
    PDFCSpace space;
    space.readFromResources(ASAtomFromString(colour.substr(1, bar - 1).c_str()), resources,
                            pageResources_);
    return space.kind() == PDFCSpace::kSeparation && space.isSingleColorant("Black");
}

bool PageContentsRead::judgeType3Text(const PDFTokenList& list, CosObj font, int mode,
                                     bool coloursApart, bool blackFill) {
    if (mode < 0 || mode > 7)
        return true;
    // Drawn from hand-made pages: in modes 4 to 7 MuPDF clips by the glyphs, poppler does
    // not, Ghostscript paints them. In modes 1 and 2 MuPDF paints a glyph that takes the
    // current colour (d1) in the stroke colour, the others in the fill colour; in mode 1
    // MuPDF paints a glyph of its own colours in the stroke colour too; in mode 3 it paints a
    // d0 glyph that sets no colour, which the others leave invisible. In modes 0 and 2 MuPDF
    // paints the image mask of a d0 glyph that sets no colour before it black, the others in
    // the fill colour.
    std::string why;
    for (const PDFEntry& e : mode <= 3 ? pdfEntries(readEntryOf(font, "CharProcs"))
                                       : std::vector<PDFEntry>()) {
        if (CosObjGetType(e.value) != CosStream)
            continue;
        const auto found = glyphs_.find(e.value.id);
        const Extent glyph = found == glyphs_.end() ? Extent() : found->second;
        const char* name = ASAtomGetString(CosNameValue(e.key));
        const std::string label = ", its glyph /" + std::string(name ? name : "");
        if ((mode == 0 || mode == 2) && glyph.d0 && glyph.maskUncoloured && !blackFill)
            why = label + " painting an image mask in no colour of its own";
        else if (mode == 0)
            continue;
        else if (mode <= 2 && !glyph.d0 && coloursApart)
            why = label + " taking fill and stroke colours set apart";
        else if (mode == 1 && glyph.ownColour)
            why = label + " of colours of its own";
        else if (mode == 3 && glyph.d0 && !glyph.ownColour)
            why = label + " of no colour of its own";
        else
            continue;
        break;
    }
    if (mode <= 3 && why.empty())
        return true;
    paintedRefused_ = true; // what a glyph draws: judged where the nesting alone is, too
    return fail(pdfCitedOperator(list) + "(Type 3 text in render mode " + std::to_string(mode) +
                why + ", which readers take apart)");
}

bool PageContentsRead::readDrawn(const char* category, const std::string& name, CosObj resources,
                                 int saves, Extent* extent, int open, DrawingState* caller,
                                 const Painted* painted, bool handingDown) {
    const CosObj drawn = drawnResource(category, name, resources);
    // What is drawn, each stream with the resources it is drawn with and its label.
    std::vector<std::pair<CosObj, std::string>> streams;
    // A form, a soft mask, a pattern's cell and a glyph begin with the state they are drawn
    // in, given as caller (none where the pattern or font is only set).
    DrawingState* from = caller;
    CosObj holder = drawn; // the object whose Resources the streams take
    const std::string label = "/" + name;
    if (!std::strcmp(category, "XObject")) {
        if (CosObjGetType(drawn) == CosStream && pdfNameIs(pdfDictGet(drawn, "Subtype"), "Form")) {
            streams.push_back({drawn, label});
        } else if (CosObjGetType(drawn) == CosStream &&
                   pdfNameIs(pdfDictGet(drawn, "Subtype"), "Image"))
            return judgeImage(drawn, resources, label + " Do");
    } else if (!std::strcmp(category, "Pattern")) {
        if (CosObjGetType(drawn) == CosStream && pdfGetInt(pdfDictGet(drawn, "PatternType")) == 1)
            streams.push_back({drawn, label});
        if (pdfIsDictOrStream(drawn) && pdfGetInt(pdfDictGet(drawn, "PatternType")) == 2 &&
            judgedResources_.insert(drawn.id).second) {
            const std::string fault =
                pdfShadingFault(pdfDictGet(drawn, "Shading"), resources, pageResources_);
            if (!fault.empty()) {
                judgedResources_.erase(drawn.id);
                return refuse(label + " scn (" + fault + ")");
            }
        }
    } else if (!std::strcmp(category, "ExtGState")) {
        const CosObj mask = readEntryOf(drawn, "SMask");
        holder = readEntryOf(mask, "G");
        if (CosObjGetType(holder) == CosStream)
            streams.push_back({holder, "the soft mask of " + label});
    } else if (pdfNameIs(readEntryOf(drawn, "Subtype"), "Type3")) {
        for (const PDFEntry& e : pdfEntries(readEntryOf(drawn, "CharProcs")))
            if (CosObjGetType(e.value) == CosStream) {
                const char* glyph = ASAtomGetString(CosNameValue(e.key));
                streams.push_back(
                    {e.value, "the glyph /" + std::string(glyph ? glyph : "") + " of " + label});
            }
    }
    const CosObj own = readEntryOf(holder, "Resources");
    const CosObj inner = CosObjGetType(own) == CosDict ? own : resources;
    // A form paints with what it is drawn with.
    const bool form = !std::strcmp(category, "XObject");
    struct Depth {
        int* depth;
        ~Depth() {
            if (depth)
                --*depth;
        }
    } depth{form ? nullptr : &paintedDepth_};
    if (!form)
        ++paintedDepth_;
    const bool glyphs = !std::strcmp(category, "Font");
    for (const auto& [stream, what] : streams) {
        Extent taken;
        const bool group = !std::strcmp(category, "ExtGState");
        if (!readStream(stream, inner, what, saves, &taken, from,
                        form || group ? painted : nullptr, handingDown))
            return false;
        if (glyphs)
            glyphs_[stream.id] = taken;
        extent->levels = std::max(extent->levels, taken.levels);
        extent->saves = std::max(extent->saves, open + taken.saves);
    }
    return true;
}

int PageContentsRead::softMaskInheritedColours(CosObj gs, CosObj resources,
                                               CosObj pageResources, int mode) {
    const CosObj group = readEntryOf(readEntryOf(gs, "SMask"), "G");
    if (CosObjGetType(group) != CosStream)
        return 0;
    PageContentsRead walk;
    walk.doc_ = CosObjGetDoc(group);
    walk.pageResources_ = pageResources;
    walk.pageDrawing_ = std::make_shared<DrawingState>();
    const CosObj own = readEntryOf(group, "Resources");
    DrawingState drawing = DrawingState::from(Inherited{mode, 0.0, 0, false, Colours()});
    Painted from;
    from.inherits = {true, true};
    Extent extent;
    walk.readStream(group, CosObjGetType(own) == CosDict ? own : resources, "the soft mask", 0,
                    &extent, &drawing, &from);
    return walk.colourInherited_;
}

std::string PageContentsRead::imageFault(CosObj image, CosObj resources, CosObj pageResources) {
    std::string fault = pdfImageFault(image, resources, pageResources, ImageDict::XObject);
    for (const char* key : {"SMask", "Mask"}) {
        const CosObj mask = pdfDictGet(image, key);
        if (fault.empty() && CosObjGetType(mask) == CosStream)
            if (std::string f = pdfImageFault(mask, resources, pageResources, ImageDict::XObject);
                !f.empty())
                fault = std::string("its ") + key + " " + f;
    }
    return fault;
}

bool PageContentsRead::judgeImage(CosObj image, CosObj resources, const std::string& label) {
    if (!judgedImages_.insert(image.id).second)
        return true;
    const std::string fault = imageFault(image, resources, pageResources_);
    if (fault.empty()) {
        // Short data are read padded by whichever run reads them: said by every run.
        ImageStreamReader::noteReadShort(image);
        for (const char* key : {"SMask", "Mask"})
            ImageStreamReader::noteReadShort(pdfDictGet(image, key));
        return true;
    }
    judgedImages_.erase(image.id); // judged again where it is drawn again
    return refuse(label + " (" + fault + ")");
}

bool PageContentsRead::judgeInlineImage(CosObj dict, CosObj resources, ASInt32 dataLength) {
    std::string fault = pdfImageFault(dict, resources, pageResources_, ImageDict::Inline);
    if (fault.empty() && CosObjGetType(pdfDictGet(dict, "Filter")) == CosNull &&
        CosObjGetType(pdfDictGet(dict, "F")) == CosNull) {
        ImageAttrs attrs;
        pdfReadImageAttrs(dict, pageResources_, resources, ImageDict::Inline, &attrs);
        const size_t need = PDFXImage::samplesNeeded(attrs);
        if (size_t(std::max<ASInt32>(dataLength, 0)) < need)
            fault = "the image's data end after " + std::to_string(dataLength) + " of its " +
                    std::to_string(need) + " bytes, and readers go on from different places";
    }
    return fault.empty() || refuse("BI (" + fault + ")");
}

bool PageContentsRead::checkPages(PDDoc doc, int32_t first, int32_t last, AnyInfo* info,
                                  Misfits misfits) {
    std::vector<int32_t> pages;
    const int32_t count = doc ? PDDocGetNumPages(doc) : 0;
    for (int32_t j = std::max(first, 0); j <= last && j < count; ++j)
        pages.push_back(j);
    return checkPageList(doc, pages, info, misfits);
}

bool PageContentsRead::checkPageList(PDDoc doc, const std::vector<int32_t>& pages, AnyInfo* info,
                                     Misfits misfits) {
    // One reader for all: what the pages share is read once.
    PageContentsRead reader;
    bool ok = true;
    const int32_t count = doc ? PDDocGetNumPages(doc) : 0;
    for (const int32_t j : pages) {
        if (j < 0 || j >= count)
            continue;
        bool read = false;
        ASErrorCode error = 0;
        const bool had = pdfTry(
            [&] {
                PDPage page = PDDocAcquirePage(doc, j);
                const CosObj obj = PDPageGetCosObj(page);
                PDPageRelease(page);
                read = reader.readPage(obj);
            },
            &error);
        if (had && read) {
            if (misfits == Misfits::Warn)
                reader.reportMisfits(j, info);
            continue;
        }
        ok = false;
        if (!had)
            reader.fail(readHostErrorText(error));
        reader.report(j, info);
    }
    return ok;
}

bool PageContentsRead::reportDamage(PDPage page, AnyInfo* info) {
    if (!page)
        return false;
    PDDoc doc = nullptr;
    int32_t number = -1;
    if (!pdfTry([&] {
            doc = PDPageGetDoc(page);
            number = PDPageGetNumber(page);
        }) ||
        !doc || number < 0)
        return false;
    return !checkPages(doc, number, number, info, Misfits::Quiet);
}

bool PageContentsRead::checkNesting(CosObj page, int32_t index, AnyInfo* info) {
    PageContentsRead walk;
    walk.judgeNestingOnly();
    bool read = true;
    pdfTry([&] { read = walk.readPage(page); });
    if (read || !walk.refusedWhereNestingJudged())
        return true;
    walk.report(index, info);
    return false;
}
