// The object steps of a conversion run: colour-space resources (Indexed lookups), forms painted
// by the content, image XObjects and inline images, shadings and shading patterns.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <set>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_hdl_id.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cmm_workers.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_map_user.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Rows of an image converted in one pass.
constexpr int64_t kChunkBytes = 8 << 20;
// Converted images up to this size are held whole in memory; larger ones go through a file.
int64_t wholeImageLimit = int64_t(100) << 20;
// Converted images above this size are converted and encoded on worker threads.
constexpr int64_t kThreadedImageLimit = int64_t(4) << 20;
int64_t threadedImageLimit = kThreadedImageLimit;
int imageThreads = 0;
int imageThreadCount() {
    return imageThreads > 0 ? imageThreads : cmmWorkerCount();
}
// View alternates are rebuilt for converted images up to this size.
constexpr int64_t kViewAlternateLimit = int64_t(200) << 20;

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

CosObj targetSpaceObject(CosDoc doc, PDFCSpace& target) {
    if (target.isDevice())
        return CosNewName(doc, false,
                          atom(target.kind() == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                               : target.kind() == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                        : "DeviceGray"));
    return target.object();
}

bool firstFilterIs(const ImageAttrs& rec, const char* name) {
    CosObj f = rec.filter;
    if (CosObjGetType(f) == CosArray)
        f = CosArrayLength(f) > 0 ? CosArrayGet(f, 0) : CosNewNull();
    return pdfNameIs(f, name);
}

struct ShadeContext {
    CMMPage* page;
    int transform;
    int inputs;
    // Components the conversion gives, and those written after the dropped ones went.
    int outputs;
    bool throughCMYK;
    // Separation/DeviceN shadings: their colorants' conversion.
    CMMPage::ColorantPlan* plan;
    // The colorant map's split of the converted colours, or null.
    CSSplit* split;
    // A black-only CMYK shading read as gray: the sample is 1 - black.
    bool blackToGray;
    // Gray painted as black: every output becomes 1 - v.
    bool invert;
    // Positions of cyan, magenta, yellow and black in a Separation/DeviceN source, -1 absent.
    int positions[4];
    // The process colorants gathered into CMYK order (a missing one is 0).
    bool reorder;
    // A black-only Separation/DeviceN read as the gray 1 - black.
    bool grayFromPosition;
    // A DeviceN of all four process colorants and spots: the process values go through the
    // transform and back to their places, the spots stay as they are.
    bool processInPlace;
    // Output components flagged here are removed from every sample (null: none).
    const ASInt16* drop;
    int written;
};

void splitSample(ShadeContext* c, double* out) {
    if (c->split)
        c->split->convertValues(out, out);
}

void convertShadingSample(ShadeContext* c, const double* in, double* out) {
    double work[PDFCSpace::kMaxComponents] = {};
    if (c->plan) {
        if (!c->page->convertPlanned(*c->plan, in, work))
            std::fill(work, work + PDFCSpace::kMaxComponents, 0.0);
        splitSample(c, work);
        std::copy(work, work + c->outputs, out);
        return;
    }
    double src[PDFCSpace::kMaxComponents] = {};
    std::copy(in, in + std::min(c->inputs, int(PDFCSpace::kMaxComponents)), src);
    int inputs = c->inputs;
    if (c->blackToGray) {
        src[0] = 1 - in[3];
        inputs = 1;
    } else if (c->grayFromPosition) {
        src[0] = 1 - in[c->positions[3]];
        inputs = 1;
    } else if (c->reorder) {
        for (int p = 0; p < 4; ++p)
            src[p] = c->positions[p] >= 0 ? in[c->positions[p]] : 0;
        inputs = 4;
    }
    if (c->transform < 0) {
        std::copy(src, src + inputs, work);
        splitSample(c, work);
        for (int i = 0; i < c->outputs; ++i)
            out[i] = c->invert ? 1 - work[i] : work[i];
        return;
    }
    if (c->processInPlace) {
        double cmyk[4], res[PDFCSpace::kMaxComponents] = {};
        for (int p = 0; p < 4; ++p)
            cmyk[p] = in[c->positions[p]];
        if (!c->page->convertColor(c->transform, cmyk, res))
            std::copy(cmyk, cmyk + 4, res);
        for (int p = 0; p < 4; ++p)
            src[c->positions[p]] = std::clamp(res[p], 0.0, 1.0);
        splitSample(c, src);
        std::copy(src, src + c->outputs, out);
        return;
    }
    if (c->throughCMYK && inputs == 1) {
        src[3] = 1 - src[0];
        src[0] = src[1] = src[2] = 0;
    }
    double res[PDFCSpace::kMaxComponents] = {};
    if (!c->page->convertColor(c->transform, src, res))
        std::fill(res, res + PDFCSpace::kMaxComponents, 0.0);
    const int converted = c->page->target()->components();
    for (int i = 0; i < converted; ++i)
        res[i] = c->page->target()->isLab() ? res[i] : std::clamp(res[i], 0.0, 1.0);
    splitSample(c, res);
    std::copy(res, res + c->outputs, out);
}

void shadingSampleConverter(const double* in, double* out, ASInt32 user) {
    auto* c = static_cast<ShadeContext*>(PDFMapUser::get(user));
    if (!c)
        return;
    if (!c->drop) {
        convertShadingSample(c, in, out);
        return;
    }
    double full[PDFCSpace::kMaxComponents] = {};
    convertShadingSample(c, in, full);
    for (int i = 0, k = 0; i < c->outputs && k < c->written; ++i)
        if (!c->drop[i])
            out[k++] = full[i];
}

// A shading repainted in the colour of a plate at tint 0.
void zeroSampleConverter(const double*, double* out, ASInt32) {
    out[0] = 0;
}

// The device space that stands for a calibrated, Lab or ICC-based space under the set's ignore
// options, or kUnset.
ASInt32 ignoredAs(const CmmPara& para, PDFCSpace& s) {
    const ASInt32 k = s.kind();
    if (k != PDFCSpace::kCalGray && k != PDFCSpace::kCalRGB && k != PDFCSpace::kICCBased &&
        k != PDFCSpace::kLab)
        return PDFCSpace::kUnset;
    if (para.ignoreRGB && s.isRGB())
        return PDFCSpace::kDeviceRGB;
    if (para.ignoreGray && s.isGray())
        return PDFCSpace::kDeviceGray;
    if (para.ignoreCMYK && s.isCMYK())
        return PDFCSpace::kDeviceCMYK;
    return PDFCSpace::kUnset;
}

CosObj deviceName(CosDoc doc, ASInt32 kind) {
    return CosNewName(doc, false,
                      atom(kind == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                           : kind == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                           : "DeviceGray"));
}

// A new array holding the elements of a, element i replaced by value.
CosObj arrayWith(CosDoc doc, CosObj a, int i, CosObj value) {
    const int n = CosArrayLength(a);
    CosObj copy = CosNewArray(doc, false, n);
    for (int k = 0; k < n; ++k)
        CosArrayPut(copy, k, k == i ? value : CosArrayGet(a, k));
    return copy;
}

} // namespace

// ---- Colour-space resources ----

bool CMMPage::colorSpaces(int32_t first, int32_t last, SColTable* inks, bool inkOption) {
    try {
        enterStep("CMMPage::colorSpaces");
        bool ok = true;
        // The ink table first: it sees the spaces of every page of the range, separated ones
        // included.
        if (inks) {
            PDFCSpaceSet all(20);
            bool separated = false;
            for (int32_t p = first; p <= last; ++p) {
                PageHolder page(doc_, p);
                if (!page.get())
                    continue;
                separated = separated || pageSeparation(page.obj()) >= 0;
                all.readPage(page.get(), false, true);
                readPlateSpace(page.get(), all, inks);
            }
            ok = mapInkTableSpots(first, last, all, inks, inkOption, separated);
            if (ok && inkOption)
                writeTrapInks(first, last, inks);
        }
        for (int32_t p = first; p <= last && ok; ++p) {
            PageHolder page(doc_, p);
            if (!page.get() || pageSeparation(page.obj()) >= 0)
                continue;
            PDFCSpaceSet set(20);
            set.readPage(page.get(), false, true);
            completeAlternates(set, p);
            for (int i = 0; i < set.count() && ok; ++i) {
                PDFCSpace* space = set.space(i);
                // Spaces known only under an image's or shading's "ColorSpace" are theirs.
                if (space->parents().empty() || space->name() == atom("ColorSpace"))
                    continue;
                replaceIgnoredSpace(*space, p);
                if (space->kind() != PDFCSpace::kIndexed)
                    continue;
                readDefaultColorSpaces(pdfPageResources(cos_, page.obj()));
                bool changed = false;
                PDFCSpace copy(*space);
                if (!convertIndexed(copy, 5, false, &changed))
                    ok = !info_ || !info_->hasErrors();
                if (changed) {
                    replaceSpaceFor(p, *space, copy.object());
                    ++colorSpaceCount_;
                }
            }
            if (ok) {
                editPage_ = p;
                addCompanionSpaces(set);
                editPage_ = -1;
            }
        }
        return ok;
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::colorSpaces");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::colorSpaces");
    }
    return false;
}

void CMMPage::replaceIgnoredSpace(PDFCSpace& space, int32_t page) {
    if (space.isDevice() || space.kind() == PDFCSpace::kUnset)
        return;
    // A default space must stay a calibrated or ICC-based space; content conversion reads
    // around it under the ignore options.
    const char* key = ASAtomGetString(space.name());
    if (key && (!std::strcmp(key, "DefaultCMYK") || !std::strcmp(key, "DefaultRGB") ||
                !std::strcmp(key, "DefaultGray")))
        return;
    PDFCSpace copy(space);
    CosObj replacement = CosNewNull();
    if (space.kind() == PDFCSpace::kPattern) {
        // An uncoloured pattern's space: its underlying space.
        PDFCSpace base;
        if (CosObjGetType(space.object()) != CosArray || CosArrayLength(space.object()) < 2 ||
            !space.getAlternate(base) || !replaceByDeviceSpace(base))
            return;
        replacement = arrayWith(cos_, space.object(), 1, base.object());
    } else if (replaceByDeviceSpace(copy)) {
        replacement = copy.object();
    } else {
        return;
    }
    replaceSpaceFor(page, space, replacement);
    space.read(space.name(), replacement);
    ++colorSpaceCount_;
}

// ---- Forms ----

bool CMMPage::convertForm(StreamRun& parent, CosObj form, ASAtom name, CosObj where,
                          FormContext context) {
    (void)where;
    const char* text = pdfNameString(name);
    if (!formNesting_.enter(form, "/" + std::string(text ? text : ""))) {
        const std::string said =
            (editPage_ >= 0 ? "page " + std::to_string(editPage_ + 1) + ": " : std::string()) +
            formNesting_.text();
        addError(kInfoError, 200, said.c_str(), false);
        return false;
    }
    const bool ok = convertFormContent(parent, form, name, context);
    formNesting_.leave();
    return ok;
}

CMMPage::FormContext CMMPage::formContextAt(const StreamRun& run) {
    const ConvState& conv = run.extras[0];
    const PDFGState& state = run.stack.current();
    // Nothing written yet in a page's content leaves its initial mode, the document's 0; a
    // form's, that of wherever it is drawn.
    const int writtenMode = conv.writtenTextMode >= 0 ? conv.writtenTextMode : run.form ? -1 : 0;
    const bool asDocument =
        !conv.formPair && conv.suppress == 0 && conv.writtenFillOP == state.ext.fillOverprint &&
        conv.writtenStrokeOP == state.ext.strokeOverprint && writtenMode == conv.textMode;
    return asDocument ? FormContext::kAsDocument : FormContext::kAsWritten;
}

bool CMMPage::convertFormContent(StreamRun& parent, CosObj form, ASAtom name, FormContext context) {
    const bool asDocument = context == FormContext::kAsDocument;
    CosObj own = pdfDictGet(form, "Resources");
    const bool hasOwn = CosObjGetType(own) == CosDict;
    if (!hasOwn)
        formNoResources_ = true;
    CosObj resources = hasOwn ? own : parent.formResources;
    PDFContentBuf buffer(name_.c_str(), 1 << 20);
    PDFGStateStack stack(20);
    stack.current().copy(parent.stack.current());
    std::vector<ConvState> extras(static_cast<size_t>(stack.capacity()));
    extras[0] = parent.extras[0];
    // Content drawn from the initial state starts as a page's does: its colours and its
    // overprint pair are known.
    extras[0].pending = parent.initialState ? 3 : 0;
    extras[0].own = parent.initialState ? 3 : 0;
    extras[0].formPair = !parent.initialState && !asDocument;
    // The text render mode in force is likewise that of wherever the form is drawn (a page
    // may have written a suppressing mode before a later drawing): its first text writes its
    // own, unless the drawing gives it the document's.
    extras[0].writtenTextMode = asDocument ? parent.extras[0].textMode : -1;
    extras[0].textModeGiven = false;
    StreamRun run{buffer, stack, extras};
    run.pageResources = parent.pageResources;
    run.formResources = resources;
    uint8_t plates[4] = {};
    run.plates = plates;
    // A form drawn under a blend mode blends its content with what lies below, unless it is an
    // isolated group; trapped content stays trapped inside forms.
    const CosObj group = pdfDictGet(form, "Group");
    const CosObj isolated = CosObjGetType(group) == CosDict ? pdfDictGet(group, "I") : CosNewNull();
    const bool isolatedGroup = CosObjGetType(isolated) == CosBoolean && CosBooleanValue(isolated);
    run.blended = !isolatedGroup && (parent.blended || parent.stack.current().ext.hasBlendMode());
    const CosObj tools = pdfDictGet(form, "KRVS_Tools");
    run.trapped =
        parent.trapped || (CosObjGetType(tools) == CosDict && pdfDictKnown(tools, "TrapInfo"));
    run.whiteKO = parent.whiteKO;
    run.sharedForm = !hasOwn && CosObjGetType(resources) != CosDict;
    run.form = !parent.initialState;
    const CosObj parentDefaults = defaultsFor_;
    if (hasOwn) {
        readDefaultColorSpaces(own);
        setOverprintMode(own);
    }
    PDFTokenList saved(operands_);
    operands_.count = 0;
    const bool ok = rewriteStream(run, form);
    operands_.count = 0;
    operands_.append(saved);
    if (hasOwn)
        readDefaultColorSpaces(parentDefaults);
    if (parent.plates)
        for (int i = 0; i < 4; ++i)
            parent.plates[i] |= plates[i];
    parent.usedBlack = parent.usedBlack || run.usedBlack;
    parent.usedAll = parent.usedAll || run.usedAll;
    parent.keptForeign = parent.keptForeign || run.keptForeign;
    parent.addCells(run.cellPatterns);
    if (run.inTarget) {
        parent.inTarget = true;
        if (!paintsInTarget(form))
            paintsInTarget_.push_back(form);
    }
    // Its own resources keep the preserved separations only where a conversion of its content
    // painted with them (removeUnusedFormHelpers, after the run).
    if (hasOwn) {
        auto use =
            std::find_if(formHelperUse_.begin(), formHelperUse_.end(),
                         [&](const ResourceCleanup& c) { return CosObjEqual(c.resources, own); });
        if (use == formHelperUse_.end())
            use = formHelperUse_.insert(use, {own, false, false, false});
        use->usedBlack = use->usedBlack || run.usedBlack;
        use->usedAll = use->usedAll || run.usedAll;
    }
    if (run.visible)
        parent.visible = true;
    auto platesArray = [&]() {
        CosObj a = CosNewArray(cos_, false, 4);
        for (int i = 0; i < 4; ++i)
            CosArrayPut(a, i, CosNewBoolean(cos_, false, plates[i] != 0));
        return a;
    };
    parent.formFailed = parent.formFailed || run.formFailed || !ok;
    if (!ok) {
        const char* text = pdfNameString(name);
        addError(kInfoWarning, 1007, text ? text : "Form");
        return true;
    }
    marked_.push_back(form);
    auto keepForDocumentContext = [&](CosObj copy) {
        DocumentContextForm& kept = documentContextForms_[form.id];
        kept.copy = copy;
        for (int i = 0; i < 4; ++i)
            kept.plates[i] = plates[i] != 0;
    };
    if (run.changes == 0 && run.stateLines == 0) {
        if (asDocument) {
            keepForDocumentContext(CosNewNull());
            return true;
        }
        pdfDictPut(form, "KRVSCMYK", platesArray());
        return true;
    }
    CosObj attrs = pdfStreamAttrsForRewrite(cos_, form, 10);
    if (buffer.totalWritten() > 256)
        CosDictPutKeyString(attrs, "Filter", CosNewName(cos_, false, atom("FlateDecode")));
    CosDictPutKeyString(attrs, "KRVSCMYK", platesArray());
    ASStm stm = buffer.getStream();
    if (!stm)
        return false;
    CosObj fresh = CosNewNull();
    const bool made =
        pdfTry([&] { fresh = CosNewStream(cos_, true, stm, 0, true, attrs, CosNewNull(), -1); });
    ASStmClose(stm);
    if (!made)
        return false;
    marked_.push_back(fresh);
    // Content whose colours stay in their own spaces (a set that leaves RGB as it is) keeps
    // blending where it did: in the target's space the same colours would look otherwise.
    retargetAfterContent(run, hasOwn ? own : CosNewNull(), fresh);
    if (run.inTarget)
        paintsInTarget_.push_back(fresh);
    if (asDocument) {
        keepForDocumentContext(fresh);
        documentContextOriginals_[fresh.id] = form;
    } else {
        pdfDictPut(form, "KRVSCMM", fresh);
    }
    objectCount_ += run.changes + run.stateLines;
    // Its own colour-space entries that the new content no longer names go later, as a page's
    // do (a form that pages outside the run share was copied for the run's pages first).
    if (hasOwn && !run.formFailed && pdfNameIs(pdfDictGet(form, "Subtype"), "Form") &&
        !CosObjEqual(own, parent.pageResources) && !CosObjEqual(own, parent.formResources) &&
        std::none_of(formResources_.begin(), formResources_.end(),
                     [&](CosObj r) { return CosObjEqual(r, own); }))
        formResources_.push_back(own);
    return true;
}

bool CMMPage::paintsInTarget(CosObj obj) const {
    return std::any_of(paintsInTarget_.begin(), paintsInTarget_.end(),
                       [&](CosObj o) { return CosObjEqual(o, obj); });
}

CosObj CMMPage::replacementOf(CosObj original) const {
    for (const auto& [from, to] : replaced_)
        if (CosObjEqual(from, original))
            return to;
    return CosNewNull();
}

bool CMMPage::convertTilingPattern(CosObj pattern, CosObj pageResources, CosObj* out) {
    const bool blended = pdfDictKnown(pattern, "KRVS_BM");
    if (blended)
        pdfDictRemove(pattern, "KRVS_BM");
    CellAnswer cells{pattern, false, false};
    if (!convertOwnContent(pattern, pageResources, blended, -1, out, &cells))
        return false;
    cellAnswers_.push_back(cells);
    return true;
}

bool CMMPage::convertOwnContent(CosObj stream, CosObj pageResources, bool blended, int32_t page,
                                CosObj* out, CellAnswer* answers) {
    *out = CosNewNull();
    // The stream is painted in a graphics state of its own: a parent run without content
    // stands for the page.
    PDFContentBuf buffer(name_.c_str(), 4096);
    PDFGStateStack stack(4);
    std::vector<ConvState> extras(static_cast<size_t>(stack.capacity()));
    StreamRun parent{buffer, stack, extras};
    parent.pageResources = pageResources;
    parent.formResources = pageResources;
    parent.whiteKO = para_->whiteKO;
    parent.blended = blended;
    parent.initialState = page >= 0;
    if (pageFlags_ && page >= 0)
        parent.plates = pageFlags_ + 4 * static_cast<size_t>(page);
    const CosObj defaults = defaultsFor_;
    // An appearance takes the page's default spaces; a pattern those where it is painted.
    if (page >= 0)
        readDefaultColorSpaces(pageResources);
    // A pattern's cell inherits the state its parent content begins with, which a run leaves
    // as the document has it; an appearance begins in the initial state.
    const FormContext context = page >= 0 ? FormContext::kAsWritten : FormContext::kAsDocument;
    const bool ok = convertForm(parent, stream, atom(page >= 0 ? "Annotation" : "Pattern"),
                                CosNewNull(), context);
    readDefaultColorSpaces(defaults);
    if (!ok)
        return false;
    if (answers) {
        // Cells that paint with tiling patterns of their own count as painting in the target's
        // space.
        answers->inTarget = parent.inTarget || !parent.cellPatterns.empty();
        answers->keptForeign = parent.keptForeign;
    }
    CosObj copy = pdfDictGet(stream, "KRVSCMM");
    if (context == FormContext::kAsDocument) {
        const auto kept = documentContextForms_.find(stream.id);
        copy = kept != documentContextForms_.end() ? kept->second.copy : CosNewNull();
    }
    if (CosObjGetType(copy) == CosStream && !CosObjEqual(copy, stream))
        *out = copy;
    return true;
}

// ---- Samples ----

bool CMMPage::convertSamples(PDFCSpace& space, int transform, int bits, int width, int height,
                             const double* decode, const uint8_t* source,
                             std::vector<uint8_t>& dest) {
    const int n = space.components();
    const int out = target_->components();
    const int64_t rowBytes = (int64_t(width) * n * bits + 7) / 8;
    const int64_t outRow = int64_t(width) * out;
    if (width <= 0 || height <= 0 || rowBytes <= 0 || outRow * height > (int64_t(1) << 40))
        return false;
    dest.assign(static_cast<size_t>(outRow * height), 0);
    // Rows go through in bands, each converted from a copy of its rows (the conversion decodes
    // in place). A large image's bands run on worker threads, but only after the first band
    // has made the card's transform here: the workers then share it read-only.
    const int threads = outRow * height > threadedImageLimit ? imageThreadCount() : 1;
    int rowsPerBand = static_cast<int>(std::clamp<int64_t>(kChunkBytes / rowBytes, 1, height));
    if (threads > 1)
        rowsPerBand =
            std::min(rowsPerBand, std::max(1, (height + 4 * threads - 1) / (4 * threads)));
    if (cmm_->prepareRaster(transform, decode, bits, width, rowsPerBand, true) != 0)
        return false;
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    std::vector<int> codes(static_cast<size_t>(bands), 0);
    auto convertBand = [&](int band) {
        const int64_t y = int64_t(band) * rowsPerBand;
        const int rows = static_cast<int>(std::min<int64_t>(rowsPerBand, height - y));
        std::vector<uint8_t> work(source + y * rowBytes, source + (y + rows) * rowBytes);
        std::vector<uint8_t> unpacked;
        codes[static_cast<size_t>(band)] = cmm_->transformRasterLines(
            transform, work.data(), dest.data() + y * outRow, rows, unpacked);
    };
    bool ok = true;
    try {
        convertBand(0);
        if (codes[0] == 0)
            cmmRunBands(bands - 1, threads, [&](int band) { convertBand(band + 1); });
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    cmm_->releaseRaster();
    // The first failure in row order is reported, as a single pass would have met it.
    for (int code : codes)
        if (code != 0) {
            addError(kInfoError, code, nullptr);
            return false;
        }
    return ok;
}

// Gray samples converted through the CMYK profile: each gray g is the CMYK black 1 - g.
size_t CMMPage::grayToCMYKSamples(const uint8_t* source, int bits, int width, int height,
                                  const double* decode, std::vector<uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || int64_t(width) * height * 4 > (int64_t(1) << 32) ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return 0;
    const int64_t rowBytes = (int64_t(width) * bits + 7) / 8;
    const double d0 = decode ? decode[0] : 0, d1 = decode ? decode[1] : 1;
    const int max = (1 << std::min(bits, 16)) - 1;
    out.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source + y * rowBytes;
        for (int x = 0; x < width; ++x) {
            int v = 0;
            if (bits == 16)
                v = row[2 * x] << 8 | row[2 * x + 1];
            else if (bits == 8)
                v = row[x];
            else
                v = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & max;
            const double g = std::clamp(d0 + (d1 - d0) * v / max, 0.0, 1.0);
            out[(size_t(y) * width + x) * 4 + 3] = static_cast<uint8_t>((1 - g) * 255 + 0.5);
        }
    }
    return out.size();
}

bool CMMPage::convertGrayThroughCMYK(int transform, int bits, int width, int height,
                                     const double* decode, const uint8_t* source,
                                     std::vector<uint8_t>& dest) {
    std::vector<uint8_t> cmyk;
    if (grayToCMYKSamples(source, bits, width, height, decode, cmyk) == 0)
        return false;
    PDFCSpace process;
    process.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    return convertSamples(process, transform, 8, width, height, nullptr, cmyk.data(), dest);
}

// ---- Images ----

namespace {

// A filter the host does not decode: it would hand out the stored bytes as samples.
bool unknownFilter(CosObj image) {
    static const char* const kKnown[] = {
        "ASCIIHexDecode", "AHx", "ASCII85Decode",   "A85",         "LZWDecode",      "LZW",
        "FlateDecode",    "Fl",  "RunLengthDecode", "RL",          "CCITTFaxDecode", "CCF",
        "DCTDecode",      "DCT", "JPXDecode",       "JBIG2Decode", "Crypt"};
    CosObj filter = pdfDictGet(image, "Filter");
    std::vector<CosObj> names;
    if (CosObjGetType(filter) == CosArray)
        for (int i = 0; i < CosArrayLength(filter); ++i)
            names.push_back(CosArrayGet(filter, i));
    else if (CosObjGetType(filter) != CosNull)
        names.push_back(filter);
    for (CosObj f : names) {
        if (CosObjGetType(f) != CosName)
            return true;
        bool known = false;
        for (const char* k : kKnown)
            known = known || CosNameValue(f) == atom(k);
        if (!known)
            return true;
    }
    return false;
}

// A copy of the image whose "ColorSpace" is value, its samples as they are; a view alternate in
// the same space follows.
CosObj imageInSpace(CosDoc doc, CosObj image, CosObj value) {
    const CosObj old = pdfDictGet(image, "ColorSpace");
    CosObj copy = pdfCopyStream(doc, image);
    pdfDictPut(copy, "ColorSpace", value);
    for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate"}) {
        CosObj view = pdfDictGet(image, key);
        if (CosObjGetType(view) != CosStream || !CosObjEqual(pdfDictGet(view, "ColorSpace"), old))
            continue;
        CosObj viewCopy = pdfCopyStream(doc, view);
        pdfDictPut(viewCopy, "ColorSpace", value);
        pdfDictPut(copy, key, viewCopy);
    }
    return copy;
}

// A copy of the image with copies of its view alternates, for changes made in place (the gray
// and one-ink swap): the source and its alternates stay as they are for pages outside the run.
CosObj imageWithOwnAlternates(CosDoc doc, CosObj image) {
    CosObj copy = pdfCopyStream(doc, image);
    for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate"}) {
        CosObj view = pdfDictGet(image, key);
        if (CosObjGetType(view) == CosStream && !CosObjEqual(view, image))
            pdfDictPut(copy, key, pdfCopyStream(doc, view));
    }
    CosObj list = pdfDictGet(image, "Alternates");
    if (CosObjGetType(list) == CosArray) {
        const int n = CosArrayLength(list);
        CosObj own = CosNewArray(doc, false, n);
        for (int k = 0; k < n; ++k) {
            CosObj entry = CosArrayGet(list, k);
            if (CosObjGetType(entry) == CosDict) {
                entry = pdfCopyDict(doc, entry);
                CosObj view = pdfDictGet(entry, "Image");
                if (CosObjGetType(view) == CosStream && !CosObjEqual(view, image))
                    pdfDictPut(entry, "Image", pdfCopyStream(doc, view));
            }
            CosArrayPut(own, k, entry);
        }
        pdfDictPut(copy, "Alternates", own);
    }
    return copy;
}

} // namespace

const char* CMMPage::imageLabel() const {
    const char* text = imageName_ != ASAtomNull ? pdfNameString(imageName_) : nullptr;
    return text && *text ? text : "Image";
}

bool CMMPage::convertImage(CosObj image, int plate, CosObj* out, bool* changed) {
    *changed = false;
    *out = CosNewNull();
    if (unknownFilter(image)) {
        addError(kInfoWarning, 1007, imageLabel());
        return true;
    }
    // Under the set's ignore options calibrated and ICC-based spaces are read as device spaces:
    // a copy of the image carries the device space (and so does its view alternate).
    const CosObj replaced = replaceImageSpace(image);
    if (CosObjGetType(replaced) == CosStream)
        image = replaced;
    // An 8-bit Indexed image over DeviceGray is a plain gray image, under the gray rules (on a
    // page of one plate too, where gray stays the plate's ink).
    const CosObj expanded = expandIndexedGray(image);
    if (CosObjGetType(expanded) == CosStream)
        image = expanded;
    // Images of process colorants alone are gathered into CMYK samples by their colorant names
    // first, so that they go through the CMYK image profile rather than their tint transforms
    // (on a process plate's page the plate's channel is then taken from the converted CMYK).
    CosObj gathered = gatherProcessImage(image);
    if (CosObjGetType(gathered) == CosStream)
        image = gathered;
    const bool ok = convertImageSamples(image, plate, out, changed);
    if (!*changed &&
        (CosObjGetType(gathered) == CosStream || CosObjGetType(replaced) == CosStream ||
         CosObjGetType(expanded) == CosStream)) {
        *out = image;
        *changed = true;
    }
    return ok;
}

CosObj CMMPage::replaceImageSpace(CosObj image) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    if (ximage.attrs().imageMask || !ximage.colorSpace())
        return CosNewNull();
    PDFCSpace space(*ximage.colorSpace());
    if (!replaceByDeviceSpace(space))
        return CosNewNull();
    return imageInSpace(cos_, image,
                        space.isDevice() ? deviceName(cos_, space.kind()) : space.object());
}

CosObj CMMPage::expandIndexedGray(CosObj image) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    const ImageAttrs& rec = ximage.attrs();
    PDFCSpace* space = ximage.colorSpace();
    PDFCSpace base;
    if (rec.imageMask || rec.bits != 8 || !space || space->kind() != PDFCSpace::kIndexed ||
        !space->getAlternate(base) || base.kind() != PDFCSpace::kDeviceGray ||
        CosObjGetType(rec.mask) == CosArray || !target_ || !apply_)
        return CosNewNull();
    if (rec.hasDecode && (rec.decode[0] != 0 || rec.decode[1] != 255 * 65536))
        return CosNewNull();
    PDFXImage gray(ASAtomNull, image, nullptr);
    if (!gray.expandIndexed() || CosObjEqual(gray.object(), image))
        return CosNewNull();
    return gray.object();
}

CosObj CMMPage::gatherProcessImage(CosObj image) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    const ImageAttrs& rec = ximage.attrs();
    PDFCSpace* space = ximage.colorSpace();
    if (rec.imageMask || !space || !space->IsSeparationOrDeviceN() || !space->isProcess() ||
        rec.bits < 8 || CosObjGetType(rec.mask) == CosArray || !target_ || !apply_ ||
        !para_->profileUse[CmmPara::kCMYKImage] || !para_->profileNameOf(CmmPara::kCMYKImage))
        return CosNewNull();
    ASAtom names[PDFCSpace::kMaxComponents];
    PDFCSpace alternate;
    PDFFunc* raw = nullptr;
    space->getTintTransform(names, alternate, &raw);
    std::unique_ptr<PDFFunc> function(raw);
    if (!function)
        return CosNewNull();
    int idx[4];
    space->getProcessIndices(idx, false);
    const bool all4 = space->kind() == PDFCSpace::kDeviceN && space->components() >= 4 &&
                      idx[0] >= 0 && idx[1] >= 0 && idx[2] >= 0 && idx[3] >= 0;
    const bool overprint = !para_->ovpCMM && pdfDictKnown(image, "KRVS_OP");
    const bool force = para_->partCMM && !overprint;
    if (!all4 && !force)
        return CosNewNull();
    // The source may be shared with pages outside the run: the gathering works on a copy.
    PDFXImage copy(ASAtomNull, pdfCopyStream(cos_, image), nullptr);
    if (!copy.convertToProcess(name_.c_str(), force))
        return CosNewNull();
    return copy.object();
}

void CMMPage::setWholeImageLimit(int64_t bytes) {
    wholeImageLimit = bytes > 0 ? bytes : int64_t(100) << 20;
}

int CMMPage::imageThreadsFor(int64_t bytes) {
    return bytes > threadedImageLimit ? imageThreadCount() : 1;
}

void CMMPage::setThreadedImageLimit(int64_t bytes, int threads) {
    threadedImageLimit = bytes > 0 ? bytes : kThreadedImageLimit;
    imageThreads = std::max(threads, 0);
}

bool CMMPage::convertImageSamples(CosObj image, int plate, CosObj* out, bool* changed) {
    *changed = false;
    PDFXImage ximage(ASAtomNull, image, nullptr);
    ImageAttrs rec = ximage.attrs();
    if (rec.imageMask || !ximage.colorSpace())
        return true;
    PDFCSpace space(*ximage.colorSpace());
    if (PDFCSpace* def = getDefaultSpace(space))
        space.CopyFrom(*def);
    int intent = 5;
    CosObj ri = pdfDictGet(image, "KRVS_RI");
    if (rec.intent != ASAtomNull)
        intent = pdfIntentFromAtom(rec.intent);
    else if (CosObjGetType(ri) == CosName)
        intent = pdfIntentFromAtom(CosNameValue(ri));
    // A page of one plate keeps its gray images: they are the plate's ink. A page of a process
    // plate (plate 0..3) takes that plate's channel of an image converted to CMYK as gray (an
    // Indexed image the plate's ink as a gray lookup); on a page of another plate (4) an image
    // converts as on a composite page, without the colorant map's splits.
    const bool platePage = plate >= 0;
    if (platePage && space.isGray())
        return true;
    if (space.kind() == PDFCSpace::kIndexed) {
        if (platePage && (plate > 3 || target_->kind() != PDFCSpace::kDeviceCMYK))
            return true;
        if (convertIndexed(space, intent, true, changed, plate, pdfDictKnown(image, "KRVS_BM")) &&
            *changed) {
            CosObj copy = pdfCloneObject(cos_, image);
            pdfDictPut(copy, "ColorSpace", space.object());
            *out = copy;
        }
        return true;
    }
    if (space.kind() == PDFCSpace::kPattern || space.kind() == PDFCSpace::kUnset)
        return true;
    ColorantPlan plan;
    int t = -1;
    bool throughCMYK = false;
    if (space.IsSeparationOrDeviceN()) {
        if (!planColorants(space, intent, true, plan))
            return true;
    } else {
        // Blended images keep CMYK as it is unless the set converts blended CMYK.
        const bool blended = pdfDictKnown(image, "KRVS_BM");
        t = findTransform(space, intent, true, true, &throughCMYK, !blended || para_->blendCMM);
        if (throughCMYK && space.kind() != PDFCSpace::kDeviceGray)
            t = -1;
    }
    // The colorant map's split of the converted colours (or of the image's own space when
    // nothing else converts).
    if (platePage && (plan.mode != 0 ? plan.transform < 0 : t < 0))
        return true;
    const bool converts = t >= 0 || plan.mode != 0;
    CSSplit* split = nullptr;
    if (!splits_.empty() && !platePage)
        split = findSplit(plan.mode != 0 ? plan.output(*target_)
                          : converts     ? *target_
                                         : space,
                          15, nullptr);
    // A gray image whose split only prints its black as another single ink becomes an image of
    // that ink: the same samples, read the other way round (the ink's tint is 1 - gray).
    if (split && !converts && ximage.colorSpace()->kind() == PDFCSpace::kDeviceGray &&
        space.kind() == PDFCSpace::kDeviceGray && split->isPlainCopy(true) &&
        split->finalTarget()->kind() == PDFCSpace::kSeparation) {
        PDFXImage swapped(ASAtomNull, imageWithOwnAlternates(cos_, image), nullptr);
        if (!swapped.swapGraySeparation(split->finalTarget(), false)) {
            addError(kInfoWarning, 1007, imageLabel());
            return true;
        }
        *out = swapped.object();
        *changed = true;
        return true;
    }
    if (!split && blackPlateImage(space, plan, rec))
        return true;
    if (split && !converts && rec.bits < 8 && !split->isPlainCopy(false))
        split = nullptr;
    if (!converts && !split)
        return grayImageAsBlack(image, space, rec, out, changed);
    // A split that only renames colorants leaves the samples, their depth and their encoding as
    // they are: the image names the split's space.
    if (!converts && split->isPlainCopy(false)) {
        PDFCSpace& renamed = *split->finalTarget();
        *out = imageInSpace(cos_, image,
                            renamed.isDevice() ? deviceName(cos_, renamed.kind())
                                               : renamed.object());
        *changed = true;
        return true;
    }
    PDFCSpace& converting = split            ? *split->finalTarget()
                            : plan.mode != 0 ? plan.output(*target_)
                                             : *target_;
    const int n = space.components();
    const int bits = rec.bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
        addError(kInfoWarning, 1007, imageLabel());
        return true;
    }
    const int64_t rowBytes = (int64_t(rec.width) * n * bits + 7) / 8;
    if (rec.width <= 0 || rec.height <= 0 || rowBytes * rec.height > int64_t(rec.length) ||
        rowBytes * rec.height > (int64_t(1) << 32)) {
        addError(kInfoWarning, 1007, imageLabel());
        return true;
    }
    double decode[2 * PDFCSpace::kMaxComponents];
    const double* decodePtr = nullptr;
    if (rec.hasDecode) {
        for (int i = 0; i < 2 * n; ++i)
            decode[i] = rec.decode[i] / 65536.0;
        decodePtr = decode;
    }
    PDFCSpace plateGray;
    plateGray.setDeviceSpace(PDFCSpace::kDeviceGray);
    const bool plateChannel =
        platePage && plate <= 3 && converting.kind() == PDFCSpace::kDeviceCMYK;
    PDFCSpace& output = plateChannel ? plateGray : converting;
    const int64_t outRow = int64_t(rec.width) * output.components();
    const int64_t total = outRow * rec.height;
    // Rows of source samples into rows of 8-bit samples of the output space.
    auto convertRows = [&](const uint8_t* source, int width, int rows,
                           std::vector<uint8_t>& result) {
        bool done = true;
        result.clear();
        if (plan.mode != 0)
            done = convertSeparationSamples(plan, bits, width, rows, decodePtr, source, result);
        else if (t >= 0 && throughCMYK)
            done = convertGrayThroughCMYK(t, bits, width, rows, decodePtr, source, result);
        else if (t >= 0)
            done = convertSamples(space, t, bits, width, rows, decodePtr, source, result);
        if (done && split) {
            std::vector<uint8_t> parted;
            done = converts
                       ? split->convertSamples(result.data(), 8, width, rows, nullptr, parted) > 0
                       : split->convertSamples(source, bits, width, rows, decodePtr, parted) > 0;
            result = std::move(parted);
        }
        if (done && plateChannel) {
            // The plate's ink, stored as gray (1 - ink) as the page's other content is.
            const size_t pixels = size_t(width) * size_t(rows);
            if (result.size() < pixels * 4)
                return false;
            for (size_t i = 0; i < pixels; ++i)
                result[i] = static_cast<uint8_t>(255 - result[4 * i + size_t(plate)]);
            result.resize(pixels);
        }
        return done && int64_t(result.size()) == int64_t(width) * output.components() * rows;
    };
    // An image of one component below 8 bits holds at most 16 values: each is converted once,
    // and the image names them as an Indexed space over the output, its samples, their encoding
    // (CCITT fax among them) and a colour key as they are. The pixels are those the samples'
    // conversion gives; nothing is decoded or encoded again.
    if (n == 1 && bits < 8 && (para_->filter == 0 || para_->filter == 4) &&
        lowBitImageAsIndexed(image, output, convertRows, out)) {
        *changed = true;
        return true;
    }
    // A colour-key mask keys the old samples: it becomes a stencil mask of the same pixels
    // before they change. The source image keeps its own key.
    CosObj stencil = CosNewNull();
    if (CosObjGetType(rec.mask) == CosArray) {
        const CosObj key = pdfDictGet(image, "Mask");
        if (!ximage.colorKeyToMask()) {
            addError(kInfoWarning, 1007,
                     "Color conversion for image with color key masking not supported");
            return true;
        }
        stencil = ximage.attrs().mask;
        pdfDictPut(image, "Mask", key);
    }
    std::vector<uint8_t> converted;
    // Beyond the whole-image limit the converted rows go, Flate-encoded on worker threads (the
    // bytes of the in-memory road), to a temporary file of the run's folder (made exclusively,
    // removed on every way out), and the source is read in runs of rows rather than whole.
    std::unique_ptr<PDFTempFile> spill;
    if (total > wholeImageLimit) {
        spill = std::make_unique<PDFTempFile>(name_.c_str(), "CMMImage_");
        if (!spill->ok()) {
            addError(kInfoWarning, 57, (name_ + "/CMMImage_").c_str());
            return true;
        }
        bool written = true;
        CMMFlateStream flate(imageThreadsFor(total), [&](const uint8_t* data, size_t size) {
            written = spill->write(reinterpret_cast<const char*>(data), size);
            return written;
        });
        auto flateFailed = [&] {
            if (written)
                addError(kInfoWarning, 1007, imageLabel());
            else
                addError(kInfoWarning, 57, spill->path().c_str());
            return true;
        };
        auto encodeRows = [&](const uint8_t* data, size_t size) {
            bool encoded = false;
            try {
                encoded = flate.write(data, size);
            } catch (const std::bad_alloc&) {
            }
            if (!encoded)
                flateFailed();
            return encoded;
        };
        ImageStreamReader reader(image);
        const int64_t chunkBytes = std::min(kChunkBytes, wholeImageLimit);
        const int rowsPerChunk = static_cast<int>(
            std::clamp<int64_t>(chunkBytes / std::max(rowBytes, outRow), 1, rec.height));
        // A row that repeats the row before it takes that row's converted bytes: flat images
        // (a bomb of one colour among them) convert one row, and hold a row, not a chunk.
        std::vector<uint8_t> chunk, result, row(static_cast<size_t>(rowBytes)), previous,
            previousResult;
        int waiting = 0;
        auto convertWaiting = [&] {
            if (waiting == 0)
                return true;
            if (!convertRows(chunk.data(), rec.width, waiting, result)) {
                addError(kInfoWarning, 1007, imageLabel());
                return false;
            }
            previousResult.assign(result.end() - outRow, result.end());
            waiting = 0;
            chunk.clear();
            return encodeRows(result.data(), result.size());
        };
        for (int y = 0; y < rec.height; ++y) {
            if (!reader.readFull(row.data(), row.size())) {
                addError(kInfoWarning, 1007, imageLabel());
                return true;
            }
            if (y > 0 && row == previous) {
                if (!convertWaiting() || !encodeRows(previousResult.data(), previousResult.size()))
                    return true;
                continue;
            }
            chunk.insert(chunk.end(), row.begin(), row.end());
            previous.swap(row);
            row.resize(static_cast<size_t>(rowBytes));
            if (++waiting == rowsPerChunk && !convertWaiting())
                return true;
        }
        if (!convertWaiting())
            return true;
        bool ended = false;
        try {
            ended = flate.finish();
        } catch (const std::bad_alloc&) {
        }
        if (!ended)
            return flateFailed();
        if (!spill->finish()) {
            addError(kInfoWarning, 57, spill->path().c_str());
            return true;
        }
    } else {
        std::vector<ASUns8> samples(rec.length);
        if (!ximage.readSamples(samples.data()) ||
            !convertRows(samples.data(), rec.width, rec.height, converted)) {
            addError(kInfoWarning, 1007, imageLabel());
            return true;
        }
    }
    ImageAttrs fresh = rec;
    fresh.bits = 8;
    fresh.hasDecode = false;
    fresh.filter = CosNewNull();
    fresh.decodeParms = CosNewNull();
    if (output.isDevice()) {
        fresh.colorSpaceAtom = atom(output.kind() == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                                    : output.kind() == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                             : "DeviceGray");
        fresh.colorSpace = CosNewNull();
    } else {
        fresh.colorSpaceAtom = ASAtomNull;
        fresh.colorSpace = output.object();
    }
    if (CosObjGetType(fresh.mask) == CosArray)
        fresh.mask = stencil;
    // The set's encoding: JPEG stays JPEG unless the set names another filter.
    const int method =
        para_->filter == 5 || para_->filter == 3 ? para_->filter
        : para_->filter == 2 || (para_->filter == 0 && firstFilterIs(rec, "DCTDecode")) ? 2
                                                                                        : 1;
    const bool encodable = output.isCMYK() || output.isRGB() || output.isGray();
    const bool recoded = (method == 2 || method == 5) && encodable;
    CosObj madeObject = CosNewNull();
    if (spill) {
        CosObj dict = CosNewNull();
        if (!pdfTry([&] {
                dict = pdfNewImageDict(cos_, &fresh, ASAtomNull, output.components(), false);
                CosDictPutKeyString(dict, "Filter", CosNewName(cos_, false, atom("FlateDecode")));
            }) ||
            !pdfStreamFromFile(cos_, spill->path(), dict, static_cast<ASInt64>(spill->written()),
                               &madeObject, false))
            madeObject = CosNewNull();
    } else {
        // Encoded here, large images on worker threads, in runs whose bytes do not depend on
        // the number of threads. Samples that the set's JPEG or JPEG 2000 encoder takes next
        // are stored as they are rather than Flate-encoded and decoded again.
        std::vector<uint8_t> encoded;
        const bool flate = !recoded;
        const int threads = total > threadedImageLimit ? imageThreadCount() : 1;
        bool encodedOk = !flate;
        try {
            if (flate)
                encodedOk = cmmFlateEncode(converted.data(), converted.size(), threads, encoded);
        } catch (const std::bad_alloc&) {
        }
        const std::vector<uint8_t>& stored = flate ? encoded : converted;
        if (!encodedOk || !pdfTry([&] {
                CosObj dict = pdfNewImageDict(cos_, &fresh, ASAtomNull, output.components(), false);
                if (flate)
                    CosDictPutKeyString(dict, "Filter",
                                        CosNewName(cos_, false, atom("FlateDecode")));
                madeObject = pdfNewStreamFromBytes(cos_, stored.data(), stored.size(), false, dict);
            }))
            madeObject = CosNewNull();
    }
    if (CosObjGetType(madeObject) != CosStream) {
        addError(kInfoWarning, 1007, imageLabel());
        return true;
    }
    PDFXImage made(ASAtomNull, madeObject, nullptr);
    // An encoder that fails on an image it takes (8-bit gray, RGB or CMYK) is reported: the
    // image is kept, Flate-encoded, rather than silently not in the asked encoding.
    if (method != 1 && !made.recompress(method, para_->quality)) {
        if (recoded && !spill)
            made.recompress(1, para_->quality);
        if (method != 3 && encodable)
            addError(kInfoWarning, 1007,
                     method == 5 ? "Image: JPEG 2000 encoding failed, kept as Flate"
                                 : "Image: JPEG encoding failed, kept as Flate");
    }
    for (const char* key : {"Interpolate", "SMask", "SMaskInData", "Metadata", "OC", "Name"}) {
        CosObj v = pdfDictGet(image, key);
        if (CosObjGetType(v) != CosNull)
            pdfDictPut(made.object(), key, v);
    }
    convertMatte(made.object(), output.components(), plan.mode == 0 && !plateChannel ? t : -1);
    // A view alternate is rebuilt from the converted samples, read back from the file (and
    // inflated) up to its limit.
    if (spill && total <= kViewAlternateLimit &&
        (pdfDictKnown(image, "KRVS_ViewAlternate") || pdfDictKnown(image, "DIRA_ViewAlternate"))) {
        std::vector<uint8_t> encoded;
        uLongf size = static_cast<uLongf>(total);
        converted.resize(static_cast<size_t>(total));
        if (!readWholeFile(spill->path(), encoded) ||
            uncompress(converted.data(), &size, encoded.data(), encoded.size()) != Z_OK ||
            size != static_cast<uLongf>(total))
            converted.clear();
    }
    makeViewAlternate(image, made.object(), output, converted, rec.width, rec.height);
    *out = made.object();
    *changed = true;
    return true;
}

bool CMMPage::lowBitImageAsIndexed(
    CosObj image, PDFCSpace& output,
    const std::function<bool(const uint8_t*, int, int, std::vector<uint8_t>&)>& convertRows,
    CosObj* out) {
    // A view alternate holds its own samples, and a Matte is a colour of the image's space
    // (an index here): those images take the whole road.
    for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate", "Alternates"})
        if (pdfDictKnown(image, key))
            return false;
    const CosObj smask = pdfDictGet(image, "SMask");
    if (CosObjGetType(smask) == CosStream && pdfDictKnown(smask, "Matte"))
        return false;
    // A JPEG 2000 stream carries its own space and depth.
    CosObj filter = pdfDictGet(image, "Filter");
    if (CosObjGetType(filter) == CosArray)
        filter = CosArrayLength(filter) > 0 ? CosArrayGet(filter, CosArrayLength(filter) - 1)
                                            : CosNewNull();
    if (pdfNameIs(filter, "JPXDecode"))
        return false;
    if (output.kind() == PDFCSpace::kIndexed || output.kind() == PDFCSpace::kPattern ||
        output.components() <= 0)
        return false;
    PDFXImage ximage(ASAtomNull, image, nullptr);
    const int bits = ximage.attrs().bits;
    // Every sample value, in order, as one row of the image's depth.
    const int values = 1 << bits;
    std::vector<uint8_t> row(static_cast<size_t>((values * bits + 7) / 8), 0);
    for (int v = 0; v < values; ++v)
        row[size_t(v * bits / 8)] |= static_cast<uint8_t>(v << (8 - bits - (v * bits) % 8));
    std::vector<uint8_t> lookup;
    if (!convertRows(row.data(), values, 1, lookup) ||
        lookup.size() != size_t(values) * size_t(output.components()))
        return false;
    CosObj made = CosNewNull();
    if (!pdfTry([&] {
            CosObj indexed = CosNewArray(cos_, false, 4);
            CosArrayPut(indexed, 0, CosNewName(cos_, false, atom("Indexed")));
            CosArrayPut(indexed, 1,
                        output.isDevice() ? deviceName(cos_, output.kind()) : output.object());
            CosArrayPut(indexed, 2, CosNewInteger(cos_, false, values - 1));
            CosArrayPut(indexed, 3,
                        CosNewString(cos_, false, reinterpret_cast<const char*>(lookup.data()),
                                     static_cast<ASTArraySize>(lookup.size())));
            made = pdfCopyStream(cos_, image);
            pdfDictPut(made, "ColorSpace", indexed);
            // The lookup holds the decoded colours; the run's marks stay on the source.
            for (const char* key : {"Decode", "KRVS_BM", "KRVS_OP", "KRVS_RI"})
                pdfDictRemove(made, key);
        }) ||
        CosObjGetType(made) != CosStream)
        return false;
    *out = made;
    return true;
}

// The lower-resolution copy that viewers show in place of a large image follows the
// conversion: the converted samples averaged down to its size. Beyond 200 MiB of converted
// samples it is left out rather than rebuilt.
void CMMPage::makeViewAlternate(CosObj image, CosObj made, PDFCSpace& space,
                                const std::vector<uint8_t>& samples, int width, int height) {
    CosObj view = pdfDictGet(image, "KRVS_ViewAlternate");
    if (CosObjGetType(view) != CosStream)
        view = pdfDictGet(image, "DIRA_ViewAlternate");
    if (CosObjGetType(view) != CosStream)
        return;
    const int n = space.components();
    const int64_t w = pdfGetInt(pdfDictGet(view, "Width"));
    const int64_t h = pdfGetInt(pdfDictGet(view, "Height"));
    const size_t total = size_t(width) * size_t(height) * size_t(std::max(n, 0));
    if (n <= 0 || w <= 0 || h <= 0 || w > width || h > height || samples.size() < total ||
        total > (size_t(200) << 20))
        return;
    std::vector<ASUns8> small(size_t(w) * size_t(h) * size_t(n));
    for (int64_t y = 0; y < h; ++y) {
        const int64_t y0 = y * height / h, y1 = std::max(y0 + 1, (y + 1) * height / h);
        for (int64_t x = 0; x < w; ++x) {
            const int64_t x0 = x * width / w, x1 = std::max(x0 + 1, (x + 1) * width / w);
            for (int c = 0; c < n; ++c) {
                uint64_t sum = 0;
                for (int64_t sy = y0; sy < y1; ++sy)
                    for (int64_t sx = x0; sx < x1; ++sx)
                        sum += samples[size_t((sy * width + sx) * n + c)];
                const uint64_t count = uint64_t((y1 - y0) * (x1 - x0));
                small[size_t((y * w + x) * n + c)] = ASUns8((sum + count / 2) / count);
            }
        }
    }
    PDFCSpace copy(space);
    if (copy.isDevice())
        copy.read(ASAtomNull, targetSpaceObject(cos_, copy));
    PDFXImage alternate(cos_, int(w), int(h), small.data(), &copy, 8, true, 1, 0);
    if (CosObjGetType(alternate.object()) == CosStream)
        pdfDictPut(made, "KRVS_ViewAlternate", alternate.object());
}

// The Decode pairs of an image printed lighter by the set's tint scale, as content colours
// are; false when the scale or the space leaves it alone, or its Decode array is already scaled
// below 1 (so a second run does not scale again).
bool CMMPage::tintScaledDecode(PDFCSpace& space, const ImageAttrs& rec, double* decode) const {
    const double scale = para_->spotTintScale / 10000.0;
    if (scale >= 0.99 || rec.imageMask ||
        !(space.isCMYK() ||
          (space.IsSeparationOrDeviceN() && !space.isSingleColorant("ProofColor"))))
        return false;
    if (rec.hasDecode && rec.decode[0] < 65536 && rec.decode[1] < 65536)
        return false;
    const int n = std::min(space.components(), int(PDFCSpace::kMaxComponents));
    for (int i = 0; i < 2 * n; ++i) {
        const double v = rec.hasDecode ? rec.decode[i] / 65536.0 : (i % 2 ? 1.0 : 0.0);
        decode[i] = std::round(v * scale * 65536) / 65536;
    }
    return true;
}

// An image XObject converted in the run takes the scaled Decode array in place; an image of
// the source gets a scaled copy.
void CMMPage::scaleImageTints(CosObj image, CosObj* out, bool* changed) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    double decode[2 * PDFCSpace::kMaxComponents];
    if (!ximage.colorSpace() || !tintScaledDecode(*ximage.colorSpace(), ximage.attrs(), decode))
        return;
    if (!*changed) {
        PDFXImage copy(ASAtomNull, pdfCopyStream(cos_, image), nullptr);
        if (!copy.setDecode(decode))
            return;
        *out = copy.object();
        *changed = true;
        return;
    }
    ximage.setDecode(decode);
}

// A soft mask's Matte is a colour of the image's space: it follows the conversion, or goes
// when it cannot. The soft mask of the source image keeps its own.
void CMMPage::convertMatte(CosObj image, int components, int transform) {
    CosObj smask = pdfDictGet(image, "SMask");
    if (CosObjGetType(smask) != CosStream)
        return;
    CosObj matte = pdfDictGet(smask, "Matte");
    if (CosObjGetType(matte) != CosArray || CosArrayLength(matte) == components)
        return;
    CosObj copy = pdfCopyStream(cos_, smask);
    pdfDictPut(image, "SMask", copy);
    double in[PDFCSpace::kMaxComponents] = {}, res[PDFCSpace::kMaxComponents] = {};
    const int n = std::min(int(CosArrayLength(matte)), int(PDFCSpace::kMaxComponents));
    for (int i = 0; i < n; ++i)
        in[i] = pdfGetNumber(CosArrayGet(matte, i));
    if (transform >= 0 && convertColor(transform, in, res)) {
        for (int i = 0; i < components; ++i)
            res[i] = std::clamp(res[i], 0.0, 1.0);
        pdfDictPut(copy, "Matte", pdfNewNumberArray(cos_, components, res, false));
    } else {
        pdfDictRemove(copy, "Matte");
    }
}

// A gray image that nothing converts paints the Black plate alone, as gray content does, when
// the set paints gray as black (printing targets; an image with a soft mask keeps its gray).
bool CMMPage::grayImageAsBlack(CosObj image, const PDFCSpace& space, const ImageAttrs& rec,
                               CosObj* out, bool* changed) {
    if (space.kind() != PDFCSpace::kDeviceGray || !para_->ovpGray || keepGray_ || !target_ ||
        target_->isGray() || target_->isRGB() || target_->isLab() ||
        CosObjGetType(rec.softMask) == CosStream)
        return true;
    PDFXImage swapped(ASAtomNull, imageWithOwnAlternates(cos_, image), nullptr);
    if (!swapped.swapGraySeparation(nullptr, false))
        return true;
    *out = swapped.object();
    *changed = true;
    return true;
}

// A Black separation over CMYK whose tints are the Black plate's, where the set paints gray
// images as black, is what grayImageAsBlack makes of a gray image: converting it through its
// tint transform alone would give the same plate (as CMYK, which knocks the other plates out
// under overprint), so it stays, and a run over the set's own output leaves it as it is.
bool CMMPage::blackPlateImage(PDFCSpace& space, ColorantPlan& plan, const ImageAttrs& rec) {
    if (space.kind() != PDFCSpace::kSeparation || !space.isBlackOnly() || plan.mode != 1 ||
        plan.transform >= 0 || !plan.recipe.empty() || plan.labSpots ||
        plan.space.kind() != PDFCSpace::kDeviceCMYK || !para_->ovpGray || keepGray_ || !target_ ||
        target_->isGray() || target_->isRGB() || target_->isLab() ||
        CosObjGetType(rec.softMask) == CosStream)
        return false;
    for (const double tint : {0.0, 0.5, 1.0}) {
        double out[PDFCSpace::kMaxComponents] = {};
        if (!convertPlanned(plan, plan.function.get(), false, &tint, out) ||
            std::fabs(out[0]) > 1e-6 || std::fabs(out[1]) > 1e-6 || std::fabs(out[2]) > 1e-6 ||
            std::fabs(out[3] - tint) > 1e-6)
            return false;
    }
    return true;
}

// An image that paints no ink (all None, or process colours the colorant map drops) becomes
// an image at tint 0 of one plate, so that it still knocks out what lies below; an "All" image
// of a set that maps All paints Black.
void CMMPage::finalImageColours(CosObj image, CosObj* out, bool* changed) {
    CosObj current = *changed ? *out : image;
    PDFXImage ximage(ASAtomNull, current, nullptr);
    const ImageAttrs& rec = ximage.attrs();
    PDFCSpace* space = ximage.colorSpace();
    if (rec.imageMask || !space) {
        pdfDictRemove(current, "KRVS_OP");
        return;
    }
    CosObj made = CosNewNull();
    if (para_->allMap && space->kind() == PDFCSpace::kSeparation && space->isAllSeparation()) {
        const ASAtom black = atom("Black");
        const double zero[1] = {0}, one[1] = {1};
        PDFCSpace sep;
        sep.makeDeviceN(cos_, ASAtomNull, 1, &black, zero, zero, zero, one);
        made = *changed ? current : pdfCopyStream(cos_, current);
        pdfDictPut(made, "ColorSpace", sep.object());
    } else {
        const bool dropsProcess =
            para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
            (space->isRGB() || space->isLab() || space->isGray() || space->isCMYK());
        PDFCSpace ink;
        if (((space->IsSeparationOrDeviceN() && space->isAllNone()) || dropsProcess) &&
            rec.width > 0 && rec.height > 0 && chooseOverprintInk(*space, current, ink)) {
            const size_t rowBytes = (size_t(rec.width) + 7) / 8;
            std::vector<ASUns8> zero(rowBytes * size_t(rec.height), 0);
            PDFXImage blank(cos_, rec.width, rec.height, zero.data(), &ink, 1, true, 1, 0);
            made = blank.object();
            if (CosObjGetType(made) == CosStream) {
                for (const char* key : {"Interpolate", "Mask", "Metadata", "OC", "Name"}) {
                    CosObj v = pdfDictGet(current, key);
                    if (CosObjGetType(v) != CosNull)
                        pdfDictPut(made, key, v);
                }
                CosObj smask = pdfDictGet(current, "SMask");
                if (CosObjGetType(smask) == CosStream) {
                    if (pdfDictKnown(smask, "Matte")) {
                        smask = pdfCopyStream(cos_, smask);
                        pdfDictRemove(smask, "Matte");
                    }
                    pdfDictPut(made, "SMask", smask);
                }
            }
        }
    }
    // A DeviceN image keeps only the channels of the colorants that paint.
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    if (CosObjGetType(made) != CosStream && colorantsToDrop(*space, drop)) {
        // The channels go on the image the run made, or on the source through a copy of its
        // dictionary, so that pages outside the run keep the source as it was.
        const bool own = *changed;
        PDFXImage reduced(ASAtomNull, current, nullptr);
        const bool hadCache = pdfDictKnown(current, "KRVS_Ext");
        if (reduced.removeChannels(drop, name_.c_str()) &&
            CosObjGetType(reduced.object()) == CosStream &&
            !CosObjEqual(reduced.object(), current)) {
            made = reduced.object();
            for (const char* key : {"Metadata", "OC"}) {
                CosObj v = pdfDictGet(current, key);
                if (CosObjGetType(v) != CosNull && !pdfDictKnown(made, key))
                    pdfDictPut(made, key, v);
            }
        } else
            addError(kInfoWarning, 1007, imageLabel());
        if (!own && !hadCache)
            pdfDictRemove(current, "KRVS_Ext");
    }
    pdfDictRemove(current, "KRVS_OP");
    if (CosObjGetType(made) != CosStream)
        return;
    *out = made;
    *changed = true;
}

bool CMMPage::imageFilter(CosObj image, uint8_t* pageFlags) {
    if (isImageMaskXObject(image))
        return false;
    if (para_->colorantMap || para_->spotTintScale <= 9900)
        return true;
    PDFCSpace space;
    const CosObj value = pdfDictGet(image, "ColorSpace");
    if (CosObjGetType(value) == CosNull || !pdfTry([&] { space.read(ASAtomNull, value); }))
        return true;
    const bool indexed = space.kind() == PDFCSpace::kIndexed;
    if (indexed) {
        PDFCSpace base;
        if (!space.getAlternate(base))
            return true;
        space.CopyFrom(base);
    }
    // A device space the page defines by a default space is converted through that space.
    if (getDefaultSpace(space))
        return true;
    auto named = [&](int slot) {
        return para_->profileUse[slot] && para_->profileNameOf(slot) != nullptr;
    };
    bool profile = true;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        profile = named(CmmPara::kCMYKImage);
        break;
    case PDFCSpace::kDeviceRGB:
        profile = named(CmmPara::kRGBImage);
        break;
    case PDFCSpace::kDeviceGray:
        profile = named(CmmPara::kGrayImage) || indexed || para_->ovpGray ||
                  (para_->grayImaUseCMYK && named(CmmPara::kCMYKImage));
        break;
    default:
        break;
    }
    if (profile || pdfDictKnown(image, "SMask"))
        return true;
    // Left as it is, the image still prints with the process inks of its kind.
    if (pageFlags) {
        pageFlags[3] = 1;
        if (space.kind() != PDFCSpace::kDeviceGray)
            pageFlags[0] = pageFlags[1] = pageFlags[2] = 1;
    }
    for (const char* key : {"KRVS_BM", "KRVS_OP", "KRVS_RI"})
        if (pdfDictKnown(image, key))
            pdfDictRemove(image, key);
    return false;
}

bool CMMPage::CMMXObjects(int32_t first, int32_t last) {
    // The plates a converted image paints: the target's, or, in a run without target (an ink
    // table's split alone) and for an image in the inks of a split, the image's own space; an
    // image the step leaves as it is prints with its own space's plates too.
    auto notePlatesOf = [&](int32_t p, CosObj image, bool converted = true) {
        if (!pageFlags_)
            return;
        PDFCSpace t;
        const bool own = pdfTry([&] { t.read(ASAtomNull, pdfDictGet(image, "ColorSpace")); });
        if (target_ && converted && !(own && t.IsSeparationOrDeviceN()))
            t.CopyFrom(*target_);
        else if (!own)
            return;
        noteUsedPlates(pageFlags_ + 4 * static_cast<size_t>(p), t, nullptr);
    };
    // The images of the range's composite pages that the image filter takes, or of its pages
    // of one plate (a process plate 0..3, another plate 4), each page's default spaces read
    // first; visit answers false to end the walk, pageDone follows each page walked.
    auto walkImages = [&](bool platePages, const auto& visit, const auto& pageDone) {
        for (int32_t p = first; p <= last && !aborted(); ++p) {
            PageHolder page(doc_, p);
            if (!page.get())
                continue;
            const int plate = pageSeparation(page.obj());
            if (platePages ? plate < 0 || plate > 31 : plate >= 0)
                continue;
            readDefaultColorSpaces(pdfPageResources(cos_, page.obj()));
            PDFXObjSet set(20);
            set.filter = xobjIsImage;
            set.readPage(page.get(), false, true);
            for (CosObj res : appearanceResources(page.obj()))
                set.scanResources(res);
            uint8_t* flags = pageFlags_ ? pageFlags_ + 4 * static_cast<size_t>(p) : nullptr;
            for (int i = 0; i < set.count() && !aborted(); ++i) {
                PDFResObj* item = set.at(i);
                CosObj obj = item->object();
                if (CosObjGetType(obj) != CosStream || pdfDictKnown(obj, "KRVSCMMDone"))
                    continue;
                if (!platePages && !imageFilter(obj, flags))
                    continue;
                if (!visit(p, plate, *item, obj))
                    return false;
            }
            pageDone();
        }
        return true;
    };
    auto nothing = [] {};
    // Progress runs over the images of the composite pages, then over the pages of one
    // plate: both are counted first.
    const int32_t spanBegin = progress_ ? progress_->spanBegin : 0;
    const int32_t spanEnd = progress_ ? progress_->spanEnd : 100;
    const bool platePass = target_ && apply_;
    int64_t members = 0, platePages = 0, visited = 0;
    // An image that is another image's soft mask stays as it is: the mask's gray values are
    // opacities, not colours.
    std::set<ASUns64> softMasks;
    // Images the step leaves as they are, tried once however many pages show them (as converted
    // ones are): the first try also takes the run's overprint mark off the image, which a
    // second try would then miss.
    std::set<ASUns64> leftAsIs;
    auto report = [&](int32_t value) {
        if (progress_)
            progress_->setProgress(value);
    };
    try {
        enterStep("CMMPage::CMMXObjects");
        walkImages(
            false,
            [&](int32_t, int, PDFResObj&, CosObj obj) {
                ++members;
                const CosObj mask = pdfDictGet(obj, "SMask");
                if (CosObjGetType(mask) == CosStream)
                    softMasks.insert(mask.id);
                return true;
            },
            nothing);
        if (platePass)
            walkImages(
                true, [](int32_t, int, PDFResObj&, CosObj) { return true; },
                [&] { ++platePages; });
        const int64_t steps = std::max<int64_t>(members + platePages, 1);
        const bool composite = walkImages(false, [&](int32_t p, int, PDFResObj& item, CosObj obj) {
            report(static_cast<int32_t>(spanBegin + (int64_t(spanEnd) - spanBegin) *
                                                        std::min(++visited, members) / steps));
            if (softMasks.count(obj.id) != 0)
                return true;
            if (leftAsIs.count(obj.id) != 0) {
                notePlatesOf(p, obj, false);
                return true;
            }
            if (CosObj done = replacementOf(obj); CosObjGetType(done) != CosNull) {
                item.replaceInParents(done);
                notePlatesOf(p, done);
                return true;
            }
            CosObj converted = CosNewNull();
            bool changed = false;
            imageName_ = item.name();
            const bool ok = convertImage(obj, -1, &converted, &changed);
            if (ok) {
                scaleImageTints(changed ? converted : obj, &converted, &changed);
                finalImageColours(obj, &converted, &changed);
            }
            imageName_ = ASAtomNull;
            if (!ok)
                return false;
            if (!changed) {
                leftAsIs.insert(obj.id);
                notePlatesOf(p, obj, false);
                return true;
            }
            markDone(converted);
            item.replaceInParents(converted);
            replaced_.emplace_back(obj, converted);
            ++imageCount_;
            notePlatesOf(p, converted);
            return true;
        }, nothing);
        if (!composite) {
            finishImagePages(first, last);
            return false;
        }
        for (CosObj resources : formResources_)
            if (!aborted())
                convertResourceColorSpaces(resources);
        formResources_.clear();
        // Pages of one plate: on a process plate's page an image becomes a gray image of that
        // plate's ink.
        if (platePass) {
            const int before = imageCount_;
            const int32_t plateBegin = static_cast<int32_t>(
                spanBegin + (int64_t(spanEnd) - spanBegin) * members / steps);
            int64_t pagesDone = 0;
            struct PlateImage {
                CosObj source;
                int plate;
                CosObj made;
            };
            std::vector<PlateImage> done;
            std::set<std::pair<int, ASUns64>> plateLeftAsIs;
            const bool plates =
                walkImages(true, [&](int32_t, int plate, PDFResObj& item, CosObj obj) {
                    auto known = std::find_if(done.begin(), done.end(), [&](const PlateImage& d) {
                        return d.plate == plate && CosObjEqual(d.source, obj);
                    });
                    if (known != done.end()) {
                        item.replaceInParents(known->made);
                        return true;
                    }
                    if (plateLeftAsIs.count({plate, obj.id}) != 0)
                        return true;
                    CosObj converted = CosNewNull();
                    bool changed = false;
                    imageName_ = item.name();
                    const bool ok = convertImage(obj, plate, &converted, &changed);
                    // The tint scale and the final colour fixes hold for the images of these
                    // pages as for those of composite pages.
                    if (ok) {
                        scaleImageTints(changed ? converted : obj, &converted, &changed);
                        finalImageColours(obj, &converted, &changed);
                    }
                    imageName_ = ASAtomNull;
                    if (!ok)
                        return false;
                    if (!changed) {
                        plateLeftAsIs.insert({plate, obj.id});
                        return true;
                    }
                    markDone(converted);
                    item.replaceInParents(converted);
                    done.push_back({obj, plate, converted});
                    ++imageCount_;
                    return true;
                },
                [&] {
                    ++pagesDone;
                    report(static_cast<int32_t>(
                        plateBegin + (int64_t(spanEnd) - plateBegin) * std::min(pagesDone, platePages) /
                                         std::max<int64_t>(platePages, 1)));
                });
            if (!plates) {
                finishImagePages(first, last);
                return false;
            }
            if (imageCount_ != before)
                addError(kInfoWarning, 1008, nullptr);
        }
        finishImagePages(first, last);
        return true;
    } catch (const ASHostError& e) {
        addHostError(e.code());
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::CMMXObjects");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::CMMXObjects");
    }
    return false;
}

void CMMPage::finishImagePages(int32_t first, int32_t last) {
    const bool changed = objectCount_ > 0 || imageCount_ > 0 || shadingCount_ > 0 ||
                         inkColorantCount_ > 0 || colorSpaceCount_ > 0;
    for (int32_t p = first; p <= last; ++p)
        pdfTry([&] {
            PageHolder page(doc_, p);
            if (!page.get())
                return;
            // Image editing data kept for another program no longer matches converted images;
            // the page gets a copy without it (other pages may share the dictionary).
            CosObj pieces = pdfDictGet(page.obj(), "PieceInfo");
            if (imageCount_ > 0 && CosObjGetType(pieces) == CosDict &&
                pdfDictKnown(pieces, "AdobePhotoshop")) {
                CosObj copy = pdfCopyDict(cos_, pieces);
                pdfDictRemove(copy, "AdobePhotoshop");
                pdfDictPut(page.obj(), "PieceInfo", copy);
            }
            if (changed)
                PDPageNotifyContentsDidChange(page.get());
        });
}

void CMMPage::addHostError(ASErrorCode code) {
    char hostText[256] = {};
    pdfTry([&] { ASGetErrorString(code, hostText, sizeof hostText); });
    hostText[sizeof hostText - 1] = 0;
    const uint32_t u = static_cast<uint32_t>(code);
    char text[320];
    const int n =
        std::snprintf(text, sizeof text, "Cod: %d  Sev: %d  Sys: %d", static_cast<int>(u & 0xFFFF),
                      static_cast<int>(u >> 28), static_cast<int>((u >> 16) & 0xFF));
    if (hostText[0] && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "  Txt: %s", hostText);
    addError(kInfoError, 204, text);
}

// ---- Inline images ----

namespace {

// An inline image's colour-space array with the inline abbreviations of its family and base
// spelled out, as an image XObject needs them.
CosObj spelledOut(CosDoc doc, CosObj array, CosObj resources, CosObj pageResources) {
    static const char* const kNames[][2] = {
        {"I", "Indexed"}, {"G", "DeviceGray"}, {"RGB", "DeviceRGB"}, {"CMYK", "DeviceCMYK"}};
    const int n = CosArrayLength(array);
    CosObj out = CosNewArray(doc, false, n);
    for (int i = 0; i < n; ++i) {
        CosObj e = CosArrayGet(array, i);
        bool spelled = false;
        if (i < 2 && CosObjGetType(e) == CosName)
            for (const auto& [abbreviation, name] : kNames)
                if (CosNameValue(e) == atom(abbreviation)) {
                    e = CosNewName(doc, false, atom(name));
                    spelled = true;
                }
        // A base named in the resources has no name outside the content: its space goes in.
        if (i == 1 && !spelled && CosObjGetType(e) == CosName &&
            CosNameValue(e) != atom("DeviceGray") && CosNameValue(e) != atom("DeviceRGB") &&
            CosNameValue(e) != atom("DeviceCMYK"))
            for (CosObj res : {resources, pageResources}) {
                CosObj dict =
                    CosObjGetType(res) == CosDict ? pdfDictGet(res, "ColorSpace") : CosNewNull();
                CosObj named = CosObjGetType(dict) == CosDict ? CosDictGet(dict, CosNameValue(e))
                                                              : CosNewNull();
                if (CosObjGetType(named) != CosNull) {
                    e = pdfCloneObject(doc, named);
                    break;
                }
            }
        CosArrayPut(out, i, e);
    }
    return out;
}

} // namespace

// A converted object carries "KRVSCMMDone" for the rest of the run (other pages meet it
// already converted); the run's marker removal takes it off at the end.
void CMMPage::markDone(CosObj obj) {
    pdfDictPut(obj, "KRVSCMMDone", CosNewBoolean(cos_, false, true));
    marked_.push_back(obj);
}

bool CMMPage::rewriteInlineImage(StreamRun& run, ASStm stm, ASInt32* offset) {
    PDFContentBuf& buf = run.buffer;
    if (buf.freeRoom() < buf.capacity() / 2 && !buf.flush())
        return false;
    if (operands_.count > 0) {
        std::vector<char> text(static_cast<size_t>(operands_.count) * 64 + 4096);
        int len = 0;
        if (!operands_.format(text.data(), static_cast<int>(text.size()), &len) ||
            !buf.Write(text.data(), len))
            return false;
        operands_.count = 0;
    }
    std::vector<unsigned char> data;
    CosObj dict = CosNewNull();
    ASInt32 dataLength = 0;
    CosObj res =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    const ASInt32 used = CosReadInlineImage(
        stm, cos_, res,
        [](const char* d, ASInt32 l, void* c) {
            auto* v = static_cast<std::vector<unsigned char>*>(c);
            v->insert(v->end(), d, d + l);
        },
        &data, &dict, &dataLength);
    *offset += used;
    ImageAttrs attrs;
    pdfInitImageAttrs(&attrs);
    const bool read = pdfReadImageAttrs(dict, res, run.pageResources, true, &attrs);
    CosObjDestroy(dict);
    // An inline image may name a colour-space resource; that name stays.
    if (attrs.colorSpaceAtom != ASAtomNull) {
        writtenSpaces_.insert(attrs.colorSpaceAtom);
        if (run.sharedForm)
            sharedFormSpaces_.insert(attrs.colorSpaceAtom);
    }
    if (!read || data.size() < attrs.length) {
        addError(kInfoError, 200, "BI");
        return false;
    }
    ConvState& conv = run.extras[0];
    if (attrs.imageMask) {
        const int fill = writeStencilFill(run);
        if (fill != 0)
            return fill > 0;
    }
    PDFCSpace space;
    int components = 1;
    bool convert = false;
    bool indexedDone = false;
    std::vector<uint8_t> converted;
    std::vector<uint8_t> lookup; // the colours of an Indexed image's values, when it is one
    ColorantPlan plan;
    if (!attrs.imageMask && pdfImageColorSpace(attrs, space)) {
        components = std::max(space.components(), 1);
        bool overprint = false;
        if (!paintInlineImage(run, space, &overprint))
            return false;
        PDFCSpace source(space);
        // Samples read through the graphics profiles take the graphics transform too.
        bool asGraphics = false;
        if (inlineProcessSamples(source, attrs, data, overprint)) {
            space.CopyFrom(source);
            components = source.components();
            asGraphics = true;
            ++run.changes;
        }
        if (PDFCSpace* def = getDefaultSpace(source))
            source.CopyFrom(*def);
        bool throughCMYK = false;
        const int intent = attrs.intent != ASAtomNull ? pdfIntentFromAtom(attrs.intent)
                           : conv.writtenIntent >= 0
                               ? pdfIntentFromAtom(static_cast<ASAtom>(conv.writtenIntent))
                               : 5;
        int t = -1;
        if (source.IsSeparationOrDeviceN()) {
            planColorants(source, intent, true, plan);
        } else if (source.kind() != PDFCSpace::kIndexed) {
            t = findTransform(source, intent, !asGraphics, true, &throughCMYK, true);
        } else if (attrs.colorSpaceAtom == ASAtomNull) {
            // An Indexed array of the image itself: its lookup converts (a named one is a
            // resource, converted with the page's colour spaces).
            bool changed = false;
            if (convertIndexed(source, intent, true, &changed) && changed) {
                attrs.colorSpace = source.object();
                space.CopyFrom(source);
                indexedDone = true;
                ++run.changes;
                ++imageCount_;
            }
        }
        const int bits = attrs.bits;
        const int64_t rowBytes = (int64_t(attrs.width) * components * bits + 7) / 8;
        const bool grayThroughCMYK = throughCMYK && source.kind() == PDFCSpace::kDeviceGray;
        if ((t >= 0 || plan.mode != 0) && (!throughCMYK || grayThroughCMYK) &&
            (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
            rowBytes * attrs.height <= int64_t(attrs.length)) {
            double decode[2 * PDFCSpace::kMaxComponents];
            for (int i = 0; i < 2 * components && attrs.hasDecode; ++i)
                decode[i] = attrs.decode[i] / 65536.0;
            const double* decodePtr = attrs.hasDecode ? decode : nullptr;
            auto convertRows = [&](const uint8_t* rows, int width, int height,
                                   std::vector<uint8_t>& out) {
                if (plan.mode != 0)
                    return convertSeparationSamples(plan, bits, width, height, decodePtr, rows,
                                                    out);
                if (grayThroughCMYK)
                    return convertGrayThroughCMYK(t, bits, width, height, decodePtr, rows, out);
                return convertSamples(source, t, bits, width, height, decodePtr, rows, out);
            };
            // As with image XObjects, one component below 8 bits holds at most 16 values: each
            // is converted once and the image names them as an Indexed space over the output,
            // its samples as they are (a fraction of the converted samples' bytes in the
            // content). Spaces with objects of their own and scaled tints take the whole road.
            if (plan.mode == 0 && components == 1 && bits < 8 && target_->isDevice() &&
                (para_->filter == 0 || para_->filter == 4) && para_->spotTintScale >= 9900) {
                const std::vector<double> key = {double(t),
                                                 double(grayThroughCMYK),
                                                 double(bits),
                                                 double(attrs.hasDecode),
                                                 decodePtr ? decode[0] : 0.0,
                                                 decodePtr ? decode[1] : 1.0};
                const auto known = inlineLookups_.find(key);
                if (known != inlineLookups_.end()) {
                    lookup = known->second;
                } else {
                    const int values = 1 << bits;
                    std::vector<uint8_t> row(static_cast<size_t>((values * bits + 7) / 8), 0);
                    for (int v = 0; v < values; ++v)
                        row[size_t(v * bits / 8)] |=
                            static_cast<uint8_t>(v << (8 - bits - (v * bits) % 8));
                    if (convertRows(row.data(), values, 1, lookup) &&
                        lookup.size() == size_t(values) * size_t(target_->components()))
                        inlineLookups_.emplace(key, lookup);
                    else
                        lookup.clear();
                }
                convert = !lookup.empty();
            }
            if (!convert)
                convert = convertRows(data.data(), attrs.width, attrs.height, converted);
        }
    }
    // A DeviceN image keeps only the channels of the colorants that paint.
    std::vector<uint8_t> kept;
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    if (!convert && !attrs.imageMask && attrs.bits == 8 && colorantsToDrop(space, drop)) {
        PDFCSpace reduced(space);
        reduced.setName(ASAtomNull);
        const int n = space.components();
        const int64_t pixels = int64_t(attrs.width) * attrs.height;
        if (pixels > 0 && pixels * n <= int64_t(data.size()) &&
            pdfTry([&] { reduced.removeColorants(cos_, drop); }) &&
            reduced.IsSeparationOrDeviceN() && reduced.components() > 0 &&
            reduced.components() < n) {
            const int m = reduced.components();
            kept.resize(static_cast<size_t>(pixels * m));
            size_t at = 0;
            for (int64_t i = 0; i < pixels; ++i)
                for (int c = 0; c < n; ++c)
                    if (!drop[c])
                        kept[at++] = data[static_cast<size_t>(i * n + c)];
            if (attrs.hasDecode) {
                int pair = 0;
                for (int c = 0; c < n; ++c)
                    if (!drop[c]) {
                        attrs.decode[2 * pair] = attrs.decode[2 * c];
                        attrs.decode[2 * pair + 1] = attrs.decode[2 * c + 1];
                        ++pair;
                    }
            }
            space.CopyFrom(reduced);
            attrs.colorSpaceAtom = ASAtomNull;
            attrs.colorSpace = reduced.object();
            attrs.filter = CosNewNull();
            attrs.decodeParms = CosNewNull();
            attrs.length = static_cast<ASUns32>(kept.size());
            components = m;
            ++run.changes;
        }
    }
    PDFCSpace& output = plan.mode != 0 ? plan.output(*target_) : *target_;
    if (convert && !lookup.empty()) {
        const int values = 1 << attrs.bits;
        const size_t bytes = size_t((int64_t(attrs.width) * attrs.bits + 7) / 8) * attrs.height;
        attrs.hasDecode = false;
        attrs.filter = CosNewNull();
        attrs.decodeParms = CosNewNull();
        attrs.length = static_cast<ASUns32>(bytes);
        attrs.colorSpaceAtom = ASAtomNull;
        if (!pdfTry([&] {
                CosObj indexed = CosNewArray(cos_, false, 4);
                CosArrayPut(indexed, 0, CosNewName(cos_, false, atom("Indexed")));
                CosArrayPut(indexed, 1, deviceName(cos_, output.kind()));
                CosArrayPut(indexed, 2, CosNewInteger(cos_, false, values - 1));
                CosArrayPut(indexed, 3,
                            CosNewString(cos_, false, reinterpret_cast<const char*>(lookup.data()),
                                         static_cast<ASTArraySize>(lookup.size())));
                attrs.colorSpace = indexed;
            }))
            return false;
        data.resize(bytes);
        converted.swap(data);
        ++run.changes;
        ++imageCount_;
        run.inTarget = true;
    } else if (convert) {
        attrs.bits = 8;
        attrs.hasDecode = false;
        attrs.filter = CosNewNull();
        attrs.decodeParms = CosNewNull();
        components = output.components();
        attrs.length = static_cast<ASUns32>(converted.size());
        if (output.isDevice()) {
            attrs.colorSpaceAtom = atom(components == 4 ? "CMYK" : components == 3 ? "RGB" : "G");
            attrs.colorSpace = CosNewNull();
        } else {
            attrs.colorSpaceAtom = ASAtomNull;
            attrs.colorSpace = output.object();
        }
        ++run.changes;
        ++imageCount_;
        run.inTarget = true;
    }
    double scaled[2 * PDFCSpace::kMaxComponents];
    if (!attrs.imageMask && tintScaledDecode(convert ? output : space, attrs, scaled)) {
        attrs.hasDecode = 1;
        for (int i = 0; i < 2 * std::min(components, int(PDFCSpace::kMaxComponents)); ++i)
            attrs.decode[i] = static_cast<ASFixed>(std::lround(scaled[i] * 65536));
        ++run.changes;
    }
    PDFCSpace& painted = convert ? output : space;
    // Gray that nothing converted paints the Black plate alone on printing targets, as gray
    // content does: a Black separation of the resources ("cb1"), the samples read inverted.
    bool blackSeparation = false;
    const CosObj holder =
        CosObjGetType(run.formResources) == CosDict ? run.formResources : run.pageResources;
    if (!attrs.imageMask && para_->ovpGray && !keepGray_ && target_ && !target_->isGray() &&
        !target_->isRGB() && !target_->isLab() && painted.kind() == PDFCSpace::kDeviceGray &&
        CosObjGetType(holder) == CosDict) {
        const ASAtom name = inlineBlackSeparation(holder);
        if (name != ASAtomNull) {
            const double d0 = attrs.hasDecode ? attrs.decode[0] / 65536.0 : 0;
            const double d1 = attrs.hasDecode ? attrs.decode[1] / 65536.0 : 1;
            attrs.hasDecode = 1;
            attrs.decode[0] = static_cast<ASFixed>(std::lround((1 - d0) * 65536));
            attrs.decode[1] = static_cast<ASFixed>(std::lround((1 - d1) * 65536));
            attrs.colorSpaceAtom = name;
            attrs.colorSpace = CosNewNull();
            blackSeparation = true;
            ++run.changes;
        }
    }
    // An image that puts no ink on any plate leaves the content.
    if (!attrs.imageMask &&
        ((para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
          (painted.isCMYK() || painted.isRGB() || painted.isLab() || painted.isGray())) ||
         (painted.IsSeparationOrDeviceN() && painted.isAllNone()) ||
         (para_->allDelete && painted.isAllSeparation()))) {
        ++run.changes;
        return true;
    }
    if (run.plates && !attrs.imageMask) {
        if (blackSeparation)
            run.plates[3] = 1;
        else
            noteUsedPlates(run.plates, painted, nullptr);
    }
    run.visible = true;
    const unsigned char* samples = convert         ? converted.data()
                                   : !kept.empty() ? kept.data()
                                                   : data.data();
    const bool device = attrs.imageMask || !convert || output.isDevice();
    if (attrs.length <= 0x40000 && !indexedDone &&
        (blackSeparation || (device && (convert || attrs.imageMask || space.isDevice() ||
                                        CosObjGetType(attrs.colorSpace) == CosNull)))) {
        std::vector<char> text(attrs.length / 4 * 5 + 8192 + 16);
        const size_t n =
            pdfWriteInlineImage(&attrs, components, false, samples, text.data(), text.size());
        if (n > 0)
            return buf.Write(text.data(), static_cast<ASInt32>(n));
    }
    // Large images and images in named spaces become image XObjects.
    if (blackSeparation) {
        attrs.colorSpace =
            pdfDictGet(pdfDictGet(holder, "ColorSpace"), ASAtomGetString(attrs.colorSpaceAtom));
        attrs.colorSpaceAtom = ASAtomNull;
    }
    if (!attrs.imageMask && CosObjGetType(attrs.colorSpace) == CosNull && !convert &&
        !space.isDevice())
        attrs.colorSpace = space.object();
    if (CosObjGetType(attrs.colorSpace) == CosArray)
        attrs.colorSpace = spelledOut(cos_, attrs.colorSpace, res, run.pageResources);
    if (!attrs.imageMask && CosObjGetType(attrs.colorSpace) == CosNull) {
        attrs.colorSpaceAtom = atom(components == 4   ? "DeviceCMYK"
                                    : components == 3 ? "DeviceRGB"
                                                      : "DeviceGray");
    }
    PDFXImage image(cos_, &attrs, samples, nullptr);
    if (!image.enterInResources(res, "IIma"))
        return false;
    markDone(image.object());
    ++run.changes;
    const char* text = pdfNameString(image.name());
    return buf.Write("q ") && buf.Write("/") && buf.Write(text ? text : "") && buf.Write(" Do Q\n");
}

// The Black separation that gray inline images are painted in: "cb1" of the resources, or the
// first free "cb" name after it when "cb1" names another space.
ASAtom CMMPage::inlineBlackSeparation(CosObj resources) {
    CosObj spaces = pdfDictGet(resources, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict) {
        spaces = CosNewDict(cos_, true, 4);
        pdfDictPut(resources, "ColorSpace", spaces);
    }
    auto isBlack = [](CosObj a) {
        return CosObjGetType(a) == CosArray && CosArrayLength(a) == 4 &&
               pdfNameIs(CosArrayGet(a, 0), "Separation") && pdfNameIs(CosArrayGet(a, 1), "Black");
    };
    ASAtom name = atom("cb1");
    CosObj held = pdfDictGet(spaces, "cb1");
    if (isBlack(held))
        return name;
    if (CosObjGetType(held) == CosArray) {
        for (int i = 2;; ++i) {
            const std::string key = "cb" + std::to_string(i);
            held = pdfDictGet(spaces, key.c_str());
            if (isBlack(held))
                return atom(key.c_str());
            if (CosObjGetType(held) == CosNull) {
                name = atom(key.c_str());
                break;
            }
        }
    }
    PDFCSpace black;
    black.makeProcess(cos_, name, 8, nullptr);
    if (CosObjGetType(black.object()) != CosArray)
        return ASAtomNull;
    CosDictPut(spaces, name, black.object());
    writtenSpaces_.insert(name);
    return name;
}

// ---- Shadings ----

bool CMMPage::replaceByDeviceSpace(PDFCSpace& space) {
    if (!para_->ignoreCMYK && !para_->ignoreRGB && !para_->ignoreGray)
        return false;
    const ASInt32 own = ignoredAs(*para_, space);
    if (own != PDFCSpace::kUnset) {
        space.setDeviceSpace(own);
        space.read(ASAtomNull, deviceName(cos_, own));
        return true;
    }
    CosObj array = space.object();
    if (CosObjGetType(array) != CosArray)
        return false;
    // One level down: the process space a DeviceN names, the alternate of a Separation or
    // DeviceN, the base of an Indexed space; the source's arrays stay as they are.
    PDFCSpace inner;
    CosObj fresh = CosNewNull();
    if (space.kind() == PDFCSpace::kDeviceN && space.getNChannelProcess(&inner, nullptr) &&
        inner.kind() != PDFCSpace::kUnset) {
        const ASInt32 k = ignoredAs(*para_, inner);
        CosObj attrs = CosArrayLength(array) > 4 ? CosArrayGet(array, 4) : CosNewNull();
        CosObj process = pdfDictGet(attrs, "Process");
        if (k != PDFCSpace::kUnset && CosObjGetType(process) == CosDict) {
            CosObj newProcess = pdfCopyDict(cos_, process);
            pdfDictPut(newProcess, "ColorSpace", deviceName(cos_, k));
            CosObj newAttrs = pdfCopyDict(cos_, attrs);
            pdfDictPut(newAttrs, "Process", newProcess);
            fresh = arrayWith(cos_, array, 4, newAttrs);
        }
    }
    if (CosObjGetType(fresh) == CosNull && space.IsSeparationOrDeviceN() &&
        CosArrayLength(array) > 2) {
        PDFCSpace alternate;
        alternate.read(ASAtomNull, CosArrayGet(array, 2));
        const ASInt32 k = ignoredAs(*para_, alternate);
        if (k != PDFCSpace::kUnset)
            fresh = arrayWith(cos_, array, 2, deviceName(cos_, k));
    }
    if (CosObjGetType(fresh) == CosNull && space.kind() == PDFCSpace::kIndexed &&
        CosArrayLength(array) > 1) {
        PDFCSpace base;
        if (space.getAlternate(base)) {
            const ASInt32 k = ignoredAs(*para_, base);
            if (k != PDFCSpace::kUnset)
                fresh = arrayWith(cos_, array, 1, deviceName(cos_, k));
        }
    }
    if (CosObjGetType(fresh) == CosNull)
        return false;
    space.read(ASAtomNull, fresh);
    return true;
}

bool CMMPage::replaceIgnoredAlternate(PDFCSpace& space) {
    CosObj array = space.object();
    if (!space.IsSeparationOrDeviceN() || CosObjGetType(array) != CosArray ||
        CosArrayLength(array) < 4)
        return false;
    PDFCSpace alternate;
    alternate.read(ASAtomNull, CosArrayGet(array, 2));
    const ASInt32 k = ignoredAs(*para_, alternate);
    if (k == PDFCSpace::kUnset)
        return false;
    space.read(space.name(), arrayWith(cos_, array, 2, deviceName(cos_, k)));
    return true;
}

bool CMMPage::chooseOverprintInk(PDFCSpace& space, CosObj object, PDFCSpace& ink) {
    CosObj op = pdfDictGet(object, "KRVS_OP");
    const bool present = CosObjGetType(op) == CosBoolean;
    const bool forced = present && CosBooleanValue(op);
    const char* name = nullptr;
    if (present && !forced) {
        if (space.kind() == PDFCSpace::kSeparation)
            return false;
        name = "None";
    } else {
        // The first process plate the colorant map leaves alone: painting it at tint 0 knocks
        // out (or, overprinted, leaves) what lies below as the original painting would.
        for (const char* p : {"Black", "Yellow", "Magenta", "Cyan"})
            if (!para_->colorantMap || !para_->colorantMap->find(p)) {
                name = p;
                break;
            }
        if (!name && forced) {
            if (space.kind() == PDFCSpace::kSeparation)
                return false;
            name = "None";
        } else if (!name) {
            name = "All";
        }
    }
    const std::string text(name);
    double c[1] = {text == "Cyan" || text == "All" ? 1.0 : 0.0};
    double m[1] = {text == "Magenta" || text == "All" ? 1.0 : 0.0};
    double y[1] = {text == "Yellow" || text == "All" ? 1.0 : 0.0};
    double k[1] = {text == "Black" || text == "All" ? 1.0 : 0.0};
    const ASAtom colorant = atom(name);
    ink.makeDeviceN(cos_, ASAtomNull, 1, &colorant, c, m, y, k);
    return ink.kind() == PDFCSpace::kSeparation;
}

bool CMMPage::convertShading(PDFShade& shade, CosObj pattern, CosObj* out, bool* patternOP) {
    *out = CosNewNull();
    *patternOP = false;
    PDFCSpace* source = shade.colorSpace();
    if (!source || !target_ || !apply_)
        return true;
    PDFCSpace space(*source);
    if (PDFCSpace* def = getDefaultSpace(space))
        space.CopyFrom(*def);
    // Under the set's ignore options calibrated and ICC-based spaces are read as device spaces.
    const bool replacedSpace = replaceByDeviceSpace(space);
    if (space.kind() == PDFCSpace::kIndexed || space.kind() == PDFCSpace::kPattern ||
        space.kind() == PDFCSpace::kUnset) {
        // An Indexed shading keeps its samples: its lookup converts.
        bool indexedChanged = false;
        if (space.kind() == PDFCSpace::kIndexed) {
            const CosObj ri = pdfDictGet(shade.object(), "KRVS_RI");
            const int intent =
                CosObjGetType(ri) == CosName ? pdfIntentFromAtom(CosNameValue(ri)) : 5;
            convertIndexed(
                space, intent, false, &indexedChanged, -1,
                pdfDictKnown(shade.object(), "KRVS_BM") ||
                    (CosObjGetType(pattern) == CosDict && pdfDictKnown(pattern, "KRVS_BM")));
        }
        if (replacedSpace || indexedChanged) {
            *out = CosObjGetType(shade.object()) == CosStream ? pdfCopyStream(cos_, shade.object())
                                                              : pdfCopyDict(cos_, shade.object());
            pdfDictPut(*out, "ColorSpace", space.object());
            ++shadingCount_;
        }
        return true;
    }
    int intent = 5;
    CosObj ri = pdfDictGet(shade.object(), "KRVS_RI");
    if (CosObjGetType(ri) == CosName)
        intent = pdfIntentFromAtom(CosNameValue(ri));
    // Blending is noted on the shading (painted by sh) or on its pattern.
    const bool patternBlended =
        CosObjGetType(pattern) == CosDict && pdfDictKnown(pattern, "KRVS_BM");
    const bool blended = patternBlended || pdfDictKnown(shade.object(), "KRVS_BM");
    if (pdfDictKnown(shade.object(), "KRVS_BM"))
        pdfDictRemove(shade.object(), "KRVS_BM");
    if (patternBlended)
        pdfDictRemove(pattern, "KRVS_BM");
    if (pdfDictKnown(shade.object(), "KRVS_RI"))
        pdfDictRemove(shade.object(), "KRVS_RI");
    const bool overprint = !para_->ovpCMM && pdfDictKnown(shade.object(), "KRVS_OP");
    ColorantPlan plan;
    bool throughCMYK = false;
    int t = -1;
    // A CMYK shading whose colours leave cyan, magenta and yellow empty is black-only: it stays
    // on the Black plate (no CMYK-to-CMYK transform adds the other inks) or, where gray has a
    // profile of its own or the target is gray, it is read as the gray 1 - black.
    const bool cmykLike =
        space.kind() == PDFCSpace::kDeviceCMYK || (para_->ignoreCMYK && space.isCMYK());
    const bool blackOnly = cmykLike && shade.isBlackOnly(para_->ignoreCMYK);
    const bool grayProfile =
        para_->profileUse[CmmPara::kGrayGraphic] && para_->profileNameOf(CmmPara::kGrayGraphic);
    const bool grayTarget = target_->kind() == PDFCSpace::kDeviceGray;
    const bool blackAsGray = blackOnly && ((grayTarget && !para_->grayGraUseCMYK) || grayProfile);
    PDFCSpace gray;
    gray.setDeviceSpace(PDFCSpace::kDeviceGray);
    const bool cmykToCMYK = blended ? para_->blendCMM : true;

    // Separation/DeviceN shadings that hold process colorants: a black-only one reads as gray,
    // one of process colorants alone is gathered into CMYK for the CMYK profile, and one with
    // all four process colorants beside spots converts its process values in place, so that its
    // spots keep their plates.
    int positions[4] = {-1, -1, -1, -1};
    bool grayFromPosition = false, reorder = false, processInPlace = false;
    PDFCSpace process;
    process.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    if (space.IsSeparationOrDeviceN() && space.getProcessIndices(positions, false)) {
        const bool blackSpace = space.isBlackOnly();
        const bool all4 =
            positions[0] >= 0 && positions[1] >= 0 && positions[2] >= 0 && positions[3] >= 0;
        if (blackSpace && ((grayTarget && !para_->grayGraUseCMYK) || (grayProfile && !overprint))) {
            grayFromPosition = true;
        } else if (para_->profileUse[CmmPara::kCMYKGraphic] &&
                   (!blackSpace || para_->grayGraUseCMYK)) {
            bool wanted = (para_->partCMM && !overprint) || all4 || grayTarget ||
                          target_->kind() == PDFCSpace::kDeviceRGB;
            PDFCSpace named;
            if (wanted && space.kind() == PDFCSpace::kDeviceN &&
                space.getNChannelProcess(&named, nullptr) && named.kind() != PDFCSpace::kUnset) {
                if (named.isCMYK() && named.components() == 4)
                    process.CopyFrom(named);
                else
                    wanted = false;
            }
            if (wanted && space.isProcess()) {
                reorder = true;
            } else if (wanted && all4 && target_->isCMYK() && target_->components() == 4) {
                // Spots the set converts go with the rest through their tint transform.
                planColorants(space, intent, false, plan);
                processInPlace = plan.mode != 1;
                if (processInPlace) {
                    plan.mode = 0;
                    plan.transform = -1;
                }
            }
        }
    }
    if (grayFromPosition) {
        t = findTransform(gray, intent, false, true, &throughCMYK, true);
    } else if (reorder || processInPlace) {
        t = findTransform(process, intent, false, true, &throughCMYK, cmykToCMYK);
        // Without a transform nothing changes: the process colorants stay on their plates.
        if (t < 0)
            reorder = processInPlace = false;
    } else if (space.IsSeparationOrDeviceN()) {
        // Spaces of process colorants alone stay on their plates.
        if (!space.isProcess() && plan.mode == 0)
            planColorants(space, intent, false, plan);
    } else if (blackAsGray) {
        t = findTransform(gray, intent, false, true, &throughCMYK, true);
    } else if (!blackOnly || para_->grayGraUseCMYK) {
        t = findTransform(space, intent, false, true, &throughCMYK, cmykToCMYK);
    }
    PDFCSpace* request = blackAsGray || grayFromPosition ? &gray : &space;
    bool converts = t >= 0 || plan.mode != 0 || blackAsGray || grayFromPosition;
    PDFCSpace& converted = plan.mode != 0   ? plan.output(*target_)
                           : processInPlace ? space
                           : t >= 0         ? *target_
                                            : *request;
    CSSplit* split = splits_.empty() ? nullptr : findSplit(converted, 15, nullptr);
    // Gray that no transform or split takes paints the Black plate alone (of a printing
    // target: gray, RGB and Lab targets have no plates).
    const bool grayAsBlack = !keepGray_ && space.kind() == PDFCSpace::kDeviceGray &&
                             para_->ovpGray && !converts && !split && !target_->isGray() &&
                             !target_->isRGB() && !target_->isLab();
    converts = converts || grayAsBlack;
    // A DeviceN result keeps only the colorants that paint: the others leave every sample.
    PDFCSpace target(split ? *split->finalTarget() : converted);
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    const bool dropping = !grayAsBlack && colorantsToDrop(target, drop);
    std::unique_ptr<PDFShade> fresh;
    if (converts || split || dropping) {
        const int full = target.components();
        if (grayAsBlack) {
            const ASAtom black = atom("Black");
            const double zero[1] = {0}, one[1] = {1};
            target.makeDeviceN(cos_, ASAtomNull, 1, &black, zero, zero, zero, one);
        } else if (dropping) {
            target.setName(ASAtomNull);
            if (!target.removeColorants(cos_, drop)) {
                const char* text = pdfNameString(shade.name());
                addError(kInfoWarning, 1007, text ? text : "Shading");
                pdfDictRemove(shade.object(), "KRVS_OP");
                return true;
            }
        }
        ShadeContext context{this,
                             t,
                             space.components(),
                             grayAsBlack ? 1 : full,
                             throughCMYK,
                             plan.mode != 0 ? &plan : nullptr,
                             split,
                             blackAsGray,
                             grayAsBlack,
                             {positions[0], positions[1], positions[2], positions[3]},
                             reorder,
                             grayFromPosition,
                             processInPlace,
                             dropping ? drop : nullptr,
                             target.components()};
        PDFMapUser user(&context);
        if (target.isDevice())
            target.read(ASAtomNull, targetSpaceObject(cos_, target));
        // Colour transforms are not linear: the new functions sample the converted colours
        // rather than joining converted end points.
        fresh.reset(shade.convert(&target, shadingSampleConverter, user.value(), true));
        if (!fresh || CosObjGetType(fresh->object()) == CosNull) {
            const char* text = pdfNameString(shade.name());
            addError(kInfoWarning, 1007, text ? text : "Shading");
            pdfDictRemove(shade.object(), "KRVS_OP");
            return true;
        }
    }

    if (!fresh && replacedSpace) {
        CosObj copy = CosObjGetType(shade.object()) == CosStream
                          ? pdfCopyStream(cos_, shade.object())
                          : pdfCopyDict(cos_, shade.object());
        pdfDictPut(copy, "ColorSpace",
                   space.isDevice() ? deviceName(cos_, space.kind()) : space.object());
        fresh.reset(PDFShade::create(ASAtomNull, copy));
    }

    // Shadings that paint no ink (all None, or process colours the colorant map drops) are
    // painted again at tint 0 of one plate, so that they still knock out what lies below.
    PDFShade* current = fresh ? fresh.get() : &shade;
    PDFCSpace painted(*current->colorSpace());
    bool decision = false, own = false;
    if (pdfIsDictOrStream(pattern)) {
        PDFPattern p(ASAtomNull, pattern);
        own = p.getOverprint(true);
        decision = !own && para_->blackOvp && para_->blackLimit < 150 &&
                   painted.IsSeparationOrDeviceN() &&
                   (painted.isBlackOnly() || painted.isAllNone());
    }
    const bool dropsProcess =
        para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
        (painted.isRGB() || painted.isLab() || painted.isGray() || painted.isCMYK());
    if ((painted.IsSeparationOrDeviceN() && painted.isAllNone()) || dropsProcess) {
        if (pdfIsDictOrStream(pattern) && (decision || decision != own)) {
            pdfDictPut(shade.object(), "KRVS_OP", CosNewBoolean(cos_, false, decision));
            marked_.push_back(shade.object());
        }
        PDFCSpace ink;
        if (chooseOverprintInk(painted, shade.object(), ink)) {
            std::unique_ptr<PDFShade> blank(current->convert(&ink, zeroSampleConverter, 0, false));
            if (blank && CosObjGetType(blank->object()) != CosNull)
                fresh = std::move(blank);
        }
    }
    pdfDictRemove(shade.object(), "KRVS_OP");
    *patternOP = decision;
    if (!fresh)
        return true;
    *out = fresh->object();
    ++shadingCount_;
    return true;
}

bool CMMPage::Shadings(int32_t first, int32_t last) {
    try {
        enterStep("CMMPage::Shadings");
        const bool grayTarget = target_ && target_->kind() == PDFCSpace::kDeviceGray;
        for (int32_t p = first; p <= last && !aborted(); ++p) {
            PageHolder page(doc_, p);
            if (!page.get() || (pageSeparation(page.obj()) >= 0 && !grayTarget))
                continue;
            // The plates the page's shadings paint, in the spaces they end in.
            auto notePlates = [&](CosObj shading) {
                if (!pageFlags_)
                    return;
                std::unique_ptr<PDFShade> s(PDFShade::create(ASAtomNull, shading));
                if (s && s->colorSpace())
                    noteUsedPlates(pageFlags_ + 4 * static_cast<size_t>(p), *s->colorSpace(),
                                   nullptr);
            };
            readDefaultColorSpaces(pdfPageResources(cos_, page.obj()));
            PDFShadeSet shades(20);
            shades.readPage(page.get(), false, true);
            for (CosObj res : appearanceResources(page.obj()))
                shades.scanResources(res);
            for (int i = 0; i < shades.count(); ++i) {
                PDFShade* shade = shades.shade(i);
                if (pdfDictKnown(shade->object(), "KRVSCMMDone")) {
                    notePlates(shade->object());
                    continue;
                }
                if (CosObj done = replacementOf(shade->object()); CosObjGetType(done) != CosNull) {
                    shade->replaceInParents(done);
                    notePlates(done);
                    continue;
                }
                CosObj converted;
                bool overprint = false;
                if (convertShading(*shade, CosNewNull(), &converted, &overprint) &&
                    CosObjGetType(converted) != CosNull) {
                    markDone(converted);
                    shade->replaceInParents(converted);
                    replaced_.emplace_back(shade->object(), converted);
                    notePlates(converted);
                } else {
                    notePlates(shade->object());
                }
            }
            PDFPtrnSet patterns(20);
            patterns.readPage(page.get(), false, true);
            for (CosObj res : appearanceResources(page.obj()))
                patterns.scanResources(res);
            for (int i = 0; i < patterns.count(); ++i) {
                CosObj pattern = patterns.at(i)->object();
                if (pdfDictKnown(pattern, "KRVSCMMDone")) {
                    notePlates(pdfDictGet(pattern, "Shading"));
                    continue;
                }
                if (CosObj done = replacementOf(pattern); CosObjGetType(done) != CosNull) {
                    patterns.at(i)->replaceInParents(done);
                    notePlates(pdfDictGet(done, "Shading"));
                    continue;
                }
                if (pdfGetInt(pdfDictGet(pattern, "PatternType")) == 1) {
                    if (CosObjGetType(pattern) != CosStream ||
                        pdfGetInt(pdfDictGet(pattern, "PaintType")) != 1)
                        continue;
                    CosObj converted = CosNewNull();
                    if (!convertTilingPattern(pattern, pdfPageResources(cos_, page.obj()),
                                              &converted))
                        return false;
                    if (CosObjGetType(converted) == CosStream) {
                        markDone(converted);
                        patterns.at(i)->replaceInParents(converted);
                        replaced_.emplace_back(pattern, converted);
                    }
                    continue;
                }
                if (pdfGetInt(pdfDictGet(pattern, "PatternType")) != 2)
                    continue;
                CosObj shadingObj = pdfDictGet(pattern, "Shading");
                std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, shadingObj));
                if (!shade)
                    continue;
                CosObj converted;
                bool overprint = false;
                if (!convertShading(*shade, pattern, &converted, &overprint) ||
                    (CosObjGetType(converted) == CosNull && !overprint)) {
                    notePlates(shadingObj);
                    continue;
                }
                notePlates(CosObjGetType(converted) != CosNull ? converted : shadingObj);
                // A pattern that pages outside the run share keeps its own shading.
                CosObj copy = pdfCloneObject(cos_, pattern);
                if (CosObjGetType(converted) != CosNull)
                    pdfDictPut(copy, "Shading", converted);
                if (overprint) {
                    // The copy's overprint state is its own.
                    CosObj gs = pdfDictGet(copy, "ExtGState");
                    if (CosObjGetType(gs) == CosDict)
                        pdfDictPut(copy, "ExtGState", pdfCloneObject(cos_, gs));
                    PDFPattern(ASAtomNull, copy).setOverprint(true, true);
                }
                markDone(copy);
                patterns.at(i)->replaceInParents(copy);
                replaced_.emplace_back(pattern, copy);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::Shadings");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::Shadings");
    }
    return false;
}
