// CMMColInfo: replacing and removing the embedded profiles of the scanned ICC-based spaces.
// A replacement profile is read whole and opened through the colour module before the document
// is touched; then every place of the range that names the old profile's space (resource
// dictionaries, image and shading spaces, transparency groups, nested spaces) names the new one.
#include "tools/colour_management/cmm_col_info.h"

#include <fstream>
#include <iterator>
#include <set>

#include "base/any_info.h"
#include "color/cmm_hdl.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cosnames;

namespace {

// Walks the colour-space slots reachable from pages and points those holding `from` (an
// ICC-based space array) to `to`.
class ProfileReferrerWalk {
public:
    ProfileReferrerWalk(CosDoc doc, CosObj fromStream, CosObj to)
        : doc_(doc), fromStream_(fromStream), to_(to) {}

    int replaced() const { return replaced_; }

    // Start for one page. The group goes first, then the resources; this-> is needed because the
    // parameter hides the method of the same name. Calling it for several pages on one walk shares
    // the visited set, so a resource dictionary used by ten pages is gone through once.
    void page(CosObj pageObj, CosObj resources) {
        group(pageObj);
        this->resources(resources);
    }

private:
    // Tests and marks in one call: the first call for indirect object 12 returns false, the second
    // true. Direct objects have no number of their own and are never recorded; a loop in the
    // document must pass through an indirect object, so recording those is enough to end the
    // recursion.
    bool seen(CosObj obj) {
        if (!CosObjIsIndirect(obj))
            return false;
        return !visited_.insert(CosObjGetID(obj)).second;
    }

    // The space names the profile stream: [/ICCBased stream].
    bool isTarget(CosObj space) const {
        // The match is on the profile stream, not on the array, so two separate ICCBased arrays
        // that name the same stream are both found.
        if (CosObjGetType(space) != CosArray || CosArrayLength(space) < 2)
            return false;
        CosObj family = CosArrayGet(space, 0);
        return CosObjGetType(family) == CosName && atomIs(CosNameValue(family), "ICCBased") &&
               CosObjEqual(CosArrayGet(space, 1), fromStream_);
    }

    // A space value held at key of a dictionary (or stream's dictionary).
    void dictSlot(CosObj holder, const char* key) {
        CosObj value = CosDictGetKeyString(holder, key);
        // The target test comes before nested(), which marks arrays as seen. A target array is
        // therefore never marked, and a second holder of the same indirect array is replaced as
        // well. Only the holder's entry changes; the old array keeps its contents.
        if (isTarget(value)) {
            CosDictPutKeyString(holder, key, to_);
            ++replaced_;
            return;
        }
        nested(value, 0);
    }

    // The array counterpart of dictSlot. The depth passed in is that of the containing space, so
    // what lies in the slot is examined one level deeper.
    void arraySlot(CosObj array, int index, int depth) {
        if (CosObjGetType(array) != CosArray || CosArrayLength(array) <= index)
            return;
        CosObj value = CosArrayGet(array, index);
        if (isTarget(value)) {
            CosArrayPut(array, index, to_);
            ++replaced_;
            return;
        }
        nested(value, depth + 1);
    }

    // Spaces inside a space: an Indexed or Pattern base, a Separation or DeviceN alternate (and
    // one level below it), a DeviceN's NChannel process space.
    void nested(CosObj space, int depth) {
        // Depth 0 is the space held by a dictionary. For an Indexed space over a DeviceN with an
        // ICC-based alternate, the Indexed is read at 0, the DeviceN at 1, and the alternate is
        // matched in its slot. A space at depth 3 is not opened.
        if (CosObjGetType(space) != CosArray || CosArrayLength(space) < 2 || depth > 2)
            return;
        if (seen(space))
            return;
        CosObj family = CosArrayGet(space, 0);
        if (CosObjGetType(family) != CosName)
            return;
        const ASAtom f = CosNameValue(family);
        if (atomIs(f, "Indexed") || atomIs(f, "Pattern")) {
            arraySlot(space, 1, depth);
        } else if (atomIs(f, "Separation") || atomIs(f, "DeviceN")) {
            // Both families keep the alternate space at index 2, after the family name and the
            // colorant name or names.
            arraySlot(space, 2, depth);
            // The attributes dictionary is an optional fifth element, hence the length test. The
            // process space goes through dictSlot, so its depth starts again at 0 and repeated
            // indirect arrays are stopped by seen().
            if (atomIs(f, "DeviceN") && CosArrayLength(space) > 4) {
                CosObj attrs = CosArrayGet(space, 4);
                if (CosObjGetType(attrs) == CosDict) {
                    CosObj process = CosDictGetKeyString(attrs, "Process");
                    if (CosObjGetType(process) == CosDict)
                        dictSlot(process, "ColorSpace");
                }
            }
        }
    }

    void group(CosObj holder) {
        CosObj g = CosDictGetKeyString(holder, "Group");
        if (CosObjGetType(g) == CosDict)
            dictSlot(g, "CS");
    }

    // The type test stands before seen(), so only a real shading is marked. A shading reached both
    // from the Shading resources and from a pattern is handled once.
    void shading(CosObj sh) {
        const CosType t = CosObjGetType(sh);
        if ((t != CosDict && t != CosStream) || seen(sh))
            return;
        dictSlot(sh, "ColorSpace");
    }

    // Recursive centre of the walk: patterns, forms and soft masks bring their own resources back
    // here. A form whose resources name the form itself ends at seen(). An absent category fails
    // its type test and is passed over.
    void resources(CosObj res) {
        if (CosObjGetType(res) != CosDict || seen(res))
            return;
        CosObj spaces = CosDictGetKeyString(res, "ColorSpace");
        if (CosObjGetType(spaces) == CosDict)
            for (ASAtom key : dictKeys(spaces))
                dictSlot(spaces, ASAtomGetString(key));
        CosObj shadings = CosDictGetKeyString(res, "Shading");
        if (CosObjGetType(shadings) == CosDict)
            for (ASAtom key : dictKeys(shadings))
                shading(CosDictGet(shadings, key));
        CosObj patterns = CosDictGetKeyString(res, "Pattern");
        if (CosObjGetType(patterns) == CosDict)
            for (ASAtom key : dictKeys(patterns)) {
                CosObj p = CosDictGet(patterns, key);
                const CosType t = CosObjGetType(p);
                if ((t != CosDict && t != CosStream) || seen(p))
                    continue;
                // A shading pattern has the first key and a tiling pattern the second; the one
                // that is absent is rejected by the type test in the called method.
                shading(CosDictGetKeyString(p, "Shading"));
                resources(CosDictGetKeyString(p, "Resources"));
            }
        CosObj xobjects = CosDictGetKeyString(res, "XObject");
        if (CosObjGetType(xobjects) == CosDict)
            for (ASAtom key : dictKeys(xobjects)) {
                CosObj x = CosDictGet(xobjects, key);
                if (CosObjGetType(x) != CosStream || seen(x))
                    continue;
                // Images and forms take the same path: an image answers to its ColorSpace, a form
                // to its group and its resources, and keys that are absent change nothing.
                dictSlot(x, "ColorSpace");
                group(x);
                resources(CosDictGetKeyString(x, "Resources"));
            }
        CosObj states = CosDictGetKeyString(res, "ExtGState");
        if (CosObjGetType(states) == CosDict)
            for (ASAtom key : dictKeys(states)) {
                CosObj gs = CosDictGet(states, key);
                if (CosObjGetType(gs) != CosDict)
                    continue;
                // A soft mask can also be the name None, which the dictionary test skips. The
                // mask's form paints with its own group space and resources, so it is walked like
                // a form XObject.
                CosObj mask = CosDictGetKeyString(gs, "SMask");
                if (CosObjGetType(mask) != CosDict)
                    continue;
                CosObj form = CosDictGetKeyString(mask, "G");
                if (CosObjGetType(form) == CosStream && !seen(form)) {
                    group(form);
                    resources(CosDictGetKeyString(form, "Resources"));
                }
            }
    }

    // Keys are collected before any slot is handled, because dictSlot writes into the same
    // dictionary and that must not happen during its enumeration.
    static std::vector<ASAtom> dictKeys(CosObj dict) {
        std::vector<ASAtom> keys;
        CosObjEnum(
            dict,
            [](CosObj key, CosObj, void* data) -> ASBool {
                static_cast<std::vector<ASAtom>*>(data)->push_back(CosNameValue(key));
                return true;
            },
            &keys);
        return keys;
    }

    CosDoc doc_;
    CosObj fromStream_;
    CosObj to_;
    std::set<ASUns64> visited_;
    int replaced_ = 0;
};

// Whether a profile's data colour space suits a scanned space of that many components.
bool profileSuits(PDFCSpace& space, int profileSpace) {
    if (space.isLab())
        return profileSpace == 5;
    if (space.isCMYK())
        return profileSpace == 0;
    if (space.isGray())
        return profileSpace == 2;
    if (space.isRGB())
        return profileSpace == 1;
    return false;
}

} // namespace

bool CMMColInfo::openProfileFile(const char* path, int* colorSpace, bool* deviceLink) {
    *colorSpace = 12;
    *deviceLink = false;
    if (!path || !*path)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // An ICC header alone takes 128 bytes, so anything shorter is no profile. The upper limit
    // keeps the cast to uint32_t below from cutting the size.
    if (bytes.size() < 128 || bytes.size() > 0xFFFFFFFFu)
        return false;
    // A handle of its own: what it finds wrong is answered here, not added to the run's list.
    AnyInfo quiet;
    CMM_Hdl probe(&quiet, name_.c_str());
    const CmmProfileBytes data{bytes.data(), static_cast<uint32_t>(bytes.size())};
    int pcs = 12;
    if (!probe.readProfileKinds(nullptr, data, colorSpace, &pcs, deviceLink))
        return false;
    // A device link counts as read and returns before the component check and the test transform;
    // the caller must look at *deviceLink before using the profile as a space.
    if (*deviceLink)
        return true;
    int components = 0;
    switch (*colorSpace) {
    case 0:
        components = 4;
        break;
    case 1:
    case 5:
        components = 3;
        break;
    case 2:
        components = 1;
        break;
    default:
        return false;
    }
    // The whole profile is parsed by opening a transform into it from Lab.
    return probe.addCard(PDFCSpace::kLab, 3, *colorSpace, components, CS_IndexCard::kRelative,
                         nullptr, CmmProfileBytes{}, nullptr, data, CS_IndexCard::kNoOptions,
                         nullptr, CmmProfileBytes{}) >= 0 &&
           !quiet.hasErrors();
}

// Shared by replacing and removing: with a path the selected spaces get that profile, with null
// they fall back to their alternate space.
bool CMMColInfo::replaceSpaceReferrers(const PageRange& range,
                                       const std::vector<int16_t>& selection,
                                       const char* profilePath) {
    bool ok = true;
    int profileSpace = 12;
    if (profilePath) {
        bool link = false;
        if (!openProfileFile(profilePath, &profileSpace, &link)) {
            addError(kInfoError, 88, profilePath);
            return false;
        }
        if (link) {
            addError(kInfoError, 85, profilePath);
            return false;
        }
    }
    const int32_t count = PDDocGetNumPages(doc_);
    std::vector<std::unique_ptr<PageHolder>> pages;
    // The pages are held until the end, since they are walked once for each selected space and
    // notified afterwards. A negative or too large page number ends the loop.
    for (int32_t p = range.first(); p >= 0 && p < count; p = range.nextPage(p))
        pages.push_back(std::make_unique<PageHolder>(doc_, p));
    ASErrorCode hostError = 0;
    const bool frame = pdfTry(
        [&] {
            for (int i = 0; i < profileSpaces_->count(); ++i) {
                // The selection runs parallel to profileSpaces_ by index; entries beyond its end
                // count as not selected.
                if (static_cast<size_t>(i) >= selection.size() ||
                    !selection[static_cast<size_t>(i)])
                    continue;
                PDFCSpace* entry = profileSpaces_->space(i);
                if (entry->kind() != PDFCSpace::kICCBased)
                    continue;
                CosObj stream = entry->getProfileStream();
                if (CosObjGetType(stream) != CosStream)
                    continue;
                CosObj replacement = CosNewNull();
                if (profilePath) {
                    // An unsuitable space is reported and skipped while the others go on. With an
                    // RGB profile and a CMYK and an RGB space selected, the RGB space is still
                    // replaced and the result is false.
                    if (!profileSuits(*entry, profileSpace)) {
                        addError(kInfoError, 88, profilePath);
                        ok = false;
                        continue;
                    }
                    PDFCSpace made;
                    const int profileClass = profileSpace == 0 ? 0 : profileSpace == 2 ? 2 : 1;
                    if (!made.makeICCBased(cos_, profilePath, profileClass, ASAtomNull,
                                           PDFCSpace::SpaceArray::New)) {
                        addError(kInfoError, 88, profilePath);
                        ok = false;
                        continue;
                    }
                    replacement = made.object();
                } else {
                    PDFCSpace alternate;
                    // Without a known alternate there is nothing to put in place, so the space
                    // keeps its profile.
                    if (!entry->getAlternate(alternate) || alternate.kind() == PDFCSpace::kUnset)
                        continue;
                    if (alternate.isDevice())
                        replacement = newName(
                            cos_, alternate.kind() == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                                  : alternate.kind() == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                              : "DeviceGray");
                    else
                        replacement = alternate.object();
                }
                // Each selected space needs a fresh walk: objects visited for one profile may also
                // hold another, and an old visited set would hide them.
                ProfileReferrerWalk walk(cos_, stream, replacement);
                for (auto& page : pages)
                    if (page->get())
                        walk.page(page->obj(), pdfPageResources(cos_, page->obj()));
            }
        },
        &hostError);
    if (!frame) {
        addHostError(hostError);
        ok = false;
    }
    // This also runs after a host error, as slots changed before it stay changed. Each call has
    // its own pdfTry, so a failure on one page does not keep the others from being notified.
    for (auto& page : pages)
        if (page->get())
            pdfTry([&] { PDPageNotifyContentsDidChange(page->get()); });
    return ok;
}

bool CMMColInfo::replaceProfiles(const PageRange& range, const std::vector<int16_t>& selection,
                                 const char* profilePath) {
    if (!tool_ || !tool_->checkPermissions({.modify = true})) {
        addError(kInfoError, 224, nullptr);
        return false;
    }
    // A null path must stop here, because replaceSpaceReferrers would take it as a request to
    // remove the profiles.
    if (!profilePath || !*profilePath) {
        addError(kInfoError, 88, profilePath ? profilePath : "");
        return false;
    }
    const bool ok = replaceSpaceReferrers(range, selection, profilePath);
    // The error list counts too: any error in it makes the result false even when the walk itself
    // succeeded.
    return ok && !(info_ && info_->hasErrors());
}

bool CMMColInfo::removeProfiles(const PageRange& range, const std::vector<int16_t>& selection) {
    if (!tool_ || !tool_->checkPermissions({.modify = true})) {
        addError(kInfoError, 224, nullptr);
        return false;
    }
    replaceSpaceReferrers(range, selection, nullptr);
    return true;
}
