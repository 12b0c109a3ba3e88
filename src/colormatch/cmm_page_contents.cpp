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
#include "pdf/content/content_operator_reader.h"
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
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

struct Ops {
    ASAtom gs, q, Q, k, K, g, G, rg, RG, sc, SC, scn, SCN, cs, CS, ri, Tj, TJ, quote, dquote, Tr, m,
        re, F, f, fstar, n, s, S, b, bstar, B, Bstar, sh, Do, BI, Tf;
};

const Ops& ops() {
    static const Ops o = {atom("gs"),  atom("q"),  atom("Q"),  atom("k"),  atom("K"),  atom("g"),
                          atom("G"),   atom("rg"), atom("RG"), atom("sc"), atom("SC"), atom("scn"),
                          atom("SCN"), atom("cs"), atom("CS"), atom("ri"), atom("Tj"), atom("TJ"),
                          atom("'"),   atom("\""), atom("Tr"), atom("m"),  atom("re"), atom("F"),
                          atom("f"),   atom("f*"), atom("n"),  atom("s"),  atom("S"),  atom("b"),
                          atom("b*"),  atom("B"),  atom("B*"), atom("sh"), atom("Do"), atom("BI"),
                          atom("Tf")};
    return o;
}

// The sides a pending mask names (1 the fill, 2 the stroke).
PaintSides pendingSides(int pending) {
    return {.fill = (pending & 1) != 0, .stroke = (pending & 2) != 0};
}

} // namespace

using namespace cmmvalues;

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
                noteResourceCleanup(pdfPageResources(cos_, page.obj()), ConvertedEntries::Kept,
                                    HelperUse{});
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
                removeHelperColorSpaces(c.resources, {.black = c.usedBlack, .all = c.usedAll});
                if (c.clean)
                    convertResourceColorSpaces(c.resources);
            }
        cleanups_.clear();
        cleanupAt_.clear();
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
    if (whole) {
        reader.reportMisfits(index, info_);
        return true;
    }
    checkedStreams_.clear();
    reader.report(index, info_);
    return false;
}

bool CMMPage::rewritePage(int32_t index, PDPage page, bool paperBackground, bool* changed) {
    *changed = false;
    separationMemos_.clear();
    maskInheritedColours_.clear();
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
    if (run.changes == 0 && run.stateLines == 0 && run.countedApart == 0 &&
        colorSpaceCount_ == spacesBefore) {
        noteResourceCleanup(resources, ConvertedEntries::Kept,
                            {.black = run.usedBlack, .all = run.usedAll});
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
    noteResourceCleanup(resources,
                        run.formFailed ? ConvertedEntries::Kept : ConvertedEntries::Removed,
                        {.black = run.usedBlack, .all = run.usedAll});
    CosObj tools = pdfDictGet(pageObj, "KRVS_Tools");
    if (pdfIsDictOrStream(tools) && pdfDictKnown(tools, "TrapMagicNumber"))
        pdfDictRemove(tools, "TrapMagicNumber");
    objectCount_ += run.changes + run.stateLines;
    unwrittenChangeCount_ += run.unwrittenChanges;
    *changed = true;
    return true;
}

void CMMPage::noteResourceCleanup(CosObj resources, ConvertedEntries entries, HelperUse used) {
    if (CosObjGetType(resources) != CosDict)
        return;
    const bool clean = entries == ConvertedEntries::Removed;
    if (auto at = cleanupAt_.find(resources.id); at != cleanupAt_.end()) {
        ResourceCleanup& c = cleanups_[at->second];
        c.clean = c.clean && clean;
        c.usedBlack = c.usedBlack || used.black;
        c.usedAll = c.usedAll || used.all;
        return;
    }
    cleanupAt_.emplace(resources.id, cleanups_.size());
    cleanups_.push_back({resources, clean, used.black, used.all});
}

// The paper colour under everything the page paints: white through the CMYK transform into the
// target (a paper-simulating target gives its paper tone), through the colorant map's split.
bool CMMPage::writePaperBackground(StreamRun& run, CosObj page) {
    PDFCSpace space(PDFCSpace::kDeviceCMYK);
    double v[PDFCSpace::kMaxComponents] = {};
    if (target_ && apply_ && para_->grayGraUseCMYK) {
        bool throughCMYK = false;
        const int t =
            findTransform(space, kRelativeIntent, kForGraphics, kCreate, &throughCMYK, kCMYKToCMYK);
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
    std::string collector;
    ContentOperatorReader reader(block, operands_, collector, kept);
    run.pathEnd = nullptr;
    bool ok = true;
    const Ops& o = ops();
    DURING
    for (;;) {
        ASAtom a = ASAtomNull;
        const ContentOperatorReader::Step step = reader.next(&a);
        if (step != ContentOperatorReader::Step::Operator) {
            if (step == ContentOperatorReader::Step::Unreadable) {
                addError(kInfoError, 204, "Contents");
                ok = false;
            }
            break;
        }
        // As the interpreter reads them (PDFTokenList::OperandFit): too many operands by their
        // last ones, missing numbers as 0, an operator missing an operand of another kind
        // passed over; the page's walk warned of them. One passed over, and a text operator
        // that did not fit, goes back as the file had it, for readers to take as they took it.
        const PDFTokenList::OperandFit fit = operands_.fitOperands();
        run.asRead.clear();
        if (pdfWritesMisfitAsRead(a, fit))
            run.asRead = reader.asRead();
        if (fit == PDFTokenList::OperandFit::Short) {
            operands_.count = 0;
            if (!run.buffer.Write(run.asRead.data(), static_cast<ASInt32>(run.asRead.size()))) {
                ok = false;
                break;
            }
            continue;
        }
        if (a == o.BI) {
            operands_.count -= 1;
            // The image's own bytes follow: one the run leaves goes out as they are.
            run.next = reader.here();
            run.end = reader.end();
            ok = rewriteInlineImage(run, reader.source(), &reader.offset());
            run.next = run.end = nullptr;
        } else {
            run.next = reader.here();
            run.end = reader.end();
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

// The operator on top of list written back: as the file had it where the run keeps those
// bytes (a text operator whose operands did not fit), else as read.
bool writeOperator(PDFContentBuf& buf, const std::string& asRead, PDFTokenList& list) {
    if (asRead.empty())
        return writeTokens(buf, list);
    list.count = 0;
    return buf.Write(asRead.data(), static_cast<ASInt32>(asRead.size()));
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
    const bool isStroke = a == o.K || a == o.G || a == o.RG || a == o.CS || a == o.SC || a == o.SCN;
    if (a == o.q) {
        run.stack.push();
        if (run.extras.size() < static_cast<size_t>(run.stack.capacity()))
            run.extras.resize(static_cast<size_t>(run.stack.capacity()));
        // The extras mirror the stack: slot 0 is current, slot depth the saved copy.
        run.extras[static_cast<size_t>(run.stack.depth)] = run.extras[0];
        return writeOperator(buf, run.asRead, operands_);
    }
    if (a == o.Q) {
        if (run.stack.depth > 0) {
            run.extras[0] = run.extras[static_cast<size_t>(run.stack.depth)];
            run.stack.pop();
        }
        return writeOperator(buf, run.asRead, operands_);
    }
    if (a == o.ri)
        return rewriteIntent(run);
    if (a == o.gs)
        return rewriteExtGState(run);
    if (a == o.k || a == o.K)
        return rewriteDeviceColor(run, isStroke, PDFCSpace::kDeviceCMYK, 4);
    if (a == o.g || a == o.G)
        return rewriteDeviceColor(run, isStroke, PDFCSpace::kDeviceGray, 1);
    if (a == o.rg || a == o.RG)
        return rewriteDeviceColor(run, isStroke, PDFCSpace::kDeviceRGB, 3);
    if (a == o.cs || a == o.CS)
        return rewriteColorSpace(run, isStroke);
    if (a == o.sc || a == o.scn || a == o.SC || a == o.SCN)
        return rewriteColorValues(run, isStroke);
    if (a == o.Tr)
        return rewriteTextMode(run);
    const bool text = a == o.Tj || a == o.TJ || a == o.quote || a == o.dquote;
    if (a == o.n)
        run.pathCounted = false;
    if (a == o.m || a == o.re || text)
        return rewritePathStartOrText(run, text);
    if (a == o.F || a == o.f || a == o.fstar || a == o.s || a == o.S || a == o.b || a == o.bstar ||
        a == o.B || a == o.Bstar)
        return rewritePaintingOperator(run, a);
    if (a == o.Tf && count == 3 && operands_.at(0).kind == PDFToken::kName) {
        if (!convertType3Font(run, atom(operands_.at(0).text.c_str() + 1)))
            return false;
        return writeOperator(buf, run.asRead, operands_);
    }
    if (a == o.Do || a == o.sh)
        return rewriteDrawnObject(run, a);
    return writeOperator(buf, run.asRead, operands_);
}

bool CMMPage::rewriteIntent(StreamRun& run) {
    PDFContentBuf& buf = run.buffer;
    const int count = operands_.count;
    PDFGState& state = run.stack.current();
    ConvState& conv = run.extras[0];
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
    return writeOperator(buf, run.asRead, operands_);
}

bool CMMPage::rewriteExtGState(StreamRun& run) {
    PDFContentBuf& buf = run.buffer;
    const int count = operands_.count;
    PDFGState& state = run.stack.current();
    ConvState& conv = run.extras[0];
    const PDFToken& t = operands_.at(0);
    if (count != 2 || t.kind != PDFToken::kName)
        return operatorFailed(run);
    CosObj gs = findNamed(run, "ExtGState", atom(t.text.c_str() + 1), nullptr);
    if (!pdfIsDictOrStream(gs))
        return operatorFailed(run);
    const bool setsSoftMask = CosObjGetType(pdfDictGet(gs, "SMask")) == CosDict;
    if (!writeModeReadBefore(run, 0, setsSoftMask))
        return false;
    // A colour of the content not written yet, which the soft mask's group paints with: poppler
    // and Ghostscript give the group the colours of the gs (the page's walk refuses the page
    // where MuPDF, which takes those of where it masks, would draw it otherwise), so it goes out
    // before the gs, as before a form. The other side waits for its painting as it did.
    if (setsSoftMask && (conv.pending & ~conv.redecide)) {
        const CosObj resources =
            CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
        const auto key = std::make_tuple(gs.id, resources.id, conv.textMode);
        auto known = maskInheritedColours_.find(key);
        if (known == maskInheritedColours_.end())
            known = maskInheritedColours_
                        .emplace(key, PageContentsRead::softMaskInheritedColours(
                                          gs, resources, run.pageResources, conv.textMode))
                        .first;
        const int writing = conv.pending & ~conv.redecide & known->second;
        if (writing) {
            const int waiting = conv.pending & ~writing, redecide = conv.redecide & waiting,
                      painted = conv.painted & waiting;
            if (!writePendingColors(run, pendingSides(writing), 4095))
                return false;
            conv.pending |= waiting;
            conv.redecide |= redecide;
            conv.painted |= painted;
        }
    }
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
    return writeOperator(buf, run.asRead, operands_);
}

namespace {

// One side (fill or stroke) of the colour in force, as the colour operators change it.
struct ColorSide {
    ColorSide(PDFGState& state, ConvState& c, bool stroke)
        : conv(c), space(stroke ? state.color.strokeSpace : state.color.fillSpace),
          values(stroke ? state.color.stroke : state.color.fill),
          pattern(stroke ? state.color.strokePattern : state.color.fillPattern),
          bit(stroke ? 2 : 1) {}
    // The operator replaces the colour: one of a non-device space still waiting to be written
    // (not only to be decided again) makes the stream count as changed.
    template <class Run>
    void replaced(Run& run) {
        if ((conv.pending & ~conv.redecide & ~conv.painted & bit) && !space.isDevice() &&
            run.changes == 0)
            run.changes = 1;
        conv.redecide &= ~bit;
    }
    // The side is set by the content's own operator and waits to be decided.
    void set() {
        conv.pending |= bit;
        conv.own |= bit;
        conv.painted &= ~bit;
    }
    ConvState& conv;
    PDFCSpace& space;
    ASFixed* values;
    ASAtom& pattern;
    const int bit;
};

} // namespace

bool CMMPage::rewriteDeviceColor(StreamRun& run, bool stroke, ASInt32 kind, int n) {
    const int count = operands_.count;
    ColorSide side(run.stack.current(), run.extras[0], stroke);
    if (count != n + 1)
        return operatorFailed(run);
    side.replaced(run);
    side.space.setDeviceSpace(kind);
    if (!operands_.getColorValues(side.values, n, 0, 0, 0x10000))
        return operatorFailed(run);
    side.pattern = ASAtomNull;
    side.set();
    operands_.count = 0;
    return true;
}

bool CMMPage::rewriteColorSpace(StreamRun& run, bool stroke) {
    const int count = operands_.count;
    ColorSide side(run.stack.current(), run.extras[0], stroke);
    const PDFToken& t = operands_.at(0);
    if (count != 2 || t.kind != PDFToken::kName)
        return operatorFailed(run);
    side.replaced(run);
    const ASAtom csName = atom(t.text.c_str() + 1);
    PDFCSpace fresh;
    CosObj preferred =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    fresh.readFromResources(csName, preferred, run.pageResources);
    if (fresh.kind() == PDFCSpace::kUnset)
        return operatorFailed(run);
    side.space.CopyFrom(fresh);
    side.space.getInitialColor(side.values);
    side.pattern = ASAtomNull;
    side.set();
    operands_.count = 0;
    return true;
}

bool CMMPage::rewriteColorValues(StreamRun& run, bool stroke) {
    const int count = operands_.count;
    ColorSide side(run.stack.current(), run.extras[0], stroke);
    int n = count - 1;
    if (side.space.kind() == PDFCSpace::kPattern) {
        if (count < 2 || operands_.at(count - 2).kind != PDFToken::kName)
            return operatorFailed(run);
        side.pattern = atom(operands_.at(count - 2).text.c_str() + 1);
        if (run.blended && count == 2)
            markPatternBlending(run, side.pattern);
        n = count - 2;
        side.space.setComponents(n);
        if (n > 0 && !operands_.getFixedArray(side.values, n, 0))
            return operatorFailed(run);
    } else {
        // Values that do not fit the space's components are read as every walker reads them
        // (PDFTokenList::OperandFit): the last of too many, missing ones as 0.
        const int components = side.space.components();
        if (components > 0 && components <= PDFColorState::kMaxComponents) {
            const PDFTokenList::OperandFit fit =
                operands_.fitOperands(components, PDFTokenList::Operands::Numbers);
            if (fit == PDFTokenList::OperandFit::Short) {
                operands_.count = 0;
                return true;
            }
            n = operands_.count - 1;
        }
        if (n != side.space.components()) {
            ++run.changes;
            if (n == 4)
                side.space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            else if (n == 3)
                side.space.setDeviceSpace(PDFCSpace::kDeviceRGB);
            else if (n == 1)
                side.space.setDeviceSpace(PDFCSpace::kDeviceGray);
            else
                return operatorFailed(run);
        }
        const ASFixed lo = side.space.getMinValue(), hi = side.space.getMaxValue();
        if (!operands_.getColorValues(side.values, n, 0, lo, hi))
            return operatorFailed(run);
    }
    side.conv.redecide &= ~side.bit;
    side.set();
    operands_.count = 0;
    return true;
}

bool CMMPage::rewriteTextMode(StreamRun& run) {
    PDFContentBuf& buf = run.buffer;
    const int count = operands_.count;
    ConvState& conv = run.extras[0];
    if (count != 2 || !operands_.at(0).isNumber())
        return operatorFailed(run);
    conv.textMode = operands_.at(0).getInt();
    conv.textModeGiven = true;
    // A mode as the file had it stays where it stands: the text it applies to needs no line.
    // So does the one after a 7 kept so: moved to its text, it would leave the 7 in force for
    // what a pattern's cell or soft mask drawn before that text inherits (MuPDF clips there).
    // So does a cell's own: the mode it is drawn in is not the document's.
    if (conv.textMode == 7 || conv.writtenTextMode == 7 || !run.asRead.empty() || run.cell) {
        conv.writtenTextMode = conv.textMode;
        return writeOperator(buf, run.asRead, operands_);
    }
    operands_.count = 0;
    return true;
}

bool CMMPage::writeModeReadBefore(StreamRun& run, int sides, bool setsSoftMask) {
    ConvState& conv = run.extras[0];
    if (!conv.textModeGiven || conv.textMode == conv.writtenTextMode)
        return true;
    const PDFGState& state = run.stack.current();
    const bool cell = ((sides & 1) && state.color.fillSpace.kind() == PDFCSpace::kPattern) ||
                      ((sides & 2) && state.color.strokeSpace.kind() == PDFCSpace::kPattern);
    if (!setsSoftMask && !cell && !state.ext.hasSoftMask())
        return true;
    char line[16];
    std::snprintf(line, sizeof line, "%d Tr\n", conv.textMode);
    if (!run.buffer.Write(line))
        return false;
    conv.writtenTextMode = conv.textMode;
    return true;
}

bool CMMPage::rewritePathStartOrText(StreamRun& run, bool text) {
    PDFContentBuf& buf = run.buffer;
    PDFGState& state = run.stack.current();
    ConvState& conv = run.extras[0];
    const int objectClass = text ? 6 : 5;
    refreshBlack(run, objectClass);
    // A colour pending only to be decided anew waits for a painting that uses it: the
    // colour in force is what the document has, and a path or text that does not paint it
    // gains nothing from it (a later run would write it again). Text paints the sides of its
    // render mode: a trap's stroke colour in force stays unwritten under filled text.
    int waiting = conv.redecide & conv.pending;
    if (text) {
        const int mode = conv.textMode;
        const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
        const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
        waiting &= ~((fills ? 1 : 0) | (strokes ? 2 : 0));
    } else if (waiting) {
        if (!(run.next && run.next < run.pathEnd))
            run.pathPaint = pathPaints(run.next, run.end, &run.pathEnd);
        waiting &= ~run.pathPaint;
    }
    const int writing = conv.pending & ~waiting;
    const int before = run.changes;
    if (writing && !writePendingColors(run, pendingSides(writing), objectClass))
        return false;
    if (!text && run.changes > before)
        run.pathCounted = true;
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
            // A form's content must carry its mode even when nothing else changes in it (no
            // colour of it converts: it is no converted operator); a mode it sets itself is
            // only moved to its text (a converted form run again).
            if (conv.writtenTextMode < 0 && run.form && !conv.textModeGiven)
                ++run.countedApart;
            conv.writtenTextMode = want;
            // Text whose colours were written anew is one object converted, its mode with it.
            if ((want != mode || conv.textMode != mode) && run.changes == before)
                ++run.changes;
        } else if (want != mode && run.changes == before) {
            // The mode written for text before suppresses this text too: it paints otherwise,
            // though nothing is written for it.
            ++run.unwrittenChanges;
        }
    }
    return writeOperator(buf, run.asRead, operands_);
}

bool CMMPage::rewritePaintingOperator(StreamRun& run, ASAtom op) {
    PDFContentBuf& buf = run.buffer;
    const Ops& o = ops();
    PDFGState& state = run.stack.current();
    ConvState& conv = run.extras[0];
    const bool strokes = !(op == o.F || op == o.f || op == o.fstar);
    const bool fills = !(op == o.s || op == o.S);
    if (!writeModeReadBefore(run, (fills ? 1 : 0) | (strokes ? 2 : 0)))
        return false;
    // A side the path does not paint, waiting to be decided anew, goes on waiting.
    const int waiting = conv.redecide & conv.pending & ~((fills ? 1 : 0) | (strokes ? 2 : 0));
    const int writing = conv.pending & ~waiting;
    const int before = run.changes;
    if (writing && !writePendingColors(run, pendingSides(writing), 5))
        return false;
    const bool counted = run.pathCounted || run.changes > before;
    run.pathCounted = false;
    conv.pending |= waiting;
    conv.redecide |= waiting;
    if (run.plates) {
        if (fills)
            noteUsedPlates(run.plates, state.color.fillSpace, state.color.fill);
        if (strokes)
            noteUsedPlates(run.plates, state.color.strokeSpace, state.color.stroke);
    }
    ASAtom replace = op;
    if (conv.suppress == 3) {
        replace = o.n;
    } else if (conv.suppress == 1) {
        if (op == o.f || op == o.F || op == o.fstar)
            replace = o.n;
        else if (op == o.b || op == o.bstar)
            replace = o.s;
        else if (op == o.B || op == o.Bstar)
            replace = o.S;
    } else if (conv.suppress == 2) {
        if (op == o.s || op == o.S)
            replace = o.n;
        else if (op == o.b || op == o.B)
            replace = o.f;
        else if (op == o.bstar || op == o.Bstar)
            replace = o.fstar;
    }
    if (replace != op) {
        if (!counted)
            ++run.changes;
        operands_.count = 0;
        operands_.pushOperator(replace);
    }
    return writeOperator(buf, run.asRead, operands_);
}

bool CMMPage::rewriteDrawnObject(StreamRun& run, ASAtom op) {
    PDFContentBuf& buf = run.buffer;
    const Ops& o = ops();
    const int count = operands_.count;
    ConvState& conv = run.extras[0];
    const PDFToken& t = operands_.at(0);
    if (count != 2 || t.kind != PDFToken::kName)
        return writeOperator(buf, run.asRead, operands_);
    const ASAtom objName = atom(t.text.c_str() + 1);
    CosObj where = CosNewNull();
    CosObj obj =
        op == o.sh ? findNamed(run, "Shading", objName, &where) : findXObject(run, objName, &where);
    const bool isForm = op == o.Do && isFormXObject(obj);
    const bool isMask = op == o.Do && isImageMaskXObject(obj);
    // A stencil mask paints the fill colour, a pattern's cell with it.
    if (!writeModeReadBefore(run, isMask ? 1 : 0))
        return false;
    if (isMask) {
        const int fill = writeStencilFill(run);
        if (fill < 0)
            return false;
        if (fill > 0) {
            operands_.count = 0;
            return true;
        }
        return writeOperator(buf, run.asRead, operands_);
    }
    if (isForm) {
        if (conv.pending && !writePendingColors(run, pendingSides(conv.pending), 4095))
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
            ++run.countedApart;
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
        return writeOperator(buf, run.asRead, operands_);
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
    return writeOperator(buf, run.asRead, operands_);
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
    const int before = run.changes;
    if (conv.pending &&
        !writePendingColors(run, {.fill = true, .stroke = (conv.pending & 2) != 0}, 64))
        return -1;
    if (run.plates)
        noteUsedPlates(run.plates, state.color.fillSpace, state.color.fill);
    if (conv.suppress & 1) {
        // A mask whose colour was written anew is already counted.
        if (run.changes == before)
            ++run.changes;
        return 1;
    }
    return 0;
}

bool CMMPage::writePendingColors(StreamRun& run, PaintSides sides, int objectClass) {
    const bool fill = sides.fill, stroke = sides.stroke;
    ConvState& conv = run.extras[0];
    PDFGState& state = run.stack.current();
    objectClass_ = objectClass;
    if (run.buffer.freeRoom() < 1001 && !run.buffer.flush())
        return false;
    const PDFColorState saved(state.color);
    // Overprint: both sides are decided, the pair goes out as a shared ExtGState when it differs
    // from the one in force.
    bool changed = decidePaintingSides(run, sides, objectClass);
    bool ok = writeOverprintPair(run, run.fillOP, run.strokeOP);
    if (ok && fill)
        ok = writeColor(run, PaintSide::Fill, &changed);
    if (ok && stroke)
        ok = writeColor(run, PaintSide::Stroke, &changed);
    if (changed)
        ++run.changes;
    else if (run.countsSpaceUsers && ((fill && inChangedSpace(saved.fillSpace)) ||
                                      (stroke && inChangedSpace(saved.strokeSpace))))
        ++run.unwrittenChanges;
    // The intent an ink asks for; without a target, calibrated and ICC spaces take the set's
    // intent for them.
    int intent = run.inkIntent;
    if (intent == 4 && !target_) {
        auto calibrated = [](const PDFCSpace& s) {
            return s.kind() == PDFCSpace::kCalGray || s.kind() == PDFCSpace::kCalRGB ||
                   s.kind() == PDFCSpace::kLab || s.kind() == PDFCSpace::kICCBased;
        };
        if (fill && calibrated(saved.fillSpace))
            intent = para_->getIntent(state.color.fillSpace, CmmPara::ObjectClass::Graphics,
                                      CmmPara::SpotUse::None);
        else if (stroke && calibrated(saved.strokeSpace))
            intent = para_->getIntent(state.color.strokeSpace, CmmPara::ObjectClass::Graphics,
                                      CmmPara::SpotUse::None);
    }
    state.color.copy(saved);
    if (ok)
        ok = writeIntent(run, intent);
    // The states this one was saved from hold the colours as pending still: once Q restores
    // them, their colours have been painted.
    for (int s = 1; s <= run.stack.depth && s < int(run.extras.size()); ++s)
        run.extras[size_t(s)].painted |= run.extras[size_t(s)].pending & conv.pending;
    conv.pending = conv.redecide = conv.painted = 0;
    return ok;
}

bool CMMPage::decidePaintingSides(StreamRun& run, PaintSides sides, int objectClass) {
    const bool fill = sides.fill, stroke = sides.stroke;
    ConvState& conv = run.extras[0];
    PDFGState& state = run.stack.current();
    bool changed = false;
    const bool blend = run.blended || state.ext.hasBlendMode();
    run.inkIntent = 4;
    run.fillMapping = SideMapping();
    run.strokeMapping = SideMapping();
    const bool fillStart = state.ext.fillOverprint, strokeStart = state.ext.strokeOverprint;
    run.fillOP = fillStart;
    run.strokeOP = strokeStart;
    run.fillBlack = run.strokeBlack = false;
    if (spotsMapped_) {
        if (fill && matchInkTable(run, PaintSide::Fill))
            changed = true;
        if (stroke && matchInkTable(run, PaintSide::Stroke))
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
        run.fillOP = decideOverprint(run, PaintSide::Fill, &run.fillBlack, blend, objectClass);
        if (reduceDeviceN(run, PaintSide::Fill))
            changed = true;
    }
    if (stroke && separated(true)) {
        run.strokeOP =
            decideOverprint(run, PaintSide::Stroke, &run.strokeBlack, blend, objectClass);
        if (reduceDeviceN(run, PaintSide::Stroke))
            changed = true;
    }
    // A colour mapped into a partial DeviceN is reduced as the document's was: its zero
    // process colorants would knock out under overprint, and a run over the output would drop
    // them then.
    if (fill && mapSeparationColor(run, PaintSide::Fill))
        reduceDeviceN(run, PaintSide::Fill);
    if (stroke && mapSeparationColor(run, PaintSide::Stroke))
        reduceDeviceN(run, PaintSide::Stroke);
    // A side whose colour is not written keeps the overprint its colour went out with: decided
    // anew (under a blend mode set since, say) it would change how that colour prints, and a
    // later run, reading the pair, would write the colour again. Before a form's first pair
    // that overprint is not known.
    const bool pairKnown = !conv.formPair;
    if (!fill && pairKnown)
        run.fillOP = conv.writtenFillOP;
    else if (run.fillOP == fillStart)
        run.fillOP = decideOverprint(run, PaintSide::Fill, &run.fillBlack, blend, objectClass);
    if (!stroke && pairKnown)
        run.strokeOP = conv.writtenStrokeOP;
    else if (run.strokeOP == strokeStart)
        run.strokeOP =
            decideOverprint(run, PaintSide::Stroke, &run.strokeBlack, blend, objectClass);
    return changed;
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

ASAtom CMMPage::enterColorSpace(StreamRun& run, PDFCSpace& space, const char* prefix) {
    CosObj res =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    if (CosObjGetType(res) != CosDict)
        return ASAtomNull;
    CosObj dict = dictForPage(editPage_, res, atom("ColorSpace"), CosStorage::Direct);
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
