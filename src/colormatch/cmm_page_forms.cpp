// Forms painted by the content, coloured tiling patterns' cells and other streams painted on
// their own: converted as a page's content is, in the context they are drawn in.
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

using namespace cmmobjects;

// ---- Forms ----

bool CMMPage::convertForm(StreamRun& parent, CosObj form, ASAtom name, CosObj where,
                          FormContext context) {
    (void)where;
    const char* text = pdfNameString(name);
    if (!formNesting_.enter(form, "/" + std::string(text ? text : ""))) {
        const std::string said =
            (editPage_ >= 0 ? "page " + std::to_string(editPage_ + 1) + ": " : std::string()) +
            formNesting_.text();
        addError(kInfoError, 200, said.c_str(), kInfoAddNew);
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
    run.countsSpaceUsers = parent.countsSpaceUsers;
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
    run.cell = parent.cell;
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
            paintsInTarget_.insert(form.id);
    }
    // Its own resources keep the preserved separations only where a conversion of its content
    // painted with them (removeUnusedFormHelpers, after the run).
    if (hasOwn) {
        ResourceCleanup& use =
            formHelperUse_.try_emplace(own.id, ResourceCleanup{own, false, false, false})
                .first->second;
        use.usedBlack = use.usedBlack || run.usedBlack;
        use.usedAll = use.usedAll || run.usedAll;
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
    if (run.changes == 0 && run.stateLines == 0 && run.countedApart == 0) {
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
        paintsInTarget_.insert(fresh.id);
    if (asDocument) {
        keepForDocumentContext(fresh);
        documentContextOriginals_[fresh.id] = form;
    } else {
        pdfDictPut(form, "KRVSCMM", fresh);
    }
    objectCount_ += run.changes + run.stateLines;
    unwrittenChangeCount_ += run.unwrittenChanges;
    // Its own colour-space entries that the new content no longer names go later, as a page's
    // do (a form that pages outside the run share was copied for the run's pages first).
    if (hasOwn && !run.formFailed && pdfNameIs(pdfDictGet(form, "Subtype"), "Form") &&
        !CosObjEqual(own, parent.pageResources) && !CosObjEqual(own, parent.formResources) &&
        formResourcesHeld_.insert(own.id).second)
        formResources_.push_back(own);
    return true;
}

bool CMMPage::paintsInTarget(CosObj obj) const {
    return paintsInTarget_.count(obj.id) != 0;
}

CosObj CMMPage::replacementOf(CosObj original) const {
    auto it = replaced_.find(original.id);
    return it == replaced_.end() ? CosNewNull() : it->second;
}

bool CMMPage::convertTilingPattern(CosObj pattern, CosObj pageResources, CosObj* out) {
    const bool blended = pdfDictKnown(pattern, "KRVS_BM");
    if (blended)
        pdfDictRemove(pattern, "KRVS_BM");
    CellAnswer cells{pattern, false, false};
    if (!convertOwnContent(pattern, pageResources, blended ? Backdrop::Blended : Backdrop::Plain,
                           -1, out, &cells))
        return false;
    // A pattern converted again answers as it did the first time.
    cellAnswers_.emplace(pattern.id, cells);
    return true;
}

bool CMMPage::convertOwnContent(CosObj stream, CosObj pageResources, Backdrop backdrop,
                                int32_t page, CosObj* out, CellAnswer* answers) {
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
    parent.blended = backdrop == Backdrop::Blended;
    parent.initialState = page >= 0;
    parent.cell = page < 0;
    parent.countsSpaceUsers = page < 0;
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
