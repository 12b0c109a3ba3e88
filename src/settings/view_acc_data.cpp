// The view acceleration's model: its settings keys, the binding to a document object, the run
// over the bound document's images and the timing mode.
#include "settings/view_acc_data.h"

#include <ctime>
#include <memory>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/c_locale.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_x.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// Settings are read from the global settings file when the model is built and written back when it
// is destroyed. In between, AttachDocument creates the document object tool_, Run works through it
// over the whole page range, and DetachDocument drops it. Run first restores a changed display,
// then removes old alternates if asked, then either makes new ones or hands over to runTimingMode.
// Resolution and threshold are held in the unit given by resolutionUnit_ and are converted to
// per-inch values before they reach tool_. CountImages stands apart: it is static and builds a
// short-lived tool of its own.
constexpr double kVaccCmPerInch = 2.54;
// Resampling of the proxies: box filter for colour and grey, bitmaps left alone; JPEG at 25.
constexpr int32_t kVaccBoxMethod = 3;
constexpr int32_t kVaccJpeg = 2;
constexpr int32_t kVaccJpegQuality = 25;
// The timing mode's view images: the longer side at most this many pixels.
constexpr int kVaccTimingMaxPixels = 100000;
constexpr double kVaccTimingFontSize = 11.0;
constexpr double kVaccTimingTextRise = 5.0;

std::string vaccHostFolder() {
    ToolEnvironment* env = ToolEnvironment::Get();
    return env ? env->HostFolder() : std::string();
}

} // namespace

ViewAccData::ViewAccData() {
    // The member defaults 72 and 108 are per inch, so the unit must be 0 before loading; if no
    // unit key is stored, the defaults then still match it.
    resolutionUnit_ = 0;
    LoadSettings();
}

// tool_ is not copied and starts empty, so Run on a copy returns at once until AttachDocument has
// built an object for it.
ViewAccData::ViewAccData(const ViewAccData& other)
    : DialogData(other), removeAlternates(other.removeAlternates),
      createAlternates(other.createAlternates), resolution(other.resolution),
      threshold(other.threshold) {}

ViewAccData::~ViewAccData() {
    tool_.reset();
    SaveSettings();
}

// One table serves reading and writing, so a key cannot differ between the two. The bindings point
// at this object's fields and are usable only while it lives.
std::vector<ConfigFile::Binding> ViewAccData::settingBindings() {
    return {{"VACC_REM", &removeAlternates},
            {"VACC_CRE", &createAlternates},
            {"VACC_RES", &resolution},
            {"VACC_THR", &threshold},
            {"VACC_RUnit", &resolutionUnit_}};
}

void ViewAccData::LoadSettings() {
    if (ConfigFile* settings = GlobalSettings())
        settings->ReadBound(settingBindings());
}

void ViewAccData::SaveSettings() {
    if (ConfigFile* settings = GlobalSettings())
        settings->WriteBound(settingBindings());
}

bool ViewAccData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const ViewAccData*>(&other);
    return o && DialogData::IsEqual(other) && removeAlternates == o->removeAlternates &&
           createAlternates == o->createAlternates && resolution == o->resolution &&
           threshold == o->threshold;
}

PDFTool* ViewAccData::GetPDFTool() const {
    return tool_.get();
}

bool ViewAccData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    bool result = DialogData::AttachDocument(context, documentView);
    // Without a context there is no AnyInfo to report to, so no tool is built and the base's
    // answer is passed on unchanged.
    if (!context_)
        return result;
    AnyInfo* info = context_->info();
    // An existing tool_ is kept on a second attach; DetachDocument is what empties it.
    if (result && !tool_) {
        PDDoc document = doc_ ? AVDocGetPDDoc(doc_) : nullptr;
        if (document) {
            tool_ = std::make_unique<PDFToolX>(document, FilePath(DBG::tempFolder().c_str()), info,
                                               vaccHostFolder());
            result = info->errors() == 0;
        } else {
            result = false;
        }
    }
    if (!result) {
        ShowMessages({.clearList = true});
        return false;
    }
    // Run judges its outcome by errors() on this same info, so messages from attaching must not
    // remain in it.
    info->clear();
    return true;
}

void ViewAccData::DetachDocument() {
    // tool_ was built on the bound document and the context's info, so it is released before the
    // base undoes the binding.
    tool_.reset();
    ShowMessages({.clearList = true});
    DialogData::DetachDocument();
}

void ViewAccData::SetResolutionUnit(int code) {
    // Setting the current code again converts nothing. From 0 to 1, 72 and 108 per inch become
    // about 28.35 and 42.52 per centimetre; the way back multiplies by the same factor.
    if (code != resolutionUnit_) {
        if (resolutionUnit_ == 1) {
            resolution *= kVaccCmPerInch;
            threshold *= kVaccCmPerInch;
        } else {
            resolution /= kVaccCmPerInch;
            threshold /= kVaccCmPerInch;
        }
    }
    resolutionUnit_ = code;
}

double ViewAccData::resolutionPerInch() const {
    return resolutionUnit_ == 1 ? resolution * kVaccCmPerInch : resolution;
}

double ViewAccData::thresholdPerInch() const {
    return resolutionUnit_ == 1 ? threshold * kVaccCmPerInch : threshold;
}

void ViewAccData::Run() {
    Run(AVSysGetModifiers());
}

void ViewAccData::Run(uint32_t modifierKeys) {
    if (!tool_)
        return;
    const double res = resolutionPerInch();
    const double thr = thresholdPerInch();
    const int32_t n = tool_->numPages();
    int32_t count = 0;
    // Both values went through the same conversion, so equal fields compare equal in either unit.
    // 72 and 72 with Shift held selects timing even when createAlternates is false.
    const bool timing = res == thr && (modifierKeys & AV_SHIFT) != 0;
    // Both runs read every page's content: a damaged page refuses the run before any page
    // changes, as every run that reads content refuses it.
    if ((timing || (createAlternates && context_)) && n > 0 && !tool_->checkPagesRead(0, n - 1)) {
        ShowMessages({.clearList = true});
        return;
    }
    // A document shown as wire frame or with its low-resolution images gets its real pages
    // back first, so that the alternates are made from the full images.
    if (tool_->isWireFrame())
        tool_->removeWireFrame(0, n - 1, PageViews::Redrawn);
    if (tool_->hasLowResView())
        tool_->restoreHighResImages(0, n - 1, &count, PageViews::Redrawn);
    // Old alternates go before resampleImages runs; in the other order the new ones would be
    // removed as well.
    if (removeAlternates)
        tool_->removeViewAlternates(0, n - 1, &count);
    if (timing) {
        runTimingMode(res);
        return;
    }
    if (!createAlternates || !context_)
        return;
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    // The same resolution and threshold pair is passed three times. With the defaults, an image at
    // 300 pixels per inch lies above 108 and gets a copy at 72, while one at 100 gets none.
    tool_->resampleImages(0, n - 1, PDFToolX::ResampleMode::View, &count, kVaccBoxMethod,
                          kVaccBoxMethod, 0, res, thr, res, thr, res, thr, kVaccJpeg,
                          kVaccJpegQuality, kVaccJpeg, kVaccJpegQuality, 0, abort.get(),
                          progress.get());
    progress.reset();
    abort.reset();
    if (context_->info()->errors() > 0)
        ShowMessages({.clearList = true});
}

void ViewAccData::runTimingMode(double res) {
    const int32_t n = tool_->numPages();
    SColor ink("ProofColor", kColorDieline, 0, nullptr, -1.0);
    std::unique_ptr<AnyAbort> abort(context_ ? context_->CreateAbort() : nullptr);
    std::unique_ptr<AnyProgress> progress(context_ ? context_->CreateProgress() : nullptr);
    for (int32_t i = 0; i < n; ++i) {
        // Abort is tested between pages, so pages already stamped stay stamped.
        if (abort && abort->isAborted())
            break;
        const std::time_t start = std::time(nullptr);
        int32_t count = 0;
        if (tool_->makeViewImages(i, i, &count, res, kVaccTimingMaxPixels, nullptr, nullptr,
                                  nullptr)) {
            // The clock stops before the page is rasterised and the text written, so neither is
            // counted. It ticks in whole seconds: a quick page shows 0, or 1 when a tick falls in
            // between.
            const std::time_t end = std::time(nullptr);
            double box[4] = {0, 0, 0, 0};
            tool_->getPageBox(i, "MediaBox", box);
            // Box edges are in points, 72 to the inch: a width of 595 gives 595 * 25.4 / 72, about
            // 209.9 mm.
            const std::string text = formatC(
                "%d seconds RGB (%.1lf dpi) %.1lf x %.1lf mm", static_cast<int>(end - start), res,
                (box[2] - box[0]) * 25.4 / 72.0, (box[3] - box[1]) * 25.4 / 72.0);
            const double width = static_cast<double>(PDFTool::getTextWidth(
                "Helvetica", PDFTool::TextEncoding::WinAnsi, kVaccTimingFontSize, text.c_str()));
            if (tool_->rasterisePage(i)) {
                tool_->encloseContents(i);
                std::string lines = text;
                lines.push_back('\0');
                lines.push_back('\0');
                // Centres the line: with edges 0 and 595 and a text width of 300, x is 147.5. This
                // holds only while the width is measured with the font, encoding and size used for
                // drawing.
                const double x = (box[0] + box[2] - width) / 2.0;
                const double y = box[1] + kVaccTimingTextRise;
                const double size = kVaccTimingFontSize;
                const double tint = 1.0;
                tool_->addTextToContents(i, &ink, "Helvetica", PDFTool::TextEncoding::WinAnsi,
                                         &size, lines.data(), &x, &y, &tint);
            }
        }
        // Advances for failed pages too. Integer division gives 33, 66 and 100 for three pages.
        if (progress)
            progress->setProgress(100 * (i + 1) / n);
    }
}

void ViewAccData::CountImages(int& images, int& alternates) {
    // Zeroed first, so a missing document or an error while opening the tool leaves both counts at
    // 0.
    images = 0;
    alternates = 0;
    AVDoc view = AVAppGetActiveDoc();
    PDDoc document = view ? AVDocGetPDDoc(view) : nullptr;
    if (!document)
        return;
    AnyInfo info;
    PDFTool tool(document, FilePath(DBG::tempFolder().c_str()), &info, nullptr, nullptr,
                 FilePath(vaccHostFolder().c_str()));
    if (info.errors() == 0)
        images = tool.countImages(0, tool.numPages() - 1, &alternates);
}
