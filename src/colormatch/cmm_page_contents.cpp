// The content step of a conversion run: page (and form) content streams are rewritten so that
// every colour they set is written, converted, just before something is painted with it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/c_locale.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

struct Ops {
    ASAtom gs, q, Q, k, K, g, G, rg, RG, sc, SC, scn, SCN, cs, CS, ri, Tj, TJ, quote, dquote, Tr, m,
        re, F, f, fstar, n, s, S, b, bstar, B, Bstar, sh, Do, BI, trueA, falseA, nullA, Tf;
};

const Ops& ops() {
    static const Ops o = {
        atom("gs"), atom("q"),    atom("Q"),     atom("k"),   atom("K"),   atom("g"),   atom("G"),
        atom("rg"), atom("RG"),   atom("sc"),    atom("SC"),  atom("scn"), atom("SCN"), atom("cs"),
        atom("CS"), atom("ri"),   atom("Tj"),    atom("TJ"),  atom("'"),   atom("\""),  atom("Tr"),
        atom("m"),  atom("re"),   atom("F"),     atom("f"),   atom("f*"),  atom("n"),   atom("s"),
        atom("S"),  atom("b"),    atom("b*"),    atom("B"),   atom("B*"),  atom("sh"),  atom("Do"),
        atom("BI"), atom("true"), atom("false"), atom("null"), atom("Tf")};
    return o;
}

double fx(ASFixed f) {
    return f / 65536.0;
}

ASFixed toFixed(double v) {
    return PDFTokenList::doubleToFixed(v);
}

bool isCMYKDevice(const PDFCSpace& s) {
    return s.kind() == PDFCSpace::kDeviceCMYK;
}

const char* const kProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The intent the new content last set, as an intent number; 4 (the document's) before any.
int writtenIntentNumber(const ConvState& conv) {
    return conv.writtenIntent >= 0 ? pdfIntentFromAtom(static_cast<ASAtom>(conv.writtenIntent)) : 4;
}

} // namespace

// ---- The step ----

bool CMMPage::CMMContents(int32_t first, int32_t last) {
    try {
        enterStep("CMMPage::CMMContents");
        separationMemos_.clear();
        const bool paper =
            (para_->grayGraUseCMYK && !para_->profileUse[CmmPara::kLab]) || para_->paperBG;
        const int32_t begin = progress_ ? progress_->spanBegin : 0;
        const int32_t end = progress_ ? progress_->spanEnd : 100;
        bool ok = true;
        CosObj previousResources = CosNewNull();
        for (int32_t j = first; j <= last && ok && !aborted(); ++j) {
            objectClass_ = 0;
            PageHolder page(doc_, j);
            char text[16];
            std::snprintf(text, sizeof text, "%d", j + 1);
            if (!page.get()) {
                addError(kInfoWarning, 205, text);
                continue;
            }
            if (pageSeparation(page.obj()) >= 0 &&
                !(target_ && target_->kind() == PDFCSpace::kDeviceGray)) {
                addError(kInfoInformation, 216, text);
                passedPages_.push_back(j);
                // Its content still names every space it names now.
                noteResourceCleanup(pdfPageResources(cos_, page.obj()), false, false, false);
                continue;
            }
            // A form without resources of its own, converted once, names the overprint states
            // it was given in the page before: they come over into this page's resources.
            editPage_ = j;
            CosObj resources = pageResourcesFor(j, page.obj());
            if (formNoResources_) {
                copyOverprintExtGStates(previousResources, resources);
                copySharedFormSpaces(previousResources, resources);
            }
            bool changed = false;
            ok = contentsRead(j, page.obj()) && rewritePage(j, page.get(), paper, &changed);
            std::vector<PageContentsRead::KeptStream>().swap(checkedStreams_);
            // What prints over the page converts with it; a page left as it was keeps its
            // annotations' looks too.
            if (ok)
                ok = convertAppearances(j, page.obj());
            editPage_ = -1;
            if (ok)
                convertedPages_.push_back(j);
            previousResources = resources;
            if (progress_ && last > first)
                progress_->setProgress(begin +
                                       static_cast<int32_t>(int64_t(end - begin) * (j - first + 1) /
                                                            (last - first + 1)));
        }
        // The pages' resource dictionaries, each once every page that uses it is done. A run
        // that stopped leaves them whole: pages not reached still name their spaces.
        if (ok && !aborted())
            for (const ResourceCleanup& c : cleanups_) {
                removeHelperColorSpaces(c.resources, c.usedBlack, c.usedAll);
                if (c.clean)
                    convertResourceColorSpaces(c.resources);
            }
        cleanups_.clear();
        return ok;
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::CMMContents");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::CMMContents");
    }
    return false;
}

// Damage the rewrite would carry over (a number beyond the range of PDF, a token no operator
// takes, a string the data end inside, data that cannot be decoded) is named as every run names
// it, once, with the page and the cause; the page keeps its content as it does when its rewrite
// fails.
bool CMMPage::contentsRead(int32_t index, CosObj page) {
    PageContentsRead reader;
    reader.keepPageStreams(true);
    const bool whole = reader.readPage(page);
    checkedStreams_ = reader.takeKeptStreams();
    if (whole)
        return true;
    checkedStreams_.clear();
    reader.report(index, info_);
    return false;
}

bool CMMPage::rewritePage(int32_t index, PDPage page, bool paperBackground, bool* changed) {
    *changed = false;
    separationMemos_.clear();
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj resources = pdfPageResources(cos_, pageObj);
    readDefaultColorSpaces(resources);
    CosObj contents = pdfDictGet(pageObj, "Contents");
    if (reserveContentBuffer(PDFColMatch::kContentBufferSize) == 0)
        throw std::bad_alloc();
    PDFContentBuf buffer(name_.c_str(), reinterpret_cast<char*>(contentBuffer()),
                         static_cast<ASInt32>(std::min<int64_t>(contentBufferSize(), 0x7FFFFFFF)));
    PDFGStateStack stack(20);
    std::vector<ConvState> extras(stack.capacity());
    extras[0].pending = 3;
    StreamRun run{buffer, stack, extras};
    run.pageResources = resources;
    run.formResources = CosNewNull();
    run.plates = pageFlags_ ? pageFlags_ + 4 * static_cast<size_t>(index) : nullptr;
    run.whiteKO =
        para_->whiteKO && !(CosObjGetType(pdfDictGet(pageObj, "DIRA_S2CPage")) == CosBoolean &&
                            CosBooleanValue(pdfDictGet(pageObj, "DIRA_S2CPage")));
    run.trapped = tool_ && tool_->hasSavedTrapContents(index);
    setOverprintMode(resources);
    operands_.count = 0;
    bool ok = !paperBackground || writePaperBackground(run, pageObj);
    const int spacesBefore = colorSpaceCount_;
    if (ok && CosObjGetType(contents) == CosStream) {
        ok = rewriteStream(run, contents);
    } else if (ok && CosObjGetType(contents) == CosArray) {
        for (const PDFEntry& e : pdfEntries(contents)) {
            if (!ok)
                break;
            if (CosObjGetType(e.key) == CosStream)
                ok = rewriteStream(run, e.key);
        }
    }
    operands_.count = 0;
    if (!ok) {
        addError(kInfoWarning, 1007, "Contents");
        return false;
    }
    // The page group loses its knockout entry, on a copy: other pages may share the group. A
    // page whose content failed keeps it.
    auto dropKnockout = [&] {
        const CosObj group = pdfDictGet(pageObj, "Group");
        if (CosObjGetType(group) == CosDict && pdfDictKnown(group, "K")) {
            CosObj copy = pdfCopyDict(cos_, group);
            pdfDictRemove(copy, "K");
            pdfDictPut(pageObj, "Group", copy);
        }
    };
    // The content stays: it names what it named before. Its groups blend in the target's
    // space only once the run converts something (its images, its shadings): a run that
    // converts nothing leaves the page's look, and its group, as they were.
    if (run.changes == 0 && run.stateLines == 0 && colorSpaceCount_ == spacesBefore) {
        noteResourceCleanup(resources, false, run.usedBlack, run.usedAll);
        unconvertedGroups_.push_back(
            {pageObj, resources, run.inTarget, run.keptForeign, run.cellPatterns});
        return true;
    }
    CosObj attrs = CosNewDict(cos_, false, 2);
    if (buffer.totalWritten() > 256)
        CosDictPutKeyString(attrs, "Filter", CosNewName(cos_, false, atom("FlateDecode")));
    ASStm stm = buffer.getStream();
    if (!stm) {
        addError(kInfoWarning, 1007, "Contents");
        return false;
    }
    CosObj fresh = CosNewNull();
    const bool made =
        pdfTry([&] { fresh = CosNewStream(cos_, true, stm, 0, true, attrs, CosNewNull(), -1); });
    ASStmClose(stm);
    if (!made || CosObjGetType(fresh) != CosStream) {
        addError(kInfoWarning, 1007, "Contents");
        return false;
    }
    dropKnockout();
    // Only a page whose content converted (or needed nothing) blends in the target's space: one
    // that keeps its old content keeps its look, as does one whose colours stay in their own
    // spaces.
    retargetAfterContent(run, resources, pageObj);
    CosDictPutKeyString(pageObj, "Contents", fresh);
    PDPageNotifyContentsDidChange(page);
    // A form that kept its old content still names the spaces it named.
    noteResourceCleanup(resources, !run.formFailed, run.usedBlack, run.usedAll);
    CosObj tools = pdfDictGet(pageObj, "KRVS_Tools");
    if (pdfIsDictOrStream(tools) && pdfDictKnown(tools, "TrapMagicNumber"))
        pdfDictRemove(tools, "TrapMagicNumber");
    objectCount_ += run.changes + run.stateLines;
    *changed = true;
    return true;
}

void CMMPage::noteResourceCleanup(CosObj resources, bool clean, bool usedBlack, bool usedAll) {
    if (CosObjGetType(resources) != CosDict)
        return;
    for (ResourceCleanup& c : cleanups_)
        if (CosObjEqual(c.resources, resources)) {
            c.clean = c.clean && clean;
            c.usedBlack = c.usedBlack || usedBlack;
            c.usedAll = c.usedAll || usedAll;
            return;
        }
    cleanups_.push_back({resources, clean, usedBlack, usedAll});
}

// The paper colour under everything the page paints: white through the CMYK transform into the
// target (a paper-simulating target gives its paper tone), through the colorant map's split.
bool CMMPage::writePaperBackground(StreamRun& run, CosObj page) {
    PDFCSpace space(PDFCSpace::kDeviceCMYK);
    double v[PDFCSpace::kMaxComponents] = {};
    if (target_ && apply_ && para_->grayGraUseCMYK) {
        bool throughCMYK = false;
        const int t = findTransform(space, 1, false, true, &throughCMYK, true);
        double out[PDFCSpace::kMaxComponents] = {};
        if (t >= 0 && convertColor(t, v, out)) {
            space.CopyFrom(*target_);
            std::copy(out, out + PDFCSpace::kMaxComponents, v);
            run.inTarget = true;
        }
    }
    if (!splits_.empty() && apply_)
        if (CSSplit* split = findSplit(space, 15, v)) {
            split->convertValues(v, v);
            space.CopyFrom(*split->finalTarget());
        }
    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    bool some = false;
    for (int i = 0; i < n; ++i)
        some = some || v[i] >= 0.005;
    std::string text;
    char number[32];
    auto values = [&] {
        for (int i = 0; i < n; ++i) {
            std::snprintf(number, sizeof number, "%.3f ", v[i]);
            text += number;
        }
    };
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        if (some) {
            text = "q ";
            values();
            text += "k";
        } else if (para_->paperBG) {
            text = "q 1 g";
        }
        break;
    case PDFCSpace::kDeviceRGB:
        text = "q ";
        values();
        text += "rg";
        break;
    case PDFCSpace::kDeviceGray:
        text = "q ";
        values();
        text += "g";
        break;
    default: {
        const char* name = pdfNameString(space.name());
        if (name && space.countNoneColorants() == 0 &&
            (!space.IsSeparationOrDeviceN() || para_->paperBG || some)) {
            text = std::string("q /") + name + " cs ";
            values();
            text += "scn";
        }
        break;
    }
    }
    if (text.empty())
        return true;
    ASFixedRect box{};
    pdfGetPageCropBox(page, &box);
    const double left = fx(box.left), bottom = fx(box.bottom);
    std::snprintf(number, sizeof number, " %.2f %.2f ", left, bottom);
    text += number;
    std::snprintf(number, sizeof number, "%.2f %.2f re f Q\n", fx(box.right) - left,
                  fx(box.top) - bottom);
    text += number;
    ++run.stateLines;
    return run.buffer.Write(text.c_str());
}

// ---- One stream ----

namespace {

// The decoded data of a content stream, read to its end. The host hands out the good bytes of
// a damaged stream (cut short, failing its check) and raises on the next read: a short read
// is the end only when a further read gives nothing.
bool readWholeContent(CosObj stream, std::vector<char>& out) {
    ASStm stm = nullptr;
    bool ok = false;
    DURING
    stm = CosStreamOpenStm(stream, cosOpenFiltered);
    if (pdfReadWholeStream(stm, out)) {
        char probe = 0;
        ok = ASStmRead(&probe, 1, 1, stm) == 0;
    }
    ASStm open = stm;
    stm = nullptr;
    ASStmClose(open);
    HANDLER
    if (stm)
        ASStmClose(stm);
    ok = false;
    END_HANDLER
    if (!ok)
        out.clear();
    return ok;
}

} // namespace

bool CMMPage::rewriteStream(StreamRun& run, CosObj stream) {
    std::vector<char> block;
    if (!readWholeContent(stream, block)) {
        addError(kInfoError, 204, "Contents");
        return false;
    }
    block.push_back(0);
    // The same bytes as a stream the page's check read give the same tokens.
    const PageContentsRead::KeptStream* kept = nullptr;
    for (const PageContentsRead::KeptStream& k : checkedStreams_)
        if (k.data == block) {
            kept = &k;
            break;
        }
    ASStm source = ASMemStmRdOpen(block.data(), block.size() - 1);
    ASInt32 offset = 0;
    size_t at = 0;
    run.pathEnd = nullptr;
    bool ok = true;
    std::string collector;
    const Ops& o = ops();
    DURING
    for (;;) {
        int n = 0;
        if (!kept) {
            n = pdfPushContentToken(source, block.data() + offset, operands_, collector,
                                    block.data() + block.size() - 1);
        } else if (at < kept->tokens.size()) {
            operands_.pushCopy(kept->tokens[at]);
            n = kept->lengths[at++];
        }
        if (n <= 0) {
            // 0 only where nothing but blanks (NUL among them) and comments is left.
            if (n < 0) {
                addError(kInfoError, 204, "Contents");
                ok = false;
            }
            break;
        }
        offset += n;
        const PDFToken& t = *operands_.last();
        if (t.kind != PDFToken::kOperator)
            continue;
        const ASAtom a = static_cast<ASAtom>(t.value);
        if (a == o.trueA || a == o.falseA || a == o.nullA)
            continue;
        if (a == o.BI) {
            operands_.count -= 1;
            ok = rewriteInlineImage(run, source, &offset);
        } else {
            run.next = block.data() + offset;
            run.end = block.data() + block.size() - 1;
            ok = rewriteOperator(run);
            run.next = run.end = nullptr;
        }
        if (!ok)
            break;
    }
    HANDLER
    addError(kInfoError, 204, "Contents");
    ok = false;
    END_HANDLER
    ASStmClose(source);
    return ok;
}

bool CMMPage::operatorFailed(StreamRun& run) {
    (void)run;
    std::vector<char> text(2048);
    int len = 0;
    operands_.format(text.data(), static_cast<int>(text.size()), &len);
    std::string line(text.data(), static_cast<size_t>(std::max(len, 0)));
    std::replace(line.begin(), line.end(), '\n', ' ');
    addError(kInfoError, 200, line.c_str());
    operands_.count = 0;
    return false;
}

namespace {

// What the painting operator that ends the path begun just before p paints, read from the
// content's bytes: 1 the fill, 2 the stroke, 3 both, 0 nothing (a clip's "n"); 3 too where the
// bytes hold more than a plain path (an operand of another kind, an operator no path holds).
// *stop is where the reading ended.
int pathPaints(const char* p, const char* end, const char** stop) {
    *stop = p;
    auto white = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
    };
    auto regular = [&](char c) { return !white(c) && !std::strchr("()<>[]{}/%", c); };
    while (p && p < end) {
        const char c = *p;
        if (white(c)) {
            ++p;
        } else if (c == '%') {
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            while (p < end && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.'))
                ++p;
        } else if (regular(c)) {
            const char* start = p;
            while (p < end && regular(*p))
                ++p;
            const std::string_view op(start, static_cast<size_t>(p - start));
            *stop = p;
            if (op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "h" ||
                op == "re" || op == "W" || op == "W*")
                continue;
            if (op == "f" || op == "F" || op == "f*")
                return 1;
            if (op == "S" || op == "s")
                return 2;
            if (op == "n")
                return 0;
            return 3;
        } else {
            *stop = p;
            return 3;
        }
    }
    *stop = p;
    return 3;
}

bool writeTokens(PDFContentBuf& buf, PDFTokenList& list) {
    // Kept for the thread: every operator written back passes through here.
    thread_local std::vector<char> text(4096);
    int len = 0;
    while (!list.format(text.data(), static_cast<int>(text.size()), &len)) {
        if (text.size() > (size_t(1) << 30))
            return false;
        text.resize(text.size() * 4);
    }
    const bool ok = buf.Write(text.data(), len);
    list.count = 0;
    // A long string grew it: the room goes back rather than stay for the thread's life.
    if (text.size() > 65536)
        std::vector<char>(4096).swap(text);
    return ok;
}

} // namespace

CosObj CMMPage::findNamed(StreamRun& run, const char* category, ASAtom name, CosObj* where) {
    CosObj found = CosNewNull();
    for (CosObj res : {run.formResources, run.pageResources}) {
        if (CosObjGetType(res) != CosDict)
            continue;
        CosObj dict = pdfDictGet(res, category);
        if (CosObjGetType(dict) != CosDict)
            continue;
        found = CosDictGet(dict, name);
        if (CosObjGetType(found) != CosNull) {
            if (where)
                *where = dict;
            return found;
        }
    }
    return found;
}

bool CMMPage::rewriteOperator(StreamRun& run) {
    const Ops& o = ops();
    PDFContentBuf& buf = run.buffer;
    if (buf.freeRoom() < buf.capacity() / 8 && !buf.flush()) {
        addError(kInfoWarning, 57, buf.spillPath().c_str());
        return false;
    }
    const int count = operands_.count;
    const ASAtom a = static_cast<ASAtom>(operands_.at(count - 1).value);
    PDFGState& state = run.stack.current();
    ConvState& conv = run.extras[0];
    const bool isStroke = a == o.K || a == o.G || a == o.RG || a == o.CS || a == o.SC || a == o.SCN;
    PDFCSpace& space = isStroke ? state.color.strokeSpace : state.color.fillSpace;
    ASFixed* values = isStroke ? state.color.stroke : state.color.fill;
    ASAtom& pattern = isStroke ? state.color.strokePattern : state.color.fillPattern;
    const int bit = isStroke ? 2 : 1;

    auto setDevice = [&](ASInt32 kind, int n) {
        if (count != n + 1)
            return operatorFailed(run);
        if ((conv.pending & ~conv.redecide & bit) && !space.isDevice() && run.changes == 0)
            run.changes = 1;
        conv.redecide &= ~bit;
        space.setDeviceSpace(kind);
        if (!operands_.getColorValues(values, n, 0, 0, 0x10000))
            return operatorFailed(run);
        pattern = ASAtomNull;
        conv.pending |= bit;
        conv.own |= bit;
        operands_.count = 0;
        return true;
    };

    if (a == o.q) {
        run.stack.push();
        if (run.extras.size() < static_cast<size_t>(run.stack.capacity()))
            run.extras.resize(static_cast<size_t>(run.stack.capacity()));
        // The extras mirror the stack: slot 0 is current, slot depth the saved copy.
        run.extras[static_cast<size_t>(run.stack.depth)] = run.extras[0];
        return writeTokens(buf, operands_);
    }
    if (a == o.Q) {
        if (run.stack.depth > 0) {
            run.extras[0] = run.extras[static_cast<size_t>(run.stack.depth)];
            run.stack.pop();
        }
        return writeTokens(buf, operands_);
    }
    if (a == o.ri) {
        if (count < 2)
            return operatorFailed(run);
        const PDFToken& t = operands_.at(0);
        if (t.kind != PDFToken::kName || t.text == "/Disabled") {
            operands_.count = 0;
            ++run.changes;
            return true;
        }
        const ASAtom intent = atom(t.text.c_str() + 1);
        state.color.setIntent(intent);
        conv.writtenIntent = static_cast<int>(intent);
        return writeTokens(buf, operands_);
    }
    if (a == o.gs) {
        const PDFToken& t = operands_.at(0);
        if (count != 2 || t.kind != PDFToken::kName)
            return operatorFailed(run);
        CosObj gs = findNamed(run, "ExtGState", atom(t.text.c_str() + 1), nullptr);
        if (!pdfIsDictOrStream(gs))
            return operatorFailed(run);
        const bool fillOP = state.ext.fillOverprint, strokeOP = state.ext.strokeOverprint;
        const int mode = state.ext.overprintMode;
        state.ext.apply(atom(t.text.c_str() + 1), gs, state.matrix);
        int flags = 0;
        if ((mode == 1) != (state.ext.overprintMode == 1))
            flags = 3;
        if (fillOP != state.ext.fillOverprint)
            flags |= 1;
        if (strokeOP != state.ext.strokeOverprint)
            flags |= 2;
        if (state.color.fillSpace.kind() == PDFCSpace::kUnset)
            flags &= ~1;
        if (state.color.strokeSpace.kind() == PDFCSpace::kUnset)
            flags &= ~2;
        // A form's state (one a first run wrote into it among them) decides again only the
        // colours the form set: the others stay as they were written where it is drawn.
        flags &= conv.own;
        conv.redecide |= flags & ~conv.pending;
        conv.pending |= flags;
        // The state puts in force only the overprint entries it holds ("OP" both sides, "op"
        // the fill); an overprint line of ours stays in force for the others.
        const CosObj strokeEntry = pdfDictGet(gs, "OP"), fillEntry = pdfDictGet(gs, "op");
        if (CosObjGetType(strokeEntry) == CosBoolean) {
            conv.writtenFillOP = conv.writtenStrokeOP = CosBooleanValue(strokeEntry);
            conv.formPair = false;
        }
        if (CosObjGetType(fillEntry) == CosBoolean)
            conv.writtenFillOP = CosBooleanValue(fillEntry);
        return writeTokens(buf, operands_);
    }
    if (a == o.k || a == o.K)
        return setDevice(PDFCSpace::kDeviceCMYK, 4);
    if (a == o.g || a == o.G)
        return setDevice(PDFCSpace::kDeviceGray, 1);
    if (a == o.rg || a == o.RG)
        return setDevice(PDFCSpace::kDeviceRGB, 3);
    if (a == o.cs || a == o.CS) {
        const PDFToken& t = operands_.at(0);
        if (count != 2 || t.kind != PDFToken::kName)
            return operatorFailed(run);
        if ((conv.pending & ~conv.redecide & bit) && !space.isDevice() && run.changes == 0)
            run.changes = 1;
        conv.redecide &= ~bit;
        const ASAtom csName = atom(t.text.c_str() + 1);
        PDFCSpace fresh;
        CosObj preferred =
            CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
        fresh.readFromResources(csName, preferred, run.pageResources);
        if (fresh.kind() == PDFCSpace::kUnset)
            return operatorFailed(run);
        space.CopyFrom(fresh);
        space.getInitialColor(values);
        pattern = ASAtomNull;
        conv.pending |= bit;
        conv.own |= bit;
        operands_.count = 0;
        return true;
    }
    if (a == o.sc || a == o.scn || a == o.SC || a == o.SCN) {
        int n = count - 1;
        if (space.kind() == PDFCSpace::kPattern) {
            if (count < 2 || operands_.at(count - 2).kind != PDFToken::kName)
                return operatorFailed(run);
            pattern = atom(operands_.at(count - 2).text.c_str() + 1);
            if (run.blended && count == 2)
                markPatternBlending(run, pattern);
            n = count - 2;
            space.setComponents(n);
            if (n > 0 && !operands_.getFixedArray(values, n, 0))
                return operatorFailed(run);
        } else {
            if (n != space.components()) {
                ++run.changes;
                if (n == 4)
                    space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                else if (n == 3)
                    space.setDeviceSpace(PDFCSpace::kDeviceRGB);
                else if (n == 1)
                    space.setDeviceSpace(PDFCSpace::kDeviceGray);
                else
                    return operatorFailed(run);
            }
            const ASFixed lo = space.getMinValue(), hi = space.getMaxValue();
            if (!operands_.getColorValues(values, n, 0, lo, hi))
                return operatorFailed(run);
        }
        conv.redecide &= ~bit;
        conv.pending |= bit;
        conv.own |= bit;
        operands_.count = 0;
        return true;
    }
    if (a == o.Tr) {
        if (count != 2 || !operands_.at(0).isNumber())
            return operatorFailed(run);
        conv.textMode = operands_.at(0).getInt();
        conv.textModeGiven = true;
        if (conv.textMode == 7) {
            conv.writtenTextMode = 7;
            return writeTokens(buf, operands_);
        }
        operands_.count = 0;
        return true;
    }
    const bool text = a == o.Tj || a == o.TJ || a == o.quote || a == o.dquote;
    if (a == o.m || a == o.re || text) {
        const int objectClass = text ? 6 : 5;
        refreshBlack(run, objectClass);
        // A colour pending only to be decided anew waits for a painting that uses it: the
        // colour in force is what the document has, and a path that does not paint it gains
        // nothing from it (a later run would write it again).
        int waiting = text ? 0 : conv.redecide & conv.pending;
        if (waiting) {
            if (!(run.next && run.next < run.pathEnd))
                run.pathPaint = pathPaints(run.next, run.end, &run.pathEnd);
            waiting &= ~run.pathPaint;
        }
        const int writing = conv.pending & ~waiting;
        if (writing && !writePendingColors(run, writing & 1, writing & 2, objectClass))
            return false;
        conv.pending |= waiting;
        conv.redecide |= waiting;
        if (text) {
            const int mode = conv.textMode;
            if (run.plates) {
                PDFCSpace& f = state.color.fillSpace;
                if (mode == 0 || mode == 2 || mode == 4 || mode == 6)
                    noteUsedPlates(run.plates, f, state.color.fill);
                if (mode == 1 || mode == 2 || mode == 5 || mode == 6)
                    noteUsedPlates(run.plates, state.color.strokeSpace, state.color.stroke);
            }
            int want = mode;
            if (conv.suppress == 3)
                want = mode < 4 ? 3 : 7;
            else if (conv.suppress == 1)
                want = mode == 0 ? 3 : mode == 2 ? 1 : mode == 4 ? 7 : mode == 6 ? 5 : mode;
            else if (conv.suppress == 2)
                want = mode == 1 ? 3 : mode == 2 ? 0 : mode == 5 ? 7 : mode == 6 ? 4 : mode;
            if (want != conv.writtenTextMode) {
                char line[16];
                std::snprintf(line, sizeof line, "%d Tr\n", want);
                if (!buf.Write(line))
                    return false;
                // A form's content must carry its mode even when nothing else changes in it;
                // a mode it sets itself is only moved to its text (a converted form run again).
                if (conv.writtenTextMode < 0 && run.form && !conv.textModeGiven)
                    ++run.stateLines;
                conv.writtenTextMode = want;
                if (want != mode || conv.textMode != mode)
                    ++run.changes;
            }
        }
        return writeTokens(buf, operands_);
    }
    if (a == o.F || a == o.f || a == o.fstar || a == o.s || a == o.S || a == o.b || a == o.bstar ||
        a == o.B || a == o.Bstar) {
        const bool strokes = !(a == o.F || a == o.f || a == o.fstar);
        const bool fills = !(a == o.s || a == o.S);
        // A side the path does not paint, waiting to be decided anew, goes on waiting.
        const int waiting = conv.redecide & conv.pending & ~((fills ? 1 : 0) | (strokes ? 2 : 0));
        const int writing = conv.pending & ~waiting;
        if (writing && !writePendingColors(run, writing & 1, writing & 2, 5))
            return false;
        conv.pending |= waiting;
        conv.redecide |= waiting;
        if (run.plates) {
            if (fills)
                noteUsedPlates(run.plates, state.color.fillSpace, state.color.fill);
            if (strokes)
                noteUsedPlates(run.plates, state.color.strokeSpace, state.color.stroke);
        }
        ASAtom replace = a;
        if (conv.suppress == 3) {
            replace = o.n;
        } else if (conv.suppress == 1) {
            if (a == o.f || a == o.F || a == o.fstar)
                replace = o.n;
            else if (a == o.b || a == o.bstar)
                replace = o.s;
            else if (a == o.B || a == o.Bstar)
                replace = o.S;
        } else if (conv.suppress == 2) {
            if (a == o.s || a == o.S)
                replace = o.n;
            else if (a == o.b || a == o.B)
                replace = o.f;
            else if (a == o.bstar || a == o.Bstar)
                replace = o.fstar;
        }
        if (replace != a) {
            ++run.changes;
            operands_.count = 0;
            operands_.pushOperator(replace);
        }
        return writeTokens(buf, operands_);
    }
    if (a == o.Tf && count == 3 && operands_.at(0).kind == PDFToken::kName) {
        if (!convertType3Font(run, atom(operands_.at(0).text.c_str() + 1)))
            return false;
        return writeTokens(buf, operands_);
    }
    if (a == o.Do || a == o.sh) {
        const PDFToken& t = operands_.at(0);
        if (count != 2 || t.kind != PDFToken::kName)
            return writeTokens(buf, operands_);
        const ASAtom objName = atom(t.text.c_str() + 1);
        CosObj where = CosNewNull();
        CosObj obj = a == o.sh ? findNamed(run, "Shading", objName, &where)
                               : findXObject(run, objName, &where);
        const bool isForm = a == o.Do && isFormXObject(obj);
        const bool isMask = a == o.Do && isImageMaskXObject(obj);
        if (isMask) {
            const int fill = writeStencilFill(run);
            if (fill < 0)
                return false;
            if (fill > 0) {
                operands_.count = 0;
                return true;
            }
            return writeTokens(buf, operands_);
        }
        if (isForm) {
            if (conv.pending && !writePendingColors(run, conv.pending & 1, conv.pending & 2, 4095))
                return false;
            PDFTokenList saved(operands_);
            // A screened raster held as a form, or PostScript, is drawn as it is, as is a copy
            // this run made or a form it found needing nothing (both carry their plates).
            PDFXObject xobject(objName, obj);
            const bool drawnAsItIs = xobject.isRasterImageForm() || xobject.isPostScript();
            auto ours = [](CosObj form) {
                return CosObjGetType(pdfDictGet(form, "KRVSCMYK")) == CosArray;
            };
            CosObj copy = CosNewNull();
            const DocumentContextForm* asDocument = nullptr;
            const FormContext context = formContextAt(run);
            // The name holds the copy made for the document's state (drawings before this one
            // paint it): this drawing names the form's own copy beside it.
            bool besideDocumentCopy = false;
            if (drawnAsItIs || (context == FormContext::kAsDocument && ours(obj))) {
                // Drawn as it is: a copy of ours serves where the document's state is in force.
            } else if (context == FormContext::kAsDocument) {
                auto kept = documentContextForms_.find(obj.id);
                if (kept == documentContextForms_.end()) {
                    if (!convertForm(run, obj, objName, where, FormContext::kAsDocument))
                        return false;
                    kept = documentContextForms_.find(obj.id);
                }
                if (kept != documentContextForms_.end()) {
                    asDocument = &kept->second;
                    copy = asDocument->copy;
                }
            } else {
                const auto original = documentContextOriginals_.find(obj.id);
                if (original != documentContextOriginals_.end()) {
                    obj = original->second;
                    besideDocumentCopy = true;
                }
                copy = pdfDictGet(obj, "KRVSCMM");
                if (!ours(obj) && CosObjGetType(copy) != CosStream) {
                    if (!convertForm(run, obj, objName, where))
                        return false;
                    copy = pdfDictGet(obj, "KRVSCMM");
                }
            }
            if (CosObjGetType(copy) == CosStream && !CosObjEqual(copy, obj) &&
                CosObjGetType(where) == CosDict) {
                if (besideDocumentCopy)
                    saved.at(0).text =
                        std::string("/") + pdfNameString(nameBeside(where, objName, copy));
                else
                    putForPage(editPage_, where, objName, copy);
                ++run.changes;
            }
            if (paintsInTarget(obj))
                run.inTarget = true;
            CosObj used = pdfDictGet(CosObjGetType(copy) == CosStream ? copy : obj, "KRVSCMYK");
            if (run.plates && CosObjGetType(used) == CosArray && CosArrayLength(used) == 4) {
                for (int i = 0; i < 4; ++i) {
                    CosObj e = CosArrayGet(used, i);
                    if (CosObjGetType(e) == CosBoolean && CosBooleanValue(e))
                        run.plates[i] = 1;
                }
            } else if (run.plates && asDocument) {
                for (int i = 0; i < 4; ++i)
                    if (asDocument->plates[i])
                        run.plates[i] = 1;
            }
            operands_.count = 0;
            operands_.append(saved);
            return writeTokens(buf, operands_);
        }
        if (pdfIsDictOrStream(obj)) {
            // Images and shadings are converted by their own steps; they learn here how they
            // are painted.
            bool drop = false;
            if (!paintObject(run, obj, &drop))
                return false;
            if (drop) {
                ++run.changes;
                operands_.count = 0;
                return true;
            }
        }
        return writeTokens(buf, operands_);
    }
    return writeTokens(buf, operands_);
}

ASAtom CMMPage::nameBeside(CosObj dict, ASAtom name, CosObj value) {
    for (const PDFEntry& e : pdfEntries(dict))
        if (CosObjEqual(e.value, value))
            return CosNameValue(e.key);
    const char* text = pdfNameString(name);
    int counter = 1;
    const ASAtom key = pdfUniqueKey(dict, (std::string(text ? text : "X") + "_").c_str(), counter);
    putForPage(editPage_, dict, key, value);
    return key;
}

CosObj CMMPage::findXObject(StreamRun& run, ASAtom name, CosObj* where) {
    return findNamed(run, "XObject", name, where);
}

bool CMMPage::isFormXObject(CosObj obj) {
    return CosObjGetType(obj) == CosStream && pdfNameIs(pdfDictGet(obj, "Subtype"), "Form");
}

bool CMMPage::isImageMaskXObject(CosObj obj) {
    if (CosObjGetType(obj) != CosStream)
        return false;
    const CosObj mask = pdfDictGet(obj, "ImageMask");
    return CosObjGetType(mask) == CosBoolean && CosBooleanValue(mask);
}

// A pattern painted in a blending context converts as blended content does (the shading
// step reads the mark).
void CMMPage::markPatternBlending(StreamRun& run, ASAtom name) {
    CosObj where = CosNewNull();
    const CosObj pattern = findNamed(run, "Pattern", name, &where);
    if (!pdfIsDictOrStream(pattern))
        return;
    pdfDictPut(pattern, "KRVS_BM", CosNewBoolean(cos_, false, true));
    marked_.push_back(pattern);
}

// ---- Colour emission ----

void CMMPage::refreshBlack(StreamRun& run, int objectClass) {
    // The black-overprint decision depends on the object class: a black written for another
    // class is decided again.
    ConvState& conv = run.extras[0];
    if (!para_->blackOvp || para_->blackType == 4095 || conv.pending == 3 ||
        objectClass == objectClass_)
        return;
    PDFGState& state = run.stack.current();
    const ASFixed limit = toFixed(para_->blackLimit / 10000.0);
    int again = 0;
    if (state.color.fillSpace.isBlackValue(state.color.fill, limit))
        again |= 1;
    if (state.color.strokeSpace.isBlackValue(state.color.stroke, limit))
        again |= 2;
    conv.redecide |= again & ~conv.pending;
    conv.pending |= again;
}

int CMMPage::writeStencilFill(StreamRun& run) {
    ConvState& conv = run.extras[0];
    PDFGState& state = run.stack.current();
    refreshBlack(run, 64);
    if (conv.pending && !writePendingColors(run, true, conv.pending & 2, 64))
        return -1;
    if (run.plates)
        noteUsedPlates(run.plates, state.color.fillSpace, state.color.fill);
    if (conv.suppress & 1) {
        ++run.changes;
        return 1;
    }
    return 0;
}

bool CMMPage::writePendingColors(StreamRun& run, bool fill, bool stroke, int objectClass) {
    ConvState& conv = run.extras[0];
    PDFGState& state = run.stack.current();
    objectClass_ = objectClass;
    if (run.buffer.freeRoom() < 1001 && !run.buffer.flush())
        return false;
    const PDFColorState saved(state.color);
    bool changed = false;
    bool ok = true;
    // Overprint: both sides are decided, the pair goes out as a shared ExtGState when it differs
    // from the one in force.
    const bool blend = run.blended || state.ext.hasBlendMode();
    run.inkIntent = 4;
    run.fillMapping = SideMapping();
    run.strokeMapping = SideMapping();
    const bool fillStart = state.ext.fillOverprint, strokeStart = state.ext.strokeOverprint;
    run.fillOP = fillStart;
    run.strokeOP = strokeStart;
    run.fillBlack = run.strokeBlack = false;
    if (spotsMapped_) {
        if (fill && matchInkTable(run, false))
            changed = true;
        if (stroke && matchInkTable(run, true))
            changed = true;
    }
    // A Separation/DeviceN side is decided on the document's colorants before it is mapped;
    // a decision that left the state's value as it was is taken again on the mapped colour,
    // as is every other side's.
    auto separated = [&](bool side) {
        PDFCSpace& space = side ? state.color.strokeSpace : state.color.fillSpace;
        PDFCSpace underlying;
        if (space.kind() == PDFCSpace::kPattern)
            return space.components() > 0 && space.getAlternate(underlying) &&
                   underlying.components() == space.components() &&
                   underlying.IsSeparationOrDeviceN();
        return space.IsSeparationOrDeviceN();
    };
    run.fillReduced = run.strokeReduced = CosNewNull();
    if (fill && separated(false)) {
        run.fillOP = decideOverprint(run, false, &run.fillBlack, blend, objectClass);
        if (reduceDeviceN(run, false))
            changed = true;
    }
    if (stroke && separated(true)) {
        run.strokeOP = decideOverprint(run, true, &run.strokeBlack, blend, objectClass);
        if (reduceDeviceN(run, true))
            changed = true;
    }
    if (fill)
        mapSeparationColor(run, false);
    if (stroke)
        mapSeparationColor(run, true);
    // A side whose colour is not written keeps the overprint its colour went out with: decided
    // anew (under a blend mode set since, say) it would change how that colour prints, and a
    // later run, reading the pair, would write the colour again. Before a form's first pair
    // that overprint is not known.
    const bool pairKnown = !conv.formPair;
    if (!fill && pairKnown)
        run.fillOP = conv.writtenFillOP;
    else if (run.fillOP == fillStart)
        run.fillOP = decideOverprint(run, false, &run.fillBlack, blend, objectClass);
    if (!stroke && pairKnown)
        run.strokeOP = conv.writtenStrokeOP;
    else if (run.strokeOP == strokeStart)
        run.strokeOP = decideOverprint(run, true, &run.strokeBlack, blend, objectClass);
    ok = writeOverprintPair(run, run.fillOP, run.strokeOP);
    if (ok && fill)
        ok = writeColor(run, false, &changed);
    if (ok && stroke)
        ok = writeColor(run, true, &changed);
    if (changed)
        ++run.changes;
    // The intent an ink asks for; without a target, calibrated and ICC spaces take the set's
    // intent for them.
    int intent = run.inkIntent;
    if (intent == 4 && !target_) {
        auto calibrated = [](const PDFCSpace& s) {
            return s.kind() == PDFCSpace::kCalGray || s.kind() == PDFCSpace::kCalRGB ||
                   s.kind() == PDFCSpace::kLab || s.kind() == PDFCSpace::kICCBased;
        };
        if (fill && calibrated(saved.fillSpace))
            intent = para_->getIntent(state.color.fillSpace, false, false);
        else if (stroke && calibrated(saved.strokeSpace))
            intent = para_->getIntent(state.color.strokeSpace, false, false);
    }
    state.color.copy(saved);
    if (ok)
        ok = writeIntent(run, intent);
    conv.pending = conv.redecide = 0;
    return ok;
}

bool CMMPage::writeIntent(StreamRun& run, int intent) {
    ConvState& conv = run.extras[0];
    const PDFGState& state = run.stack.current();
    ASAtom wanted = ASAtomNull;
    const bool named = (intent >= 0 && intent <= 3) || (intent >= 6 && intent <= 8);
    if (!named) {
        // Back to the document's own intent once another was written; before that, the one
        // in force is the document's.
        if (conv.writtenIntent >= 0 && state.color.intent != ASAtomNull &&
            static_cast<int>(state.color.intent) != conv.writtenIntent)
            wanted = state.color.intent;
    } else {
        const ASAtom a = pdfIntentAtom(intent);
        const int inForce =
            conv.writtenIntent >= 0 ? conv.writtenIntent : static_cast<int>(state.color.intent);
        if (a != ASAtomNull && static_cast<int>(a) != inForce) {
            wanted = a;
            ++run.changes;
        }
    }
    const char* text = wanted != ASAtomNull ? pdfNameString(wanted) : nullptr;
    if (!text)
        return true;
    conv.writtenIntent = static_cast<int>(wanted);
    return run.buffer.Write("/") && run.buffer.Write(text) && run.buffer.Write(" ri\n");
}

void CMMPage::keepOverprintPlates(bool fromCMYK, const double* source, double* cmyk) {
    // Under overprint mode 1 a zero CMYK component leaves its plate alone: a plate the source
    // spared stays spared unless the conversion really puts ink there, and a plate the source
    // painted keeps a trace of ink so that it still knocks out.
    if (fromCMYK) {
        for (int i = 0; i < 4; ++i) {
            if (source[i] < 0.002) {
                if (cmyk[i] <= 0.02)
                    cmyk[i] = source[i];
            } else if (cmyk[i] < 0.002) {
                cmyk[i] = 0.002;
            }
        }
    } else if (cmyk[3] < 0.95) {
        // Other sources knock out every plate, as they would print.
        for (int i = 0; i < 4; ++i)
            cmyk[i] = std::max(cmyk[i], 0.002);
    }
}

ASAtom CMMPage::enterColorSpace(StreamRun& run, PDFCSpace& space, const char* prefix) {
    CosObj res =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    if (CosObjGetType(res) != CosDict)
        return ASAtomNull;
    CosObj dict = dictForPage(editPage_, res, atom("ColorSpace"), false);
    for (const PDFEntry& e : pdfEntries(dict))
        if (CosObjEqual(e.value, space.object()))
            return CosNameValue(e.key);
    int counter = 1;
    const ASAtom key = pdfUniqueKey(dict, prefix, counter);
    putForPage(editPage_, dict, key, space.object());
    return key;
}

CosObj CMMPage::patternSpaceOver(PDFCSpace& base) {
    for (const PatternOver& p : patternSpaces_)
        if (p.kind == base.kind() && (base.isDevice() || CosObjEqual(p.base, base.object())))
            return p.pattern;
    CosObj made = CosNewArray(cos_, true, 2);
    CosArrayPut(made, 0, CosNewName(cos_, false, atom("Pattern")));
    const char* device = base.kind() == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                         : base.kind() == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                : "DeviceGray";
    CosArrayPut(made, 1, base.isDevice() ? CosNewName(cos_, false, atom(device)) : base.object());
    patternSpaces_.push_back({base.kind(), base.object(), made});
    return made;
}

bool CMMPage::mapSeparationColor(StreamRun& run, bool stroke) {
    PDFGState& state = run.stack.current();
    PDFCSpace& side = stroke ? state.color.strokeSpace : state.color.fillSpace;
    ASFixed* values = stroke ? state.color.stroke : state.color.fill;
    SideMapping& mapping = stroke ? run.strokeMapping : run.fillMapping;
    mapping = SideMapping();
    if (!target_ || !apply_)
        return false;
    int n = std::min(side.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // An uncoloured pattern's colour is mapped in its underlying space and painted through a
    // Pattern space over the result.
    PDFCSpace space(side);
    const bool pattern = side.kind() == PDFCSpace::kPattern;
    if (pattern) {
        PDFCSpace underlying;
        if (n == 0 || !side.getAlternate(underlying) || underlying.components() != n)
            return false;
        if (!underlying.isDevice())
            underlying.setName(ASAtomNull);
        space.CopyFrom(underlying);
    }
    if (!space.IsSeparationOrDeviceN())
        return false;
    // A pattern's underlying space is asked afresh each time.
    SeparationMemo* memo =
        pattern ? nullptr : &separationMemo(space, writtenIntentNumber(run.extras[0]));
    auto ask = [&](int8_t SeparationMemo::*field, auto question) {
        return SeparationMemo::answer(memo, field, question);
    };
    if (ask(&SeparationMemo::allNone, [&] { return space.isAllNone(); }))
        return false;
    // Spaces of process colorants alone stay on their plates (the colour rules make them
    // CMYK); an overprinting black goes onto the kept black as it is.
    const bool overprint = stroke ? run.strokeOP : run.fillOP;
    const bool blackFlag = stroke ? run.strokeBlack : run.fillBlack;
    if ((overprint && blackFlag && blackSeparation_ && space.kind() == PDFCSpace::kSeparation &&
         ask(&SeparationMemo::blackOnly, [&] { return space.isBlackOnly(); })) ||
        (ask(&SeparationMemo::process, [&] { return space.isProcess(); }) &&
         ask(&SeparationMemo::noDuplicates, [&] { return space.countDuplicateColorants() == 0; })))
        return false;
    double v[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; i < n; ++i)
        v[i] = fx(values[i]);
    const int before = space.components();
    // A plan made afresh unless the memo holds one.
    std::unique_ptr<ColorantPlan> fresh;
    ColorantPlan* planned = nullptr;
    auto plans = [&] {
        if (memo && memo->planned >= 0) {
            planned = memo->plan.get();
            return memo->planned == 1;
        }
        fresh = std::make_unique<ColorantPlan>();
        planned = fresh.get();
        const int count = info_ ? info_->count() : 0, errors = info_ ? info_->errors() : 0,
                  warnings = info_ ? info_->warnings() : 0;
        const bool ok = planColorants(space, writtenIntentNumber(run.extras[0]), false, *fresh);
        if (memo && (!info_ || (info_->count() == count && info_->errors() == errors &&
                                info_->warnings() == warnings))) {
            memo->planned = ok ? 1 : 0;
            memo->plan = std::move(fresh);
        }
        return ok;
    };
    if (para_->allMap &&
        ask(&SeparationMemo::allSeparation, [&] { return space.isAllSeparation(); })) {
        const double t = v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = t;
    } else if (plans() && planned->mode != 0) {
        ColorantPlan& plan = *planned;
        // The process plates the source paints.
        int plates = 0;
        ASAtom names[PDFCSpace::kMaxComponents];
        if (SeparationMemo::colorants(memo, space, names))
            for (int i = 0; i < n; ++i)
                for (int p = 0; p < 4; ++p)
                    if (v[i] > 0.0019 && names[i] == atom(kProcessNames[p]))
                        plates |= 1 << p;
        double out[PDFCSpace::kMaxComponents] = {};
        const bool done = plan.labSpots
                              ? convertPlanned(plan, v, out)
                              : convertColor(plan.classes, plan.components, plan.mode,
                                             plan.alternate, plan.function.get(), v, out);
        if (!done)
            return false;
        mapping.inkConverted = plan.labSpots;
        space.CopyFrom(plan.space);
        n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
        for (int i = 0; i < n; ++i)
            v[i] = space.isLab() ? out[i] : std::clamp(out[i], 0.0, 1.0);
        // Converted whole into CMYK under overprint mode 1, it still knocks out the process
        // plates it painted: a zero would leave them to show through.
        if (plan.mode == 1 && before > 1 && isCMYKDevice(space) &&
            para_->targetCS != PDFCSpace::kDeviceGray &&
            (stroke ? state.ext.strokeOverprint : state.ext.fillOverprint) &&
            state.ext.overprintMode == 1)
            for (int p = 0; p < 4; ++p)
                if (plates & (1 << p))
                    v[p] = std::max(v[p], 0.002);
    } else {
        return false;
    }
    n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    if (pattern) {
        side.read(ASAtomNull, patternSpaceOver(space));
        side.setComponents(n);
    } else {
        side.CopyFrom(space);
    }
    for (int i = 0; i < n; ++i)
        values[i] = toFixed(v[i]);
    mapping.mapped = true;
    mapping.fromOne = before == 1;
    return true;
}

CMMPage::SeparationMemo& CMMPage::separationMemo(PDFCSpace& space, int intent) {
    const ASUns64 id = space.object().id;
    for (const std::unique_ptr<SeparationMemo>& m : separationMemos_)
        if (m->id == id && m->name == space.name() && m->kind == space.kind() &&
            m->components == space.components() && m->intent == intent)
            return *m;
    auto m = std::make_unique<SeparationMemo>();
    m->id = id;
    m->name = space.name();
    m->kind = space.kind();
    m->components = space.components();
    m->intent = intent;
    separationMemos_.push_back(std::move(m));
    return *separationMemos_.back();
}

bool CMMPage::writeColor(StreamRun& run, bool stroke, bool* changed) {
    PDFGState& state = run.stack.current();
    ConvState& conv = run.extras[0];
    PDFCSpace space(stroke ? state.color.strokeSpace : state.color.fillSpace);
    const ASFixed* src = stroke ? state.color.stroke : state.color.fill;
    const ASAtom patternName = stroke ? state.color.strokePattern : state.color.fillPattern;
    const bool overprint = stroke ? run.strokeOP : run.fillOP;
    const int opm = state.ext.overprintMode;
    double v[PDFCSpace::kMaxComponents] = {};
    int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    for (int i = 0; i < n; ++i)
        v[i] = fx(src[i]);
    bool change = false;

    // An uncoloured pattern's colour is a colour of its underlying space: the rules and the
    // conversion apply to that space, and a colour that changed space is painted through a
    // Pattern space over its new one.
    PDFCSpace patternSpace;
    PDFCSpace underlying;
    bool underPattern = false;
    if (space.kind() == PDFCSpace::kPattern && n > 0 && space.getAlternate(underlying) &&
        underlying.components() == n && underlying.kind() != PDFCSpace::kPattern &&
        underlying.kind() != PDFCSpace::kUnset) {
        patternSpace.CopyFrom(space);
        if (!underlying.isDevice())
            underlying.setName(ASAtomNull);
        space.CopyFrom(underlying);
        underPattern = true;
    }
    const int sourceFamily = processFamily(space);

    // 1. A default colour space stands for the device space.
    if (PDFCSpace* def = getDefaultSpace(space))
        space.CopyFrom(*def);

    // What the mapping of a Separation/DeviceN side did (mapSeparationColor).
    const CMMPage::SideMapping& mapping = stroke ? run.strokeMapping : run.fillMapping;
    const bool blackFlag = stroke ? run.strokeBlack : run.fillBlack;
    const bool mappedFromOne = mapping.mapped && mapping.fromOne;
    const bool inkConverted = mapping.inkConverted;
    if (mapping.mapped)
        change = true;
    const bool keptBlack = overprint && blackFlag && blackSeparation_ &&
                           space.kind() == PDFCSpace::kSeparation && space.isBlackOnly();

    // Neutral colours and CMYK rules.
    const bool blend = run.blended || state.ext.hasBlendMode();
    const double neutral = neutralGray(space, v, n, blend, writtenIntentNumber(conv), inkConverted);
    if (neutral >= 0) {
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = neutral;
        if (!(target_ && target_->kind() == PDFCSpace::kDeviceGray) && overprint &&
            para_->ovpGray) {
            space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            v[0] = v[1] = v[2] = 0;
            v[3] = 1 - neutral;
        }
        change = true;
    }
    if (space.kind() == PDFCSpace::kDeviceGray && overprint && para_->ovpGray &&
        (!target_ || (!target_->isGray() && !target_->isRGB()))) {
        const double k = 1 - v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = k;
        change = true;
    }
    // A black-only spot goes through the gray profile when the set gives one.
    if (space.IsSeparationOrDeviceN() && space.components() == 1 && space.isBlackOnly() &&
        para_->profileUse[CmmPara::kGrayGraphic] && para_->profileNameOf(CmmPara::kGrayGraphic) &&
        (!overprint || para_->ovpCMM)) {
        const double t = v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = 1 - t;
        change = true;
    }
    // Separations of process colorants are CMYK; an overprinting black separation is already
    // what the black rule below would make of it.
    if (!keptBlack && space.IsSeparationOrDeviceN() && space.isProcess() &&
        space.countDuplicateColorants() == 0) {
        int idx[4];
        if (space.getProcessIndices(idx, false)) {
            double cmyk[4] = {0, 0, 0, 0};
            int colorants = 0;
            for (int p = 0; p < 4; ++p)
                if (idx[p] >= 0) {
                    cmyk[p] = v[idx[p]];
                    ++colorants;
                }
            // Overprinting, a Separation/DeviceN paints its zero colorants too (they knock out)
            // while DeviceCMYK under overprint mode 1 leaves zeros alone and under mode 0
            // knocks out absent plates: it becomes CMYK only where that paints the same plates,
            // or where the CMYK profile converts overprinting colours anyway.
            const char* cmykProfile = para_->profileNameOf(CmmPara::kCMYKGraphic);
            const bool overprintConverts = para_->ovpCMM &&
                                           para_->profileUse[CmmPara::kCMYKGraphic] &&
                                           cmykProfile && *cmykProfile &&
                                           (para_->grayGraUseCMYK || !space.isBlackOnly());
            bool anyLow = false, allLow = true;
            for (int i = 0; i < n; ++i) {
                anyLow = anyLow || v[i] < 1.0 / 256;
                allLow = allLow && v[i] < 1.0 / 256;
            }
            bool becomesCMYK = true;
            if (overprint && opm == 1)
                becomesCMYK = !(anyLow && (allLow || !overprintConverts));
            else if (overprint && !overprintConverts)
                becomesCMYK = colorants == 4;
            if (becomesCMYK) {
                space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                std::copy(cmyk, cmyk + 4, v);
                change = true;
            }
        }
    }
    // An ICC black of a set that ignores grays is a plain CMYK black.
    if (space.kind() == PDFCSpace::kICCBased && space.components() == 4 && v[0] == 0 && v[1] == 0 &&
        v[2] == 0 && !para_->grayGraUseCMYK && para_->ignoreGray) {
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        change = true;
    }
    if (target_ && isCMYKDevice(space) && v[0] == 0 && v[1] == 0 && v[2] == 0 &&
        ((target_->kind() == PDFCSpace::kDeviceGray && !para_->grayGraUseCMYK) ||
         (para_->profileUse[CmmPara::kGrayGraphic] && para_->profileNameOf(CmmPara::kGrayGraphic) &&
          (!overprint || opm != 1 || para_->ovpCMM)))) {
        const double k = v[3];
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = 1 - k;
        change = true;
    }
    if (isCMYKDevice(space) && !(v[0] == 1 && v[1] == 1 && v[2] == 1 && v[3] == 1)) {
        const double e = para_->cmykDelta / 10000.0;
        if (para_->toGrayCMYK && v[3] == 0 && std::fabs(v[1] - v[0]) <= e &&
            std::fabs(v[2] - v[0]) <= e) {
            v[3] = v[0];
            v[0] = v[1] = v[2] = 0;
            change = true;
        } else if (para_->blackCMY && v[0] == 1 && v[1] == 1 && v[2] == 1) {
            v[0] = v[1] = v[2] = 0;
            v[3] = 1;
            change = true;
        } else if (para_->fatBlack && v[3] == 1 && v[0] > 0 && v[1] > 0 && v[2] > 0 &&
                   std::fabs(v[1] - v[0]) <= e && std::fabs(v[2] - v[0]) <= e) {
            v[0] = v[1] = v[2] = 0;
            change = true;
        }
    }

    // Conversion through the transform.
    bool convert = target_ && apply_ && !inkConverted && space.kind() != PDFCSpace::kPattern &&
                   !space.IsSeparationOrDeviceN() && space.kind() != PDFCSpace::kIndexed &&
                   space.kind() != PDFCSpace::kUnset;
    if (convert && target_->kind() == PDFCSpace::kDeviceRGB) {
        if (para_->grayGraUseCMYK && para_->toGrayRGB && space.kind() == PDFCSpace::kDeviceGray) {
            space.setDeviceSpace(PDFCSpace::kDeviceRGB);
            v[1] = v[2] = v[0];
            convert = false;
            change = true;
        }
    } else if (convert && target_->kind() != PDFCSpace::kDeviceGray && !target_->isLab()) {
        // Kept black is black however it overprints.
        const bool keptGrayBlack = keepGray_ && isCMYKDevice(space) && v[3] > 0.99;
        if (overprint && isCMYKDevice(space) && !keptGrayBlack && opm == 1 && !para_->ovpCMM &&
            (v[0] == 0 || v[1] == 0 || v[2] == 0 || v[3] == 0)) {
            convert = false;
        } else if (para_->grayGraUseCMYK) {
            if (para_->profileUse[CmmPara::kLab]) {
                bool small = true;
                for (int i = 0; i < n; ++i)
                    small = small && v[i] <= 0.01;
                convert = !small;
            }
        } else if (isCMYKDevice(space)) {
            const char* name = para_->profileNameOf(CmmPara::kCMYKGraphic);
            const bool maxDot = name && std::strstr(name, "MaxDot");
            if (v[0] <= 0.01 && v[1] <= 0.01 && v[2] <= 0.01)
                convert = false;
            else if (v[3] >= 0.99 && v[0] + v[1] + v[2] < 2 && para_->kisKGra == 0 && !maxDot)
                convert = false;
        }
    }
    bool converted = false;
    if (convert) {
        bool throughCMYK = false;
        const int intentNumber = writtenIntentNumber(conv);
        const int t = findTransform(space, intentNumber, false, true, &throughCMYK, true);
        if (t >= 0) {
            double in[PDFCSpace::kMaxComponents] = {};
            std::copy(v, v + n, in);
            if (throughCMYK && space.kind() == PDFCSpace::kDeviceGray) {
                in[3] = 1 - v[0];
                in[0] = in[1] = in[2] = 0;
            }
            double out[PDFCSpace::kMaxComponents] = {};
            const bool fromCMYK = isCMYKDevice(space);
            if (convertColor(t, in, out)) {
                space.CopyFrom(*target_);
                n = space.components();
                for (int i = 0; i < n; ++i)
                    v[i] = target_->isLab() ? out[i] : std::clamp(out[i], 0.0, 1.0);
                if (overprint && opm == 1 && isCMYKDevice(*target_))
                    keepOverprintPlates(fromCMYK, in, v);
                change = true;
                converted = true;
            }
        }
    }
    // A DeviceN of process colorants beside spots that stay, over a CMYK alternate: its process
    // values convert in place as CMYK colours do; the spots and the space stay.
    if (!converted && target_ && apply_ && !inkConverted && space.kind() == PDFCSpace::kDeviceN &&
        target_->kind() == PDFCSpace::kDeviceCMYK) {
        const int intentNumber = writtenIntentNumber(conv);
        int at[4];
        const int t =
            findTransform(space, intentNumber, false, true, nullptr, true, nullptr, 0, nullptr, at);
        if (t >= 0 && at[0] >= 0) {
            double cmyk[PDFCSpace::kMaxComponents] = {}, out[PDFCSpace::kMaxComponents] = {};
            for (int p = 0; p < 4; ++p)
                cmyk[p] = at[p] >= 0 && at[p] < n ? v[at[p]] : 0;
            if (convertColor(t, cmyk, out)) {
                for (int p = 0; p < 4; ++p)
                    if (at[p] >= 0 && at[p] < n)
                        v[at[p]] = std::clamp(out[p], 0.0, 1.0);
                change = true;
                converted = true;
            }
        }
    }
    // A spot mapped onto gray that no profile converted prints on Black.
    if (!converted && change && mappedFromOne && space.kind() == PDFCSpace::kDeviceGray &&
        para_->profileUse[CmmPara::kGrayGraphic] && target_ &&
        target_->kind() != PDFCSpace::kDeviceGray) {
        const double k = 1 - v[0];
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        v[0] = v[1] = v[2] = 0;
        v[3] = k;
        n = 4;
    }
    // Splits: the colorant map's inks replace the colorants they map. An overprinting CMYK
    // colour under overprint mode 1 keeps to the plates it paints.
    if (!splits_.empty() && space.kind() != PDFCSpace::kPattern &&
        space.kind() != PDFCSpace::kUnset) {
        int mask = 15;
        const bool sideOP = stroke ? state.ext.strokeOverprint : state.ext.fillOverprint;
        // Every CMYK colour overprints under a black-overprint limit near zero: it too keeps
        // to its plates. A pattern's colour paints its cells whole.
        const bool allOverprint = para_->blackOvp && para_->blackLimit < 150;
        if (isCMYKDevice(space) && !underPattern && ((sideOP && opm == 1) || allOverprint)) {
            mask = 0;
            for (int p = 0; p < 4; ++p)
                if (v[p] > 0)
                    mask |= 1 << p;
            if (mask == 0)
                mask = keepGray_ || overprint ? 0 : 15;
        }
        if (CSSplit* split = mask ? findSplit(space, mask, v) : nullptr) {
            split->convertValues(v, v);
            space.CopyFrom(*split->finalTarget());
            n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
            change = true;
        }
    }
    // A black that overprints goes onto the Black plate alone, whatever the overprint mode.
    if (overprint && blackFlag && blackSeparation_) {
        if (isCMYKDevice(space) && v[0] <= 0.005 && v[1] <= 0.005 && v[2] <= 0.005 &&
            !(v[3] > 0.005 && opm == 1)) {
            const double k = v[3];
            space.CopyFrom(*blackSeparation_);
            v[0] = k;
            change = true;
        } else if (space.kind() == PDFCSpace::kDeviceN && space.components() > 1) {
            // Its black component: the kept black's own ink (the colour table's black after a
            // split), else Black.
            ASAtom kept = ASAtomNull;
            int b = blackSeparation_->getColorants(&kept) ? space.colorantIndex(kept) : -1;
            if (b < 0)
                b = space.colorantIndex(atom("Black"));
            if (b >= 0) {
                const double k = v[b];
                space.CopyFrom(*blackSeparation_);
                v[0] = k;
                change = true;
            }
        }
    }
    if (target_ && target_->kind() == PDFCSpace::kDeviceGray && isCMYKDevice(space) && v[0] == 0 &&
        v[1] == 0 && v[2] == 0) {
        const double k = v[3];
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        v[0] = 1 - k;
        change = true;
    }
    // A colour left in a default space is written in the device space that default stands for.
    if (defaultCMYK_ && space.kind() == defaultCMYK_->kind() && space.isEqual(*defaultCMYK_))
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    else if (defaultRGB_ && space.kind() == defaultRGB_->kind() && space.isEqual(*defaultRGB_))
        space.setDeviceSpace(PDFCSpace::kDeviceRGB);
    else if (defaultGray_ && space.kind() == defaultGray_->kind() && space.isEqual(*defaultGray_))
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
    // A DeviceN with None colorants paints only its real ones: its companion space (installed
    // beside it by the colour-space step) or a reduced copy carries them.
    if (space.kind() == PDFCSpace::kDeviceN && !space.isAllNone() &&
        space.countNoneColorants() > 0) {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (space.getColorants(names)) {
            const ASAtom none = atom("None");
            int first = -1, kept = 0;
            double real[PDFCSpace::kMaxComponents] = {};
            for (int i = 0; i < n; ++i)
                if (names[i] != none) {
                    if (first < 0)
                        first = i;
                    real[kept++] = v[i];
                }
            PDFCSpace reduced;
            const char* base = pdfNameString(space.name());
            if (base && space.name() != 0xFFFF) {
                char text[300];
                std::snprintf(text, sizeof text, "%s_S%d", base, first);
                CosObj where = CosNewNull();
                CosObj held = findNamed(run, "ColorSpace", atom(text), &where);
                if (CosObjGetType(held) != CosNull)
                    reduced.read(atom(text), held);
            }
            if (reduced.components() != kept) {
                reduced.CopyFrom(space);
                reduced.setName(ASAtomNull);
                reduced.removeNoneColorants(cos_);
            }
            if (reduced.IsSeparationOrDeviceN() && reduced.components() == kept) {
                space.CopyFrom(reduced);
                std::copy(real, real + kept, v);
                change = true;
            }
        }
    }
    n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // Minimum dot: tints below it print nothing, lights above its complement print white.
    const double dot = para_->forceZero / 10000.0;
    if (dot > 0 && !(overprint && isCMYKDevice(space) && opm == 1)) {
        for (int i = 0; i < n; ++i) {
            if ((space.IsSeparationOrDeviceN() || space.isCMYK()) && v[i] < dot && v[i] != 0) {
                v[i] = 0;
                change = true;
            } else if ((space.isGray() || space.isRGB()) && v[i] > 1 - dot && v[i] != 1) {
                v[i] = 1;
                change = true;
            }
        }
    }
    // Tint scale: the press's spots and process inks print lighter by the set's factor.
    const double scale = para_->spotTintScale / 10000.0;
    if (scale < 0.99 && (space.isCMYK() || (space.IsSeparationOrDeviceN() &&
                                            !space.isSingleColorant("ProofColor")))) {
        for (int i = 0; i < n; ++i)
            v[i] *= scale;
        change = true;
    }
    ASFixed written[PDFCSpace::kMaxComponents];
    for (int i = 0; i < n; ++i)
        written[i] = toFixed(v[i]);
    if (run.plates)
        noteUsedPlates(run.plates, space, written);

    // Invisible colours: nothing of them may reach a plate.
    const int sideBit = stroke ? 2 : 1;
    bool suppressed = false;
    const bool dropsProcess = para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
                              (space.isCMYK() || space.isRGB() || space.isLab() || space.isGray());
    const bool allNone = space.IsSeparationOrDeviceN() && space.isAllNone();
    const bool invisible =
        dropsProcess || allNone || (para_->allDelete && space.isAllSeparation());
    if (invisible) {
        // Nothing of it may reach a plate. Knocking out, it is painted white; overprinting, it
        // is not painted at all, or, as a black that overprints, painted on the kept black at
        // tint 0. A space whose colorants were all mapped away says which it is; otherwise it
        // knocks out only where white knocks out.
        bool on = overprint;
        if (allNone) {
            const int mapped = space.getMapped();
            if (mapped == 1 || mapped == 2)
                on = mapped == 1;
            else
                on = overprint || !(run.whiteKO && !keepGray_ && !mapping.mapped);
        }
        suppressed = on && !blackFlag;
        if (on && blackFlag && blackSeparation_) {
            space.CopyFrom(*blackSeparation_);
            written[0] = 0;
        } else {
            space.setDeviceSpace(PDFCSpace::kDeviceGray);
            written[0] = 0x10000;
        }
        n = 1;
        change = true;
    }
    if (suppressed)
        conv.suppress |= sideBit;
    else
        conv.suppress &= ~sideBit;

    // Whether the colour now paints in the target's space: converted into it, or moved into
    // its family by a rule or the ink mapping. A colour left in its own space (an RGB that
    // the set does not convert) does not; a coloured pattern paints in what its own step
    // makes of it.
    // A colour left in another process family than the target's (gray aside, which blends as
    // black) is what a group moved to the target's space would draw otherwise.
    if (target_ && apply_) {
        const int targetFamily = processFamily(*target_);
        const int family = processFamily(space);
        if (!run.inTarget)
            run.inTarget =
                converted || (family == targetFamily && (sourceFamily != family || mapping.mapped));
        if (space.kind() == PDFCSpace::kPattern && !underPattern && patternName != ASAtomNull)
            notePatternPainting(run, patternName);
        if (!converted && family > 1 && family != targetFamily)
            run.keptForeign = true;
    }

    if (underPattern) {
        const bool same = space.kind() == underlying.kind() &&
                          (space.isDevice() || CosObjEqual(space.object(), underlying.object()));
        if (same) {
            space.CopyFrom(patternSpace);
        } else {
            space.read(ASAtomNull, patternSpaceOver(space));
            change = true;
        }
        space.setComponents(n);
    }

    // An unnamed non-device result space gets a resource name.
    ASAtom csName = space.name();
    if (!space.isDevice() && (space.kind() != PDFCSpace::kPattern || underPattern) &&
        space.kind() != PDFCSpace::kUnset && (csName == ASAtomNull || csName == 0xFFFF)) {
        // A reduced DeviceN still written takes a name made from its source's.
        const CosObj reduced = stroke ? run.strokeReduced : run.fillReduced;
        const std::string& key = stroke ? run.strokeReducedKey : run.fillReducedKey;
        csName = CosObjGetType(reduced) != CosNull && CosObjEqual(reduced, space.object())
                     ? enterColorSpace(run, space, key.c_str())
                     : enterColorSpace(run, space);
    }

    if (blackSeparation_ && csName == blackSeparation_->name())
        run.usedBlack = true;
    if (allSeparation_ && csName == allSeparation_->name())
        run.usedAll = true;
    PDFContentBuf& buf = run.buffer;
    bool ok = true;
    std::string line;
    const bool device = space.isDevice();
    if (!device && space.kind() != PDFCSpace::kUnset && csName != ASAtomNull) {
        writtenSpaces_.insert(csName);
        if (run.sharedForm)
            sharedFormSpaces_.insert(csName);
        const char* text = pdfNameString(csName);
        line = std::string("/") + (text ? text : "") + (stroke ? " CS " : " cs ");
        ok = buf.Write(line.c_str());
    }
    for (int i = 0; ok && i < n && space.kind() != PDFCSpace::kUnset; ++i)
        ok = buf.putFixed(written[i], 3) && buf.Write(" ");
    if (ok && space.kind() == PDFCSpace::kPattern && patternName != ASAtomNull) {
        const char* text = pdfNameString(patternName);
        ok = buf.Write("/") && buf.Write(text ? text : "") && buf.Write(" ");
    }
    if (ok) {
        switch (space.kind()) {
        case PDFCSpace::kDeviceCMYK:
            ok = buf.Write(stroke ? "K\n" : "k\n");
            break;
        case PDFCSpace::kDeviceRGB:
            ok = buf.Write(stroke ? "RG\n" : "rg\n");
            break;
        case PDFCSpace::kDeviceGray:
            ok = buf.Write(stroke ? "G\n" : "g\n");
            break;
        case PDFCSpace::kUnset:
            break;
        default:
            if (n > 0 || patternName != ASAtomNull)
                ok = buf.Write(stroke ? "SCN\n" : "scn\n");
            break;
        }
    }
    if (!run.visible && !suppressed) {
        if (space.IsSeparationOrDeviceN() && space.isAllSeparation()) {
            // Registration colour alone marks no content of the page.
        } else if (space.isCMYK() || space.IsSeparationOrDeviceN()) {
            for (int i = 0; i < n; ++i)
                if (written[i] >= toFixed(0.01))
                    run.visible = true;
        } else if (space.isRGB() || space.isGray()) {
            for (int i = 0; i < n; ++i)
                if (written[i] <= toFixed(0.99))
                    run.visible = true;
        } else if (space.kind() != PDFCSpace::kUnset) {
            run.visible = true;
        }
    }
    if (change)
        *changed = true;
    return ok;
}

void CMMPage::noteUsedPlates(uint8_t* plates, PDFCSpace& space, const ASFixed* values) {
    if (!plates || (plates[0] && plates[1] && plates[2] && plates[3]))
        return;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        for (int i = 0; i < 4; ++i)
            if (!values || values[i] > 0)
                plates[i] = 1;
        break;
    case PDFCSpace::kDeviceGray:
        if (!values || values[0] < 0x10000)
            plates[3] = 1;
        break;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        int idx[4];
        if (space.getProcessIndices(idx, false))
            for (int p = 0; p < 4; ++p)
                if (idx[p] >= 0 && (!values || values[idx[p]] > 0))
                    plates[p] = 1;
        break;
    }
    case PDFCSpace::kUnset:
    case PDFCSpace::kPattern:
        break;
    default:
        for (int i = 0; i < 4; ++i)
            plates[i] = 1;
        break;
    }
}

// ---- Overprint decisions ----

int CMMPage::inkOverprint(const char* name) const {
    const SColor* ink = inks_ && name ? inks_->find(name) : nullptr;
    if (!ink)
        return -1;
    const int setting = ink->getOverprint();
    return setting == 0 || setting == 1 ? setting : -1;
}

bool CMMPage::isBlackColorant(ASAtom name) const {
    if (name == ASAtomNull)
        return false;
    if (name == atom("Black"))
        return true;
    const ColorantMapEntry* mapped =
        para_ && para_->colorantMap ? para_->colorantMap->find("Black") : nullptr;
    const char* ink = mapped && mapped->target ? mapped->target->getName() : nullptr;
    return ink && *ink && std::strcmp(ink, "None") != 0 && name == atom(ink);
}

bool CMMPage::reduceDeviceN(StreamRun& run, bool stroke) {
    PDFGState& state = run.stack.current();
    PDFCSpace& space = stroke ? state.color.strokeSpace : state.color.fillSpace;
    ASFixed* values = stroke ? state.color.stroke : state.color.fill;
    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    if (space.kind() != PDFCSpace::kDeviceN || n < 2 || n > 32)
        return false;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return false;
    // Overprinting paints a DeviceN's zero colorants too (overprint mode 1 spares only
    // DeviceCMYK zeros): they go when a kept ink overprints and none knocks out.
    const ASAtom none = atom("None");
    const double limit = para_->blackLimit / 10000.0 - 0.001;
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    uint32_t dropped = 0;
    bool overprints = false, knocksOut = false;
    for (int i = 0; i < n; ++i) {
        if (values[i] <= 0 || names[i] == none) {
            drop[i] = 1;
            dropped |= 1u << i;
            continue;
        }
        const int setting = inkOverprint(ASAtomGetString(names[i]));
        const bool black = isBlackColorant(names[i]);
        if (black && para_->blackOvp && fx(values[i]) >= limit)
            overprints = true;
        else if (setting == 0)
            overprints = true;
        if (setting == 1 || (black && para_->grayKO))
            knocksOut = true;
    }
    if (!overprints || knocksOut || dropped == 0 || dropped == (1u << n) - 1)
        return false;
    PDFCSpace* reduced = nullptr;
    for (const ReducedSpace& r : reducedSpaces_)
        if (r.dropped == dropped && CosObjEqual(r.source, space.object()))
            reduced = r.space.get();
    if (!reduced) {
        auto made = std::make_unique<PDFCSpace>(space);
        made->setName(ASAtomNull);
        if (!pdfTry([&] { made->removeColorants(cos_, drop); }) ||
            made->components() != n - std::popcount(dropped))
            return false;
        reducedSpaces_.push_back({space.object(), dropped, std::move(made)});
        reduced = reducedSpaces_.back().space.get();
    }
    // Named when it is written, found by value in the resources in force or entered under a
    // name made from the source's: later rules may still map, split or drop it.
    CosObj res =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    if (CosObjGetType(res) != CosDict)
        return false;
    const char* base = pdfNameString(space.name());
    (stroke ? run.strokeReducedKey : run.fillReducedKey) =
        base && space.name() != 0xFFFF ? base : "csr";
    (stroke ? run.strokeReduced : run.fillReduced) = reduced->object();
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (!drop[i])
            values[kept++] = values[i];
    space.CopyFrom(*reduced);
    space.setName(ASAtomNull);
    return true;
}

bool CMMPage::decideOverprint(StreamRun& run, bool stroke, bool* blackFlag, bool blend,
                              int objectClass) {
    PDFGState& state = run.stack.current();
    *blackFlag = false;
    const double limit = para_->blackLimit / 10000.0 - 0.001;
    const int type = para_->blackType;
    const bool typeMatch = type == 4095 || (!stroke && (objectClass & type & ~4) != 0) ||
                           (stroke && (type & 4) != 0 && (objectClass & 4) != 0);
    const bool start = stroke ? state.ext.strokeOverprint : state.ext.fillOverprint;
    if (blend || run.trapped)
        return start;
    PDFCSpace space(stroke ? state.color.strokeSpace : state.color.fillSpace);
    const ASFixed* src = stroke ? state.color.stroke : state.color.fill;
    int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // An uncoloured pattern's colour is decided in its underlying space.
    PDFCSpace underlying;
    if (space.kind() == PDFCSpace::kPattern && n > 0 && space.getAlternate(underlying) &&
        underlying.components() == n && underlying.kind() != PDFCSpace::kPattern)
        space.CopyFrom(underlying);
    double v[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; i < n; ++i)
        v[i] = fx(src[i]);
    // The colour as the colorant map prints it: the inks it is split into decide.
    if (!splits_.empty() && space.kind() != PDFCSpace::kPattern &&
        space.kind() != PDFCSpace::kUnset) {
        CSSplit* split = findSplit(space, 15, v);
        if (split && split->finalTarget()) {
            split->convertValues(v, v);
            space.CopyFrom(*split->finalTarget());
            n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
        }
    }
    auto zero = [](double x) { return x <= 0.0019; };
    // A side mapped from its document colorants does not knock out as white.
    const bool whiteKO = run.whiteKO && !keepGray_ &&
                         !(stroke ? run.strokeMapping.mapped : run.fillMapping.mapped);
    const bool blackOvp = para_->blackOvp && typeMatch;
    if (space.IsSeparationOrDeviceN()) {
        // The space's answers come from the page's memo of it.
        SeparationMemo* memo = &separationMemo(space, writtenIntentNumber(run.extras[0]));
        auto ask = [&](int8_t SeparationMemo::*field, auto question) {
            return SeparationMemo::answer(memo, field, question);
        };
        auto allNone = [&] {
            return ask(&SeparationMemo::allNone, [&] { return space.isAllNone(); });
        };
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!SeparationMemo::colorants(memo, space, names))
            return start;
        // The colour table's black ink is black too: the colour went through its split.
        const ASAtom none = atom("None");
        bool black[PDFCSpace::kMaxComponents] = {};
        int blacks = 0, others = 0;
        bool hasBlack = false;
        for (int i = 0; i < n; ++i) {
            black[i] = isBlackColorant(names[i]);
            hasBlack = hasBlack || black[i];
            if (v[i] <= 0)
                continue;
            if (black[i])
                ++blacks;
            else if (names[i] != none)
                ++others;
        }
        bool result = start;
        if (others > 0)
            result = start && !para_->colorKO;
        else if (blacks > 0)
            result = start && !para_->grayKO;
        if (blackOvp) {
            if (limit <= 0.0019) {
                if (hasBlack) {
                    *blackFlag = true;
                    return true;
                }
            } else {
                int first = -1;
                for (int i = 0; i < n && first < 0; ++i)
                    if (names[i] != none && (v[i] > 0 || black[i]))
                        first = i;
                bool onlyBlack = first >= 0 && black[first] && v[first] >= limit;
                for (int i = first + 1; onlyBlack && i < n; ++i)
                    if (names[i] != none && v[i] > 0)
                        onlyBlack = false;
                if (onlyBlack) {
                    *blackFlag = true;
                    return true;
                }
            }
        }
        if (result && ask(&SeparationMemo::allSeparation, [&] { return space.isAllSeparation(); }))
            return false;
        // The ink of a single real colorant decides with its own setting.
        int real = -1, reals = 0;
        for (int i = 0; i < n; ++i)
            if (names[i] != none) {
                real = i;
                ++reals;
            }
        if (reals == 1) {
            const SColor* ink = inks_ ? inks_->find(ASAtomGetString(names[real])) : nullptr;
            if (ink && run.inkIntent == 4)
                run.inkIntent = ink->getIntent();
            const char* inkName = ASAtomGetString(names[real]);
            const int setting = inkOverprint(inkName);
            if (setting == 1) {
                // A knocking-out ink still overprints text that names it (a plate caption).
                result = result && inkName && operands_.containsString(inkName, 0);
            } else if (setting == 0) {
                *blackFlag = black[real];
                result = true;
            }
        }
        // A white of process colorants knocks out where white knocks out.
        if (result && whiteKO && ask(&SeparationMemo::process, [&] { return space.isProcess(); }) &&
            !allNone()) {
            bool inked = false;
            for (int i = 0; i < n; ++i)
                inked = inked || !zero(v[i]);
            result = inked;
            *blackFlag = *blackFlag && inked;
        }
        if (!result && para_->blackOvp && limit <= 0.0019) {
            *blackFlag = allNone();
            result = *blackFlag;
        }
        // A space whose colorants were all mapped away says how it is to be painted.
        if (allNone()) {
            const int mapped = space.getMapped();
            if (mapped == 1)
                return true;
            if (mapped == 2)
                return false;
        }
        return result;
    }
    if (space.isCMYK() && n >= 4) {
        const bool cmy = !zero(v[0]) || !zero(v[1]) || !zero(v[2]);
        bool result = start && !(cmy ? para_->colorKO : para_->grayKO);
        if (whiteKO && !cmy && zero(v[3]))
            return false;
        if (blackOvp && (limit <= 0.0019 || (!cmy && v[3] >= limit))) {
            *blackFlag = true;
            return true;
        }
        // One process component alone: that ink's own setting decides.
        static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        int only = -1, count = 0;
        for (int i = 0; i < 4; ++i)
            if (!zero(v[i])) {
                only = i;
                ++count;
            }
        if (count == 1) {
            const int setting = inkOverprint(kProcess[only]);
            if (setting == 1)
                return false;
            if (setting == 0) {
                *blackFlag = only == 3;
                return true;
            }
        }
        return result;
    }
    if (space.isGray() && n >= 1) {
        if (whiteKO && v[0] >= 0.9981)
            return false;
        if (blackOvp && limit <= 1 - v[0]) {
            *blackFlag = true;
            return true;
        }
        if (v[0] < 0.9981) {
            const int setting = inkOverprint("Black");
            if (setting == 1)
                return false;
            if (setting == 0) {
                *blackFlag = true;
                return true;
            }
        }
        return start && !para_->grayKO;
    }
    // A colour the neutral rule writes as gray is decided as an R = G = B of that gray: read
    // back, its gray is decided so again.
    PDFCSpace neutralSpace(space);
    if (PDFCSpace* def = getDefaultSpace(neutralSpace))
        neutralSpace.CopyFrom(*def);
    const SideMapping& mapping = stroke ? run.strokeMapping : run.fillMapping;
    const double neutral = neutralGray(neutralSpace, v, n, blend,
                                       writtenIntentNumber(run.extras[0]), mapping.inkConverted);
    if (neutral >= 0)
        v[0] = v[1] = v[2] = neutral;
    if ((neutral >= 0 || space.isRGB()) && n >= 3 && v[0] == v[1] && v[1] == v[2]) {
        if (whiteKO && v[0] >= 0.9981)
            return false;
        if (blackOvp && limit <= 1 - v[0]) {
            *blackFlag = true;
            return true;
        }
        return start && !para_->grayKO;
    }
    return (start && !para_->colorKO) || (para_->blackOvp && limit <= 0.0019);
}

double CMMPage::neutralGray(PDFCSpace& space, const double* v, int n, bool blend, int intent,
                            bool inkConverted) {
    // An RGB target keeps its neutrals as they are.
    if (!para_->toGrayRGB || (target_ && target_->kind() == PDFCSpace::kDeviceRGB) || n < 3)
        return -1;
    const double d = para_->rgbDelta / 10000.0;
    const bool rgb = space.isRGB() && !blend;
    const bool lab = space.kind() == PDFCSpace::kLab;
    if (!rgb && !lab)
        return -1;
    // Calibrated and ICC RGB count as neutral only at black and white, where their profiles
    // cannot tint them.
    auto neutral = [&](const double* c, double e) {
        if (rgb)
            return (space.kind() == PDFCSpace::kDeviceRGB ||
                    (para_->ignoreGray && (c[0] >= 1 - e || c[0] <= e))) &&
                   std::fabs(c[1] - c[0]) <= e && std::fabs(c[2] - c[0]) <= e;
        return std::fabs(c[1] - c[2]) <= e && c[1] >= -1 - (e - d) && c[1] <= 1 + (e - d) &&
               (c[0] <= e || c[0] >= 100 - e);
    };
    auto gray = [&](const double* c) { return rgb ? v[0] : c[0] <= d ? 0.0 : 1.0; };
    if (neutral(v, d))
        return gray(v);
    // A colour that no transform converts goes out as it stands, in three decimals, and is
    // read back so: it is neutral too when those values are, or a second run would find a
    // neutral that the first one wrote. Those decimals move each value by half a thousandth
    // and a 16.16 step at most.
    if (!neutral(v, d + 0.0011))
        return -1;
    double written[3];
    for (int i = 0; i < 3; ++i) {
        char text[48];
        formatFixed(text, toFixed(v[i]), 3);
        written[i] = fx(toFixed(strtodC(text, nullptr)));
    }
    if (!neutral(written, d))
        return -1;
    if (target_ && apply_ && !inkConverted) {
        bool small = true;
        for (int i = 0; i < n; ++i)
            small = small && v[i] <= 0.01;
        const bool kept = target_->kind() != PDFCSpace::kDeviceGray && !target_->isLab() &&
                          para_->grayGraUseCMYK && para_->profileUse[CmmPara::kLab] && small;
        bool throughCMYK = false;
        if (!kept && findTransform(space, intent, false, true, &throughCMYK, true) >= 0)
            return -1;
    }
    return gray(written);
}

bool CMMPage::matchInkTable(StreamRun& run, bool stroke) {
    PDFGState& state = run.stack.current();
    PDFCSpace& space = stroke ? state.color.strokeSpace : state.color.fillSpace;
    ASFixed* values = stroke ? state.color.stroke : state.color.fill;
    if (space.kind() == PDFCSpace::kUnset)
        return false;
    const int n = std::min(space.components(), static_cast<int>(PDFCSpace::kMaxComponents));
    // An uncoloured pattern's colour is matched in its underlying space, and a match paints
    // the pattern through a Pattern space over the ink.
    PDFCSpace underlying;
    const bool pattern = space.kind() == PDFCSpace::kPattern;
    if (pattern && (n == 0 || !space.getAlternate(underlying) || underlying.components() != n))
        return false;
    PDFCSpace& colour = pattern ? underlying : space;
    double v[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; i < n; ++i)
        v[i] = fx(values[i]);
    for (int i = 0; inks_ && i < inks_->getCount(); ++i) {
        SColor* ink = inks_->at(i);
        SColor* create = ink->getCreateColor();
        PDFCSpace* inkSpace = ink->getColorSpace();
        double tint = 0;
        if (!create || !inkSpace || !create->matchValue(colour, v, &tint, 0.01))
            continue;
        create->setOutput(kOutputSeparate);
        if (pattern) {
            space.read(ASAtomNull, patternSpaceOver(*inkSpace));
            space.setComponents(1);
        } else {
            space.CopyFrom(*inkSpace);
        }
        values[0] = toFixed(std::clamp(tint, 0.0, 1.0));
        return true;
    }
    // A pattern's underlying colour never becomes the registration colour.
    if (pattern)
        return false;
    const bool cmyk =
        space.kind() == PDFCSpace::kDeviceCMYK || (space.kind() == PDFCSpace::kICCBased && n == 4);
    if (cmyk && allSeparation_ && v[0] == 1 && v[1] == 1 && v[2] == 1 && v[3] == 1) {
        space.CopyFrom(*allSeparation_);
        values[0] = 0x10000;
        return true;
    }
    return false;
}

ASAtom CMMPage::overprintGStateName(StreamRun& run, bool fill, bool stroke) {
    const int index = (fill ? 2 : 0) + (stroke ? 1 : 0);
    CosObj res =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    if (CosObjGetType(res) != CosDict)
        return ASAtomNull;
    for (const OverprintName& e : overprintNames_)
        if (e.index == index && CosObjEqual(e.resources, res))
            return e.name;
    if (CosObjGetType(overprintDicts_[index]) != CosDict) {
        CosObj d = CosNewDict(cos_, true, 3);
        CosDictPutKeyString(d, "Type", CosNewName(cos_, false, atom("ExtGState")));
        CosDictPutKeyString(d, "op", CosNewBoolean(cos_, false, fill));
        CosDictPutKeyString(d, "OP", CosNewBoolean(cos_, false, stroke));
        overprintDicts_[index] = d;
    }
    CosObj states = dictForPage(editPage_, res, atom("ExtGState"), true);
    int counter = 1;
    const ASAtom key = pdfUniqueKey(states, "go", counter);
    putForPage(editPage_, states, key, overprintDicts_[index]);
    overprintNames_.push_back({res, index, key});
    return key;
}

// ---- ExtGStates and groups ----

void CMMPage::setOverprintMode(CosObj resources) {
    if (CosObjGetType(resources) != CosDict)
        return;
    CosObj states = pdfDictGet(resources, "ExtGState");
    if (CosObjGetType(states) != CosDict)
        return;
    bool looking = true;
    pdfTry([&] {
        for (const PDFEntry& e : pdfEntries(states)) {
            const char* key = ASAtomGetString(CosNameValue(e.key));
            if (!key || !pdfIsDictOrStream(e.value))
                continue;
            // The content rewrite's own states keep their overprint mode.
            if (apply_ && para_->cmykOPM != 0 && std::strncmp(key, "go", 2) != 0) {
                CosObj opm = pdfDictGet(e.value, "OPM");
                const bool hasOPM = CosObjGetType(opm) == CosInteger;
                if (pdfDictKnown(e.value, "OP") || pdfDictKnown(e.value, "op") || hasOPM) {
                    int value = -1;
                    if (para_->cmykOPM == 2)
                        value = 0;
                    else if (para_->cmykOPM == 3 || !hasOPM)
                        value = 1;
                    if (value >= 0 && !(hasOPM && CosIntegerValue(opm) == value))
                        putForPage(editPage_, e.value, atom("OPM"),
                                   CosNewInteger(cos_, false, value));
                }
            }
            if (looking)
                looking = findOverprintStates(resources, CosNameValue(e.key), e.value);
        }
    });
}

namespace {

// An ExtGState that only switches overprint: "Type", "OP" and "op", perhaps "OPM".
bool isPureOverprintState(CosObj gs, bool checkTypes) {
    if (CosObjGetType(gs) != CosDict || !pdfDictKnown(gs, "Type"))
        return false;
    CosObj op = pdfDictGet(gs, "op"), OP = pdfDictGet(gs, "OP");
    if (checkTypes && (CosObjGetType(op) != CosBoolean || CosObjGetType(OP) != CosBoolean))
        return false;
    if (!checkTypes && (CosObjGetType(op) == CosNull || CosObjGetType(OP) == CosNull))
        return false;
    const int keys = pdfDictSize(gs);
    if (keys == 3)
        return true;
    CosObj opm = pdfDictGet(gs, "OPM");
    return keys == 4 &&
           (checkTypes ? CosObjGetType(opm) == CosInteger : CosObjGetType(opm) != CosNull);
}

} // namespace

bool CMMPage::findOverprintStates(CosObj resources, ASAtom name, CosObj gs) {
    if (name != ASAtomNull && isPureOverprintState(gs, true)) {
        const bool fill = CosBooleanValue(pdfDictGet(gs, "op"));
        const bool stroke = CosBooleanValue(pdfDictGet(gs, "OP"));
        int index = (fill ? 2 : 0) + (stroke ? 1 : 0);
        // With a mode of its own it serves only to switch everything off under mode 0.
        CosObj opm = pdfDictGet(gs, "OPM");
        if (CosObjGetType(opm) == CosInteger && (index != 0 || CosIntegerValue(opm) != 0))
            index = -1;
        bool known = false;
        for (const OverprintName& e : overprintNames_)
            known = known || (e.index == index && CosObjEqual(e.resources, resources));
        if (index >= 0 && !known)
            overprintNames_.push_back({resources, index, name});
    }
    int found = 0;
    for (const OverprintName& e : overprintNames_)
        if (CosObjEqual(e.resources, resources))
            ++found;
    return found < 4;
}

void CMMPage::copySharedFormSpaces(CosObj source, CosObj target) {
    if (sharedFormSpaces_.empty() || CosObjGetType(source) != CosDict ||
        CosObjGetType(target) != CosDict)
        return;
    CosObj from = pdfDictGet(source, "ColorSpace");
    if (CosObjGetType(from) != CosDict)
        return;
    pdfTry([&] {
        CosObj to = CosNewNull();
        for (const ASAtom name : sharedFormSpaces_) {
            const char* key = ASAtomGetString(name);
            if (!key || !pdfDictKnown(from, key))
                continue;
            if (CosObjGetType(to) != CosDict)
                to = dictForPage(editPage_, target, atom("ColorSpace"), false);
            if (!pdfDictKnown(to, key))
                putForPage(editPage_, to, name, pdfCopyObject(cos_, pdfDictGet(from, key)));
        }
    });
}

void CMMPage::copyOverprintExtGStates(CosObj source, CosObj target) {
    if (CosObjGetType(source) != CosDict || CosObjGetType(target) != CosDict)
        return;
    CosObj from = pdfDictGet(source, "ExtGState");
    if (CosObjGetType(from) != CosDict)
        return;
    pdfTry([&] {
        CosObj to = dictForPage(editPage_, target, atom("ExtGState"), false);
        for (const PDFEntry& e : pdfEntries(from))
            if (CosObjGetType(e.key) == CosName &&
                !pdfDictKnown(to, ASAtomGetString(CosNameValue(e.key))) &&
                isPureOverprintState(e.value, false))
                putForPage(editPage_, to, CosNameValue(e.key), pdfCopyObject(cos_, e.value));
    });
}

void CMMPage::retargetAfterContent(const StreamRun& run, CosObj resources, CosObj holder) {
    if (!run.inTarget && !run.cellPatterns.empty())
        patternGroups_.push_back({holder, resources, false, run.keptForeign, run.cellPatterns});
    else if (run.groupMovesToTarget())
        retargetGroupSpaces(resources, holder);
}

bool CMMPage::groupMoves(bool inTarget, bool keptForeign, const std::vector<CosObj>& cells) const {
    for (CosObj p : cells) {
        auto it = std::find_if(cellAnswers_.begin(), cellAnswers_.end(),
                               [&](const CellAnswer& a) { return CosObjEqual(a.pattern, p); });
        // A pattern the step did not convert counts as painting in the target's space.
        inTarget = inTarget || it == cellAnswers_.end() || it->inTarget;
        keptForeign = keptForeign || (it != cellAnswers_.end() && it->keptForeign);
    }
    return inTarget || !keptForeign;
}

void CMMPage::settlePatternGroups() {
    for (const PendingGroup& g : patternGroups_)
        if (groupMoves(g.inTarget, g.keptForeign, g.cells))
            pdfTry([&] { retargetGroupSpaces(g.resources, g.holder); });
    patternGroups_.clear();
}

void CMMPage::settleUnconvertedGroups(bool convertedAny) {
    if (convertedAny)
        for (const PendingGroup& g : unconvertedGroups_)
            pdfTry([&] {
                // On a copy: other pages may share the group.
                const CosObj group = pdfDictGet(g.holder, "Group");
                if (CosObjGetType(group) == CosDict && pdfDictKnown(group, "K")) {
                    CosObj copy = pdfCopyDict(cos_, group);
                    pdfDictRemove(copy, "K");
                    pdfDictPut(g.holder, "Group", copy);
                }
                if (groupMoves(g.inTarget, g.keptForeign, g.cells))
                    retargetGroupSpaces(g.resources, g.holder);
            });
    unconvertedGroups_.clear();
    cellAnswers_.clear();
}

void CMMPage::retargetGroupSpaces(CosObj resources, CosObj holder) {
    // A Lab target has no device space to blend in: groups keep theirs.
    if (!apply_ || !target_ || target_->isLab())
        return;
    const char* device = target_->isGray()  ? "DeviceGray"
                         : target_->isRGB() ? "DeviceRGB"
                                            : "DeviceCMYK";
    // A soft mask's backdrop holds one value per component of its group's space.
    int components = target_->isGray() ? 1 : target_->isRGB() ? 3 : 4;
    pdfTry([&] {
        CosObj group = pdfDictGet(holder, "Group");
        if (CosObjGetType(group) == CosDict && pdfDictKnown(group, "CS")) {
            PDFCSpace cs(ASAtomNull, pdfDictGet(group, "CS"));
            // A gray group stays gray, and its soft masks with it.
            if (cs.isGray() && components != 1) {
                device = "DeviceGray";
                components = 1;
            }
            if (cs.kind() != PDFCSpace::kDeviceGray && !pdfNameIs(pdfDictGet(group, "CS"), device)) {
                // A new dictionary even for a shared (indirect) group: others keep theirs.
                CosObj copy = pdfCopyDict(cos_, group);
                CosDictPutKeyString(copy, "CS", CosNewName(cos_, false, atom(device)));
                pdfDictPut(holder, "Group", copy);
            }
        }
        CosObj states = pdfDictGet(resources, "ExtGState");
        if (CosObjGetType(states) != CosDict)
            return;
        // Each state is looked at alone: one without a soft mask ends nothing.
        for (const PDFEntry& e : pdfEntries(states))
            if (pdfIsDictOrStream(e.value))
                PDFExtGSObject(ASAtomNull, e.value)
                    .params()
                    .convertSoftMaskGroup(cos_, atom(device), components);
    });
}
