// Reading traps back: the untrapped page is matched against the trapped one so that changed
// objects are reported, then the trap reader walks the trapped content onto the layers.
#include <new>
#include <string>

#include "base/any_info.h"
#include "graphics/engine_version.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_params.h"
#include "trapping/trap_parse.h"

namespace {

// Puts the page's own Contents and Resources back whatever happens while they are swapped.
class SwapGuard {
public:
    explicit SwapGuard(CosObj page) : page_(page) {}
    // Runs on normal exit and during unwinding alike. Without a completed or started swap there is
    // nothing saved, so it leaves the page dictionary alone.
    ~SwapGuard() {
        if (!swapped_)
            return;
        // An error raised while writing back ends in the empty handler, because it must not leave
        // a destructor that may itself be running during another exception.
        DURING
        pdfDictPut(page_, "Contents", contents_);
        if (resourcesSwapped_) {
            // A null here means the page dictionary gave no Resources entry before the swap, so
            // the entry is removed again instead of being stored as null.
            if (CosObjGetType(resources_) == CosNull)
                pdfDictRemove(page_, "Resources");
            else
                pdfDictPut(page_, "Resources", resources_);
        }
        HANDLER
        END_HANDLER
    }
    // Remembers the present entries first, then installs the saved ones. The copy of the contents
    // is made before anything on the page changes, so a failure there leaves the page as it was.
    void swap(CosObj savedContents, CosObj savedResources) {
        CosDoc doc = CosObjGetDoc(page_);
        contents_ = dictGet(page_, "Contents");
        resources_ = dictGet(page_, "Resources");
        // An indirect object of this same document can be referenced directly; a direct object or
        // one from another document is copied into this document first.
        CosObj c = CosObjIsIndirect(savedContents) && CosObjGetDoc(savedContents) == doc
                       ? savedContents
                       : pdfCopyObject(doc, savedContents);
        // Set before the write, so that the destructor restores the contents even when the write
        // itself fails.
        swapped_ = true;
        pdfDictPut(page_, "Contents", c);
        // Saved resources are optional: if they are not a dictionary, the page keeps its present
        // Resources and the destructor does not touch them.
        if (CosObjGetType(savedResources) == CosDict) {
            resourcesSwapped_ = true;
            pdfDictPut(page_, "Resources", pdfCopyObject(doc, savedResources));
        }
    }

private:
    CosObj page_;
    CosObj contents_;
    CosObj resources_;
    bool swapped_ = false;
    bool resourcesSwapped_ = false;
};

} // namespace

void Page::createTrapInfo(TrapColor& table, TrapParams& params) {
    if (!root_)
        return;
    EngineVersionScope scope(version_);
    int32_t counter = 0;
    bool any = false;
    root_->createTrapInfo(table, &params, 0, counter, any);
}

// Fills X with one entry per leaf of this page: the position of its partner among the leaves of
// other, or -1. Returns how many stayed at -1. With leaves a b c d here and a x c b d there, X
// becomes 0, 3, 2, 4 and the result is 0.
int32_t Page::matchLayers(Page& other, std::vector<int32_t>& X) {
    EngineVersionScope scope(version_);
    std::vector<Layer*> A, B;
    if (root_)
        for (Layer* l = root_->firstLeaf(); l; l = l->nextLeaf())
            A.push_back(l);
    if (other.root_)
        for (Layer* l = other.root_->firstLeaf(); l; l = l->nextLeaf())
            B.push_back(l);
    const int32_t n = int32_t(A.size()), m = int32_t(B.size());
    X.assign(size_t(n), -1);
    int32_t j = 0;
    // Pairs the common start, so that pages differing in a few places need the pairwise search
    // only for the middle.
    while (j < n && j < m && A[size_t(j)]->canMerge(B[size_t(j)])) {
        X[size_t(j)] = j;
        ++j;
    }
    // Pairs the common end from the back. Both indices stop at j, so a leaf already paired at the
    // start is not used again.
    int32_t k = n - 1, i = m - 1;
    while (k >= j && i >= j && A[size_t(k)]->canMerge(B[size_t(i)])) {
        X[size_t(k)] = i;
        --k;
        --i;
    }
    int32_t unmatched = 0;
    for (int32_t a = j; a <= k; ++a) {
        int32_t found = -1;
        // Takes the first fit in the middle range, whatever its order. A found leaf is not marked
        // as used, so several leaves of this page may share one partner.
        for (int32_t l = j; l <= i && found < 0; ++l)
            if (A[size_t(a)]->canMerge(B[size_t(l)]))
                found = l;
        if (found >= 0)
            X[size_t(a)] = found;
        else
            ++unmatched;
    }
    return unmatched;
}

// Unless owners is AsParsed, first rebuilds the page from its saved contents and matches it
// against this one; then the parser walks the current contents. False means the layers could not
// be read back.
bool Page::createTraps(TrapColor& T, TrapParams& P, TrapOwners owners, int32_t expected,
                       PageTransparency transparency) {
    const bool keepCurrent = owners == TrapOwners::AsParsed;
    if (!pdPage_ || !root_)
        return false;
    EngineVersionScope scope(version_);
    bool result = false;
    try {
        CosObj dict = PDPageGetCosObj(pdPage_);
        // Stays the number to check when no comparison is made or the comparison fails; otherwise
        // the comparison's count replaces it.
        int32_t count = root_->leafCount();
        std::vector<int32_t> index;
        bool haveIndex = false;
        if (!keepCurrent) {
            CosObj tools = dictGet(dict, "KRVS_Tools");
            CosObj saved = dictGet(tools, "SaveContents");
            CosObj savedRes = dictGet(tools, "SaveResource");
            ObjRef<Page> comparison;
            {
                // The inner block limits the swap to the construction of the comparison page; the
                // page's own contents are back before they are fetched for the trap parser.
                SwapGuard guard(dict);
                guard.swap(saved, savedRes);
                TrapOptions o;
                o.resolution = &P.Reso;
                o.version = version_;
                o.transparency = transparency == PageTransparency::Used;
                o.traceImageMasks = P.BitmapGra;
                o.addPaper = true;
                o.widestChoke = widestChoke_;
                comparison = ObjRef<Page>::adopt(new Page(PDPageGetDoc(pdPage_),
                                                          PDPageGetNumber(pdPage_),
                                                          tempFolder_.c_str(), info_, abort_,
                                                          progress_, o));
            }
            // Since info_ is shared with the comparison page, an error recorded there earlier also
            // prevents the matching.
            if (!(info_ && info_->hasErrors()) && comparison->root_) {
                count = comparison->root_->count();
                if (count == expected) {
                    const int32_t unmatched = comparison->matchLayers(*this, index);
                    haveIndex = true;
                    if (unmatched > 0 && info_) {
                        // Every layer starts as changed, and those named as a partner in the index
                        // are cleared.
                        changedLayers_.assign(size_t(root_->count()), 1);
                        for (int32_t v : index)
                            if (v >= 0 && v < int32_t(changedLayers_.size()))
                                changedLayers_[size_t(v)] = 0;
                        std::string list;
                        int32_t k = 0;
                        for (size_t i = 0; i < changedLayers_.size(); ++i)
                            if (changedLayers_[i]) {
                                ++k;
                                list += std::to_string(i) + "/";
                            }
                        // Up to 30 positions are listed, so layers 3 and 7 give "3/7" once the
                        // trailing slash is dropped; beyond that only their number is reported.
                        if (k >= 1 && k <= 30) {
                            list.pop_back();
                            info_->addMessage(kInfoInformation, 1108, list.c_str(), kInfoAddNew);
                        } else if (k > 30) {
                            info_->addMessage(kInfoInformation, 1109, std::to_string(k).c_str(),
                                              kInfoAddNew);
                        }
                    }
                }
            }
        }
        // The trap parser is not started unless the count agrees with the caller's expected
        // number.
        if (count != expected) {
            if (info_)
                info_->addMessage(kInfoError, 307, nullptr, kInfoAddNew);
            return false;
        }
        CosObj contents = dictGet(dict, "Contents");
        trapParser_ = std::make_unique<TrapParse>(this, T, P, version_, keepCurrent,
                                                  haveIndex ? &index : nullptr);
        createTrapInfo(T, P);
        // The contents are parsed only if setPage succeeds.
        result = trapParser_->setPage(pdPage_) && trapParser_->parseContents(contents);
        if (result) {
            if (trapParser_->trapsLost() > 0 && info_)
                info_->addMessage(kInfoWarning, 1107,
                                  std::to_string(trapParser_->trapsLost()).c_str(),
                                  kInfoMergeEqual);
        } else {
            reportParseError(*trapParser_, info_);
            if (info_)
                info_->addMessage(kInfoError, 307, nullptr, kInfoAddNew);
        }
        // Calls the parser's own reset; the page still owns the parser object afterwards.
        trapParser_->reset();
        if (result && info_) {
            const int32_t found = countTraps();
            if (found >= 1)
                info_->addMessage(kInfoInformation, 1106, std::to_string(found).c_str(),
                                  kInfoMergeEqual);
            else
                info_->addMessage(kInfoInformation, 1105, nullptr, kInfoMergeEqual);
        }
    } catch (const std::bad_alloc&) {
        reportError(4, "Page::createTraps");
        return false;
    } catch (...) {
        reportError(3, "Page::createTraps");
        return false;
    }
    return result;
}
