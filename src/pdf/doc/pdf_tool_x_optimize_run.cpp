// PDFToolX: image resampling through the registered engine, and the optimise run.
#include <algorithm>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "pdf/doc/image_resampling.h"
#include "pdf/doc/optimize_para.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_x.h"

namespace {

// Set by setImageResampler and read on each resampling call. It is never deleted here, so whoever
// registers an engine must keep it alive for as long as it stays registered. While it is null,
// PDFToolX::resampleImages fails with an error message.
ImageResampler* g_resampler = nullptr;

// Step codes of the optimise run.
enum : int32_t {
    // These values go unchanged to the caller's step callback. Neither their numeric order nor
    // their order here is the order of the run: the removals (100109, 100107, 100106, 100105,
    // 100108) are announced first, then the big steps 100101, 100100, 100104, 100103, 100102.
    kStepContent = 100101,
    kStepImages = 100100,
    kStepText = 100104,
    kStepBitmaps = 100103,
    kStepRestrict = 100102,
    kStepComments = 100105,
    kStepThumbnails = 100106,
    kStepAlternates = 100107,
    kStepPrivate = 100108,
    kStepIntent = 100109,
};

// Mode 0 switches resampling off for the class, while target and threshold are passed on
// regardless. With filter 5, refilter gives compression 5 whether or not the class is resampled,
// resample alone gives 3, and neither gives 0.
ImageClassSettings classOf(bool resample, bool refilter, int32_t mode, double reso, double thresh,
                           int32_t filter, int32_t quality) {
    ImageClassSettings c;
    c.mode = resample ? mode : 0;
    c.target = reso;
    c.threshold = thresh;
    // Resampled images without their own filter are written unfiltered; the others keep theirs.
    c.compression = refilter ? filter : resample ? 3 : 0;
    c.quality = quality;
    return c;
}

// One optimise run over a page range: the removals first, then the big steps, each with its
// share of what remains of the progress span.
class OptimizeRun {
public:
    // The parameters are kept by reference, so they must outlive the run. The members initialise
    // in declaration order, and info_ needs tool_ before it.
    OptimizeRun(PDFToolX& tool, int32_t first, int32_t last, const OptimizePara& para,
                AnyProgress* progress, AnyAbort* abort, DPartNode* tree, OptimizeStepCallback step,
                void* data)
        : tool_(tool), info_(tool.getInfo()), first_(first), last_(last), para_(para),
          progress_(progress), abort_(abort), tree_(tree), step_(step), data_(data) {
        ok_ = clean();
        anyImages_ = para.colorResample || para.colorRefilter || para.grayResample ||
                     para.grayRefilter || para.bitmapResample || para.bitmapRefilter;
        // A page tree rules out the four steps whose calls take only a page range. Image
        // resampling accepts the tree, so anyImages_ does not depend on it.
        contentStep_ = !tree && (para.removeInvisible || para.removeOutside || para.clipObjects);
        textStep_ = !tree && (para.textType1 || para.textTrueType || para.textOpenType);
        bitmapStep_ = !tree && para.convertOn;
        restrictStep_ = !tree && para.shrinkOn;
        // This must count exactly the conditions that runBigSteps passes to bigStep, because the
        // progress shares are computed by dividing by it.
        n_ = int32_t(contentStep_) + int32_t(anyImages_) + int32_t(textStep_) +
             int32_t(bitmapStep_) + int32_t(restrictStep_);
        begin_ = progress ? progress->spanBegin : 0;
        end_ = progress ? progress->spanEnd : 100;
    }

    bool ok() const { return ok_; }
    // Asked by optimize before anything changes. A run made of removals alone answers false and
    // skips the check of the pages.
    bool readsContent() const {
        return contentStep_ || anyImages_ || textStep_ || bitmapStep_ || restrictStep_;
    }
    void runRemovals();
    void runBigSteps();
    // Progress goes to the end of the span even when steps were skipped or failed. An abort
    // noticed between big steps leaves ok_ as it was, so it does not by itself make the result
    // false.
    bool finish() {
        if (progress_)
            progress_->setProgress(int32_t(end_));
        return ok_ && clean();
    }

private:
    // Without an info object no error can be seen, and the run counts as sound.
    bool clean() const { return !info_ || !info_->hasErrors(); }
    void announce(int32_t code) const {
        if (step_)
            step_(code, data_);
    }
    void removeComments();
    template <class Run>
    void bigStep(bool condition, int32_t code, Run&& run);
    bool rewriteContents();
    bool resampleImages();
    bool rasterizeSmallFills();
    bool thinDarkObjects();
    // The inks of the pages with the process colours, for the density tests.
    bool inkTable(SColTable& inks) {
        inks.addProcessColors();
        return tool_.fillColorTable(&inks, first_, last_, InkOutput::Own);
    }
    // Progress of a per-page step: its share of the span in proportion to the pages done.
    void reportPages(int32_t page) const {
        // The span read here is the one bigStep narrowed to the current step. For a span of 20 to
        // 60 and pages 5 to 8, finishing page 6 reports 20 + 40 * 2 / 4 = 40. The max keeps the
        // divisor from being zero on an empty range.
        if (progress_)
            progress_->setProgress(progress_->spanBegin +
                                   (progress_->spanEnd - progress_->spanBegin) *
                                       (page - first_ + 1) / std::max(1, last_ - first_ + 1));
    }

    PDFToolX& tool_;
    AnyInfo* info_;
    const int32_t first_, last_;
    const OptimizePara& para_;
    AnyProgress* progress_;
    AnyAbort* abort_;
    DPartNode* tree_;
    OptimizeStepCallback step_;
    void* data_;
    bool ok_ = false;
    bool anyImages_ = false, contentStep_ = false, textStep_ = false, bitmapStep_ = false,
         restrictStep_ = false;
    int32_t n_ = 0; // the big steps still to run
    // Kept as doubles so that fractional shares add up without drift; they are cut to integers
    // only when handed to the progress object.
    double begin_ = 0, end_ = 100;
};

// The quick removals; when one ran, the big steps start a twentieth into the span.
void OptimizeRun::runRemovals() {
    bool done = false;
    // A document without output intents neither announces the step nor counts as a removal for the
    // progress below.
    if (para_.removeOutputIntent && tool_.hasOutputIntents()) {
        announce(kStepIntent);
        tool_.removeOutputIntents();
        done = true;
        ok_ = clean();
    }
    if (ok_ && para_.removeAlternateImages) {
        announce(kStepAlternates);
        ok_ = tool_.removeViewAlternates(first_, last_, nullptr);
        done = true;
    }
    if (ok_ && para_.removeThumbnails) {
        announce(kStepThumbnails);
        ok_ = tool_.removeViewImages(first_, last_, {.images = true, .thumbnails = true});
        done = true;
    }
    if (para_.removeTovanexComments || para_.removeThirdPartyComments) {
        removeComments();
        done = true;
    }
    if (ok_ && para_.removePrivateData) {
        announce(kStepPrivate);
        tool_.removeDocMetadata(PDFTool::PieceInfo::Foreign);
        tool_.removeRecordPageMetadata(tree_, first_, last_, PDFTool::PieceInfo::Foreign);
        done = true;
        // The results of the two calls are not looked at, so a failure shows only through the info
        // object.
        ok_ = clean();
    }
    // With a span of 0 to 100 the big steps then share 5 to 100. When no big step is planned
    // nothing moves here, and finish takes the progress to the end.
    if (progress_ && n_ > 0 && done) {
        begin_ += (end_ - begin_) / 20;
        progress_->setProgress(int32_t(begin_));
    }
}

void OptimizeRun::removeComments() {
    announce(kStepComments);
    // Both kinds: every comment; ours only: "KRVS:"; the others only: "*".
    const char* prefix = para_.removeTovanexComments && para_.removeThirdPartyComments ? ""
                         : para_.removeTovanexComments                                 ? "KRVS:"
                                                                                       : "*";
    for (int32_t page = first_; page <= last_ && ok_; ++page) {
        tool_.removeRecordAnnots(tree_, page, prefix);
        ok_ = clean();
    }
}

// A big step runs while the run is sound and not aborted, in its share of the span.
template <class Run>
void OptimizeRun::bigStep(bool condition, int32_t code, Run&& run) {
    // Returning here leaves n_ and begin_ alone: a step whose condition is false was never
    // counted, and after a failure or an abort no later share matters.
    if (!condition || !ok_ || isAborted(abort_))
        return;
    announce(code);
    // With 5 to 100 left and two steps, the first gets 47.5 and reports within 5 to 52; the second
    // starts at 52.5 and takes all that remains, ending at 100.
    const double share = n_ > 1 ? (end_ - begin_) / n_ : end_ - begin_;
    if (progress_) {
        // The span has to be narrowed before the step runs, since the step scales its own progress
        // to it.
        progress_->spanBegin = int32_t(begin_);
        progress_->spanEnd = int32_t(begin_ + share);
    }
    const bool result = run();
    begin_ += share;
    --n_;
    if (progress_) {
        progress_->spanBegin = int32_t(begin_);
        progress_->spanEnd = int32_t(end_);
        progress_->setProgress(int32_t(begin_));
    }
    // A step may return true and still have logged errors, as the ones that always return true
    // rely on. Either sign of failure keeps the following big steps from starting.
    ok_ = result && clean();
}

void OptimizeRun::runBigSteps() {
    bigStep(contentStep_, kStepContent, [&] { return rewriteContents(); });
    bigStep(anyImages_, kStepImages, [&] { return resampleImages(); });
    bigStep(textStep_, kStepText, [&] {
        tool_.outlineText(first_, last_,
                          {.type1 = para_.textType1,
                           .trueType = para_.textTrueType,
                           .fontFile3 = para_.textOpenType},
                          abort_, progress_);
        return true;
    });
    bigStep(bitmapStep_, kStepBitmaps, [&] { return rasterizeSmallFills(); });
    bigStep(restrictStep_, kStepRestrict, [&] { return thinDarkObjects(); });
}

bool OptimizeRun::rewriteContents() {
    // Each rewrite asks whether other pages share the page's resources: one reading answers.
    PageReachRun reach(tool_);
    // The loop asks clean() and not ok_, because ok_ is updated only after the whole step has
    // returned.
    for (int32_t page = first_; page <= last_ && clean() && !isAborted(abort_); ++page) {
        double clip[4] = {}, out[4] = {};
        tool_.getPageBox(page, pageBoxName(para_.clipBox), clip);
        tool_.getPageBox(page, pageBoxName(para_.outBox), out);
        // The clip box takes effect only with clipObjects, while the bound is passed every time.
        // Both boxes are read per page, as pages may differ in size.
        tool_.rewritePageContents(page, {.keepColorants = para_.removeInvisible,
                                         .clipToBox = para_.removeOutside,
                                         .clip = para_.clipObjects ? clip : nullptr,
                                         .bound = out,
                                         .countAll = true,
                                         .keepClips = true});
        // The rewrite changed this page, so the shared record must read it again before it answers
        // for a later page.
        reach.pageDone(page);
        reportPages(page);
    }
    return true;
}

bool OptimizeRun::resampleImages() {
    const OptimizePara& para = para_;
    const ImageClassSettings c =
        classOf(para.colorResample, para.colorRefilter, para.colorMode, para.colorReso,
                para.colorThresh, para.colorFilter, para.colorQuality);
    const ImageClassSettings g =
        classOf(para.grayResample, para.grayRefilter, para.grayMode, para.grayReso, para.grayThresh,
                para.grayFilter, para.grayQuality);
    const ImageClassSettings b = classOf(para.bitmapResample, para.bitmapRefilter, para.bitmapMode,
                                         para.bitmapReso, para.bitmapThresh, para.bitmapFilter, 0);
    int32_t count = 0;
    // The modes come first, then target and threshold per class, then compression and quality.
    // Neighbouring arguments share a type, so a swapped pair would compile unnoticed. The count is
    // not used by the run.
    return tool_.resampleImages(tree_, first_, last_, PDFToolX::ResampleMode::Optimise, &count,
                                c.mode, g.mode, b.mode, c.target, c.threshold, g.target,
                                g.threshold, b.target, b.threshold, c.compression, c.quality,
                                g.compression, g.quality, b.compression, abort_, progress_);
}

bool OptimizeRun::rasterizeSmallFills() {
    SColTable inks(20);
    if (!inkTable(inks))
        return false;
    for (int32_t page = first_; page <= last_ && clean() && !isAborted(abort_); ++page) {
        tool_.rasterizeSmallFills(page, para_.convertDensity, &inks, para_.convertSize,
                                  para_.convertSize, para_.convertReso);
        reportPages(page);
    }
    return true;
}

bool OptimizeRun::thinDarkObjects() {
    SColTable inks(20);
    if (!inkTable(inks))
        return false;
    // The whole range goes in one call that gets the abort and progress objects itself, so there
    // is no page loop or reportPages here.
    tool_.thinDarkObjects(first_, last_, para_.shrinkWidth, para_.shrinkDensity, inks, abort_,
                          progress_);
    return true;
}

} // namespace

// A new engine replaces the former one, and null unregisters it.
void setImageResampler(ImageResampler* resampler) {
    g_resampler = resampler;
}

ImageResampler* imageResampler() {
    return g_resampler;
}

bool PDFToolX::resampleImages(DPartNode* tree, int32_t first, int32_t last, ResampleMode mode,
                              int32_t* count, int32_t colorMode, int32_t grayMode,
                              int32_t bitmapMode, double colorTarget, double colorThreshold,
                              double grayTarget, double grayThreshold, double bitmapTarget,
                              double bitmapThreshold, int32_t colorCompression,
                              int32_t colorQuality, int32_t grayCompression, int32_t grayQuality,
                              int32_t bitmapCompression, AnyAbort* abort, AnyProgress* progress) {
    // Cleared first, so that a caller who gets false for want of an engine still reads a defined
    // count.
    if (count)
        *count = 0;
    if (!g_resampler) {
        if (AnyInfo* info = getInfo())
            info->addMessage(kInfoError, 3, "PDFToolX::resampleImages: no image resampler",
                             kInfoMergeEqual);
        return false;
    }
    ResampleRequest r;
    r.tree = tree;
    r.first = first;
    r.last = last;
    r.view = mode == ResampleMode::View;
    r.color = {colorMode, colorTarget, colorThreshold, colorCompression, colorQuality};
    r.gray = {grayMode, grayTarget, grayThreshold, grayCompression, grayQuality};
    r.bitmap = {bitmapMode, bitmapTarget, bitmapThreshold, bitmapCompression, 0};
    r.abort = abort;
    r.progress = progress;
    // The engine counts into a local because the caller may pass no counter. The number is handed
    // back even when the engine reports failure.
    int32_t n = 0;
    const bool ok = g_resampler->resampleImages(*this, r, n);
    if (count)
        *count = n;
    return ok;
}

bool PDFToolX::resampleImages(int32_t first, int32_t last, ResampleMode mode, int32_t* count,
                              int32_t colorMode, int32_t grayMode, int32_t bitmapMode,
                              double colorTarget, double colorThreshold, double grayTarget,
                              double grayThreshold, double bitmapTarget, double bitmapThreshold,
                              int32_t colorCompression, int32_t colorQuality,
                              int32_t grayCompression, int32_t grayQuality,
                              int32_t bitmapCompression, AnyAbort* abort, AnyProgress* progress) {
    return resampleImages(nullptr, first, last, mode, count, colorMode, grayMode, bitmapMode,
                          colorTarget, colorThreshold, grayTarget, grayThreshold, bitmapTarget,
                          bitmapThreshold, colorCompression, colorQuality, grayCompression,
                          grayQuality, bitmapCompression, abort, progress);
}

// False can mean two things: refused by the page check with nothing changed, or failed later, when
// earlier steps may already have altered the document.
bool PDFToolX::optimize(int32_t first, int32_t last, const OptimizePara& para,
                        AnyProgress* progress, AnyAbort* abort, DPartNode* tree,
                        OptimizeStepCallback step, void* data) {
    OptimizeRun run(*this, first, last, para, progress, abort, tree, step, data);
    // The steps that read the pages' content: a damaged page refuses the run before any step
    // changes the document, as every run that reads content refuses it.
    if (run.ok() && run.readsContent() && last >= first && !checkPagesRead(first, last))
        return false;
    run.runRemovals();
    run.runBigSteps();
    return run.finish();
}
