// PDFToolX: image resampling through the registered engine, and the optimise run.
#include <algorithm>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "pdf/doc/image_resampling.h"
#include "pdf/doc/optimize_para.h"
#include "pdf/doc/pdf_tool_x.h"

namespace {

ImageResampler* g_resampler = nullptr;

// Step codes of the optimise run.
enum : int32_t {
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

} // namespace

void setImageResampler(ImageResampler* resampler) {
    g_resampler = resampler;
}

ImageResampler* imageResampler() {
    return g_resampler;
}

bool PDFToolX::resampleImages(DPartNode* tree, int32_t first, int32_t last, bool view,
                              int32_t* count, int32_t colorMode, int32_t grayMode,
                              int32_t bitmapMode, double colorTarget, double colorThreshold,
                              double grayTarget, double grayThreshold, double bitmapTarget,
                              double bitmapThreshold, int32_t colorCompression,
                              int32_t colorQuality, int32_t grayCompression, int32_t grayQuality,
                              int32_t bitmapCompression, AnyAbort* abort, AnyProgress* progress) {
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
    r.view = view;
    r.color = {colorMode, colorTarget, colorThreshold, colorCompression, colorQuality};
    r.gray = {grayMode, grayTarget, grayThreshold, grayCompression, grayQuality};
    r.bitmap = {bitmapMode, bitmapTarget, bitmapThreshold, bitmapCompression, 0};
    r.abort = abort;
    r.progress = progress;
    int32_t n = 0;
    const bool ok = g_resampler->resampleImages(*this, r, n);
    if (count)
        *count = n;
    return ok;
}

bool PDFToolX::resampleImages(int32_t first, int32_t last, bool view, int32_t* count,
                              int32_t colorMode, int32_t grayMode, int32_t bitmapMode,
                              double colorTarget, double colorThreshold, double grayTarget,
                              double grayThreshold, double bitmapTarget, double bitmapThreshold,
                              int32_t colorCompression, int32_t colorQuality,
                              int32_t grayCompression, int32_t grayQuality,
                              int32_t bitmapCompression, AnyAbort* abort, AnyProgress* progress) {
    return resampleImages(nullptr, first, last, view, count, colorMode, grayMode, bitmapMode,
                          colorTarget, colorThreshold, grayTarget, grayThreshold, bitmapTarget,
                          bitmapThreshold, colorCompression, colorQuality, grayCompression,
                          grayQuality, bitmapCompression, abort, progress);
}

bool PDFToolX::optimize(int32_t first, int32_t last, const OptimizePara& para,
                        AnyProgress* progress, AnyAbort* abort, DPartNode* tree,
                        OptimizeStepCallback step, void* data) {
    AnyInfo* info = getInfo();
    auto clean = [info]() { return !info || !info->hasErrors(); };
    auto announce = [&](int32_t code) {
        if (step)
            step(code, data);
    };
    // The inks of the pages with the process colours, for the density tests.
    auto inkTable = [&](SColTable& inks) {
        inks.addProcessColors();
        return fillColorTable(&inks, first, last, false);
    };
    // Progress of a per-page step: its share of the span in proportion to the pages done.
    auto reportPages = [&](int32_t page) {
        if (progress)
            progress->setProgress(progress->spanBegin + (progress->spanEnd - progress->spanBegin) *
                                                            (page - first + 1) /
                                                            std::max(1, last - first + 1));
    };
    bool ok = clean();
    bool done = false;
    const bool anyImages = para.colorResample || para.colorRefilter || para.grayResample ||
                           para.grayRefilter || para.bitmapResample || para.bitmapRefilter;
    const bool contentStep =
        !tree && (para.removeInvisible || para.removeOutside || para.clipObjects);
    const bool textStep = !tree && (para.textType1 || para.textTrueType || para.textOpenType);
    const bool bitmapStep = !tree && para.convertOn;
    const bool restrictStep = !tree && para.shrinkOn;
    int32_t n = int32_t(contentStep) + int32_t(anyImages) + int32_t(textStep) +
                int32_t(bitmapStep) + int32_t(restrictStep);
    double begin = progress ? progress->spanBegin : 0;
    const double end = progress ? progress->spanEnd : 100;

    // The steps that read the pages' content: a damaged page refuses the run before any step
    // changes the document, as every run that reads content refuses it.
    if (ok && (contentStep || anyImages || textStep || bitmapStep || restrictStep) &&
        last >= first && !checkPagesRead(first, last))
        return false;
    if (para.removeOutputIntent && hasOutputIntents()) {
        announce(kStepIntent);
        removeOutputIntents();
        done = true;
        ok = clean();
    }
    if (ok && para.removeAlternateImages) {
        announce(kStepAlternates);
        ok = removeViewAlternates(first, last, nullptr);
        done = true;
    }
    if (ok && para.removeThumbnails) {
        announce(kStepThumbnails);
        ok = removeViewImages(first, last, {.images = true, .thumbnails = true});
        done = true;
    }
    if (para.removeTovanexComments || para.removeThirdPartyComments) {
        announce(kStepComments);
        // Both kinds: every comment; ours only: "KRVS:"; the others only: "*".
        const char* prefix = para.removeTovanexComments && para.removeThirdPartyComments ? ""
                             : para.removeTovanexComments                                ? "KRVS:"
                                                                                         : "*";
        for (int32_t page = first; page <= last && ok; ++page) {
            removeRecordAnnots(tree, page, prefix);
            ok = clean();
        }
        done = true;
    }
    if (ok && para.removePrivateData) {
        announce(kStepPrivate);
        removeDocMetadata(false);
        removeRecordPageMetadata(tree, first, last, false);
        done = true;
        ok = clean();
    }
    if (progress && n > 0 && done) {
        begin += (end - begin) / 20;
        progress->setProgress(int32_t(begin));
    }
    // The big steps share what remains of the span.
    auto bigStep = [&](bool condition, int32_t code, auto&& run) {
        if (!condition || !ok || isAborted(abort))
            return;
        announce(code);
        const double share = n > 1 ? (end - begin) / n : end - begin;
        if (progress) {
            progress->spanBegin = int32_t(begin);
            progress->spanEnd = int32_t(begin + share);
        }
        const bool result = run();
        begin += share;
        --n;
        if (progress) {
            progress->spanBegin = int32_t(begin);
            progress->spanEnd = int32_t(end);
            progress->setProgress(int32_t(begin));
        }
        ok = result && clean();
    };
    bigStep(contentStep, kStepContent, [&] {
        for (int32_t page = first; page <= last && clean() && !isAborted(abort); ++page) {
            double clip[4] = {}, out[4] = {};
            getPageBox(page, pageBoxName(para.clipBox), clip);
            getPageBox(page, pageBoxName(para.outBox), out);
            rewritePageContents(page, {.keepColorants = para.removeInvisible,
                                       .clipToBox = para.removeOutside,
                                       .clip = para.clipObjects ? clip : nullptr,
                                       .bound = out,
                                       .countAll = true,
                                       .keepClips = true});
            reportPages(page);
        }
        return true;
    });
    bigStep(anyImages, kStepImages, [&] {
        const ImageClassSettings c =
            classOf(para.colorResample, para.colorRefilter, para.colorMode, para.colorReso,
                    para.colorThresh, para.colorFilter, para.colorQuality);
        const ImageClassSettings g =
            classOf(para.grayResample, para.grayRefilter, para.grayMode, para.grayReso,
                    para.grayThresh, para.grayFilter, para.grayQuality);
        const ImageClassSettings b =
            classOf(para.bitmapResample, para.bitmapRefilter, para.bitmapMode, para.bitmapReso,
                    para.bitmapThresh, para.bitmapFilter, 0);
        int32_t count = 0;
        return resampleImages(tree, first, last, false, &count, c.mode, g.mode, b.mode, c.target,
                              c.threshold, g.target, g.threshold, b.target, b.threshold,
                              c.compression, c.quality, g.compression, g.quality, b.compression,
                              abort, progress);
    });
    bigStep(textStep, kStepText, [&] {
        outlineText(first, last, para.textType1, para.textTrueType, para.textOpenType, abort,
                    progress);
        return true;
    });
    bigStep(bitmapStep, kStepBitmaps, [&] {
        SColTable inks(20);
        if (!inkTable(inks))
            return false;
        for (int32_t page = first; page <= last && clean() && !isAborted(abort); ++page) {
            rasterizeSmallFills(page, para.convertDensity, &inks, para.convertSize,
                                para.convertSize, para.convertReso);
            reportPages(page);
        }
        return true;
    });
    bigStep(restrictStep, kStepRestrict, [&] {
        SColTable inks(20);
        if (!inkTable(inks))
            return false;
        thinDarkObjects(first, last, para.shrinkWidth, para.shrinkDensity, inks, abort, progress);
        return true;
    });
    if (progress)
        progress->setProgress(int32_t(end));
    return ok && clean();
}
