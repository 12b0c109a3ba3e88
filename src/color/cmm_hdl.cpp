/*
 * Builds colour transform cards from ICC profiles and keeps them in a list whose positions are the
 * indices callers use. addCard is the centre: it loads the profiles that came as paths, then opens
 * the card over their bytes. The calibrated variants first write a temporary profile, pass its
 * path to addCard and delete the file. The DeviceN variant opens its card straight from profile
 * paths. Failures go through report into the borrowed message list, and addCard judges success by
 * errorPending, so an error that was already in the list makes it fail too.
 */
#include "color/cmm_hdl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/file_stream.h"
#include "base/status.h"
#include "color/icc_profile.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

// A null path and an empty one both mean that no profile was passed.
bool given(const char* path) {
    return path && *path;
}

bool given(CmmProfileBytes b) {
    return b.data && b.size > 0;
}

constexpr int kCodeProfileUnreadable = 52;
constexpr int kCodeProfileRead = 76;
constexpr int kCodeBadCard = 80;
constexpr int kCodeTooManyComponents = 81;

} // namespace

// An ICC header takes 128 bytes, starts with the profile's own size as a big-endian number and
// holds the device class at offset 12. Bytes shorter than the size they declare count as
// unreadable, so a truncated profile gives 0.
uint32_t profileClassOf(CmmProfileBytes profile) {
    if (!profile.data || profile.size < 128 || iccBE32(profile.data) > profile.size)
        return 0;
    return iccBE32(profile.data + 12);
}

CMM_Hdl::CMM_Hdl(AnyInfo* info, const char* tempFolder)
    : info_(info), tempFolder_(tempFolder ? tempFolder : "") {
    // Only a starting capacity; the list grows beyond 20 cards.
    cards_.reserve(20);
}

CMM_Hdl::~CMM_Hdl() = default;

// Code 0 means success and is dropped, so callers can pass a result code on without testing it
// first. A handle without a message list stays silent.
void CMM_Hdl::report(int code, const char* text, int severity) {
    if (info_ && code != 0)
        info_->addMessage(severity, uint16_t(code), text, kInfoMergeEqual);
}

bool CMM_Hdl::errorPending() const {
    return info_ && info_->hasErrors();
}

// The pointer is borrowed: cards_ keeps its own reference to the card.
CS_IndexCard* CMM_Hdl::card(int index) const {
    return index >= 0 && index < cardCount() ? cards_[index].get() : nullptr;
}

// The previous content of out is dropped even when the read fails, so a failed read leaves it
// empty.
size_t CMM_Hdl::readProfileFile(const char* path, std::vector<uint8_t>& out, int kind) {
    out.clear();
    size_t length = 0;
    std::unique_ptr<char[]> bytes = path ? FilePath(path).readAll(length) : nullptr;
    if (!bytes) {
        report(kCodeProfileRead, path);
        return 0;
    }
    out.assign(bytes.get(), bytes.get() + length);
    // Bytes 16 to 19 of the header are the data colour space. For a DeviceN profile 'MCH6' becomes
    // '6CLR' in the loaded copy, while the file itself stays as it is. Counts run from 2 to 9 and
    // then A to F, so 'MCH1' is left alone.
    if (kind == 9 && !errorPending() && out.size() >= 20 && out[16] == 'M' && out[17] == 'C' &&
        out[18] == 'H') {
        const uint8_t n = out[19];
        if ((n >= '2' && n <= '9') || (n >= 'A' && n <= 'F')) {
            out[16] = n;
            out[17] = 'C';
            out[18] = 'L';
            out[19] = 'R';
        }
    }
    return out.size();
}

namespace {

// The PCS side passes dataSide as false, so an MCHn signature there ends as 12 rather than 9.
int profileSpaceKind(uint32_t sig, bool dataSide) {
    switch (sig) {
    case iccSignature("CMYK"):
        return 0;
    case iccSignature("RGB "):
        return 1;
    case iccSignature("GRAY"):
        return 2;
    case iccSignature("Lab "):
        return 5;
    case iccSignature("XYZ "):
        return 11;
    default:
        break;
    }
    // The count of an n-colour space is the first character of its signature: '6CLR' has '6' in
    // the top byte, and the lower three bytes match those of '0CLR', which gives 9. '1CLR' fails
    // the count test and gives 12.
    const uint8_t n = uint8_t(sig >> 24);
    const bool count = (n >= '2' && n <= '9') || (n >= 'A' && n <= 'F');
    if (count && (sig & 0xFFFFFF) == (iccSignature("0CLR") & 0xFFFFFF))
        return 9;
    // In the MCHn form the count is the last character instead, so the upper three bytes are
    // compared.
    const uint8_t last = uint8_t(sig);
    if (dataSide && (sig & 0xFFFFFF00) == (iccSignature("MCH0") & 0xFFFFFF00) &&
        ((last >= '2' && last <= '9') || (last >= 'A' && last <= 'F')))
        return 9;
    return 12;
}

} // namespace

// A path wins over bytes when both are passed. The outputs are set to 12 and false first, so they
// hold defined values when the header cannot be read.
bool CMM_Hdl::readProfileKinds(const char* path, CmmProfileBytes bytes, int* colorSpaceKind,
                               int* pcsKind, bool* deviceLink) {
    *colorSpaceKind = *pcsKind = 12;
    *deviceLink = false;
    ICCProfile profile;
    if (given(path)) {
        Status st;
        FileStream stream(st, path, kFomRb);
        profile.readHeader(st, stream);
        if (!st.empty())
            report(kCodeProfileUnreadable, path);
    } else if (bytes.data && bytes.size >= 128) {
        profile.readHeader(bytes.data);
    } else {
        report(kCodeProfileUnreadable, path);
    }
    // This also stops on errors reported before the call, not just on those of this header.
    if (errorPending())
        return false;
    *colorSpaceKind = profileSpaceKind(profile.header.colorSpace, true);
    *pcsKind = profileSpaceKind(profile.header.pcs, false);
    *deviceLink = profile.header.deviceClass == iccSignature("link");
    return true;
}

// Profiles join the chain in the order input, third, output. Each loading step is skipped once an
// error is pending, so the first failure decides the message.
int CMM_Hdl::addCard(int inputKind, int inputComponents, int outputKind, int outputComponents,
                     int intent, const char* inputPath, CmmProfileBytes inputBytes,
                     const char* outputPath, CmmProfileBytes outputBytes, int options,
                     const char* thirdPath, CmmProfileBytes thirdBytes) {
    // Adding a card ends the raster preparation: transformRasterLines refuses to run until
    // prepareRaster has been called again.
    rasterCard_ = -1;
    const bool haveInput = given(inputPath) || given(inputBytes);
    const bool haveThird = given(thirdPath) || given(thirdBytes);
    const bool haveOutput = given(outputPath) || given(outputBytes);
    // The number of profiles to connect, from 0 to 3. It decides below which files are read and
    // which slots are filled.
    int chain = (haveInput ? 1 : 0) + (haveThird ? 1 : 0) + (haveOutput ? 1 : 0);

    // These buffers must outlive the open calls below, because the CmmProfileBytes made from them
    // only point into them.
    std::vector<uint8_t> inFile, outFile, thirdFile;
    // A device link already holds a complete conversion, so it is used alone: with chain at 1 the
    // third and output profiles are neither read nor put into the slots, and the options are
    // cleared.
    if (haveInput && given(inputBytes) && profileClassOf(inputBytes) == 0x6C696E6B) { // 'link'
        options = 0;
        chain = 1;
    }
    auto card = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(inputKind, inputComponents, outputKind,
                                                             outputComponents, intent, options));
    // Components are checked before any file is read.
    if (inputComponents > CS_IndexCard::kMaxColorComponents)
        report(kCodeTooManyComponents, inputPath);
    if (outputComponents > CS_IndexCard::kMaxColorComponents)
        report(kCodeTooManyComponents, outputPath);

    // Bytes take precedence, so the path is read only when none were passed.
    if (!errorPending() && haveInput && !given(inputBytes)) {
        if (readProfileFile(inputPath, inFile, inputKind) > 0) {
            inputBytes = CmmProfileBytes{inFile.data(), uint32_t(inFile.size())};
            if (profileClassOf(inputBytes) == 0x6C696E6B) {
                // Whether a file is a device link shows only after loading. The options are fixed
                // when a card is constructed, so the card is made anew with none.
                card = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(
                    inputKind, inputComponents, outputKind, outputComponents, intent, 0));
                chain = 1;
            }
        }
    }
    // After a device link chain is 1 and haveInput is true, which skips the output file. Without
    // an input profile the output is still needed, as for Lab input near D50.
    if (!errorPending() && haveOutput && !given(outputBytes) && (chain > 1 || !haveInput)) {
        if (readProfileFile(outputPath, outFile, outputKind) > 0)
            outputBytes = CmmProfileBytes{outFile.data(), uint32_t(outFile.size())};
    }
    // Kind 5 keeps readProfileFile from rewriting the header, which it does for kind 9 only.
    if (!errorPending() && chain == 3 && !given(thirdBytes)) {
        if (readProfileFile(thirdPath, thirdFile, 5) > 0)
            thirdBytes = CmmProfileBytes{thirdFile.data(), uint32_t(thirdFile.size())};
    }
    if (!errorPending()) {
        int code;
        // Lab input without a profile of its own: the card is opened from the output profile alone
        // instead of a chain.
        if (inputKind == 5 && chain == 1 && !haveInput) {
            code = card->openProfileData(outputBytes);
        } else {
            // Absent profiles leave no gap: with input and output but no third profile, n is 2 and
            // the output sits in slot 1.
            CmmProfileBytes slots[3];
            int n = 0;
            if (haveInput)
                slots[n++] = inputBytes;
            if (chain > 1 && haveThird)
                slots[n++] = thirdBytes;
            if (chain > 1 && haveOutput)
                slots[n++] = outputBytes;
            code = card->openProfileChain(n, slots);
        }
        report(code, haveInput ? inputPath : outputPath);
    }
    // The card is not in the list yet, so returning here releases it and leaves the indices of the
    // others unchanged.
    if (errorPending())
        return -1;
    cards_.push_back(std::move(card));
    return cardCount() - 1;
}

// A type 5 entry with number 53 is reported as 53, while one with number 62, or no entry at all,
// becomes 57. The file named in the status is preferred to the fallback text.
void CMM_Hdl::reportStatus(const Status& st, const char* fallbackText) {
    const StatusEntry* e = st.newest();
    // Stream errors carry the file message's number (50..61); others are a write error.
    const int code = e && e->type == 5 && e->number >= 50 && e->number <= 61 ? e->number : 57;
    const char* file = st.findText(kStFile);
    report(code, file ? file : fallbackText);
}

namespace {

// Generates one profile; its path, or empty after a failure (status in st).
template <class Params>
std::string generate(const std::string& folder, Status& st, const Params& params,
                     void (GenICCProfile::*write)(Status&, const Params&), const char* kind) {
    // The write member is passed in as a pointer, so one body serves the gray, RGB and Lab
    // generators. The caller must delete the file whose path it gets.
    auto gen = ObjRef<GenICCProfile>::adopt(new GenICCProfile(folder.c_str(), nullptr));
    gen->makeTempName(kind);
    ((*gen).*write)(st, params);
    std::string path;
    if (st.empty() && !gen->failed())
        gen->takePath(path);
    return path;
}

} // namespace

int CMM_Hdl::addCalGrayCard(int outputKind, int outputComponents, int intent,
                            const char* outputPath, CmmProfileBytes outputBytes,
                            const CalGrayParams& params, int options, const char* thirdPath,
                            CmmProfileBytes thirdBytes) {
    Status st;
    const std::string path =
        generate(tempFolder_, st, params, &GenICCProfile::writeGrayProfile, "Gray");
    if (path.empty()) {
        reportStatus(st, tempFolder_.c_str());
        return -1;
    }
    const int index =
        addCard(PDFCSpace::kCalGray, 1, outputKind, outputComponents, intent, path.c_str(), {},
                outputPath, outputBytes, options, thirdPath, thirdBytes);
    // addCard has read the whole file into memory by now, so it can go whether or not a card was
    // made.
    unlink(path.c_str());
    return index;
}

int CMM_Hdl::addCalRGBCard(int outputKind, int outputComponents, int intent, const char* outputPath,
                           CmmProfileBytes outputBytes, const CalRGBParams& params, int options,
                           const char* thirdPath, CmmProfileBytes thirdBytes) {
    Status st;
    const std::string path =
        generate(tempFolder_, st, params, &GenICCProfile::writeRGBProfile, "RGB");
    if (path.empty()) {
        reportStatus(st, tempFolder_.c_str());
        return -1;
    }
    const int index =
        addCard(PDFCSpace::kCalRGB, 3, outputKind, outputComponents, intent, path.c_str(), {},
                outputPath, outputBytes, options, thirdPath, thirdBytes);
    // As for CalGray, the profile is needed only until addCard returns.
    unlink(path.c_str());
    return index;
}

int CMM_Hdl::addLabCard(int outputKind, int outputComponents, int intent, const char* outputPath,
                        CmmProfileBytes outputBytes, const LabParams& params, int options,
                        const char* thirdPath, CmmProfileBytes thirdBytes) {
    const double* w = params.white;
    // The default white 0.9642, 1.0, 0.8249 lies within these limits; a D65 white with X near 0.95
    // does not and needs a generated profile.
    const bool nearD50 = w[0] >= 0.96 && w[0] <= 0.97 && w[1] >= 0.99 && w[1] <= 1.01 &&
                         w[2] >= 0.82 && w[2] <= 0.83;
    std::string path;
    if (!nearD50 || given(thirdPath) || given(thirdBytes)) {
        // Without a generated profile the card converts from Lab through the other profiles.
        Status st;
        // A failed generation is not reported: the path stays empty and addCard gets no input
        // profile.
        path = generate(tempFolder_, st, params, &GenICCProfile::writeLabProfile, "Lab");
    }
    const int index = addCard(PDFCSpace::kLab, 3, outputKind, outputComponents, intent,
                              path.empty() ? nullptr : path.c_str(), {}, outputPath, outputBytes,
                              options, thirdPath, thirdBytes);
    // The range can be set only once the card exists, and a failed addCard has no card to set it
    // on.
    if (index >= 0)
        cards_[size_t(index)]->setLabRange(params.range[0], params.range[1], params.range[2],
                                           params.range[3]);
    if (!path.empty())
        unlink(path.c_str());
    return index;
}

const char* containerProfileName(const char* name) {
    const std::string n = name ? name : "";
    // The length test comes first because size() - t would wrap around for a name shorter than the
    // tail.
    auto endsWith = [&n](const char* tail) {
        const size_t t = strlen(tail);
        return n.size() >= t && n.compare(n.size() - t, t, tail) == 0;
    };
    // compare clamps the length, so a name shorter than seven characters simply differs. A null
    // name has become empty and ends at the gloss profile.
    const bool pantone = n.compare(0, 7, "PANTONE") == 0;
    // "PANTONE 185 M" gives the matte profile and "HKS 43 N" the uncoated one. The suffix includes
    // its space, so a name that merely ends in M does not match.
    if (n.size() > 8 && pantone && endsWith(" M"))
        return "container_Matt.icc";
    if ((pantone && endsWith(" U")) ||
        (n.size() > 4 && n.compare(0, 3, "HKS") == 0 && endsWith(" N")))
        return "container_Natur.icc";
    return "container_Glatt.icc";
}

int CMM_Hdl::addDeviceNCard(int intent, int count, const char* profileFolder,
                            const char* const* names, const double* labTriples,
                            const double* opacities, int outputKind, int outputComponents,
                            const char* outputPath, const int* map) {
    // The count is checked before names is indexed. Severity 1 makes this a warning, which is why
    // failure is told by the return value and not by errorPending.
    if (count < 1 || count > CS_IndexCard::kMaxColorComponents || !names || !labTriples) {
        report(kCodeTooManyComponents, outputPath, 1);
        return -1;
    }
    std::vector<std::string> paths;
    std::vector<const char*> pointers;
    for (int i = 0; i < count; ++i) {
        std::string folder = profileFolder ? profileFolder : "";
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        paths.push_back(folder + containerProfileName(names[i]));
    }
    // The pointers are taken in a second loop, once paths is complete: growing the vector moves
    // its strings and could leave earlier c_str() pointers dangling.
    for (const std::string& p : paths)
        pointers.push_back(p.c_str());
    auto card = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(CS_IndexCard::kColorantProfiles, count,
                                                             outputKind, outputComponents, intent,
                                                             CS_IndexCard::kNoOptions));
    const int code =
        card->openColorants(pointers.data(), names, labTriples, opacities, outputPath, map);
    if (code != 0) {
        // The message names the first colorant's container profile, whichever file caused the
        // failure.
        report(code, paths.empty() ? nullptr : paths[0].c_str(), 1);
        return -1;
    }
    cards_.push_back(std::move(card));
    return cardCount() - 1;
}

// The code is both reported and returned, so a caller need not look through the messages; 0 means
// out was computed.
int CMM_Hdl::transformColor(int index, const double* in, double* out) {
    CS_IndexCard* c = card(index);
    if (!c) {
        report(kCodeBadCard, nullptr);
        return kCodeBadCard;
    }
    int code = c->transformColor(in, out);
    report(code, nullptr);
    return code;
}

// An index outside the list is ignored without a message.
void CMM_Hdl::setLabRange(int index, double amin, double amax, double bmin, double bmax) {
    if (CS_IndexCard* c = card(index))
        c->setLabRange(amin, amax, bmin, bmax);
}
