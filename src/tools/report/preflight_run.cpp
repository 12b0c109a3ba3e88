// One preflight run: preparation, the document, page and content checks in their fixed order,
// the inks and the PDF/X judgement, the report pages, and the findings stored in both
// documents. Also the report language, the comment note and the report's status text.
#include "tools/report/preflight_maker.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/c_locale.h"
#include "base/checked_format.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/press_cmyk.h"
#include "graphics/obj_font.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/fonts/pdf_font_set.h"
#include "settings/list_press.h"
#include "tools/report/report_text.h"

namespace {

// 0xA00000 is 10,485,760 bytes. prepareRun reserves it once per run, ahead of the page checks.
constexpr int32_t kContentBufferBytes = 0xA00000;
// The position of a name is its plate index: collectRunPageInks looks up entry n and stores the
// result in inkedPlates[page][n], so a new order would move the flags to other plates.
const char* const kRunProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The error_code overload turns a lookup that fails, for example in an unreadable folder, into
// false where the other overload would throw. A directory also gives false.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The given file when it exists, else the first fallback of the Config folder that exists.
std::string runFileOrFallback(const char* given, const std::string& configFolder,
                              std::initializer_list<const char*> fallbacks) {
    // A given path that is null, empty or names no regular file is not an error; the search simply
    // moves on to the Config folder.
    if (given && fileExists(given))
        return given;
    if (configFolder.empty())
        return std::string();
    // The order of the list is the priority: with both UserReport.pdf and Report.pdf in the
    // folder, UserReport.pdf is taken.
    for (const char* name : fallbacks) {
        const std::string candidate = (std::filesystem::path(configFolder) / name).string();
        if (fileExists(candidate))
            return candidate;
    }
    // An empty string is the only sign that nothing was found. prepareRun hands it on to
    // setupWriter as an empty path.
    return std::string();
}

// Seeded once per process: reports and their documents pair by this number, so two runs must
// not draw the same sequence.
uint32_t nextPreflightRunId() {
    static std::mt19937 engine{std::random_device{}()};
    // The range leaves out 0 and stops at 2147483647, so a run number stays positive even where it
    // is held in a signed 32-bit integer.
    std::uniform_int_distribution<uint32_t> draw(1, 0x7FFFFFFFu);
    return draw(engine);
}

// Only the three exact spellings are recognised. A null or empty version and other strings, such
// as "PDF/X-1a:2001", give 0, which stands for no level.
int pdfxLevelOfVersion(const char* version) {
    if (!version || !*version)
        return 0;
    if (std::strcmp(version, "PDF/X-1a:2003") == 0)
        return kPDFX1a;
    if (std::strcmp(version, "PDF/X-3:2003") == 0)
        return kPDFX3;
    if (std::strcmp(version, "PDF/X-4") == 0)
        return kPDFX4;
    return 0;
}

int singlePDFXLevel(int flags) {
    // The tests run in the order 1a, 3, 4 and the first hit wins, so a set holding kPDFX3 and
    // kPDFX4 becomes kPDFX3. A set with none of the three becomes 0.
    return (flags & kPDFX1a) ? kPDFX1a : (flags & kPDFX3) ? kPDFX3 : (flags & kPDFX4) ? kPDFX4 : 0;
}

// The pages of the records in their order, up to the first record missing.
std::vector<int32_t> recordPages(DPartNode* records, int recordCount) {
    std::vector<int32_t> pages;
    for (int r = 0; r < recordCount; ++r) {
        DPartNode* node = records->getRecord(r);
        if (!node)
            break;
        // One element more than the page count keeps data() pointing at real storage for a record
        // without pages, and max() keeps a negative count from turning into a huge size.
        std::vector<int32_t> list(static_cast<size_t>(std::max(node->countPages(), 0)) + 1);
        const int32_t n = node->listPages(list.data());
        // Only the n entries that listPages reported are taken; the spare element at the end never
        // reaches the result. Page numbers are not checked here, so callers test their range.
        pages.insert(pages.end(), list.begin(), list.begin() + n);
    }
    return pages;
}

} // namespace

bool PreflightMaker::loadLanguage(const char* file, int language) {
    // Loading sets the character-type locale of the language; the report texts convert
    // through the language's own code-page tables, so the process keeps the locale it had.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // setlocale returns a pointer to storage that a later setlocale call may overwrite, so the
    // name is copied before Load runs.
    const std::string saved = current ? current : "C";
    const bool loaded = file && texts().Load(file, language);
    // The locale is put back before the result is looked at, so a failed load leaves the process
    // locale as it was too.
    std::setlocale(LC_CTYPE, saved.c_str());
    if (!loaded)
        return false;
    // setLanguage is called only for a real change of language. When the same language is loaded
    // again, the conversion hook is set directly instead.
    if (language != this->language())
        setLanguage(language);
    else
        texts().convertProc = reportTextConversion;
    return true;
}

// Stores the status in the Informer dictionary under KRVS_Tools of the report's first page. The
// dictionaries are not created here: if either is missing, nothing is written and the result is
// false.
bool PreflightMaker::writeStatus(const char* status) {
    if (!reportTool_ || !status || reportTool_->numPages() < 1)
        return false;
    bool written = false;
    DURING
    CosDoc cos = reportTool_->getCosDoc();
    PageHolder page(reportTool_->getPDDoc(), 0);
    CosObj tools = pdfDictGet(page.obj(), "KRVS_Tools");
    // Informer is read only from a real dictionary. Any other type becomes a null object, which
    // the next test turns into "not written".
    CosObj informer = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "Informer") : CosNewNull();
    if (CosObjGetType(informer) == CosDict) {
        pdfDictPut(informer, "Status",
                   CosNewString(cos, false, status, static_cast<ASTArraySize>(std::strlen(status))));
        written = true;
    }
    // An error raised by the PDF library ends here and becomes the return value false; the caller
    // sees no exception.
    HANDLER
    written = false;
    END_HANDLER
    return written;
}

// Puts one note on the first page of the document. A document without pages is left alone, and a
// null title or product name is replaced by an empty text.
void PreflightMaker::addComment(PDFTool& doc, const char* title, const char* productName) {
    if (doc.numPages() < 1)
        return;
    format("IDS_PDFR_COMMENT", {productName ? productName : ""});
    // The note's text is read as PDFDocEncoding unless it is UTF-16.
    const std::string contents = noteTextOf(textBuffer());
    // Notes with the same key come off first, so calling this again replaces the note and does not
    // add a second one.
    doc.removeAnnots(0, "KRVS:Info");
    // The length is passed along with the bytes because UTF-16 text can contain zero bytes, at
    // which a plain C string would end.
    doc.addNoteBesideCropBox(0, "KRVS:Info", title ? title : "", contents.data(),
                             static_cast<int>(contents.size()), 3, nullptr);
}

// The state the steps of one report run share.
struct PreflightMaker::Run {
    // Progress within the caller's span: start moves on with each finished part.
    struct Steps {
        // May be null; set() then does nothing while start still moves on, so the steps need no
        // test of their own.
        AnyProgress* progress;
        int32_t start;
        int32_t end;
        void set(int32_t value) {
            if (progress)
                progress->setProgress(value);
        }
        // start += (end - start) x percent / 100
        void advance(int percent) {
            // The percentage is taken of what is left, not of the whole span. In report, with a
            // span of 0 to 100, advance(5) gives 5, advance(10) adds 9 of the remaining 95 to give
            // 14, and advance(80) adds 68 of the remaining 86 to give 82. The 64-bit product keeps
            // wide spans from overflowing.
            start += static_cast<int32_t>(static_cast<int64_t>(end - start) * percent / 100);
            set(start);
        }
        void atStep(int64_t done, int64_t total) {
            // Shows a position within the next 80 percent of the rest without moving start. From
            // 14 to 100, step 5 of 10 shows 14 + 34 = 48 and step 10 shows 82, just where the
            // following advance(80) lands, so the display does not jump back. A total of 0 is
            // skipped because it would divide by zero.
            if (total > 0)
                set(start + static_cast<int32_t>(static_cast<int64_t>(end - start) * done * 80 /
                                                 (total * 100)));
        }
    };

    PDFTool& checked;
    // Null when no report pages are wanted; the checks run all the same.
    PDFTool* reportDoc;
    AnyAbort* abort;
    // One byte per page, non-zero for a selected page; null selects every page. The page loops for
    // PDF/VT records go by recordLimit and do not read it.
    const uint8_t* pageMask;
    bool fix;
    const ReportJobData* job;
    // Comes in as the caller's wish and is brought into the range of the existing records by
    // prepareRun.
    int recordLimit;
    Steps steps;
    ReportMessage scratch;
    // The installation files the report is written with.
    std::string background, cjkFonts, icons;
    bool contentWalk = false;
    // Set by prepareRun. Until then it is 0 and forRecordPages would filter out every page.
    int pages = 0;
    // Filled only for PDF/VT documents. Whether it is null decides in each step between going
    // through the pages and going through the records.
    std::unique_ptr<DPartNode> records;
    int recordCount = 0;
    bool modifiable = false;
    // Once false it stops the page loops and keeps the report pages from being written. report
    // returns it.
    bool ok = true;
    // Kept apart from ok: an abort ends the page loops but does not itself clear ok, so the report
    // can still be written with what was found up to then.
    bool aborted = false;

    Run(PDFTool& checkedDoc, PDFTool* report, AnyAbort* runAbort, const uint8_t* mask, bool fixRun,
        const ReportJobData* jobData, int limit, AnyProgress* progress)
        : checked(checkedDoc), reportDoc(report), abort(runAbort), pageMask(mask), fix(fixRun),
          job(jobData), recordLimit(limit), steps{progress, progress ? progress->spanBegin : 0,
                                                  progress ? progress->spanEnd : 100} {}

    // Calls each with every page of the record that the document holds.
    template <typename F>
    void forRecordPages(int record, const F& each) const {
        // A missing tree or a missing record means no calls, so callers need not test for either.
        DPartNode* node = records ? records->getRecord(record) : nullptr;
        if (!node)
            return;
        std::vector<int32_t> list(static_cast<size_t>(std::max(node->countPages(), 0)) + 1);
        const int32_t n = node->listPages(list.data());
        for (int32_t i = 0; i < n; ++i)
            if (list[static_cast<size_t>(i)] >= 0 && list[static_cast<size_t>(i)] < pages)
                each(list[static_cast<size_t>(i)]);
    }
};

bool PreflightMaker::report(PDFTool& checked, PDFTool* reportDoc, AnyProgress* progress,
                            AnyAbort* abort, const uint8_t* pageMask, const char* backgroundPath,
                            const char* cjkFontPath, ColorBookLookup lookup, void* lookupData,
                            int recordLimit, FixUps fixUps, const ReportJobData* job) {
    const bool fix = fixUps == FixUps::Applied;
    Run run(checked, reportDoc, abort, pageMask, fix, job, recordLimit, progress);
    // Two kinds of failure are caught: errors raised by the PDF library reach the HANDLER block,
    // C++ exceptions reach the catch below. Both set ok to false and go on to the clean-up, so
    // neither leaves this method.
    try {
        // 1. Installation files: the given ones, else those of the Config folder.
        run.background =
            runFileOrFallback(backgroundPath, configFolder, {"UserReport.pdf", "Report.pdf"});
        run.cjkFonts = runFileOrFallback(cjkFontPath, configFolder, {"CJKFonts.pdf"});
        run.icons = runFileOrFallback(iconsPath.c_str(), configFolder, {"Icons.pdf"});

        // 3. The content walk is needed for the object checks, empty pages and coverage.
        run.contentWalk = profile_.group(kGroupFont).countActive() > 0 ||
                          profile_.group(kGroupImage).countActive() > 0 ||
                          profile_.group(kGroupColor).countActive() > 0 ||
                          profile_.group(kGroupContent).countActive() > 0 ||
                          item(kGroupPage, Check::PEmpty).severity != kSevIgnore ||
                          (profile_.reportFlags & PreflightProfile::kFlagInkCov) != 0;
        // Stays false until checkRunPageContent has been through its walk. judgeRunPDFX reads it
        // before it takes an identification away, so a value left from an earlier run would
        // mislead it.
        contentWalked_ = false;
        // A page whose content the page's walk refuses ends the run before either document
        // changes, with the text every run that reads content gives; nothing is found.
        if (run.contentWalk && checked.numPages() > 0 &&
            !checked.checkPagesRead(0, checked.numPages() - 1)) {
            // A fresh store replaces the findings of an earlier run, so the caller does not read
            // old results after this early return. prepareRun has not run yet, so this run has set
            // up no writer or press conversion.
            newStore(checked.numPages());
            return false;
        }

        DURING
        prepareRun(run, lookup, lookupData);
        // 13. Document checks.
        if (run.ok)
            run.ok =
                checkDocument(checked, run.modifiable ? Changes::Permitted : Changes::Refused,
                              fix ? FixUps::Applied : FixUps::Off, run.scratch, run.records.get());
        // The first look at the abort flag. The page steps that follow leave their loops at once
        // when it is set.
        run.aborted = isAborted(abort);
        run.steps.advance(5);
        checkRunPageGeometry(run);
        checkRunPageContent(run);
        collectRunPageInks(run);
        judgeRunPDFX(run);
        // 23. Fonts sharing an identifier.
        checkFontUniqueIds(checked, run.scratch, run.modifiable && fix);
        const int nameChanges = checkRunInkNames(run);
        // 27. Uniform inks.
        const bool uniform =
            checkUniformColors(run.scratch, run.records.get(), run.recordLimit, pageMask);
        // Closes the long page work, whichever of the content walk and the ink reading moved the
        // display. What is left of the span covers the writing of the report.
        run.steps.advance(80);

        // Without a writer the whole of writeRunReport is skipped, and with it the storing of the
        // findings and the notes in the checked document; the findings then stay in store_ only.
        if (run.ok && writer())
            writeRunReport(run, nameChanges, uniform);

        run.steps.set(run.steps.end);
        // 38. The pair's common number.
        if (run.ok) {
            // The same number goes into both documents under "PrfID", and only after a run that
            // succeeded, so a failed run does not replace an earlier pairing.
            lastRunId = nextPreflightRunId();
            checked.setDocID(lastRunId, "PrfID");
            if (reportDoc)
                reportDoc->setDocID(lastRunId, "PrfID");
        }
        // 39.
        iccDescriptions = CosNewNull();
        // The cache dictionary was created in the checked document's Cos storage, so it must not
        // be used beyond this run. The two failure branches reset it in the same way.
        iccCacheActive = false;
        if (reportDoc && reportDoc->getPDDoc())
            PDDocSetFlags(reportDoc->getPDDoc(), PDDocNeedsSave);
        HANDLER
        const ASInt32 code = ERRORCODE;
        char text[64];
        // Three full-width integers of 11 characters and 19 characters of labels make 52, so the
        // 64 bytes hold the longest text.
        formatC(text, sizeof text, "Cod: %d  Sev: %d  Sys: %d", ErrGetCode(code),
                ErrGetSeverity(code), ErrGetSystem(code));
        // The text is left in work as well, so it is kept when the document has no message list.
        std::snprintf(work, sizeof work, "%s", text);
        if (checked.getInfo())
            checked.getInfo()->addMessage(kInfoError, 204, text, kInfoMergeEqual);
        run.ok = false;
        iccDescriptions = CosNewNull();
        iccCacheActive = false;
        END_HANDLER
    } catch (...) {
        if (checked.getInfo())
            checked.getInfo()->addMessage(kInfoError, 3, "PreflightMaker::report", kInfoMergeEqual);
        run.ok = false;
        iccDescriptions = CosNewNull();
        iccCacheActive = false;
    }
    // 40. Clean-up in every case.
    checked.setPressConversion(nullptr);
    dropWriter();
    dropFontSets();
    releaseContentPass();
    return run.ok;
}

void PreflightMaker::prepareRun(Run& run, ColorBookLookup lookup, void* lookupData) {
    PDFTool& checked = run.checked;
    // The report's inks: RGB and Lab colours on the plates the press prints them on.
    if (!press)
        press = makeListPress(checked.getTempFolder().osPath().c_str());
    checked.setPressConversion(press.get());
    // 2. The shared content buffer.
    reserveContentBuffer(kContentBufferBytes);

    // 5. Preparation.
    iccDescriptions = CosNewDict(checked.getCosDoc(), false, 10);
    // Goes with the dictionary created just above: the flag is on only while that dictionary
    // belongs to the document being checked.
    iccCacheActive = true;
    applyProfileSettings();
    resetAnalysis();
    const int pages = checked.numPages();
    run.pages = pages;
    // A first value for every kind of document; documents that are not PDF/VT replace it further
    // down.
    countedPages = pages;

    // 6. Other tools' views come off the pages.
    if (pages > 0) {
        // The views are removed in every run, with or without fix-ups, and before any check reads
        // a page, so that the checks meet the real content and images.
        if (checked.isWireFrame())
            checked.removeWireFrame(0, pages - 1, PageViews::Kept);
        if (checked.hasLowResView()) {
            int32_t restored = 0;
            checked.restoreHighResImages(0, pages - 1, &restored, PageViews::Kept);
        }
    }

    // 7. PDF/VT records.
    const bool pdfvt = checked.isPDFVT();
    if (pdfvt)
        run.records = checked.readDPartTree();
    // A PDF/VT document whose tree cannot be read ends with no records and a count of 0, and is
    // then handled page by page like any other.
    run.recordCount = run.records ? run.records->countRecords() : 0;
    // With 12 records, a limit of 0 or 50 becomes 12 and a limit of 5 stays 5, so the record loops
    // can use it as their end without a further test.
    if (run.records && (run.recordLimit < 1 || run.recordLimit > run.recordCount))
        run.recordLimit = run.recordCount;
    if (!pdfvt)
        countedPages = checked.countSeparatedDocPages(PDFTool::PlateSet::Declared);

    // 8. Per-page state and the document ink table.
    allocPageState(pages, run.contentWalk ? kPDFXAll : 0);
    // The state for the pages has to exist by now. Without records the limit is passed as 0,
    // whatever the caller asked for.
    buildDocumentInkTable(&checked, run.records.get(), run.records ? run.recordLimit : 0, lookup,
                          lookupData);
    readOutputProfileFingerprint(checked);

    // 9. Pages get their own resources: a change of the document, so only in fix runs.
    run.modifiable = checked.checkPermissions({.modify = true});
    // With shared resources, a fix made for one page would show on the others as well. Documents
    // with records are left out; the content checks on their pages run with fix-ups off.
    if (run.modifiable && run.fix && !run.records && pages > 0)
        run.ok = checked.makeResourcesUnique(0, pages - 1);

    // 10. The run's findings.
    newStore(pages);

    // 11. The report writer.
    if (run.ok && run.reportDoc) {
        // A writer that cannot be set up makes the run fail: the page loops are not entered and no
        // report is written.
        run.ok = setupWriter(*run.reportDoc, run.icons.c_str(), run.cjkFonts.c_str(),
                             run.background.c_str());
        // Messages collected on the document up to here, those of the set-up included, are
        // dropped, so what remains at the end comes from the checks.
        if (checked.getInfo())
            checked.getInfo()->clear();
    }

    // 12. The document's fonts.
    collectDocumentFonts(checked, run.records.get(), run.recordLimit);
}

// 15. Page geometry checks.
void PreflightMaker::checkRunPageGeometry(Run& run) {
    PDFTool& checked = run.checked;
    bool& ok = run.ok;
    bool& aborted = run.aborted;
    const int pages = run.pages;
    // One page with all its checks. Annotations marked "KRVS:Rep" come off first, in runs without
    // fix-ups too, so the page is judged without them.
    auto geometry = [&](int page, bool pageFix) {
        checked.removeAnnots(page, "KRVS:Rep");
        ok = checkPageGeometry(checked, page, pageFix ? FixUps::Applied : FixUps::Off, run.scratch,
                               PageChecks::On) &&
             ok;
        aborted = aborted || isAborted(run.abort);
    };
    if (!run.records) {
        for (int i = 0; i < pages && ok && !aborted; ++i) {
            const bool selected = !run.pageMask || run.pageMask[i];
            if (selected) {
                geometry(i, run.modifiable && run.fix);
            } else {
                // Unselected pages are still visited, with checks and fix-ups off, because later
                // steps read state for every page, such as the PDF/X flags that judgeRunPDFX
                // combines.
                ok = checkPageGeometry(checked, i, FixUps::Off, run.scratch, PageChecks::Off) && ok;
                aborted = isAborted(run.abort);
            }
        }
    } else {
        const bool pageFix = run.modifiable && run.fix;
        for (int r = 0; r < run.recordLimit && ok && !aborted; ++r)
            run.forRecordPages(r, [&](int32_t p) {
                // forRecordPages cannot be left early, so the function passed to it tests both
                // flags itself and lets the rest of the record go by.
                if (ok && !aborted)
                    geometry(p, pageFix);
            });
        // Fix-ups reach the whole document, not only the records looked at.
        if (fixCount > 0 && !aborted)
            for (int r = run.recordLimit; r < run.recordCount && ok && !aborted; ++r)
                run.forRecordPages(r, [&](int32_t p) {
                    // Reached only if a fix was counted. With 100 records and a limit of 10, one
                    // fix in records 0 to 9 sends records 10 to 99 through the same pass, which
                    // keeps the document consistent.
                    if (ok && !aborted)
                        geometry(p, pageFix);
                });
    }
    run.steps.advance(10);
}

// Walks the content of the pages, in page order or record by record, and then settles the findings
// that depend on a later pass over the resources. Runs that need no content skip the walk and
// leave contentWalked_ false.
void PreflightMaker::checkRunPageContent(Run& run) {
    PDFTool& checked = run.checked;
    bool& ok = run.ok;
    bool& aborted = run.aborted;
    const int pages = run.pages;
    // 17. Page content checks.
    transfersApplied_.assign(static_cast<size_t>(pages), 0);
    if (run.contentWalk) {
        if (!run.records) {
            for (int i = 0; i < pages && ok && !aborted; ++i) {
                const bool selected = !run.pageMask || run.pageMask[i];
                // Content is changed only on a selected page, in a fix run, with permission to
                // modify, and when no trap contents are saved for the page.
                const bool pageFix =
                    run.modifiable && run.fix && selected && !checked.hasSavedTrapContents(i);
                // The result can simply be assigned, since the loop is entered only while ok is
                // true. Unselected pages are walked too, with their checks off.
                ok = checkPageContent(checked, i, pageFix ? FixUps::Applied : FixUps::Off,
                                      run.scratch, selected ? PageChecks::On : PageChecks::Off);
                aborted = isAborted(run.abort);
                run.steps.atStep(i + 1, pages);
            }
            // The page checks may already have recorded a finding as fixed that only
            // applyResourceFixes carries out. If that pass does not run, because of a failure, an
            // abort or a run without fix-ups, those findings go back to their configured severity.
            if (ok && !aborted && run.modifiable && run.fix)
                applyResourceFixes(checked, run.pageMask);
            else
                keepUnappliedFixSeverities();
        } else {
            for (int r = 0; r < run.recordLimit && ok && !aborted; ++r) {
                run.forRecordPages(r, [&](int32_t p) {
                    if (ok && !aborted) {
                        // Record pages are checked without fix-ups, so neither the resource pass
                        // nor the correction of severities follows this branch.
                        ok = checkPageContent(checked, p, FixUps::Off, run.scratch, PageChecks::On);
                        aborted = isAborted(run.abort);
                    }
                });
                run.steps.atStep(r + 1, run.recordLimit);
            }
        }
        contentWalked_ = true;
    }

    // 18. The marks of the fonts this run embedded are spent: a later run judges them as
    // any embedded font.
    if (ok && documentFonts_)
        for (int i = 0; i < documentFonts_->count(); ++i)
            if (PDFFont* font = documentFonts_->font(i); font->isMarkedEmbedded())
                font->markEmbedded(false);
}

// 19. Inks of the pages.
void PreflightMaker::collectRunPageInks(Run& run) {
    PDFTool& checked = run.checked;
    bool& ok = run.ok;
    bool& aborted = run.aborted;
    const int pages = run.pages;
    // When every page is a separation there are no composite inks to collect, and the report
    // leaves out its ink part on the same condition. A document without pages, 0 equal to 0, also
    // returns here.
    if (separatedPageCount == pages)
        return;
    if (!run.contentWalk) {
        // The per-page arrays have one slot more than there are pages. The slot at index pages
        // holds the values of the whole document.
        if (!pageInks[static_cast<size_t>(pages)])
            pageInks[static_cast<size_t>(pages)] = std::make_unique<SColTable>(20);
        // Reads the inks of one page and adds them to the document's table. A slot that is already
        // filled is skipped, so a page that belongs to two records is read and merged once.
        auto pageTable = [&](int p) {
            std::unique_ptr<SColTable>& slot = pageInks[static_cast<size_t>(p)];
            if (slot)
                return;
            slot = std::make_unique<SColTable>(20);
            ok = checked.getUsedColors(slot.get(), p, p) && ok;
            pageInks[static_cast<size_t>(pages)]->merge(*slot, SColTable::Merged::All);
        };
        if (!run.records) {
            for (int i = 0; i < pages && ok && !aborted; ++i) {
                pageTable(i);
                aborted = isAborted(run.abort);
                run.steps.atStep(i + 1, pages);
            }
        } else {
            for (int r = 0; r < run.recordLimit && ok && !aborted; ++r) {
                run.forRecordPages(r, [&](int32_t p) { pageTable(p); });
                aborted = isAborted(run.abort);
                run.steps.atStep(r + 1, run.recordLimit);
            }
        }
        if (ok && !aborted)
            for (int s = 0; s <= pages; ++s) {
                SColTable* table = pageInks[static_cast<size_t>(s)].get();
                if (!table)
                    continue;
                // The process plates must be noted before removeProcessColors takes their names
                // out of the table; in the other order each of the four flags would be 0.
                for (int plate = 0; plate < 4; ++plate)
                    inkedPlates[static_cast<size_t>(s)][static_cast<size_t>(plate)] =
                        table->contains(kRunProcessNames[plate]) ? 1 : 0;
                table->removeProcessColors();
            }
    } else {
        // After a content walk the inks come from the colour spaces it collected, so the pages are
        // not read again. A slot without colour spaces stays null, which is why later code tests
        // each table.
        for (int s = 0; s <= pages; ++s) {
            PDFCSpaceSet* spaces = colorSpaceSets[static_cast<size_t>(s)].get();
            if (!pageInks[static_cast<size_t>(s)] && spaces && spaces->count() > 0)
                pageInks[static_cast<size_t>(s)] = std::make_unique<SColTable>(
                    *spaces,
                    SColTable::FromSpaces{.processOutput = false, .includeProcessNames = false});
        }
    }
    // Brings the settings of the document's ink table into the page tables, so that an ink has the
    // same values and type wherever the report lists it.
    if (documentInks && documentInks->getCount() > 0 && ok && !aborted)
        for (auto& table : pageInks)
            if (table && table->getCount() > 0)
                table->takeSettings(*documentInks, {.values = true, .typeAndPurpose = true});
}

void PreflightMaker::judgeRunPDFX(Run& run) {
    PDFTool& checked = run.checked;
    const int pages = run.pages;
    // 20. PDF/X: the document meets what every page meets. The identification is the
    // document's own: it changes only in fix runs, and only a run that looked at the
    // content can judge that it must go.
    int levels = pdfxFlags[static_cast<size_t>(pages)];
    // Intersects the sets: if the document allows 1a, 3 and 4, one page 3 and 4, and another only
    // 4, the result is 4. One page with an empty set makes the result 0 and ends the loop.
    for (int i = 0; i < pages && levels != 0; ++i)
        levels &= pdfxFlags[static_cast<size_t>(i)];
    if (run.modifiable && run.fix) {
        if (levels == 0) {
            if (contentWalked_)
                checked.removePDFXVersion();
        } else {
            checked.makePDFX(levels);
        }
    }

    // 21. Levels per page and the document's version.
    char* version = work + 64;
    // version lies inside work, 64 bytes from its start. It is emptied before the call and again
    // if the call fails, so "no version" is always the empty string.
    version[0] = 0;
    if (!checked.getPDFXVersion(version))
        version[0] = 0;
    // From here on a slot holds one level and no longer a set, so the intersection above has to be
    // finished first. The document's slot follows its version string, not the intersection.
    for (int i = 0; i < pages; ++i)
        pdfxFlags[static_cast<size_t>(i)] = singlePDFXLevel(pdfxFlags[static_cast<size_t>(i)]);
    pdfxFlags[static_cast<size_t>(pages)] = pdfxLevelOfVersion(version);

    // 22. The required PDF/X version.
    const CheckItem& required = item(kGroupPDFX, Check::XVersion);
    if (required.severity != kSevIgnore && required.hasValues()) {
        const int want = required.getInt(0);
        const char* wanted = want == 2 ? "PDF/X-1a:2003" : want == 1 ? "PDF/X-3:2003" : "PDF/X-4";
        // A stricter version satisfies a looser demand: if X-4 is wanted, X-1a, X-3 and X-4 pass;
        // if X-3 is wanted, X-1a and X-3 pass; if X-1a is wanted, only X-1a does. A document
        // without a version fails each of them.
        const bool passes =
            version[0] &&
            (std::strcmp(version, wanted) == 0 || std::strcmp(version, "PDF/X-1a:2003") == 0 ||
             (want != 1 && want != 2 && std::strcmp(version, "PDF/X-3:2003") == 0));
        if (!passes)
            addDocumentMessage(run.scratch, kGroupPDFX, Check::XVersion, required.severity,
                               format("IDS_PDFR_PDFX_VERSION", {wanted}));
    }
}

// Returns how many names were changed in the document's table, for the ink list of the report. Its
// steps build on each other: escape, sort, normalise, then check the spot colours.
int PreflightMaker::checkRunInkNames(Run& run) {
    const int pages = run.pages;
    // 24. Spot names that are not ASCII get escaped names, on the pages too.
    SColTable* docTable = pageInks[static_cast<size_t>(pages)].get();
    const CheckItem& ascii = item(kGroupColor, Check::CASCII);
    if (run.modifiable && run.fix && ascii.severity != kSevIgnore && ascii.action != kActNone &&
        docTable && docTable->escapeNonAsciiNames() > 0) {
        int mapped = 0;
        // The document is recoloured first, by the aliases that escaping left in docTable. The
        // tables take over the new names only if that succeeded, so the report shows names the
        // document really has.
        if (pages > 0 && run.checked.mapSpotColors(*docTable, &mapped, 0, pages - 1)) {
            for (int s = 0; s < pages; ++s)
                if (SColTable* t = pageInks[static_cast<size_t>(s)].get())
                    if (t->escapeNonAsciiNames() > 0)
                        t->applyAliases();
            docTable->applyAliases();
        }
    }

    // 25., 26. Sorted tables; the document's names normalised, then its spot checks.
    for (auto& table : pageInks)
        if (table)
            table->sort();
    int nameChanges = 0;
    if (docTable) {
        // Paper suffixes are unified only while the check for old names is active; two-letter
        // suffixes are unified in every run.
        const bool oldNames = item(kGroupColor, Check::CPANOld).severity != kSevIgnore;
        nameChanges =
            docTable->normalizeNames({.paperSuffixes = oldNames, .twoLetterSuffixes = true}) +
            docTable->convertMacRomanNames();
        checkDocumentSpots(run.scratch);
    }
    return nameChanges;
}

// Writes the report from the first page to the last. After the first failure ok keeps the
// remaining parts from being written, but the method does not return, because the findings must
// still be stored in the checked document.
void PreflightMaker::writeRunReport(Run& run, int nameChanges, bool uniform) {
    PDFTool& checked = run.checked;
    bool& ok = run.ok;
    std::string path;
    checked.getPathText(path);
    setReportDate();
    ok = beginPage();
    ok = ok && profile_.writeToDocument(*run.reportDoc);
    if (ok && run.job)
        ok = writeJobData(*run.job);
    writeRunOverview(run, path);
    writeRunResult(run);
    writeRunAdditionalInfo(run, nameChanges, uniform);
    // 33. The last page.
    ok = ok && writer()->finishPage();
    if (ok && run.reportDoc) {
        // A report is written once, so its CJK fonts can be cut to what it shows.
        writer()->embedShownCJKFonts();
        embedStandardReportFonts(*run.reportDoc);
    }
    // 34. Status.
    if (ok)
        writeStatus(store_->countSeverity(kSevError) > 0     ? "Preflight-Error"
                    : store_->countSeverity(kSevWarning) > 0 ? "Preflight-Warning"
                                                             : "Preflight-OK");
    // 35. The findings travel with the checked document, also after a failed page.
    store_->writeToDocument(checked, run.records ? nullptr : run.pageMask);
    // 36. Notes.
    if (ok && profile_.maxAnnots > 0 && run.modifiable)
        store_->addNotes(checked, profile_.maxAnnots, nullptr, nullptr);
}

// 30. Overview.
void PreflightMaker::writeRunOverview(Run& run, const std::string& path) {
    PDFTool& checked = run.checked;
    PDFTool* reportDoc = run.reportDoc;
    bool& ok = run.ok;
    ok = ok && writeHeading(text("IDS_PDFR_OVERVIEW").c_str(), 14) && setBodyFont(fontSize);
    // The page count shown is countedPages, which for separated documents can differ from the
    // number of physical pages used as an index elsewhere.
    ok = ok && writeDocumentInfo(checked, countedPages, path.c_str(), InfoLines::Written,
                                 InfoLines::Written, run.records.get(), run.pageMask);
    if (ok) {
        // Taken after the document info has been written, so the thumbnail is placed by the line
        // where that block ended. At a font size of 10 and a cursor at 500 the value is 512.5.
        thumbnailBottom = writer()->cursorY() + 1.25 * fontSize;
        placeThumbnail(checked, *reportDoc);
    }
    ok = ok && writeBoxSizes(checked, run.pages, "MediaBox", "IDS_PDFR_MEDIASIZE");
    ok = ok && writeBoxSizes(checked, run.pages, "TrimBox", "IDS_PDFR_TRIMSIZE");
    ok = ok && writer()->newLine();
    if (ok && !path.empty())
        reportDoc->setInformerFile(FilePath(path.c_str()), PDFTool::ReportLinks::Left);
}

// 31. Result.
void PreflightMaker::writeRunResult(Run& run) {
    bool& ok = run.ok;
    ok = ok && setHeadingFont(12);
    ok =
        ok && writeLine(text("IDS_PDFR_RESULT_HEADER").c_str(), kMarkNone, nullptr, 5, 90, nullptr);
    ok = ok && setBodyFont(fontSize);
    ok = ok && writeLine(text("IDS_PDFR_NUM_ERROR").c_str(), kMarkError, nullptr, 9, 90, nullptr);
    ok = ok &&
         writeLine(text("IDS_PDFR_NUM_WARNING").c_str(), kMarkWarning, nullptr, 13, 90, nullptr);
    ok = ok && writeLine(text("IDS_PDFR_NUM_FIXED").c_str(), kMarkFixed, nullptr, 17, 90, nullptr);
    ok = ok && writeLine(text("IDS_PDFR_NUM_INFO").c_str(), kMarkInfo, nullptr, -1, 90, nullptr);
    // This order and the names below belong together by index; a group added or moved in one has
    // to change in the other as well.
    static const int kGroupOrder[7] = {kGroupDocument, kGroupPDFX,  kGroupPage,   kGroupColor,
                                       kGroupFont,     kGroupImage, kGroupContent};
    static const char* const kGroupNames[7] = {"IDS_PDFR_NAME_DOCUMENT", "IDS_PDFR_NAME_PDFX",
                                               "IDS_PDFR_NAME_PAGES",    "IDS_PDFR_NAME_COLORS",
                                               "IDS_PDFR_NAME_FONTS",    "IDS_PDFR_NAME_IMAGES",
                                               "IDS_PDFR_NAME_CONTENT"};
    // Four numbers per group, starting at zero. The same row goes to writeGroupSummary and later
    // to writeGroupDetails, so the summaries of all groups come before the first details.
    double rows[7][4] = {};
    for (int g = 0; g < 7 && ok; ++g)
        ok = writeGroupSummary(kGroupOrder[g], kGroupNames[g], rows[g]);
    ok = ok && writer()->newLine();
    for (int g = 0; g < 7 && ok; ++g)
        ok =
            writeGroupDetails(kGroupOrder[g], kGroupNames[g], *run.reportDoc, run.checked, rows[g]);
}

// 32. Additional information.
void PreflightMaker::writeRunAdditionalInfo(Run& run, int nameChanges, bool uniform) {
    PDFTool& checked = run.checked;
    bool& ok = run.ok;
    const int pages = run.pages;
    const uint16_t flags = profile_.reportFlags;
    // If none of the summary flags is set the whole section is left out, its heading included, and
    // ok stays as it was.
    if (!ok || !(flags & PreflightProfile::kFlagsSummary))
        return;
    // With fewer than four lines left the section starts on a new page, so its heading does not
    // stand alone at the foot of the old one.
    ok = linesLeft() < 4 ? beginPage() : writer()->newLine();
    ok = ok && writeHeading(text("IDS_PDFR_ADDITIONAL_INFO").c_str(), 14) && setBodyFont(fontSize);
    if (ok && (flags & PreflightProfile::kFlagSetName) && !profile_.name().empty()) {
        const std::string name = reportTextOf(utf16ToWide(profile_.name()));
        ok = writeLine(format("IDS_PDFR_PARANAME", {name.c_str()}), kMarkNone, nullptr, -1, 90,
                       nullptr);
    }
    if (ok && (flags & PreflightProfile::kFlagSeparations) && separatedPageCount > 0) {
        int total = 0;
        ok = writeSeparatedDocuments(checked, pages, total,
                                     severityOrZero(item(kGroupPage, Check::PSeparated).severity),
                                     LineBefore::Blank);
    }
    if (ok && separatedPageCount != pages) {
        if (flags & PreflightProfile::kFlagSeparations) {
            ok = writeInks(inkedPlates[static_cast<size_t>(pages)].data(),
                           pageInks[static_cast<size_t>(pages)].get(), nameChanges);
            // Colours are listed page by page only if checkUniformColors found a difference;
            // otherwise the document's list above already says the same for each page.
            if (ok && !uniform)
                ok = writePageColours(inkedPlates, pageInks, pages, run.records.get());
        }
        if (ok && (flags & PreflightProfile::kFlagColors) &&
            colorSpaceSets[static_cast<size_t>(pages)])
            writeColourSpaces(*colorSpaceSets[static_cast<size_t>(pages)]);
    }
    if (ok && (flags & PreflightProfile::kFlagInkCov) && !coverage.empty())
        writeInkCoverage(*run.reportDoc);
    // The font list is read from documentFonts_ here, so report may drop the font sets only after
    // the pages are written.
    if (ok && (flags & PreflightProfile::kFlagFonts) && documentFonts_ &&
        documentFonts_->count() > 0)
        writeFonts(*documentFonts_);
    if (ok && (flags & PreflightProfile::kFlagHalftone))
        ok = writeScreening(
            checked, pages, severityOrZero(item(kGroupContent, Check::OKRVSHT).severity),
            severityOrZero(item(kGroupContent, Check::OPDFXHT).severity),
            severityOrZero(item(kGroupContent, Check::ONonPDFXHT).severity), run.records.get());
}

// Compares the inks of each page with those of one reference and records a finding if they differ.
// The result also decides whether the report lists colours page by page, so the comparison is made
// even when the check itself is ignored.
bool PreflightMaker::checkUniformColors(ReportMessage& scratch, DPartNode* records,
                                        int recordCount, const uint8_t* selection) {
    const int pages = pageCount_;
    if (pages < 2)
        return true;
    const CheckItem& uniform = item(kGroupColor, Check::CUniform);
    // With fewer than three values configured every kind of ink is compared; otherwise the three
    // values switch normal, transparent and dieline inks one by one.
    const bool allKinds = uniform.count() < 3;
    const bool normal = allKinds || uniform.getInt(0) != 0;
    const bool transparent = allKinds || uniform.getInt(1) != 0;
    const bool dieline = allKinds || uniform.getInt(2) != 0;
    const bool platesCount = normal;

    // The reference: the document with records, else the first selected page.
    int reference = pages;
    // With records each page is measured against the whole document, slot pages. Otherwise the
    // first selected page serves: a selection of 0, 1, 1 gives page 1. If nothing is selected
    // there is nothing to compare and the result is true.
    if (!records) {
        reference = 0;
        if (selection) {
            reference = -1;
            for (int i = 0; i < pages && reference < 0; ++i)
                if (selection[i])
                    reference = i;
            if (reference < 0)
                return true;
        }
    }
    const SColTable* refTable = pageInks[static_cast<size_t>(reference)].get();
    const auto& refPlates = inkedPlates[static_cast<size_t>(reference)];
    // A missing table counts as 0 inks, so it equals a table without an ink of the wanted kinds.
    auto countKinds = [&](const SColTable* t) {
        return t ? t->countMatching(normal, normal, transparent, dieline) : 0;
    };
    bool same = true, sameOutputs = true;
    std::vector<int32_t> compared;
    if (records) {
        compared = recordPages(records, recordCount);
    } else {
        for (int i = 0; i < pages; ++i)
            if (i != reference)
                compared.push_back(i);
    }
    for (int32_t p : compared) {
        if (p < 0 || p >= pages)
            continue;
        const bool inSelection = !selection || selection[p];
        const SColTable* table = pageInks[static_cast<size_t>(p)].get();
        bool pageSame = true;
        // Pages with different process plates are already unequal, and the spot inks are then not
        // compared.
        if (platesCount && inSelection && inkedPlates[static_cast<size_t>(p)] != refPlates)
            pageSame = false;
        if (inSelection && pageSame) {
            if (allKinds) {
                const int a = table ? table->getCount() : 0, b = refTable ? refTable->getCount() : 0;
                pageSame = a == b;
                // Equal counts above 0 mean that both tables exist, so they can be used here.
                // Different outputs clear only sameOutputs: the method then returns false but adds
                // no finding.
                if (pageSame && a > 0 && !table->hasSameOutputs(*refTable))
                    sameOutputs = false;
            } else {
                const int a = countKinds(table), b = countKinds(refTable);
                // A count of 0 on both sides is accepted before the tables are touched, which
                // matters because either may be null.
                pageSame = a == b && (a == 0 || table->hasSameMatching(*refTable, normal, normal,
                                                                       transparent, dieline));
            }
        }
        if (!pageSame)
            same = false;
    }
    if (!same && uniform.severity != kSevIgnore)
        addDocumentMessage(scratch, kGroupColor, Check::CUniform, uniform.severity,
                           text("IDS_PDFR_COLOR_NOT_UNIFORM").c_str());
    return same && (!allKinds || sameOutputs);
}

void PreflightMaker::collectDocumentFonts(PDFTool& doc, DPartNode* records, int recordCount) {
    // The old sets go first and together: glyphFonts_ is built on the pointer to documentFonts_,
    // so replacing that set alone would leave it with a pointer to a deleted object.
    dropFontSets();
    documentFonts_ = std::make_unique<PDFFontSet>(20);
    auto readPage = [&](int32_t p) {
        // recordPages does not check the page numbers of the records, so it is done here.
        if (p < 0 || p >= doc.numPages())
            return;
        doc.hostFrame([&] {
            PageHolder holder(doc.getPDDoc(), p);
            documentFonts_->readPage(holder.get(), {});
        });
    };
    if (records) {
        for (int32_t p : recordPages(records, recordCount))
            readPage(p);
    } else {
        // Pre-separated pages show the fonts of their set once.
        std::vector<uint8_t> seen(static_cast<size_t>(std::max(doc.numPages(), 0)), 0);
        std::vector<int32_t> set(seen.size() + 1);
        for (int32_t p = 0; p < doc.numPages(); ++p) {
            if (seen[static_cast<size_t>(p)])
                continue;
            readPage(p);
            // If pages 0 to 3 are the four plates of one page, page 0 is read and marks 0 to 3 as
            // seen, and the next page read is 4.
            if (doc.isSeparatedPage(p)) {
                const int n = doc.getSeparationPages(p, set.data(), PDFTool::PlateSet::Declared);
                for (int i = 0; i < n; ++i)
                    if (set[static_cast<size_t>(i)] >= 0 &&
                        set[static_cast<size_t>(i)] < static_cast<int32_t>(seen.size()))
                        seen[static_cast<size_t>(set[static_cast<size_t>(i)])] = 1;
            }
        }
    }
    // The font checks for which the fonts themselves are loaded. If all of them are ignored, or
    // the document has no fonts, the method ends before the loading.
    static const int kGlyphChecks[] = {Check::FEmbed,   Check::FUniqueID, Check::FNotdef,
                                       Check::FMultiGlyph, Check::FBadGlyph, Check::FNameIs,
                                       Check::FEmpty,   Check::FType3Gra, Check::FType3Bmp};
    bool wanted = false;
    for (int check : kGlyphChecks)
        wanted = wanted || item(kGroupFont, check).severity != kSevIgnore;
    if (!wanted || documentFonts_->count() == 0)
        return;
    // What the programs' loading says is not the report's business.
    AnyInfo discarded;
    doc.hostFrame([&] {
        glyphFonts_ = new ObjFontSet(documentFonts_.get(), &discarded,
                                     doc.getResourceFolder().osPath().c_str(), MissingFonts::Silent,
                                     UnusableFonts::Silent);
    });
}


// Changes findings recorded as fixed back to the severity of the profile. This also decides the
// status: a PostScript finding configured as an error and left as fixed would let the report say
// "Preflight-OK".
void PreflightMaker::keepUnappliedFixSeverities() {
    // The object checks call these fixed ahead of the document pass that applies them; a
    // pass that did not run leaves them at their configured severity.
    static const int kDeferred[][2] = {{kGroupContent, Check::OTransfer},
                                       {kGroupContent, Check::OPS},
                                       {kGroupContent, Check::ONonPDFXHT},
                                       {kGroupContent, Check::OPDFXHT},
                                       {kGroupContent, Check::OKRVSHT},
                                       {kGroupContent, Check::OSmoothness},
                                       {kGroupPDFX, Check::XFilter},
                                       {kGroupImage, Check::IIndex}};
    if (!store_)
        return;
    for (int p = 0; p < store_->pageCount(); ++p)
        for (const auto& c : kDeferred) {
            const int severity = item(c[0], c[1]).severity;
            // Transfer functions are the exception: transfersApplied_ tells for each page whether
            // they were really applied, and such a finding stays fixed. The size is tested first
            // because the vector may be shorter than the store's page count.
            const bool applied = c[1] == Check::OTransfer && c[0] == kGroupContent &&
                                 static_cast<size_t>(p) < transfersApplied_.size() &&
                                 transfersApplied_[static_cast<size_t>(p)];
            // Where the profile itself asks for the severity fixed, old and new value are the same
            // and there is nothing to change.
            if (severity != kSevFixed && !applied)
                store_->objectList(p).changeSeverity(c[0], c[1], kSevFixed, severity,
                                                     profile_.maxDetails);
        }
}
