// The colour-matching run around the page colour engine, its page records and its notes.
#include "pdf/doc/pdf_col_match.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_para.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/unwritten_run.h"

namespace {

// Shared by the whole process: a later registration replaces the earlier one. While it is null,
// matchWithEngine adds error 3 and converts nothing, so a factory has to be registered before the
// first run.
CMMPageFactory gFactory = nullptr;

// Whole seconds, which is all noteRunTime needs for its minutes and seconds.
long systemClock() {
    return static_cast<long>(std::time(nullptr));
}

// One clock for all PDFColMatch objects, not one per object. It is never null, because setClock
// puts systemClock back when it is given null, so run can call it unchecked.
PDFColMatch::Clock gColMatchClock = systemClock;

// Suffixes of the record's "RI" and "BPC" keys. The order is the one in which the keys are
// written, not the order of CmmPara's kinds, so the two index tables below must be changed
// together with it.
const char* const kKindSuffix[CmmPara::kKinds] = {
    "CMYKIma", "CMYKGra", "RGBIma", "RGBGra", "DevNIma", "DevNGra", "GrayIma",
    "GrayGra", "CalIma",  "CalGra", "ICCIma", "ICCGra",  "SpotIma", "SpotGra"};
// The parameter set's intent kind of each record suffix, and the profile slot of the first eight.
const int kKindOfSuffix[CmmPara::kKinds] = {0, 1, 2, 3, 6, 7, 8, 9, 4, 5, 10, 11, 12, 13};
// Slot 4 is skipped because it holds the output profile, written separately as "PrOut". Example:
// suffix 6, "GrayIma", takes its intent from kind 8 and its profile from slot 7. Suffixes from 8
// on have no slot.
const int kSlotOfSuffix[8] = {0, 1, 2, 3, 5, 6, 7, 8};

// Intent 4 means the document's own intent is kept, so it has no rendering intent name of its own
// and gets a word used only in the record; the other values go to intentName.
const char* recordIntentName(int intent) {
    switch (intent) {
    case 4:
        return "FromPDF";
    default:
        return intentName(intent);
    }
}

// Takes what follows the last '/', ':' or '\\', so paths in several styles work on one platform:
// "C:\icc\Press.icc" gives "Press.icc". A null path, or one ending in a separator, gives an empty
// string.
std::string fileNameOf(const char* path) {
    if (!path)
        return {};
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == ':' || *p == '\\')
            name = p + 1;
    return name;
}

// Goes into both the page record ("Version") and the first line of the control report.
const char* version() {
    return "21.00.018";
}

} // namespace

CMMPageEngine::~CMMPageEngine() = default;

void registerCMMPageFactory(CMMPageFactory factory) {
    gFactory = factory;
}

CMMPageFactory cmmPageFactory() {
    return gFactory;
}

// Null restores the system clock. The clock must count in seconds, since noteRunTime compares
// differences with 5 and divides them by 60.
void PDFColMatch::setClock(Clock clock) {
    gColMatchClock = clock ? clock : systemClock;
}

PDFColMatch::PDFColMatch(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                         AnyInfo* info, AnyAbort* abort, AnyProgress* progress,
                         const FilePath& resourceFolder)
    : PDFTool(source, target, tempFolder, info, abort, progress, resourceFolder) {
    reserveContentBuffer(kContentBufferSize);
}

PDFColMatch::PDFColMatch(PDDoc doc, const FilePath& tempFolder, AnyInfo* info, AnyAbort* abort,
                         AnyProgress* progress, const FilePath& resourceFolder)
    : PDFTool(doc, tempFolder, info, abort, progress, resourceFolder) {
    reserveContentBuffer(kContentBufferSize);
}

PDFColMatch::~PDFColMatch() = default;

// Splits the range into calls of run, each over consecutive pages, and gives every call its share
// of the caller's progress span. The result is that of the last call made; a failure or an abort
// ends the loop, and a parity range with no pages gives false.
bool PDFColMatch::runRange(CmmPara* para, int32_t* usedInfo, const PageRange& range,
                           const ColMatchSwitches& switches, const char* reportName,
                           int reportIndex) {
    // A run that converts nothing leaves the document's objects as they were.
    UnwrittenRun unwritten(doc_);
    const int32_t first = range.first();
    const int32_t last = range.last();
    const int32_t total = range.count();
    AnyProgress* progress = progress_;
    const int32_t s = progress ? progress->spanBegin : 0;
    const int32_t t = progress ? progress->spanEnd : 100;
    // Maps pages w to w+n of total onto the caller's span s..t. With a span of 0..100 and 4 pages,
    // w=1 and n=1 give 25..50. The product is formed in 64 bits so that long documents don't
    // overflow it.
    auto setSpan = [&](int64_t w, int64_t n) {
        if (!progress)
            return;
        progress->spanBegin = static_cast<int32_t>(s + (int64_t(t) - s) * w / total);
        progress->spanEnd = static_cast<int32_t>(s + (int64_t(t) - s) * (w + n) / total);
    };
    bool ok = false;
    const int mode = range.mode();
    // Even and odd modes count only for a range of a single interval; with several intervals, the
    // intervals alone decide the pages.
    if (range.intervalCount() <= 1 &&
        (mode == PageRange::kEvenPages || mode == PageRange::kOddPages)) {
        // Steps by two from first, which must therefore already have the wanted parity: first 1
        // and last 6 give the calls for pages 1, 3 and 5.
        for (int32_t k = 0; first + 2 * k <= last; ++k) {
            setSpan(k, 1);
            ok = run(para, usedInfo, first + 2 * k, first + 2 * k, switches, reportName,
                     reportIndex);
            if (!ok || ::isAborted(abort_))
                break;
        }
    } else if (range.intervalCount() <= 1) {
        ok = run(para, usedInfo, first, last, switches, reportName, reportIndex);
    } else {
        // Pages handed out so far, the start of the next interval's share of the progress span.
        int64_t w = 0;
        for (int32_t i = 0; i < range.intervalCount(); ++i) {
            const int32_t start = range.intervalStart(i);
            const int32_t end = range.intervalEnd(i);
            setSpan(w, end - start + 1);
            ok = run(para, usedInfo, start, end, switches, reportName, reportIndex);
            w += end - start + 1;
            if (!ok || ::isAborted(abort_))
                break;
        }
    }
    // The caller's span is put back after an early break too, as the progress object outlives this
    // call.
    if (progress) {
        progress->spanBegin = s;
        progress->spanEnd = t;
    }
    return ok;
}

// One colour-matching run over pages first..last: what it was asked, the inks each page used,
// the PDF/X target profile exported for it and what the engine did.
struct PDFColMatch::MatchRun {
    CmmPara* para;
    int32_t* usedInfo;
    int32_t first, last;
    const ColMatchSwitches& switches;
    // Four flags per page, one for each process ink, indexed by the absolute page number: page p
    // owns bytes 4p to 4p+3. noteTrappedPages later overwrites them with its own flags.
    std::vector<uint8_t> used{};
    // Path of the temporary profile file; empty when the document gave no target profile.
    std::string targetProfile{};
    std::string description{};
    bool found = false; // the document's output intent gave the target profile
    long start = 0;
    bool success = false;
    // Set only after a successful run in which the engine changed nothing; it holds back the
    // records, the output intent and the report.
    bool convertedNothing = false;
};

// Order matters here: permission, notes on the document, target profile and unshared resources
// come before the engine; records, output intent, time note, trapped pages and reports follow it.
// Each early step can clear allowed, which skips the engine and leaves success false.
bool PDFColMatch::run(CmmPara* para, int32_t* usedInfo, int32_t first, int32_t last,
                      const ColMatchSwitches& switches, const char* reportName, int reportIndex) {
    // Page records need both a named output profile and a run that really applies its changes;
    // other run modes leave the pages without a record.
    const bool record = para && para->profileNameOf(CmmPara::kOutput) &&
                        switches.record == CMMPageEngine::RunMode::Apply;
    MatchRun r{para, usedInfo, first, last, switches};
    try {
        // Sized up to last, not by the number of pages, because it is indexed by absolute page:
        // last 2 gives 12 bytes even when first is 2. The max keeps a negative last from producing
        // a huge size.
        r.used.assign(4 * static_cast<size_t>(std::max(last, 0) + 1), 0);
        if (!doc_)
            return false;
        // From here to HANDLER, errors raised by the PDF library jump to the handler. The block
        // must not be left by a return, which would leave its handler registered; hence the flags
        // instead of early exits.
        DURING
        const bool neededSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
        bool allowed = checkPermissions({.modify = true});
        if (!allowed)
            addMessage(kInfoError, 224, nullptr);
        if (allowed && info_)
            noteDocumentFeatures(first, last);
        r.start = gColMatchClock();
        if (allowed && para && (para->pdfxTarget || para->pdfxSource))
            exportTargetProfile(r);
        // Mode 1 (OPM1 where not set) becomes 0 (as is) for a recombined document. The caller's
        // set itself is changed, so the record then holds "cmykOP" 0 and the report says "as is",
        // as will those of later intervals.
        if (allowed && para && para->cmykOPM == 1 && isRecombined())
            para->cmykOPM = 0;
        if (allowed && !makeResourcesUnique(first, last))
            allowed = false;
        if (allowed && first <= last)
            matchWithEngine(r);
        // Its records, output intent and notes stay those of the run that converted.
        const bool writeRecords = record && !r.convertedNothing;
        // The flag is cleared only if it was not set before this run; otherwise earlier unsaved
        // changes would be lost from sight.
        if (r.convertedNothing && !neededSave)
            PDDocClearFlags(doc_, PDDocNeedsSave);
        // Has to run before noteTrappedPages, which reuses the same buffer and would destroy the
        // ink flags written here. The first page that can't be written ends the loop.
        if (r.success && writeRecords && !hasErrors())
            for (int32_t p = first; p <= last; ++p)
                if (!writePageColorMatch(
                        p, para, &r.used[4 * static_cast<size_t>(p)], r.description.c_str(),
                        usedInfo && *usedInfo > 0 ? Thumbnails::Removed : Thumbnails::Kept))
                    break;
        // An output intent that the document already had and that served as the target is kept. In
        // the other cases the set's output profile becomes the new one.
        if (r.success && para && para->pdfxCreate && writeRecords && !hasErrors() &&
            (!para->pdfxTarget || !r.found)) {
            const int errorsBefore = info_ ? info_->errors() : 0;
            const char* output = para->profilePathOf(CmmPara::kOutput);
            // The private form is tried only when setOutputIntent failed without adding an error
            // of its own. Without an info object both counts are 0, so every failure leads to it.
            if (!setOutputIntent(output, nullptr, PDFTool::ExistingIntent::Replaced) &&
                (info_ ? info_->errors() : 0) == errorsBefore)
                storePrivateOutputIntent(output);
        }
        // The engine was the last to read the exported profile, so the temporary file can go.
        if (!r.targetProfile.empty())
            std::remove(r.targetProfile.c_str());
        if (r.success && record && !hasErrors())
            noteRunTime(r);
        if (switches.keepGray == CMMPageEngine::GrayObjects::PerSet && record && r.success)
            noteTrappedPages(r);
        if (r.success && reportName && *reportName &&
            switches.record == CMMPageEngine::RunMode::Apply && para && !r.convertedNothing)
            for (int32_t p = first; p <= last; ++p) {
                // Removed first, so that running again over a page replaces its report instead of
                // adding a second one.
                removeControlReport(p);
                writeControlReport(p, reportName, para, r.description.c_str(), reportIndex);
            }
        HANDLER
        reportPDFLibError(ERRORCODE);
        // The engine may have succeeded before a later step raised the error, so success has to be
        // withdrawn here and in the catch below.
        r.success = false;
        END_HANDLER
    } catch (const std::exception&) {
        addMessage(kInfoError, 3, "PDFColMatch::run");
        r.success = false;
    }
    return r.success && !hasErrors();
}

// The version decides which searches are made, so an older file is spared them. Transparency is
// looked for from 1.4 on and layers from 1.5 on.
void PDFColMatch::noteDocumentFeatures(int32_t first, int32_t last) {
    int16_t major = 0, minor = 0;
    getPDFVersion(&major, &minor);
    // 1.6 becomes 16 and 2.0 becomes 20, which lets one number be compared across major versions.
    const int v = major * 10 + minor;
    if (v >= 14 && usesTransparency(first, last))
        addMessage(kInfoInformation, 225, nullptr);
    if (v >= 15 && usesLayers(first, last))
        addMessage(kInfoWarning, 226, nullptr);
    // Versions above 1.7 get the warning in any case; 1.6 and 1.7 get it only when the pages use
    // such NChannel spaces.
    if (minor > 7 || major > 1 || ((v == 16 || v == 17) && usesNChannelNonCMYK(first, last))) {
        std::string text;
        appendFormat(text, "PDF %d.%d", major, minor);
        addMessage(kInfoWarning, 206, text.c_str());
    }
}

// Fills targetProfile, description and found together. When no profile is found, the path and the
// description are emptied again, and later steps fall back to the names in the parameter set.
void PDFColMatch::exportTargetProfile(MatchRun& r) {
    appendFormat(r.targetProfile, "%s%s%s%ld.icc", tempFolder_.osPath().c_str(), "/", "KRVS_XTRG_R",
                 r.start);
    char desc[256] = {};
    // The temporary profile is created exclusively, never named from the clock alone.
    std::string pattern = tempFolder_.osPath() + "/KRVS_XTRG_RXXXXXX";
    // mkstemp replaces the X's in place and creates the file; only the path is needed afterwards,
    // so the descriptor is closed at once.
    int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        ::close(fd);
        r.targetProfile = pattern;
    }
    // The warning is for an export that went through but found no usable profile; a failed call
    // gets none here.
    if (exportOutputIntentProfile(&r.found, desc, r.targetProfile.c_str()) && !r.found)
        addMessage(kInfoWarning, 1023, desc);
    r.description = desc;
    if (!r.found) {
        if (!r.targetProfile.empty())
            std::remove(r.targetProfile.c_str());
        r.targetProfile.clear();
        r.description.clear();
    }
}

// Creates a fresh engine for this run, hands it the state kept in this object and stores its
// result in r. Without a factory or an engine, error 3 is added and success stays false.
void PDFColMatch::matchWithEngine(MatchRun& r) {
    CMMPageFactory factory = cmmPageFactory();
    if (!factory) {
        addMessage(kInfoError, 3, "CMMPage");
        return;
    }
    const std::string temp = tempFolder_.osPath();
    std::unique_ptr<CMMPageEngine> engine = factory(*this, temp.c_str(), info_, abort_, progress_);
    if (!engine)
        addMessage(kInfoError, 3, "CMMPage");
    else if (!hasErrors()) {
        const ColMatchSwitches& switches = r.switches;
        engine->setPageReach(pageReach());
        engine->setMadeSpaces(madeSpaces_);
        engine->countChangedBefore(changedBefore_);
        // Handed over once and then reset, so that the next interval's engine doesn't count the
        // same changes again.
        changedBefore_ = {};
        r.success =
            engine->matchPages(r.para, r.usedInfo, r.first, r.last, inks_.get(), switches.inkOption,
                               r.used.data(), switches.record, switches.inkTableOption,
                               switches.keepGray, r.targetProfile.c_str(), r.description.c_str());
    }
    // success is tested first: a failed run must not pass for one that had nothing to convert.
    r.convertedNothing = r.success && engine && !engine->convertedAny();
}

// The run's time, when it took five seconds or more or other notes came before.
void PDFColMatch::noteRunTime(const MatchRun& r) {
    const long elapsed = gColMatchClock() - r.start;
    int severity = 0;
    uint16_t lastCode = 0;
    // Looks at the newest note only: when that is 1006 and the run took less than five seconds, no
    // time is added.
    if (info_ && info_->count() > 0)
        info_->getMessage(info_->count() - 1, &severity, &lastCode);
    if (elapsed >= 5 || (info_ && info_->count() > 0 && lastCode != 1006)) {
        if (r.first > r.last)
            addMessage(kInfoInformation, 1006, nullptr);
        std::string text;
        // Minutes and two-digit seconds: 125 seconds give "2:05".
        appendFormat(text, "%ld:%02ld", elapsed / 60, elapsed % 60);
        addMessage(kInfoInformation, 1003, text.c_str());
    }
}

// The trapped pages as runs ("1,4..7"), a warning for each 120 characters of them.
void PDFColMatch::noteTrappedPages(MatchRun& r) {
    std::vector<uint8_t>& used = r.used;
    const int32_t first = r.first, last = r.last;
    std::string text;
    for (int32_t p = first; p <= last; ++p) {
        // Reuses the first last+1 bytes of the ink flags, one per page, which is why the page
        // records must be written by now.
        used[static_cast<size_t>(p)] = isPageTrapped(p) ? 1 : 0;
        const bool listed = used[static_cast<size_t>(p)] != 0;
        const bool previous = p > first && used[static_cast<size_t>(p - 1)] != 0;
        if (listed && !previous) {
            appendFormat(text, text.empty() ? "%d" : ",%d", p + 1);
        } else if (listed && previous) {
            // The next page has to be asked directly, since its flag is not set until the
            // following pass.
            const bool next = p < last && isPageTrapped(p + 1);
            if (!next)
                appendFormat(text, "..%d", p + 1);
        }
        if (text.size() >= 120 || (p == last && !text.empty())) {
            addMessage(kInfoWarning, 306, text.c_str());
            text.clear();
        }
    }
}

namespace {

// A page's conversion record while it is written: one dictionary, its keys in the order the
// record has always had.
struct ConversionRecord {
    CosDoc cos;
    CosObj dict;
    void putBool(const char* key, bool v) { pdfDictPut(dict, key, CosNewBoolean(cos, false, v)); }
    void putInt(const char* key, int v) { pdfDictPut(dict, key, CosNewInteger(cos, false, v)); }
    void putText(const char* key, const char* v) {
        pdfDictPut(dict, key,
                   CosNewString(cos, false, v, static_cast<ASTArraySize>(std::strlen(v))));
    }
    void putName(const char* key, const char* v) {
        pdfDictPut(dict, key, CosNewName(cos, false, atom(v)));
    }
    void putReal(const char* key, double v) { pdfDictPut(dict, key, pdfNewFixedNumber(cos, v)); }
};

// The output profile and the profile of each object kind (the output intent where the set
// takes it), then the rendering intent and black-point compensation of the kinds named.
void putRecordProfiles(ConversionRecord& r, const CmmPara& para, const char* outputIntent) {
    const bool intentText = outputIntent && *outputIntent;
    const char* out = para.pdfxTarget && intentText ? outputIntent : para.profileNameOf(4);
    if (out)
        r.putText("PrOut", out);
    // Indexed by suffix, not by slot, as the two loops at the end also go by suffix.
    bool slotWritten[8] = {};
    const char* const prKeys[8] = {"PrCMYKIma", "PrCMYKGra", "PrRGBIma",  "PrRGBGra",
                                   "PrDevNIma", "PrDevNGra", "PrGrayIma", "PrGrayGra"};
    for (int i = 0; i < 8; ++i) {
        const int slot = kSlotOfSuffix[i];
        const char* value = nullptr;
        // Only the two CMYK kinds can take the output intent as their source; the other kinds use
        // their own slot, and only when it is switched on.
        if (i < 2 && para.pdfxSource && intentText)
            value = outputIntent;
        else if (para.profileUse[slot])
            value = para.profileNameOf(slot);
        if (value) {
            r.putText(prKeys[i], value);
            slotWritten[i] = true;
        }
    }
    if (para.profileUse[CmmPara::kLab] && para.profileNameOf(CmmPara::kLab))
        r.putText("PrLabOut", para.profileNameOf(CmmPara::kLab));
    for (int i = 0; i < CmmPara::kKinds; ++i) {
        const int kind = kKindOfSuffix[i];
        if (i < 8 && !slotWritten[i])
            continue;
        // Intent 1, relative colorimetric, is the default and is left out; a missing "RI" key
        // beside a written profile therefore stands for it.
        if (para.intent[kind] != 1)
            r.putName(("RI" + std::string(kKindSuffix[i])).c_str(),
                      recordIntentName(para.intent[kind]));
    }
    for (int i = 0; i < CmmPara::kKinds; ++i) {
        const int kind = kKindOfSuffix[i];
        if (i < 8 && !slotWritten[i])
            continue;
        if (para.bpc[kind])
            r.putBool(("BPC" + std::string(kKindSuffix[i])).c_str(), true);
    }
}

// The rules that differ from their defaults: spots, gray, ignored spaces, overprint, black,
// images' filter, PDF/X, knockout and the spot inks' creation, mapping and deletion.
void putRecordRules(ConversionRecord& r, const CmmPara& para) {
    r.putBool("SpotMap", para.spotMap);
    if (para.grayGraUseCMYK)
        r.putBool("CMMGGra", true);
    if (para.grayImaUseCMYK)
        r.putBool("CMMGIma", true);
    if (para.kisKIma != 0)
        r.putInt("KisKIma", para.kisKIma);
    if (para.kisKGra != 0)
        r.putInt("KisKGra", para.kisKGra);
    // IgnEP covers all three spaces, and those not ignored are then listed as false. Ignoring RGB
    // alone gives IgnEP true, IgnEPCMYK false and IgnGray false.
    if (para.ignoreCMYK || para.ignoreRGB || para.ignoreGray) {
        r.putBool("IgnEP", true);
        if (!para.ignoreCMYK)
            r.putBool("IgnEPCMYK", false);
        if (!para.ignoreRGB)
            r.putBool("IgnRGB", false);
        if (!para.ignoreGray)
            r.putBool("IgnGray", false);
    }
    if (para.cmykOPM != 1)
        r.putInt("cmykOP", para.cmykOPM);
    if (!para.toGrayRGB)
        r.putBool("rgbGray", false);
    if (para.toGrayCMYK)
        r.putBool("cmyGray", true);
    if (para.blackCMY)
        r.putBool("BlCMY2K", true);
    if (para.fatBlack)
        r.putBool("FatBl2K", true);
    if (!para.whiteKO)
        r.putBool("whiteKO", false);
    if (!para.ovpGray)
        r.putBool("grayCMYK", false);
    // Stored as a fraction: the set counts in ten-thousandths, so 150 becomes 0.015.
    r.putReal("RGBdelta", para.rgbDelta / 10000.0);
    if (para.filter != 0)
        r.putInt("ImaFlt", para.filter);
    if (para.filter != 1)
        r.putInt("JPEGQ", para.quality);
    if (para.pdfxTarget)
        r.putBool("UPDFX", true);
    if (para.pdfxSource)
        r.putBool("SPDFX", true);
    if (para.pdfxCreate)
        r.putBool("CPDFX", true);
    // Equal settings share one key; the separate pair appears only when colours and gray differ.
    if (para.colorKO == para.grayKO) {
        r.putBool("AllKO", para.colorKO);
    } else {
        r.putBool("ColKO", para.colorKO);
        r.putBool("GrayKO", para.grayKO);
    }
    r.putBool("BlackOP", para.blackOvp);
    r.putReal("BlackLM", para.blackLimit / 10000.0);
    if (para.blackType != 4095)
        r.putInt("BlackType", para.blackType);
    if (para.ovpCMM)
        r.putBool("cmykOPCMM", true);
    // Compared with ovpCMM rather than with a fixed default: when both are on, only cmykOPCMM is
    // written.
    if (para.partCMM != para.ovpCMM)
        r.putBool("cmykPartCMM", para.partCMM);
    if (para.blendCMM)
        r.putBool("cmykBlendCMM", true);
    if (para.spotCMM != 1)
        r.putInt("spotCMYKMode", para.spotCMM);
    if (para.allCreate)
        r.putBool("cSAll", true);
    if (para.allMap)
        r.putBool("mSAll", true);
    if (para.allDelete)
        r.putBool("dSAll", true);
}

// The target colour space, and which process inks the page uses where that is known.
void putRecordTarget(ConversionRecord& r, const CmmPara& para, const uint8_t* used) {
    const char* target = "Unknown";
    switch (para.targetCS) {
    case 0:
        target = "DeviceCMYK";
        break;
    case 1:
        target = "DeviceRGB";
        break;
    case 2:
        target = "DeviceGray";
        break;
    case 9:
        target = "DeviceN";
        break;
    }
    r.putName("TargetCS", target);
    if (used) {
        CosObj a = CosNewArray(r.cos, false, 4);
        for (int i = 0; i < 4; ++i)
            CosArrayPut(a, i, CosNewBoolean(r.cos, false, used[i] != 0));
        pdfDictPut(r.dict, "UsedCMYK", a);
    }
}

} // namespace

// Builds the whole record first and then hangs it into the page's KRVS_Tools dictionary, where it
// replaces an earlier ColorMatch. The page counts from 0; one outside the document gives false and
// changes nothing.
bool PDFColMatch::writePageColorMatch(int32_t page, const CmmPara* para, const uint8_t* used,
                                      const char* outputIntent, Thumbnails thumbnails) {
    if (!doc_ || !para)
        return false;
    return hostFrame(false, [&] {
        if (page < 0 || page >= PDDocGetNumPages(doc_))
            return false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        ConversionRecord record{cos, CosNewDict(cos, false, 30)};
        record.putInt("CV", 1);
        record.putText("Version", version());
        putRecordProfiles(record, *para, outputIntent);
        putRecordRules(record, *para);
        putRecordTarget(record, *para, used);
        PageHolder holder(doc_, page);
        CosObj tools = dictGet(holder.obj(), "KRVS_Tools");
        // Covers both a missing entry and one of another type, which is replaced by a new
        // dictionary.
        if (CosObjGetType(tools) != CosDict) {
            tools = CosNewDict(cos, true, 2);
            pdfDictPut(holder.obj(), "KRVS_Tools", tools);
        } else if (thumbnails == Thumbnails::Removed) {
            // Done only for an existing dictionary, as a new one has no thumbnails to drop.
            pdfDictRemove(tools, "Thumbs");
        }
        pdfDictPut(tools, "ColorMatch", record.dict);
        return true;
    });
}

// The key must stay the same as in writeControlReport, or old reports would not be found.
bool PDFColMatch::removeControlReport(int32_t page) {
    return removeAnnots(page, "KRVS:ColM");
}

// Builds the note's text from the parameter set alone, without touching the document. Lines end in
// a carriage return, and a leading one in a heading makes the blank line before it.
std::string PDFColMatch::controlReportText(const char* reportName, const CmmPara& p,
                                           const char* description) {
    std::string t;
    auto yesNo = [](bool on) { return on ? ": yes\r" : ": no\r"; };
    auto intentLine = [&](int kind) {
        static const char* const lines[5] = {
            "Rendering Intent: Absolute Colorimetric\r",
            "Rendering Intent: Relative Colorimetric\r", "Rendering Intent: Perceptual\r",
            "Rendering Intent: Saturation\r", "Rendering Intent: From Document\r"};
        const int i = p.intent[kind];
        // An intent outside 0..4 adds no line rather than reading past the table.
        if (i >= 0 && i <= 4)
            t += lines[i];
    };
    appendFormat(t, "Page is color controlled with %s %s\r", reportName ? reportName : "",
                 version());
    t += "Folioprep colour management, Tovanex\r";
    t += "The colours and colour spaces of this document can be inspected with the free Tovanex "
         "viewer. It is available from the Tovanex web site.\r\r";
    t += "Applied Color Management Settings:\r";
    // The description of the document's own target profile comes first; without one, the file name
    // of the set's output profile is shown, and with neither the line is left out.
    if (description && *description)
        appendFormat(t, "Output Intent (Press Profile): %s\r", description);
    else if (p.profileNameOf(CmmPara::kOutput))
        appendFormat(t, "Output Intent (Press Profile): %s\r",
                     fileNameOf(p.profileNameOf(CmmPara::kOutput)).c_str());
    // Slot and kind part ways after the fourth entry: slot 4 is the output profile, while kinds 4
    // and 5 are the device-independent RGB/Lab ones listed further down.
    struct Section {
        int slot;
        int kind;
        const char* heading;
    } sections[] = {{2, 2, "\rRGB Image:\r"},        {3, 3, "\rRGB Graphic:\r"},
                    {0, 0, "\rCMYK Image:\r"},       {1, 1, "\rCMYK Graphic:\r"},
                    {5, 6, "\rMulticolor Image:\r"}, {6, 7, "\rMulticolor Graphic:\r"},
                    {7, 8, "\rGray Image:\r"},       {8, 9, "\rGray Graphic:\r"}};
    for (const Section& s : sections) {
        if (!p.profileNameOf(s.slot) || !p.profileUse[s.slot])
            continue;
        t += s.heading;
        appendFormat(t, "Profile: %s\r", fileNameOf(p.profileNameOf(s.slot)).c_str());
        intentLine(s.kind);
        appendFormat(t, "Black Point Compensation%s", yesNo(p.bpc[s.kind]));
        if (s.slot == 0 || s.slot == 1) {
            // The low two bits choose the mode and the higher bits add to it. A value of 0x33
            // gives "Preserve Black: K=K" from 0x33 & 3 = 3, then "  CMY: Primaries" as it is at
            // least 16, and " + Secondaries" from 0x20.
            const int keep = s.slot == 0 ? p.kisKIma : p.kisKGra;
            static const char* const modes[4] = {"Preserve Black: no", "Preserve Black: Special",
                                                 "Preserve Black: Basic", "Preserve Black: K=K"};
            t += modes[keep & 3];
            if (keep >= 16) {
                t += "  CMY: Primaries";
                if (keep & 0x20)
                    t += " + Secondaries";
                if (keep & 0x40)
                    t += ", smooth";
            }
            t += "\r";
        }
    }
    // These kinds have no profile slot to test, so their sections are printed every time.
    struct Fixed {
        int kind;
        const char* heading;
    } fixed[] = {{4, "\rDevice Independent RGB/Lab Image:\r"},
                 {5, "\rDevice Independent RGB/Lab Graphic:\r"},
                 {10, "\rDevice Independent CMYK/Gray Image:\r"},
                 {11, "\rDevice Independent CMYK/Gray Graphic:\r"}};
    for (const Fixed& f : fixed) {
        t += f.heading;
        intentLine(f.kind);
        appendFormat(t, "Black Point Compensation%s", yesNo(p.bpc[f.kind]));
    }
    // Ten-thousandths shown as a percentage with one decimal: 150 gives 1.5%.
    appendFormat(t, "\rTurn R=G=B (Tolerance %.1lf%%) Graphic into Gray%s",
                 p.rgbDelta / 10000.0 * 100, yesNo(p.toGrayRGB));
    appendFormat(t, "\rTurn C=M=Y,K=0 (Tolerance %.1lf%%) Graphic into Gray%s",
                 p.cmykDelta / 10000.0 * 100, yesNo(p.toGrayCMYK));
    appendFormat(t, "CMM for overprinting CMYK graphic%s", yesNo(p.ovpCMM));
    appendFormat(t, "Gray Image: Apply CMYK Profile%s", yesNo(p.grayImaUseCMYK));
    appendFormat(t, "Gray Graphic: Apply CMYK Profile%s", yesNo(p.grayGraUseCMYK));
    appendFormat(t, "Treat Calibrated RGB as Device RGB%s", yesNo(p.ignoreRGB));
    appendFormat(t, "Treat Calibrated Gray as Device Gray%s", yesNo(p.ignoreGray));
    appendFormat(t, "Remove embedded non-CMYK Profiles%s",
                 yesNo(p.ignoreCMYK || p.ignoreRGB || p.ignoreGray));
    appendFormat(t, "Remove embedded CMYK Profiles%s", yesNo(p.ignoreCMYK));
    t += "\rApplied Miscellaneous Settings:\r";
    appendFormat(t, "Colors to knockout%s", yesNo(p.colorKO));
    appendFormat(t, "Gray to knockout%s", yesNo(p.grayKO));
    // The limit has a meaning only while pure black overprints, so it is shown only then, rounded
    // to a whole percent: 9500 gives 95%.
    if (p.blackOvp)
        appendFormat(t, "Pure black to overprint: yes  Limit: %ld%%\r",
                     std::lround(p.blackLimit / 10000.0 * 100));
    else
        t += "Pure black to overprint: no\r";
    appendFormat(t, "Turn Overprint CMYK White to Knockout%s", yesNo(p.whiteKO));
    appendFormat(t, "Turn Overprinting Device Gray to K%s", yesNo(p.ovpGray));
    // The default branch also takes mode 1, the one run turns into 0 for recombined documents.
    switch (p.cmykOPM) {
    case 0:
        t += "CMYK Overprint mode: as is";
        break;
    case 2:
        t += "CMYK Overprint mode: OPM0 (overprint in CMYK disabled)";
        break;
    case 3:
        t += "CMYK Overprint mode: OPM1 (overprint in CMYK enabled)";
        break;
    default:
        t += "CMYK Overprint mode: set to OPM1 if not set";
        break;
    }
    appendFormat(t, "\rCreate \"All\" from 4x100%% CMYK%s", yesNo(p.allCreate));
    appendFormat(t, "Delete \"All\" Colors%s", yesNo(p.allDelete));
    appendFormat(t, "Convert \"All\" to K%s", yesNo(p.allMap));
    return t;
}

// Adds a note without looking for an earlier one; run calls removeControlReport just before. The
// text is passed with its length, and a null parameter set gives false.
bool PDFColMatch::writeControlReport(int32_t page, const char* reportName, const CmmPara* para,
                                     const char* description, int) {
    if (!para)
        return false;
    const std::string text = controlReportText(reportName, *para, description);
    return addNoteBesideCropBox(page, "KRVS:ColM", reportName, text.data(),
                                static_cast<int>(text.size()), 0, nullptr);
}
