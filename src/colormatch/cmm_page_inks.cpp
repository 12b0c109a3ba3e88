// The ink table in a conversion run: the document's spot colours are brought into the run's ink
// table (and reported with the colour they stand for), inks of the table redefine the document's
// colorants, the table goes into the composite pages as trap ink data, and DeviceN spaces with
// None colorants get a companion space of their real colorants.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "color/neutral_density.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/profile_services.h"

namespace {

bool isReserved(const char* name) {
    for (const char* r : {"All", "None", "Cyan", "Magenta", "Yellow", "Black"})
        if (!std::strcmp(name, r))
            return true;
    return false;
}

bool isMultiChannel(const SColor& ink) {
    return ink.getComponentCount() >= 5 || ink.getColorants() != nullptr;
}

// Colorant i of a Separation/DeviceN alone, as the spot it is. Indirect, it is a space of the
// document: the Separation itself, a DeviceN's own entry for the colorant, or one made now
// (said by made). Direct, nothing is numbered in the document: a space only read.
std::unique_ptr<PDFCSpace> colorantAlone(CosDoc doc, PDFCSpace& space, int i,
                                         CosStorage storage = CosStorage::Indirect,
                                         bool* made = nullptr) {
    if (made)
        *made = false;
    if (space.kind() == PDFCSpace::kSeparation)
        return std::make_unique<PDFCSpace>(space);
    auto alone = std::make_unique<PDFCSpace>();
    alone->makeSeparation(doc, ASAtomNull, space, i, storage);
    if (!made || !CosObjIsIndirect(alone->object()))
        return alone;
    *made = true;
    const CosObj source = space.object();
    const CosObj attrs = CosObjGetType(source) == CosArray && CosArrayLength(source) > 4
                             ? CosArrayGet(source, 4)
                             : CosNewNull();
    const CosObj own =
        CosObjGetType(attrs) == CosDict ? CosDictGetKeyString(attrs, "Colorants") : CosNewNull();
    if (CosObjGetType(own) == CosDict)
        for (const PDFEntry& e : pdfEntries(own))
            if (CosObjEqual(e.value, alone->object()))
                *made = false;
    return alone;
}

} // namespace

void CMMPage::describeSpotAlternate(PDFCSpace& space) {
    std::string text = "Unknown";
    ASAtom names[PDFCSpace::kMaxComponents];
    PDFCSpace alternate;
    PDFFunc* raw = nullptr;
    space.getTintTransform(names, alternate, &raw);
    std::unique_ptr<PDFFunc> function(raw);
    double in[PDFCSpace::kMaxComponents], out[PDFCSpace::kMaxComponents] = {};
    std::fill(in, in + PDFCSpace::kMaxComponents, 1.0);
    if (function && function->evaluate(in, out)) {
        auto values = [&](const char* head, int n, bool spaced) {
            std::string t = head;
            char number[32];
            for (int i = 0; i < n; ++i) {
                std::snprintf(number, sizeof number, spaced ? "%.1f " : (i ? " %.1f" : "%.1f"),
                              out[i] * 100);
                t += number;
            }
            return t + ")";
        };
        if (alternate.isLab()) {
            char t[96];
            std::snprintf(t, sizeof t, "Lab (%.1f %.1f %.1f)", out[0], out[1], out[2]);
            text = t;
        } else {
            switch (alternate.kind()) {
            case PDFCSpace::kDeviceCMYK:
                text = values("CMYK (", 4, false);
                break;
            case PDFCSpace::kDeviceRGB:
                text = values("RGB (", 3, false);
                break;
            case PDFCSpace::kDeviceGray:
                text = values("Gray (", 1, false);
                break;
            case PDFCSpace::kCalGray:
                text = values("CalGray (", 1, false);
                break;
            case PDFCSpace::kCalRGB:
                text = values("CalRGB (", 3, false);
                break;
            case PDFCSpace::kDeviceN:
                text = values("Multicolor (", alternate.components(), true);
                break;
            case PDFCSpace::kICCBased:
                text = values("ICCBased (", alternate.components(), true);
                break;
            default:
                break;
            }
        }
    }
    // The same spot reported again: the name just added goes, the description stands once.
    if (info_ && info_->count() >= 3) {
        int severity = 0;
        uint16_t code = 0;
        const char* last = info_->getMessage(info_->count() - 1, &severity, &code);
        for (int i = 0; last && i + 1 < info_->count() - 1; ++i) {
            uint16_t c1 = 0, c2 = 0;
            const char* t1 = info_->getMessage(i, &severity, &c1);
            const char* t2 = info_->getMessage(i + 1, &severity, &c2);
            if ((c1 == 1012 || c1 == 1013) && c2 == 1016 && t1 && t2 && !std::strcmp(t1, last) &&
                text == t2) {
                info_->removeLast();
                return;
            }
        }
    }
    addError(kInfoInformation, 1016, text.c_str(), kInfoAddNew);
}

// One space of the set on its way through mapInkTableSpots: the set's entry, the
// Separation/DeviceN itself (an Indexed or Pattern space's base), the spot as the run paints it
// (an alternate whose profile the set ignores read as the device space: new inks take it, and
// the report names it), its colorants, and whether the space became a private copy or the
// document's own space was taken for the range.
struct CMMPage::SpotSpace {
    PDFCSpace* entry = nullptr;
    PDFCSpace space;
    PDFCSpace shown;
    ASAtom names[PDFCSpace::kMaxComponents];
    int count = 0;
    bool base = false;
    bool privateCopy = false;
    bool owned = false;
    bool changed = false; // an ink changed its definition
};

bool CMMPage::mapInkTableSpots(int32_t first, int32_t last, PDFCSpaceSet& set, SColTable* inks,
                               bool inkOption, bool separated) {
    SColTable local(std::max(set.count(), 1));
    for (int s = 0; s < set.count(); ++s) {
        SpotSpace spot;
        if (!readSpotSpace(*set.space(s), spot))
            continue;
        for (int i = 0; i < spot.count; ++i)
            mapSpotColorant(spot, i, inks, inkOption, separated, local);
    }
    joinDocumentSpots(first, last, inks, local);
    return !info_ || !info_->hasErrors();
}

bool CMMPage::readSpotSpace(PDFCSpace& entry, SpotSpace& spot) {
    spot.entry = &entry;
    spot.space.CopyFrom(entry);
    spot.base = entry.kind() == PDFCSpace::kIndexed || entry.kind() == PDFCSpace::kPattern;
    if (spot.base) {
        PDFCSpace under;
        if (!spot.space.getAlternate(under) || !under.IsSeparationOrDeviceN())
            return false;
        spot.space.CopyFrom(under);
    }
    if (!spot.space.IsSeparationOrDeviceN() || !spot.space.getColorants(spot.names))
        return false;
    spot.shown.CopyFrom(spot.space);
    replaceIgnoredAlternate(spot.shown);
    spot.count = std::min(spot.space.components(), PDFCSpace::kMaxComponents);
    return true;
}

void CMMPage::mapSpotColorant(SpotSpace& spot, int i, SColTable* inks, bool inkOption,
                              bool separated, SColTable& local) {
    const char* name = ASAtomGetString(spot.names[i]);
    if (!name || !std::strcmp(name, "None"))
        return;
    const bool converts = para_->convertsColorant(name, target_.get());
    SColor* ink = inks->find(name);
    bool report = converts;
    // A process colorant of a DeviceN keeps its plate: its ink's space is not made for it (one
    // made and never named would stay in the document).
    if (ink && inkOption && spot.space.kind() == PDFCSpace::kDeviceN && spot.count > 1 &&
        isProcessColorant(spot.names[i]) && ink->hasColorSpace() &&
        (converts || !isMultiChannel(*ink)))
        return;
    const bool hadSpace = ink && ink->madeColorSpace();
    const PDFCSpace* inkSpace = ink && inkOption ? ink->getColorSpace() : nullptr;
    if (inkSpace && !hadSpace)
        askedInkSpaces_.push_back({ink, inkSpace->object()});
    if (inkSpace && (converts || !isMultiChannel(*ink))) {
        if (spot.space.kind() == PDFCSpace::kDeviceN && spot.count > 1 &&
            isProcessColorant(spot.names[i]))
            return;
        report = converts &&
                 (!ink->getCreateColor() || ink->getColorSpace()->name() != spot.space.name());
        redefineSpotColorant(spot, i, *ink);
    } else if (ink) {
        auto copy = ink->clone();
        bool made = false;
        auto sep = colorantAlone(cos_, spot.shown, i, CosStorage::Indirect, &made);
        // The ink's space goes at the run's end unless a page came to paint in it.
        if (made)
            noteMadeHelper(sep->object());
        copy->setColorSpace(*sep);
        inks->remove(name);
        if (!local.contains(name))
            local.add(std::move(copy));
    } else if (*name && !isReserved(name) && !local.contains(name)) {
        bool made = false;
        auto sep = colorantAlone(cos_, spot.shown, i, CosStorage::Indirect, &made);
        if (made)
            noteMadeHelper(sep->object());
        local.add(std::make_unique<SColor>(name, 0, *sep, -1.0));
    }
    if (!report || !info_)
        return;
    if (separated) {
        addError(kInfoWarning, 1025, name, kInfoAddNew);
        return;
    }
    addError(kInfoInformation, spot.space.kind() == PDFCSpace::kSeparation ? 1013 : 1012, name,
             kInfoAddNew);
    auto sep = colorantAlone(cos_, spot.shown, i, CosStorage::Direct);
    describeSpotAlternate(*sep);
}

// The ink of the table redefines colorant i. A multi-channel ink does so in a copy of the space
// that only the range's resources name: other pages and objects keep the document's definition.
void CMMPage::redefineSpotColorant(SpotSpace& spot, int i, SColor& ink) {
    PDFCSpace& space = spot.space;
    const CosObj entry = spot.entry->object();
    // An ink written back as the space had it changes nothing of what the file says.
    std::string was;
    pdfTry([&] { pdfObjDigest(entry, was); });
    bool apply = true;
    if (isMultiChannel(ink) && !spot.privateCopy) {
        // Spaces under an Indexed or Pattern space keep their definition.
        CosObj copy = spot.base || spot.entry->parents().empty()
                          ? CosNewNull()
                          : pdfCloneObject(cos_, space.object());
        apply = CosObjGetType(copy) == CosArray;
        if (apply) {
            replaceSpaceFor(kAnyPage, *spot.entry, copy);
            space.read(space.name(), copy);
            spot.privateCopy = true;
        }
    }
    if (apply && !spot.privateCopy && !spot.owned) {
        // The document's space itself is edited: a page outside the range that reaches it
        // keeps it, the range's pages take a copy.
        apply = ownSpace(kAnyPage, *spot.entry, ProfileStreams::Shared);
        spot.owned = apply;
        if (apply) {
            noteSpaceEdit(kAnyPage, spot.entry->object());
            space.CopyFrom(*spot.entry);
            PDFCSpace under;
            if (spot.base && (!space.getAlternate(under) || !under.IsSeparationOrDeviceN()))
                apply = false;
            else if (spot.base)
                space.CopyFrom(under);
        }
    }
    if (apply && space.replaceColorant(cos_, i, *ink.getColorSpace())) {
        std::string now;
        pdfTry([&] { pdfObjDigest(spot.base ? spot.entry->object() : space.object(), now); });
        if (was.empty() || now != was) {
            noteChangedSpace(spot.entry->object(), space.object());
            spot.changed = true;
        }
        if (countSpace(entry))
            ++inkColorantCount_;
    } else if (apply && !spot.changed && !inkChangedSpaces_.count(spot.entry->object().id) &&
               !inkChangedSpaces_.count(space.object().id) &&
               std::find(changedBefore_.renamedDigests.begin(), changedBefore_.renamedDigests.end(),
                         was) == changedBefore_.renamedDigests.end()) {
        // The set gives what the file says: what paints in it is as it was, even where a space
        // the run changed now reads the same.
        for (CosObj obj : {spot.entry->object(), space.object()})
            unchangedSpaces_.insert(obj.id);
        changedSpaceMemo_.clear();
    }
    // The report describes the space as the ink left it.
    spot.shown.CopyFrom(space);
    replaceIgnoredAlternate(spot.shown);
}

// The entry and the space edited in it, as the ink left them.
void CMMPage::noteChangedSpace(CosObj entry, CosObj edited) {
    for (CosObj space : {entry, edited}) {
        inkChangedSpaces_.insert(space.id);
        unchangedSpaces_.erase(space.id);
        std::string digest;
        if (CosObjGetType(space) == CosArray && pdfTry([&] { pdfObjDigest(space, digest); }) &&
            !digest.empty())
            changedSpaces_.insert(digest);
    }
    changedSpaceMemo_.clear();
}

// Whether a colour in force paints in a space whose definition changed where it stands.
bool CMMPage::inChangedSpace(const PDFCSpace& space) {
    return inChangedSpace(space.object());
}

bool CMMPage::inChangedSpace(CosObj obj) {
    if (changedSpaces_.empty() || CosObjGetType(obj) != CosArray || unchangedSpaces_.count(obj.id))
        return false;
    const auto known = changedSpaceMemo_.find(obj.id);
    if (known != changedSpaceMemo_.end())
        return known->second;
    std::string digest;
    const bool changed = pdfTry([&] { pdfObjDigest(obj, digest); }) && !digest.empty() &&
                         changedSpaces_.count(digest) > 0;
    changedSpaceMemo_.emplace(obj.id, changed);
    return changed;
}

// Each ink's look on the target (for a device target) or in the spot file's CMYK.
void CMMPage::giveInkLook(SColor* ink, int intent, bool deviceTarget) {
    PDFCSpace* inkSpace = ink ? ink->getColorSpace() : nullptr;
    if (!inkSpace)
        return;
    ASAtom names[PDFCSpace::kMaxComponents];
    PDFCSpace alternate;
    PDFFunc* raw = nullptr;
    inkSpace->getTintTransform(names, alternate, &raw);
    std::unique_ptr<PDFFunc> function(raw);
    double in[PDFCSpace::kMaxComponents] = {1}, alt[PDFCSpace::kMaxComponents] = {},
           res[PDFCSpace::kMaxComponents] = {};
    if (!function || !function->evaluate(in, alt) || alternate.kind() == PDFCSpace::kUnset ||
        alternate.kind() == PDFCSpace::kPattern || alternate.kind() == PDFCSpace::kIndexed ||
        alternate.IsSeparationOrDeviceN())
        return;
    double cmyk[4] = {0, 0, 0, 0};
    if (deviceTarget) {
        bool throughCMYK = false;
        const int t =
            findTransform(alternate, intent, kForGraphics, kCreate, &throughCMYK, kCMYKToCMYK);
        if (t >= 0) {
            double src[PDFCSpace::kMaxComponents] = {};
            std::copy(alt, alt + PDFCSpace::kMaxComponents, src);
            if (throughCMYK && alternate.kind() == PDFCSpace::kDeviceGray) {
                src[3] = 1 - alt[0];
                src[0] = src[1] = src[2] = 0;
            }
            if (!convertColor(t, src, res))
                return;
        } else if (alternate.kind() == target_->kind()) {
            std::copy(alt, alt + PDFCSpace::kMaxComponents, res);
        } else {
            return;
        }
        if (target_->kind() == PDFCSpace::kDeviceGray)
            cmyk[3] = 1 - res[0];
        else if (target_->kind() == PDFCSpace::kDeviceRGB)
            cmyk[0] = 1 - res[0], cmyk[1] = 1 - res[1], cmyk[2] = 1 - res[2];
        else
            std::copy(res, res + 4, cmyk);
    } else {
        // Another target: the ink's look in the spot file's CMYK.
        const int t = spotFileTransform(alternate, intent);
        if (t < 0 || !convertColor(t, alt, res))
            return;
        std::copy(res, res + 4, cmyk);
    }
    for (double& c : cmyk)
        c = std::clamp(c, 0.0, 1.0);
    ink->setCMYK(cmyk);
}

// The document's spots join the run's table without this document's spaces: their looks are
// taken while the spaces are at hand, and then every ink of the table gets its look.
void CMMPage::joinDocumentSpots(int32_t first, int32_t last, SColTable* inks, SColTable& local) {
    const bool deviceTarget = target_ && target_->isDevice();
    const bool giveLooks = inkTableOption_ && (deviceTarget || !para_->defaultProfile.empty());
    PDFCSpace cmykSpace(PDFCSpace::kDeviceCMYK);
    int intent =
        para_->getIntent(cmykSpace, CmmPara::ObjectClass::Graphics, CmmPara::SpotUse::None);
    if (intent == 4)
        intent = para_->defaultIntent;
    if (local.getCount() > 0) {
        if (tool_)
            tool_->adaptInks(&local, first, last);
        for (int i = 0; i < local.getCount(); ++i) {
            if (giveLooks)
                giveInkLook(local.at(i), intent, deviceTarget);
            inks->add(local.at(i), SColTable::InkEntry::Copied);
        }
    }
    if (giveLooks)
        for (int i = 0; i < inks->getCount(); ++i)
            giveInkLook(inks->at(i), intent, deviceTarget);
}

int CMMPage::spotFileTransform(PDFCSpace& alternate, int intent) {
    const int slot = alternate.kind() == PDFCSpace::kDeviceCMYK  ? 0
                     : alternate.kind() == PDFCSpace::kDeviceRGB ? 1
                     : alternate.kind() == PDFCSpace::kLab       ? 2
                                                                 : -1;
    if (slot < 0 || !cmm_ || para_->defaultProfile.empty())
        return -1;
    if (spotFileCards_[slot] != -2)
        return spotFileCards_[slot];
    const char* spotFile = para_->defaultProfile.c_str();
    int card = -1;
    if (slot == 2) {
        LabParams p{};
        if (alternate.getLabParams(p.white, p.black, p.range))
            card = cmm_->addLabCard(0, 4, intent, spotFile, {}, p, para_->kisKGra, nullptr, {});
    } else {
        bool viaCMYK = false;
        const char* source =
            para_->getSourceProfile(alternate, CmmPara::ObjectClass::Graphics, &viaCMYK, nullptr);
        if (source)
            card = cmm_->addCard(slot == 0 ? PDFCSpace::kDeviceCMYK : PDFCSpace::kDeviceRGB,
                                 slot == 0 ? 4 : 3, PDFCSpace::kDeviceCMYK, 4, intent, source, {},
                                 spotFile, {}, para_->kisKGra, nullptr, {});
    }
    spotFileCards_[slot] = card;
    return card;
}

bool CMMPage::writeTrapInks(int32_t first, int32_t last, SColTable* inks) {
    if (!inks || inks->getCount() == 0)
        return true;
    bool ok = true;
    auto written = [](const SColor* ink) {
        const char* name = ink ? ink->getName() : nullptr;
        return name && !ink->getAlias() && ink->getOutput() == 0 && std::strcmp(name, "All") &&
               std::strcmp(name, "None");
    };
    // Made as large as they get (two at least: the engine makes fewer larger), as a run over
    // each sheet of a long job makes them for each.
    int writtenCount = 0;
    for (int i = 0; i < inks->getCount(); ++i)
        writtenCount += written(inks->at(i)) ? 1 : 0;
    const bool done = pdfTry([&] {
        CosObj order = CosNewArray(cos_, true, std::max(writtenCount, 2));
        CosObj data = CosNewDict(cos_, true, std::max(writtenCount, 2));
        static const double kDensities[4] = {0.61, 0.76, 0.16, 1.7};
        int count = 0;
        for (int i = 0; i < inks->getCount(); ++i) {
            SColor* ink = inks->at(i);
            if (!written(ink))
                continue;
            const char* name = ink->getName();
            double cmyk[4];
            if (!ink->getCMYK(cmyk)) {
                ok = false;
                return;
            }
            CosArrayPut(order, count++, CosNewName(cos_, false, atom(name)));
            CosObj entry = CosNewDict(cos_, false, 5);
            CosDictPutKeyString(entry, "CT",
                                CosNewName(cos_, false, atom(getColorTypeName(ink->getType()))));
            if (const char* purpose = getColorPurposeName(ink->getPurpose()); purpose && *purpose)
                CosDictPutKeyString(entry, "PP", CosNewName(cos_, false, atom(purpose)));
            if (ink->getOverprint() == 0 || ink->getOverprint() == 1)
                CosDictPutKeyString(
                    entry, "OP",
                    CosNewName(cos_, false,
                               atom(ink->getOverprint() == 0 ? "Overprint" : "Knockout")));
            CosObj values = CosNewArray(cos_, false, 4);
            for (int k = 0; k < 4; ++k)
                CosArrayPut(values, k, CosNewDouble(cos_, false, cmyk[k]));
            CosDictPutKeyString(entry, "CMYK", values);
            const double nd = ink->getNeutralDensity() >= 0 ? ink->getNeutralDensity()
                                                            : cmykNeutralDensity(cmyk, kDensities);
            CosDictPutKeyString(entry, "ND", CosNewDouble(cos_, false, nd));
            CosDictPut(data, atom(name), entry);
        }
        for (int32_t p = first; p <= last; ++p) {
            PageHolder page(doc_, p);
            if (!page.get() || pageSeparation(page.obj()) >= 0)
                continue;
            // Noted for the page: a page whose content the run did not convert loses them.
            CosObj tools = pdfDictGet(page.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict && pdfDictKnown(tools, "TrapInfo"))
                continue;
            tools = dictForPage(p, page.obj(), atom("KRVS_Tools"), CosStorage::Indirect);
            CosObj oldOrder = pdfDictGet(tools, "TO");
            if (CosObjGetType(oldOrder) == CosArray) {
                noteObjectEdit(p, oldOrder);
                pdfMergeArray(cos_, oldOrder, order);
            } else {
                putForPage(p, tools, atom("TO"), order);
            }
            CosObj oldData = pdfDictGet(tools, "CD");
            if (CosObjGetType(oldData) == CosDict) {
                noteObjectEdit(p, oldData);
                pdfMergeDict(cos_, oldData, data, ASAtomNull, ExistingKeys::Overwritten);
            } else {
                putForPage(p, tools, atom("CD"), data);
            }
        }
    });
    return done && ok;
}

void CMMPage::readPlateSpace(PDPage page, PDFCSpaceSet& set, SColTable* inks) {
    CosObj obj = PDPageGetCosObj(page);
    if (pageSeparation(obj) != 4)
        return;
    CosObj info = pdfDictGet(obj, "SeparationInfo");
    if (CosObjGetType(info) == CosDict && !pdfDictKnown(info, "ColorSpace")) {
        CosObj colorant = pdfDictGet(info, "DeviceColorant");
        const SColor* ink = inks && CosObjGetType(colorant) == CosName
                                ? inks->find(ASAtomGetString(CosNameValue(colorant)))
                                : nullptr;
        if (ink && ink->getColorSpace()) {
            pdfDictPut(info, "ColorSpace", pdfCopyObject(cos_, ink->getColorSpace()->object()));
            return;
        }
    }
    set.readSeparationInfo(page);
}

namespace {

// The colour class of an ICC space's profile ("RGB ", "Lab "...), empty when unread.
std::string profileClass(PDFCSpace& icc) {
    ASUns8 header[128];
    if (icc.kind() != PDFCSpace::kICCBased || !icc.readProfileHeader(header))
        return {};
    return std::string(reinterpret_cast<const char*>(header + 16), 4);
}

// Whether addMissingAlternate enters an alternate below the space.
bool lacksAlternate(PDFCSpace& space, int depth = 0) {
    if (depth > 4)
        return false;
    if (space.kind() == PDFCSpace::kICCBased) {
        CosObj stream = space.getProfileStream();
        if (space.components() != 3 || CosObjGetType(stream) != CosStream ||
            pdfDictKnown(CosStreamDict(stream), "Alternate"))
            return false;
        const std::string kind = profileClass(space);
        return kind == "Lab " || kind == "RGB ";
    }
    PDFCSpace base;
    return (space.kind() == PDFCSpace::kIndexed || space.kind() == PDFCSpace::kPattern ||
            space.IsSeparationOrDeviceN()) &&
           space.getAlternate(base) && base.kind() != space.kind() &&
           lacksAlternate(base, depth + 1);
}

// Whether replaceICCLabAlternate replaces the alternate of a Separation or DeviceN space once
// its ICC alternate has its own alternate.
bool takesLabAlternate(PDFCSpace& space) {
    PDFCSpace alt, lab;
    const CosObj array = space.object();
    if (!space.IsSeparationOrDeviceN() || CosObjGetType(array) != CosArray ||
        CosArrayLength(array) < 4 || !space.getAlternate(alt) ||
        alt.kind() != PDFCSpace::kICCBased || alt.components() != 3)
        return false;
    if (lacksAlternate(alt) && profileClass(alt) == "Lab ")
        return true;
    return alt.getAlternate(lab) && lab.kind() == PDFCSpace::kLab &&
           CosObjGetType(lab.object()) != CosNull;
}

} // namespace

void CMMPage::completeAlternates(PDFCSpaceSet& set, int32_t page) {
    for (int i = 0; i < set.count(); ++i) {
        PDFCSpace* space = set.space(i);
        const bool spot = space->IsSeparationOrDeviceN();
        if (space->kind() != PDFCSpace::kICCBased && !spot)
            continue;
        const bool alternate = lacksAlternate(*space);
        const bool lab = spot && takesLabAlternate(*space);
        // What a page outside the range reaches is edited in the range's copy; a space only
        // an object the range does not own names (an image's, a shading's) stays as it is.
        if ((!alternate && !lab) ||
            !ownSpace(page, *space, alternate ? ProfileStreams::Copied : ProfileStreams::Shared))
            continue;
        noteSpaceEdit(page, space->object());
        if (alternate)
            addMissingAlternate(*space);
        if (spot)
            space->replaceICCLabAlternate(cos_);
    }
}

void CMMPage::addCompanionSpaces(PDFCSpaceSet& set) {
    const ASAtom none = atom("None");
    for (int s = 0; s < set.count(); ++s) {
        PDFCSpace* space = set.space(s);
        if (space->kind() != PDFCSpace::kDeviceN || space->name() == ASAtomNull ||
            space->name() == 0xFFFF || space->name() == atom("ColorSpace") ||
            space->countNoneColorants() == 0 || space->isAllNone())
            continue;
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!space->getColorants(names))
            continue;
        int first = 0;
        while (first < space->components() && names[first] == none)
            ++first;
        PDFCSpace companion(*space);
        if (!companion.removeNoneColorants(cos_, CosStorage::Direct) ||
            !companion.IsSeparationOrDeviceN())
            continue;
        const char* base = pdfNameString(space->name());
        char text[300];
        std::snprintf(text, sizeof text, "%s_S%d", base ? base : "", first);
        const ASAtom key = atom(text);
        // Several remaining colorants make a DeviceN space, which is always its own object.
        const bool standIn = !CosObjIsIndirect(companion.object());
        CompanionStandIn entered{key, {}};
        for (CosObj parent : space->parents()) {
            CosObj dict = pdfDictGet(parent, "ColorSpace");
            if (CosObjGetType(dict) != CosDict)
                dict = parent;
            if (CosObjGetType(dict) == CosDict && !CosDictKnown(dict, key)) {
                const CosObj value = pdfCopyObject(cos_, companion.object());
                putForPage(editPage_, dict, key, value);
                if (standIn)
                    entered.copies.push_back(value);
            }
        }
        if (!entered.copies.empty())
            companionStandIns_.push_back(std::move(entered));
    }
}

std::vector<CMMPage::CompanionEntry> CMMPage::enteredCompanions() const {
    std::vector<CompanionEntry> entered;
    if (companionStandIns_.empty())
        return entered;
    // Where a copy went: its own dictionary, and any other a colour painting with it put it
    // into; the run's records of its entries name them all.
    auto companionOf = [&](CosObj value) {
        for (size_t c = 0; c < companionStandIns_.size(); ++c)
            for (CosObj copy : companionStandIns_[c].copies)
                if (CosObjEqual(value, copy))
                    return c;
        return companionStandIns_.size();
    };
    for (const ResourceEdit& edit : resourceEdits_)
        if (const size_t c = companionOf(edit.after); c < companionStandIns_.size())
            entered.push_back({c, edit.holder, edit.key, edit.after});
    return entered;
}

namespace {

// The document's object for a one-colorant space stood in by a direct copy: the array and its
// tint function each an object, as a space made indirect has them.
CosObj separationObjectOf(CosDoc doc, CosObj direct) {
    const int n = CosArrayLength(direct);
    CosObj made = CosNewArray(doc, true, n);
    for (int i = 0; i < n; ++i) {
        CosObj v = CosArrayGet(direct, i);
        if (i == 3 && CosObjGetType(v) == CosDict && !CosObjIsIndirect(v)) {
            CosObj tint = CosNewDict(doc, true, pdfDictSize(v));
            for (const PDFEntry& e : pdfEntries(v))
                CosDictPut(tint, CosNameValue(e.key), pdfCopyObject(doc, e.value));
            v = tint;
        } else {
            v = pdfCopyObject(doc, v);
        }
        CosArrayPut(made, i, v);
    }
    return made;
}

} // namespace

void CMMPage::settleCompanionSpaces(const std::vector<CompanionEntry>& entered) {
    std::vector<CosObj> made(companionStandIns_.size(), CosNewNull());
    auto settle = [&](size_t c, CosObj holder, ASAtom key) {
        CosObj& object = made[c];
        if (CosObjGetType(object) == CosNull)
            object = separationObjectOf(cos_, CosDictGet(holder, key));
        CosDictPut(holder, key, object);
    };
    for (const CompanionEntry& e : entered)
        pdfTry([&] {
            if (CosObjEqual(CosDictGet(e.holder, e.key), e.value))
                settle(e.companion, e.holder, e.key);
        });
    companionStandIns_.clear();
}
