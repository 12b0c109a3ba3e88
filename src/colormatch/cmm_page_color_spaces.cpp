// The colour-space step of a conversion run and the set's ignore options: the range's colour-space
// resources (Indexed lookups, ink-table spots, companions), and calibrated, Lab and ICC-based
// spaces read as the device spaces they stand for.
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

namespace {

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
                all.readPage(page.get(), {.recordUse = true});
                readPlateSpace(page.get(), all, inks);
            }
            ok = mapInkTableSpots(first, last, all, inks, inkOption, separated);
            if (ok)
                noteSpacesChangedInPlace();
            if (ok && inkOption)
                writeTrapInks(first, last, inks);
        }
        for (int32_t p = first; p <= last && ok; ++p) {
            PageHolder page(doc_, p);
            if (!page.get() || pageSeparation(page.obj()) >= 0)
                continue;
            PDFCSpaceSet set(20);
            set.readPage(page.get(), {.recordUse = true});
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
                if (!convertIndexed(copy, kNoObjectIntent, kForGraphics, &changed))
                    ok = !info_ || !info_->hasErrors();
                if (changed) {
                    const CosObj entry = space->object();
                    // What paints in it now paints otherwise.
                    std::string digest;
                    if (pdfTry([&] { pdfObjDigest(copy.object(), digest); }) && !digest.empty()) {
                        changedSpaces_.insert(digest);
                        changedSpaceMemo_.clear();
                    }
                    replaceSpaceFor(p, *space, copy.object());
                    if (countSpace(entry))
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
    const CosObj entry = space.object();
    replaceSpaceFor(page, space, replacement);
    space.read(space.name(), replacement);
    if (countSpace(entry))
        ++colorSpaceCount_;
}

// The range's colour spaces as the run finds them, before it enters spaces of its own.
void CMMPage::noteInputSpaces(int32_t first, int32_t last) {
    inputSpaces_.clear();
    countedSpaces_.clear();
    pdfTry([&] {
        for (int32_t p = first; p <= last; ++p) {
            PageHolder page(doc_, p);
            PDFCSpaceSet set(20);
            set.readPage(page.get(), {.recordUse = true});
            for (int i = 0; i < set.count(); ++i) {
                InputSpace in{set.space(i)->object(), {}};
                if (CosObjGetType(in.object) != CosArray || set.space(i)->parents().empty())
                    continue;
                pdfObjDigest(in.object, in.digest);
                inputSpaces_.push_back(std::move(in));
            }
        }
    });
}

// A space the ink table changed through another that it holds (a Pattern or Indexed space over
// a redefined Separation object) is converted too, as is what paints in it.
void CMMPage::noteSpacesChangedInPlace() {
    for (const InputSpace& s : inputSpaces_) {
        std::string now;
        if (s.digest.empty() || !pdfTry([&] { pdfObjDigest(s.object, now); }) || now.empty() ||
            now == s.digest || changedSpaces_.count(now))
            continue;
        changedSpaces_.insert(now);
        changedSpaceMemo_.clear();
        spacesChangedInPlace_.push_back(size_t(&s - inputSpaces_.data()));
    }
}

void CMMPage::clearChangedSpaces() {
    changedSpaces_.clear();
    changedSpaceMemo_.clear();
    unchangedSpaces_.clear();
    inkChangedSpaces_.clear();
    spacesChangedInPlace_.clear();
    unwrittenChangeCount_ = 0;
    changedSpaceShadings_.clear();
    changedSpaceImages_.clear();
    changedSpaceInlineImages_ = 0;
}

// A space of the input counts once: converted in more than one way (an Indexed space's base
// and its lookup), or named by several resource dictionaries (copies of one the pages
// shared), by what it was. The spaces the run made itself do not count.
bool CMMPage::countSpace(CosObj entry) {
    std::string digest;
    pdfTry([&] { pdfObjDigest(entry, digest); });
    const auto same = [&](const InputSpace& s) {
        return CosObjEqual(s.object, entry) || (!digest.empty() && s.digest == digest);
    };
    const auto input = std::find_if(inputSpaces_.begin(), inputSpaces_.end(), same);
    if (input == inputSpaces_.end())
        return false;
    const size_t index = size_t(input - inputSpaces_.begin());
    // Equal spaces of the input are one space.
    for (size_t i = 0; i < inputSpaces_.size(); ++i)
        if (inputSpaces_[i].digest == input->digest &&
            std::find(countedSpaces_.begin(), countedSpaces_.end(), i) != countedSpaces_.end())
            return false;
    countedSpaces_.push_back(index);
    return true;
}

// ---- Ignored profiles ----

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
