// PDFTool itself: construction, opening, saving and closing, host errors as messages, version
// handling, permissions and the document-wide tests.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/content/pdf_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool_private_open.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// Optional callback set by setGeometryReleaseHook and run once per releaseDocumentServiceGlobals
// call; null means there is nothing to run.
void (*gGeometryReleaseHook)() = nullptr;

} // namespace

// Opens the source, or a new document when the source is empty. Failures do not leave the
// constructor: they end up as messages in the info object and doc_ stays null, which the other
// methods test before they work.
PDFTool::PDFTool(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                 AnyInfo* info, AnyAbort* abort, AnyProgress* progress,
                 const FilePath& resourceFolder) {
    initFields(source, target, tempFolder, info, abort, progress, resourceFolder);
    try {
        // An info object that already holds errors stops the opening, so a chain of tools sharing
        // one info object does no further work after the first failure.
        if (info_ && info_->hasErrors())
            return;
        open();
    } catch (...) {
        reportRuntimeError("PDFTool::constructor");
    }
}

// With no target the document is saved back to its source. Unlike the full constructor, this one
// opens the file even when the info object already holds errors.
PDFTool::PDFTool(const FilePath& source, AnyInfo* info) {
    initFields(source, FilePath(), FilePath(), info, nullptr, nullptr, FilePath());
    try {
        open();
    } catch (...) {
        reportRuntimeError("PDFTool::constructor");
    }
}

// Wraps a document the caller has already opened. Both paths stay empty, and the destructor takes
// that as the sign not to close it.
PDFTool::PDFTool(PDDoc doc, const FilePath& tempFolder, AnyInfo* info, AnyAbort* abort,
                 AnyProgress* progress, const FilePath& resourceFolder) {
    initFields(FilePath(), FilePath(), tempFolder, info, abort, progress, resourceFolder);
    try {
        doc_ = doc;
        if (!doc_) {
            doc_ = PDDocCreate();
            // The name does more than fill a field: a non-empty target makes the destructor close
            // the document created here, which has no other owner.
            target_.set("Dummy.pdf");
        }
    } catch (const ASHostError& e) {
        reportPDFLibError(e.code());
    } catch (...) {
        reportRuntimeError("PDFTool::constructor");
    }
}

// Builds a new document from pages first to last of another tool, sharing that tool's info object
// and folders. The abort and progress objects serve only this copy; the new tool's own fields for
// them stay null.
PDFTool::PDFTool(PDFTool& other, const FilePath& target, int32_t first, int32_t last,
                 AnyAbort* abort, AnyProgress* progress, bool endCopyCache) {
    initFields(FilePath(), target, other.tempFolder_, other.info_, nullptr, nullptr,
               other.resourceFolder_);
    try {
        if (!hostFrame([&] {
                doc_ = PDDocCreate();
                if (target_.empty())
                    target_.set("Dummy.pdf");
            }))
            return;
        insertPages(&other, first, last, DocumentEntries::Copied, progress, abort,
                    {.open = true, .close = endCopyCache});
    } catch (...) {
        reportRuntimeError("PDFTool::constructor");
    }
}

// Closes the document only if a source or target path is set, so a document handed in by the
// caller survives the tool. Exceptions are caught and reported because none may leave a
// destructor.
PDFTool::~PDFTool() {
    try {
        if (doc_) {
            // The cache is dropped first, while the document's CosDoc still exists. The empty
            // handler lets the closing go on if the host raises an error here.
            DURING
            pdfDropCopyCache(PDDocGetCosDoc(doc_));
            HANDLER
            END_HANDLER
        }
        if (!source_.empty() || !target_.empty())
            closePDDoc();
        inks_.reset();
    } catch (...) {
        reportRuntimeError("PDFTool::destructor");
    }
}

void PDFTool::initFields(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                         AnyInfo* info, AnyAbort* abort, AnyProgress* progress,
                         const FilePath& resourceFolder) {
    doc_ = nullptr;
    // Counter shared by all tools of the process; it is atomic, so tools made on different threads
    // still get different serials. The first tool gets 1, which leaves 0 free.
    static std::atomic<uint64_t> tools{0};
    serial_ = ++tools;
    source_ = source;
    target_ = target;
    flag_ = 0;
    tempFolder_ = tempFolder;
    resourceFolder_ = resourceFolder;
    info_ = info;
    abort_ = abort;
    progress_ = progress;
    inks_.reset();
}

// Leaves doc_ either valid or null. A failed opening gives two messages: the host error (204) and
// then, if there is a source, message 53 with its path. privateCopy_ goes along with the opening;
// save and closePDDoc later use it to tell whether the document was read from a copy.
void PDFTool::open() {
    DURING
    if (source_.empty()) {
        doc_ = PDDocCreate();
        if (target_.empty())
            target_.set("Dummy.pdf");
    } else {
        doc_ = openPrivateDocument(source_.osPath().c_str(), DamagedFile::Repaired, privateCopy_);
    }
    HANDLER
    doc_ = nullptr;
    reportPDFLibError(ERRORCODE);
    if (!source_.empty())
        addMessageW(kInfoError, 53, source_.wide());
    END_HANDLER
}

// Sorts the exception now being handled into messages, so it may be called only from inside a
// catch block: the bare throw below would end the program if no exception were active. Without an
// info object the error is dropped silently.
void PDFTool::reportRuntimeError(const char* operation) {
    if (!info_)
        return;
    try {
        // Rethrowing lets one function tell the types apart for every caller: lack of memory gives
        // code 4, a host error goes through reportPDFLibError, and a standard exception gives its
        // own text and then the operation's name, both under code 3.
        throw;
    } catch (const std::bad_alloc&) {
        info_->addMessage(kInfoError, 4, operation, kInfoMergeEqual);
    } catch (const ASHostError& e) {
        reportPDFLibError(e.code());
    } catch (const std::exception& e) {
        info_->addMessage(kInfoError, 3, e.what(), kInfoMergeEqual);
        info_->addMessage(kInfoError, 3, operation, kInfoMergeEqual);
    } catch (...) {
        info_->addMessage(kInfoError, 3, operation, kInfoMergeEqual);
    }
}

void PDFTool::addMessage(int severity, int code, const char* text) {
    if (info_)
        info_->addMessage(severity, static_cast<uint16_t>(code), text, kInfoMergeEqual);
}

void PDFTool::addMessageW(int severity, int code, const std::wstring& text) {
    if (info_)
        info_->addMessageW(severity, static_cast<uint16_t>(code), text.c_str(), kInfoMergeEqual);
}

// Looks at the whole info object, so errors left by another tool that shares it count as well.
// Without an info object the answer is false whatever has happened.
bool PDFTool::hasErrors() const {
    return info_ && info_->hasErrors();
}

CosDoc PDFTool::getCosDoc() const {
    return doc_ ? PDDocGetCosDoc(doc_) : nullptr;
}

void PDFTool::setColorTable(std::unique_ptr<SColTable> table) {
    inks_ = std::move(table);
}

// Answers a null object for an unknown key, and also when the object's type now differs from the
// type noted by keepRunResource. A caller that gets null has to make the resource again and store
// it anew.
CosObj PDFTool::runResource(const std::string& key) const {
    const auto it = runResources_.find(key);
    if (it == runResources_.end() || CosObjGetType(it->second.first) != it->second.second)
        return CosNewNull();
    return it->second.first;
}

void PDFTool::keepRunResource(const std::string& key, CosObj obj) {
    runResources_[key] = {obj, CosObjGetType(obj)};
}

// A kept font counts only while its object is still a dictionary; otherwise the answer is null, as
// for an unknown key. The name is written only on success, so the caller's string is unchanged
// after a miss.
std::shared_ptr<PDFFont> PDFTool::runFont(const std::string& key, std::string* name) const {
    const auto it = runFonts_.find(key);
    if (it == runFonts_.end())
        return nullptr;
    const auto& [font, madeAs] = it->second;
    if (!font || CosObjGetType(font->object()) != CosDict)
        return nullptr;
    if (name)
        *name = madeAs;
    return font;
}

void PDFTool::keepRunFont(const std::string& key, std::shared_ptr<PDFFont> font, std::string name) {
    runFonts_[key] = {std::move(font), std::move(name)};
}

void PDFTool::reportWalkerError(bool ok, const PDFParse& walker) {
    if (!ok)
        reportParseError(walker, info_);
}

// Splits the host's code into its parts: 0x40030039 gives "Cod: 57  Sev: 4  Sys: 3", from the low
// 16 bits, the top 4 bits and bits 16 to 23. save compares this exact text, so a change of the
// format must be made there too.
void PDFTool::reportPDFLibError(ASErrorCode code) {
    if (!info_)
        return;
    char hostText[256] = {};
    // Fetching the text can itself raise a host error; the message then goes out with the numbers
    // alone.
    DURING
    ASGetErrorString(code, hostText, sizeof hostText);
    HANDLER
    hostText[0] = 0;
    END_HANDLER
    hostText[255] = 0;
    // The unsigned type keeps the shift by 28 from spreading a sign bit, so the severity stays
    // between 0 and 15.
    const uint32_t u = static_cast<uint32_t>(code);
    // Large enough for the longest case: 29 characters of numbers, 7 for the label and 255 of host
    // text make 291 and the closing zero.
    char text[320];
    int n =
        std::snprintf(text, sizeof text, "Cod: %d  Sev: %d  Sys: %d", static_cast<int>(u & 0xFFFF),
                      static_cast<int>(u >> 28), static_cast<int>((u >> 16) & 0xFF));
    if (hostText[0])
        std::snprintf(text + n, sizeof text - n, "  Txt: %s", hostText);
    info_->addMessage(kInfoError, 204, text, kInfoMergeEqual);
}

// The private copy is removed only after the document that reads from it has been closed. doc_
// becomes null even if the host fails to close, so a second call does nothing.
void PDFTool::closePDDoc() {
    if (!doc_)
        return;
    hostFrame([&] { PDDocClose(doc_); });
    doc_ = nullptr;
    removePrivateCopy(privateCopy_);
}

// Tries an incremental save where the file is written in place, and a full save if that was not
// chosen or did not succeed. Without a document, or with an unchanged one that would go back to
// its own file, it answers true and writes nothing. Success is read from hasErrors, so an error
// present before the call also makes a written save answer false.
bool PDFTool::save(Save mode) {
    const bool incremental = mode == Save::Incremental;
    // True for an empty target or one with the same path as the source. An unchanged document with
    // a different target is still written, since that file has yet to be made.
    const bool inPlace = target_.empty() || target_.wide() == source_.wide();
    const FilePath& savePath = target_.empty() ? source_ : target_;
    bool ok = false;
    try {
        if (!doc_) {
            ok = true;
        } else {
            DURING
            const bool needsSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
            if (!needsSave && inPlace) {
                ok = true;
            } else {
                PDDocSaveParams params{};
                params.size = sizeof params;
                removeFormCache();
                ASInt16 major = 1, minor = 3;
                PDDocGetVersion(doc_, &major, &minor);
                // Raises the version of the saved file to at least 1.3: a 1.2 document is written
                // as 1.3, while 1.4 or 2.0 stay as they are.
                if (major == 1 && minor < 3)
                    minor = 3;
                params.major = major;
                params.minor = minor;
                bool done = false;
                // An empty target takes the incremental way whatever mode was asked for. With a
                // target, both the mode and an unchanged path are needed, because an incremental
                // save appends to the existing file.
                if (target_.empty() || (incremental && inPlace)) {
                    DURING
                    params.saveFlags = PDSaveIncremental;
                    // A private copy is saved onto the file it was copied from.
                    ASFileSys fs = ASGetDefaultFileSys();
                    // A null path lets the host write to the file it has open. With a private copy
                    // that would be the copy, so the real path is named instead.
                    ASPathName path = privateCopy_.empty()
                                          ? nullptr
                                          : pdfPathFromCString(fs, savePath.osPath().c_str());
                    params.newPath = path;
                    params.fileSys = path ? fs : nullptr;
                    // The host path must be released on failure as well as on success; the rethrow
                    // then passes the error on to the handler below.
                    try {
                        PDDocSaveWithParams(doc_, &params);
                    } catch (...) {
                        if (path)
                            ASFileSysReleasePath(fs, path);
                        throw;
                    }
                    if (path)
                        ASFileSysReleasePath(fs, path);
                    HANDLER
                    reportPDFLibError(ERRORCODE);
                    int severity = 0;
                    uint16_t code = 0;
                    const char* last =
                        info_ ? info_->getMessage(info_->count() - 1, &severity, &code) : nullptr;
                    // Host error 57 with severity 4 and system 3 is taken back out of the
                    // messages, so done becomes true if no other error is there. The 23 characters
                    // compared end before the host's own text, which may vary.
                    if (last && code == 204 &&
                        std::strncmp(last, "Cod: 57  Sev: 4  Sys: 3", 23) == 0)
                        info_->removeLast();
                    END_HANDLER
                    done = !hasErrors();
                }
                if (!done) {
                    // The dropped 57 leaves the file unwritten: the full save follows.
                    ASFileSys fs = ASGetDefaultFileSys();
                    ASPathName path = pdfPathFromCString(fs, savePath.osPath().c_str());
                    // Writes the whole file anew and drops objects no longer referenced. The
                    // last-write flag is added only for Save::LastFull; after the other modes the
                    // document stays in use.
                    params.saveFlags = PDSaveFull | PDSaveCollectGarbage |
                                       (mode == Save::LastFull ? PDSaveFlags{PDSaveLastWrite} : 0);
                    params.newPath = path;
                    params.fileSys = fs;
                    try {
                        PDDocSaveWithParams(doc_, &params);
                    } catch (...) {
                        ASFileSysReleasePath(fs, path);
                        throw;
                    }
                    ASFileSysReleasePath(fs, path);
                    done = !hasErrors();
                }
                ok = done;
            }
            HANDLER
            reportPDFLibError(ERRORCODE);
            ok = false;
            END_HANDLER
        }
    } catch (...) {
        reportRuntimeError("PDFTool::save");
        ok = false;
    }
    // Closes the error list with the path that could not be saved. reportedTarget_, when set,
    // replaces the real save path in the message.
    if (hasErrors())
        addMessageW(kInfoError, 57, (reportedTarget_.empty() ? savePath : reportedTarget_).wide());
    return ok;
}

bool PDFTool::getPDFVersion(int16_t* major, int16_t* minor) {
    *major = 0;
    *minor = 0;
    if (!doc_)
        return false;
    return hostFrame([&] { PDDocGetVersion(doc_, major, minor); });
}

// Accepts 1.0 to 1.7 and exactly 2.0; 1.8 and 2.1 are refused, and so is a document whose version
// cannot be read.
bool PDFTool::isSupportedVersion() {
    int16_t major = 0, minor = 0;
    if (!getPDFVersion(&major, &minor))
        return false;
    if (major == 1)
        return minor <= 7;
    return major == 2 && minor == 0;
}

// Answers true only when a new version was written. From 1.4 with another tool at 1.6 the catalog
// gets Version 1.6; from 2.0 with another at 1.7 nothing changes and the answer is false, which is
// therefore not a sign of an error.
bool PDFTool::raiseVersionTo(PDFTool& other) {
    int16_t major = 0, minor = 0, otherMajor = 0, otherMinor = 0;
    if (!doc_ || !other.doc_ || !getPDFVersion(&major, &minor) ||
        !other.getPDFVersion(&otherMajor, &otherMinor))
        return false;
    if (!(otherMajor > major || (otherMajor == major && otherMinor > minor)))
        return false;
    return hostFrame([&] {
        char text[16];
        std::snprintf(text, sizeof text, "%d.%d", otherMajor, otherMinor);
        CosDoc cos = PDDocGetCosDoc(doc_);
        // The catalog's Version entry takes precedence over the file header when it is the later
        // one, so the header itself need not be touched.
        pdfDictPut(CosDocGetRoot(cos), "Version", CosNewName(cos, false, ASAtomFromString(text)));
    });
}

bool PDFTool::checkPagesRead(const PageRange& pages) {
    if (!doc_)
        return false;
    std::vector<int32_t> list;
    for (int32_t k = 0; k < pages.count(); ++k)
        list.push_back(pages.pageAt(k));
    return PageContentsRead::checkPageList(doc_, list, info_, PageContentsRead::Misfits::Warn);
}

// Negative starts are cut to page 0, but a last page beyond the document goes into the list as it
// is. A range with last below first gives an empty list.
bool PDFTool::checkPagesRead(int32_t first, int32_t last) {
    if (!doc_)
        return false;
    std::vector<int32_t> list;
    for (int32_t n = std::max(first, 0); n <= last; ++n)
        list.push_back(n);
    return PageContentsRead::checkPageList(doc_, list, info_, PageContentsRead::Misfits::Warn);
}

// Cuts the range to the pages that exist, at both ends. A range that holds none of them answers
// true, while a missing document or a host error answers false.
bool PDFTool::checkPagesNesting(int32_t first, int32_t last) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool ok = true;
        for (int32_t n = std::max(first, 0); n <= last && n < PDDocGetNumPages(doc_); ++n) {
            PageHolder page(doc_, n);
            // The check stands before "&& ok" on purpose: the other way round, the first bad page
            // would keep the later ones from being checked and reported.
            ok = PageContentsRead::checkNesting(page.obj(), n, info_) && ok;
        }
        return ok;
    });
}

// Each permission asked for must be granted, and the first refusal ends the questions. Asking for
// nothing answers true for an open document; a host error counts as a refusal.
bool PDFTool::checkPermissions(Permissions asked) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool allowed = true;
        // Modifying needs two grants, one for the document and one for its pages.
        if (asked.modify) {
            allowed = PDDocPermRequest(doc_, PDPermReqObjDoc, PDPermReqOprModify, nullptr) ==
                      PDPermReqGranted;
            if (allowed)
                allowed = PDDocPermRequest(doc_, PDPermReqObjPage, PDPermReqOprModify, nullptr) ==
                          PDPermReqGranted;
        }
        if (allowed && asked.print)
            allowed = PDDocPermRequest(doc_, PDPermReqObjDoc, PDPermReqOprPrint, nullptr) ==
                      PDPermReqGranted;
        if (allowed && asked.save)
            allowed = PDDocPermRequest(doc_, PDPermReqObjDoc, PDPermReqOprSave, nullptr) ==
                      PDPermReqGranted;
        return allowed;
    });
}

// Answers the number of entries removed, not of pages changed: when two pages share one colour
// space dictionary, the entry is gone after the first page and counts once.
int PDFTool::removeDefaultColorSpaces(int32_t first, int32_t last, DefaultSpaces which) {
    int removed = 0;
    eachPage(first, last, [&](const PageHolder& page) {
        // The page's own resources only: forms keep their defaults.
        CosObj spaces = dictGet(PDPageGetCosResources(page.get()), "ColorSpace");
        for (const char* name : {"DefaultCMYK", "DefaultGray", "DefaultRGB"}) {
            // Index 7 is the first letter after "Default", which is C, G or R for the three names.
            const bool wanted =
                (which.cmyk && name[7] == 'C') || (which.gray && name[7] == 'G') ||
                (which.rgb && name[7] == 'R');
            if (wanted && dictKnown(spaces, name)) {
                pdfDictRemove(spaces, name);
                ++removed;
            }
        }
    });
    return removed;
}

// Answers 0 without a document or without optional content properties, 1 when these exist but hold
// no marks group, 2 when the marks group is the only group, and 3 when it stands beside others. A
// host error also gives 0.
int PDFTool::findVDPMarksOCG() {
    if (!doc_)
        return 0;
    return hostFrame(0, [&] {
        int result = 0;
        CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc_));
        CosObj props = dictGet(catalog, "OCProperties");
        if (CosObjGetType(catalog) != CosDict || CosObjGetType(props) != CosDict) {
            result = 0;
        } else {
            CosObj groups = dictGet(props, "OCGs");
            result = 1;
            if (CosObjGetType(groups) == CosArray) {
                const int n = CosArrayLength(groups);
                for (int i = 0; i < n; ++i)
                    if (isVDPMarksGroup(CosArrayGet(groups, i))) {
                        // Only the array's length decides between 2 and 3, so the search can stop
                        // at the first marks group.
                        result = n == 1 ? 2 : 3;
                        break;
                    }
            }
        }
        return result;
    });
}

// Judges the whole document; the page range is ignored. A document whose only group is the marks
// group (2) does not count as layered.
bool PDFTool::usesLayers(int32_t, int32_t) {
    const int found = findVDPMarksOCG();
    return found == 1 || found == 3;
}

namespace {

// The families of colour spaces the colour-space model represents, full and abbreviated names.
bool isKnownColorSpaceFamily(CosObj space) {
    static const char* const kKnown[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray",
                                         "CalRGB",     "Lab",       "ICCBased",   "Indexed",
                                         "Pattern",    "Separation", "DeviceN",   "G",
                                         "RGB",        "CMYK",      "I"};
    CosObj family = space;
    // An array is judged by its first element, so [/ICCBased stream] is looked up as ICCBased. An
    // empty array becomes a null object and counts as unknown.
    if (CosObjGetType(space) == CosArray)
        family = CosArrayLength(space) > 0 ? CosArrayGet(space, 0) : CosNewNull();
    if (CosObjGetType(family) != CosName)
        return false;
    const char* name = ASAtomGetString(CosNameValue(family));
    for (const char* k : kKnown)
        if (std::strcmp(name, k) == 0)
            return true;
    return false;
}

} // namespace

// Runs the step on each page from first to last, in order. The range is not cut to the document as
// in anyPageResources, so callers must pass page numbers that exist.
bool PDFTool::eachPage(int32_t first, int32_t last,
                       const std::function<void(const PageHolder& page)>& step) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        for (int32_t n = first; n <= last; ++n) {
            PageHolder page(doc_, n);
            step(page);
        }
    });
}

// Shared search behind the uses... tests: asks the predicate page by page and stops at the first
// true. A missing document or a host error answers false, so false can also mean that the pages
// could not be read.
bool PDFTool::anyPageResources(int32_t first, int32_t last,
                               const std::function<bool(CosObj resources)>& has) {
    if (!doc_)
        return false;
    bool found = false;
    if (!hostFrame([&] {
            // A range reaching past the document (a stored selection, a document with fewer pages)
            // asks about the pages it holds: pages that are not there use nothing.
            const int32_t pages = PDDocGetNumPages(doc_);
            for (int32_t n = std::max(first, 0); n <= last && n < pages && !found; ++n) {
                PageHolder page(doc_, n);
                found = has(PDPageGetCosResources(page.get()));
            }
        }))
        found = false;
    return found;
}

// Looks at named colour spaces and at those set directly in images and shadings. Resources inside
// form XObjects are not entered.
bool PDFTool::usesUnknownColorSpace(int32_t first, int32_t last) {
    return anyPageResources(first, last, [](CosObj resources) {
        bool found = false;
        for (const PDFEntry& e : pdfEntries(dictGet(resources, "ColorSpace")))
            found = found || !isKnownColorSpaceFamily(e.value);
        for (const PDFEntry& e : pdfEntries(dictGet(resources, "XObject"))) {
            CosObj cs = CosObjGetType(e.value) == CosStream ? dictGet(e.value, "ColorSpace")
                                                            : CosNewNull();
            // An XObject without a ColorSpace entry, such as a form or an image mask, gives null
            // and must not be counted as unknown.
            found = found || (CosObjGetType(cs) != CosNull && !isKnownColorSpaceFamily(cs));
        }
        for (const PDFEntry& e : pdfEntries(dictGet(resources, "Shading"))) {
            CosObj cs = pdfIsDictOrStream(e.value) ? dictGet(e.value, "ColorSpace") : CosNewNull();
            found = found || (CosObjGetType(cs) != CosNull && !isKnownColorSpaceFamily(cs));
        }
        return found;
    });
}

// Graphics states are asked first, then the XObjects; one transparent entry settles the page.
// Entries of the wrong type are skipped, not reported.
bool PDFTool::usesTransparency(int32_t first, int32_t last) {
    return anyPageResources(first, last, [](CosObj resources) {
        for (const PDFEntry& e : pdfEntries(dictGet(resources, "ExtGState"))) {
            if (CosObjGetType(e.value) != CosDict)
                continue;
            PDFExtGSObject gs(CosNameValue(e.key), e.value);
            if (gs.params().isTransparent(BlendModes::Counted))
                return true;
        }
        for (const PDFEntry& e : pdfEntries(dictGet(resources, "XObject"))) {
            if (CosObjGetType(e.value) != CosStream)
                continue;
            PDFXObject x(CosNameValue(e.key), e.value);
            if (x.usesTransparency(PDFXObject::TransparencyScan::OwnMask))
                return true;
        }
        return false;
    });
}

// Tests what a space is based on: an Indexed space over a four-component ICC profile counts as
// cmykLike. Plain DeviceGray and DeviceCMYK do not count for any kind, while DeviceRGB counts for
// rgb.
bool PDFTool::usesColorSpaceKinds(int32_t first, int32_t last, SpaceKinds kinds) {
    return anyPageResources(first, last, [&](CosObj resources) {
        PDFCSpaceSet set(20);
        set.readColorSpaces(resources);
        bool found = false;
        for (int i = 0; i < set.count() && !found; ++i) {
            // Works on a copy, because CopyFrom below overwrites the space with its base and the
            // set's own entry should stay unchanged.
            PDFCSpace space(*set.space(i));
            PDFCSpace base;
            // The base replaces the space only if one could be read. Otherwise the space keeps its
            // kind and falls to the default case, which finds nothing.
            if ((space.kind() == PDFCSpace::kIndexed || space.kind() == PDFCSpace::kPattern) &&
                space.getAlternate(base))
                space.CopyFrom(base);
            else if (space.kind() == PDFCSpace::kDeviceN &&
                     space.getNChannelProcess(&base, nullptr))
                space.CopyFrom(base);
            switch (space.kind()) {
            case PDFCSpace::kCalGray:
            case PDFCSpace::kCalRGB:
            case PDFCSpace::kLab:
            case PDFCSpace::kICCBased:
                found = (kinds.grayLike && space.components() == 1) ||
                        (kinds.cmykLike && space.components() == 4) ||
                        (kinds.rgb && space.isRGB()) || (kinds.lab && space.isLab());
                break;
            case PDFCSpace::kDeviceRGB:
                found = kinds.rgb;
                break;
            default:
                break;
            }
        }
        return found;
    });
}

// Finds DeviceN spaces that name a process space other than CMYK. A DeviceN space without process
// information is passed over.
bool PDFTool::usesNChannelNonCMYK(int32_t first, int32_t last) {
    return anyPageResources(first, last, [](CosObj resources) {
        PDFCSpaceSet set(20);
        set.readColorSpaces(resources);
        for (int i = 0; i < set.count(); ++i) {
            PDFCSpace* space = set.space(i);
            PDFCSpace process;
            if (space->kind() == PDFCSpace::kDeviceN &&
                space->getNChannelProcess(&process, nullptr) && !process.isCMYK())
                return true;
        }
        return false;
    });
}

bool PDFTool::usesFullTextFonts(int32_t first, int32_t last) {
    return anyPageResources(first, last, [](CosObj resources) {
        for (const PDFEntry& e : pdfEntries(dictGet(resources, "Font"))) {
            if (CosObjGetType(e.value) != CosDict)
                continue;
            PDFFont font(CosNameValue(e.key), e.value);
            if (font.isFullTextFont())
                return true;
        }
        return false;
    });
}

bool PDFTool::initLibrary(const FilePath&) {
    return false;
}

// Holds a single hook: a second call replaces the first, and null removes it.
void setGeometryReleaseHook(void (*hook)()) {
    gGeometryReleaseHook = hook;
}

// Frees what the document services keep for the whole process rather than for one tool. The copy
// cache comes last, and a host error raised there is dropped, as nothing is left that could report
// it.
void releaseDocumentServiceGlobals() {
    releaseContentBuffer();
    destroyFontEncodings();
    if (gGeometryReleaseHook)
        gGeometryReleaseHook();
    DURING
    pdfEndCopyCache();
    HANDLER
    END_HANDLER
}
