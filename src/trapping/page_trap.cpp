// A trap run on a page: zones of several trap sets made disjoint and equal sets joined, the
// computation over the root group's leaves, the count reported and the page written back.
#include <memory>
#include <new>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_params.h"

// Runs trapping over a page's layer tree and turns the outcome into messages and a rewritten page.
// autoTrapSets drives a run: given two or more sets it copies them, lets prepareTrapSets cut their
// zones apart, passes what remains to autoTrap and has the page written when traps came out.
// autoTrap works out the trim box and leaves the computing to the root group, while
// buildTrapRelations is a separate way into that group. Colour tables and parameter sets travel as
// parallel arrays, so index i has to mean the same set in both.
void Page::buildTrapRelations(TrapColor& table, TrapParams& params) {
    if (!root_ || !mediaBox_)
        return;
    EngineVersionScope scope(version_);
    root_->buildTrapRelations(table, params, *mediaBox_, keptImageMasks_);
}

// Works in passes: missing zones are filled in, overlaps cut, sets without a zone dropped, equal
// sets joined. Zones are replaced in the objects passed in and both vectors shrink together, which
// is why autoTrapSets hands over copies.
void Page::prepareTrapSets(std::vector<std::unique_ptr<TrapColor>>& C,
                           std::vector<std::unique_ptr<TrapParams>>& P) {
    EngineVersionScope scope(version_);
    for (auto& p : P)
        if (!p->zone() && mediaBox_) {
            ObjRef<ObjGraphic> z = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*mediaBox_));
            z->updateBounds();
            p->setZone(z.get());
        }
    const size_t n = P.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // A zone loses whatever a later zone covers, so the later set wins an overlap and the last
        // zone stays whole. If set 0 spans 0 to 100 and set 1 spans 60 to 200, set 0 is left with
        // 0 to 60. P[j] is still uncut here because j is greater than i.
        ObjRef<ObjGraphic> m = ObjRef<ObjGraphic>::retain(P[i]->zone());
        for (size_t j = i + 1; j < n && m; ++j) {
            ObjGraphic* other = P[j]->zone();
            if (!other)
                continue;
            ObjRef<ObjRect> a = ObjRef<ObjRect>::adopt(boundsOf(m.get()));
            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(boundsOf(other));
            if (!a || !b || !a->overlapsBy(*b, 0.001, 0.001))
                continue;
            ObjGraphic* out = nullptr;
            if (m->booleanOp(*other, ObjGraphic::kSubtract, &out) == 0) {
                if (out && out->itemCount() > 0) {
                    out->updateBounds();
                    m = ObjRef<ObjGraphic>::adopt(out);
                } else {
                    Object::Release(out);
                    m = ObjRef<ObjGraphic>();
                }
            } else {
                Object::Release(out);
            }
        }
        P[i]->setZone(m.get());
    }
    // A lone set stays even without a zone. After an erase i is not advanced, since the next set
    // has moved into its place.
    if (n > 1)
        for (size_t i = 0; i < C.size();) {
            if (!P[i]->zone()) {
                C.erase(C.begin() + ptrdiff_t(i));
                P.erase(P.begin() + ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    for (size_t i = 0; i < C.size(); ++i)
        for (size_t j = i + 1; j < C.size();) {
            // The union comes last in the chain, so it runs only for sets that match and both have
            // zones. It may have filled united even when the answer is no, hence the release in
            // the branch below.
            ObjGraphic* united = nullptr;
            // Equal rules are not enough: sets whose inks print differently trap differently.
            const bool same =
                C[i]->isEqual(*C[j]) && C[i]->inksPrintAlike(*C[j]) && P[i]->isEqual(*P[j]) &&
                P[i]->zone() && P[j]->zone() &&
                P[i]->zone()->booleanOp(*P[j]->zone(), ObjGraphic::kUnion, &united) == 0 && united;
            if (!same) {
                Object::Release(united);
                ++j;
                continue;
            }
            united->updateBounds();
            P[i]->setZone(united);
            Object::Release(united);
            C.erase(C.begin() + ptrdiff_t(j));
            P.erase(P.begin() + ptrdiff_t(j));
        }
}

int32_t Page::autoTrap(TrapColor** C, TrapParams** P, int32_t n) {
    if (!root_ || n < 1)
        return 0;
    EngineVersionScope scope(version_);
    int32_t count = 0;
    try {
        ObjRect trim = cropBox_ ? *cropBox_ : ObjRect();
        TrapDecision decision;
        // One entry for each ink of the first table, all starting at -1.
        decision.tints.assign(size_t(C[0]->count()), -1);
        CosObj dict = PDPageGetCosObj(pdPage_);
        CosObj group = dictGet(dict, "Group");
        if (CosObjGetType(group) == CosDict)
            pdfDictRemove(group, "K");
        CosObj trimBox = dictGet(dict, "TrimBox");
        if (CosObjGetType(trimBox) == CosArray && CosArrayLength(trimBox) == 4) {
            double b[4];
            // A PDF rectangle may name any two opposite corners, so the smaller and larger values
            // are sorted out first. [612 792 0 0] gives the same trim as [0 0 612 792]: 215900 by
            // 279400 micrometres.
            if (pdfGetNumberArray(trimBox, b) == 4)
                trim = ObjRect(std::min(b[0], b[2]) * kMicrometresPerPoint,
                               std::min(b[1], b[3]) * kMicrometresPerPoint,
                               std::max(b[0], b[2]) * kMicrometresPerPoint,
                               std::max(b[1], b[3]) * kMicrometresPerPoint);
        }
        count = root_->trapLeaves(C, P, n, decision, trim, keptImageMasks_, abort_, progress_, info_,
                                  tempFolder_.c_str(), nullptr);
    } catch (const std::bad_alloc&) {
        reportError(4, "Page::autoTrap");
        count = 0;
    } catch (...) {
        reportError(3, "Page::autoTrap");
        count = 0;
    }
    return count;
}

bool Page::autoTrapSets(TrapColor** C, TrapParams** P, int32_t n, bool* written, PageViews views) {
    EngineVersionScope scope(version_);
    if (written)
        *written = false;
    int32_t s = 0, e = 100;
    if (progress_) {
        // Trapping gets the first nine tenths of the caller's span and writing the rest: a span of
        // 20 to 60 is split at 56.
        s = progress_->spanBegin;
        e = progress_->spanEnd;
        progress_->spanEnd = s + (e - s) * 9 / 10;
    }
    int32_t count = 0;
    if (n < 2) {
        count = autoTrap(C, P, n);
    } else {
        std::vector<std::unique_ptr<TrapColor>> colors;
        std::vector<std::unique_ptr<TrapParams>> params;
        for (int32_t i = 0; i < n; ++i) {
            colors.push_back(std::make_unique<TrapColor>(*C[i]));
            params.push_back(std::make_unique<TrapParams>(*P[i]));
        }
        prepareTrapSets(colors, params);
        std::vector<TrapColor*> cs;
        std::vector<TrapParams*> ps;
        for (size_t i = 0; i < colors.size(); ++i) {
            cs.push_back(colors[i].get());
            ps.push_back(params[i].get());
        }
        count = cs.empty() ? 0 : autoTrap(cs.data(), ps.data(), int32_t(cs.size()));
    }
    if (progress_) {
        progress_->finish();
        progress_->spanBegin = s + (e - s) * 9 / 10;
        progress_->spanEnd = e;
    }
    // An aborted run without errors also returns true, though nothing was written; the caller
    // tells the two apart by *written.
    bool result = !(info_ && info_->hasErrors());
    if (result && !isAborted(abort_)) {
        if (info_) {
            if (count >= 1) {
                char t[32];
                std::snprintf(t, sizeof t, "%d", count);
                info_->addMessage(kInfoInformation, 1100, t, kInfoAddNew);
            } else {
                info_->addMessage(kInfoInformation, 1101, nullptr, kInfoAddNew);
            }
        }
        if (count >= 1 && root_ && root_->trapsPossible() && root_->hasTraps({.all = true})) {
            // The caller's first table and first placement serve the whole page, even when several
            // sets were trapped.
            result = writePDF(*C[0], placementOf(*P[0]), views, TrapOutput::Included);
            if (written)
                *written = result;
        }
    }
    if (progress_)
        progress_->finish();
    return result;
}
