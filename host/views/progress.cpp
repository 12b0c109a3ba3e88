// The host's cancel procedure and document progress monitor (a progress bar in the main
// window's status area, or lines on standard error headless).
#include <algorithm>
#include <cstdio>

#include "core/host.h"
#include "core/host_entries.h"
#include "views/progress.h"
#include "views/view_state.h"
#include "views/window_kit.h"

namespace fphost {

namespace {

// Iterations a progress step or a cancel check gives the toolkit: enough to draw the bar and
// take a key press, few enough that a plug-in asking often is not slowed by a repeating idle.
constexpr int kProgressDrain = 100;

// Escape pressed in any host window since the last operation began.
ASBool cancelProc(void*) {
    Views& v = Views::instance();
    if (!v.hasUI())
        return false; // nothing can ask for it headless
    v.progress.askingCancel = true;
    drainMainContext(kProgressDrain);
    v.progress.askingCancel = false;
    return v.progress.cancelRequested;
}

// Runs when the host's loop is idle: inside a cancel check the run is still going and keeps its
// Escape; back at the host's own loop the run is over and the Escape is forgotten.
gboolean forgetRunCancel(gpointer) {
    ProgressState& p = Views::instance().progress;
    if (p.askingCancel)
        return G_SOURCE_CONTINUE;
    if (!p.active)
        p.cancelRequested = false;
    p.forgetCancel = 0;
    return G_SOURCE_REMOVE;
}

void beginOperation(void*) {
    Views& v = Views::instance();
    ProgressState& p = v.progress;
    p.active = true;
    p.current = 0;
    p.lastPercent = -1;
    p.cancelRequested = false;
    if (p.bar)
        windowKit().showProgress(p.bar, 0, ProgressBar::Shown);
}

void endOperation(void*) {
    ProgressState& p = Views::instance().progress;
    p.active = false;
    if (p.bar)
        windowKit().showProgress(p.bar, 0, ProgressBar::Hidden);
}

void showValue() {
    Views& v = Views::instance();
    ProgressState& p = v.progress;
    double fraction = p.duration > 0 ? static_cast<double>(p.current) / p.duration : 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    int percent = static_cast<int>(fraction * 100);
    if (percent == p.lastPercent)
        return; // at most one step per percent
    p.lastPercent = percent;
    if (p.bar) {
        windowKit().showProgress(p.bar, fraction, ProgressBar::Set);
        drainMainContext(kProgressDrain);
    } else if (!v.hasUI()) {
        std::fprintf(stderr, "progress: %d%%\n", percent);
        std::fflush(stderr);
    }
}

void setDuration(ASInt32 duration, void*) {
    ProgressState& p = Views::instance().progress;
    p.duration = std::max(0, duration);
    p.lastPercent = -1;
    showValue();
}

void setCurrValue(ASInt32 value, void*) {
    Views::instance().progress.current = value;
    showValue();
}

ASInt32 getDuration(void*) {
    return Views::instance().progress.duration;
}

ASInt32 getCurrValue(void*) {
    return Views::instance().progress.current;
}

ASProgressMonitorRec gMonitor{sizeof(ASProgressMonitorRec),
                              &beginOperation,
                              &endOperation,
                              &setDuration,
                              &setCurrValue,
                              &getDuration,
                              &getCurrValue};

} // namespace

void noteCancelKey() {
    ProgressState& p = Views::instance().progress;
    if (!p.active && !p.askingCancel)
        return; // nothing runs that could be cancelled
    p.cancelRequested = true;
    if (!p.active && !p.forgetCancel)
        p.forgetCancel = g_idle_add_full(G_PRIORITY_LOW, &forgetRunCancel, nullptr, nullptr);
}

ASCancelProc AVAppGetCancelProc(void** clientData) {
    if (clientData)
        *clientData = nullptr;
    return &cancelProc;
}

ASProgressMonitor AVAppGetDocProgressMonitor(void** clientData) {
    if (clientData)
        *clientData = nullptr;
    return &gMonitor;
}

// Entries whose effect the host leaves open: they note their call, so callers run.
namespace {
void traceCall(const char* entry, AVDoc doc) {
    Views::instance().tracedCalls.push_back(entry);
    g_debug("%s(%p)", entry, static_cast<void*>(doc));
}
} // namespace

void AVDocReleaseToHost(AVDoc doc, ASBool) {
    traceCall("AVDocReleaseToHost", doc);
}
void AVDocPrepareForTool(AVDoc doc) {
    traceCall("AVDocPrepareForTool", doc);
}
void AVDocDidBindTool(AVDoc doc) {
    traceCall("AVDocDidBindTool", doc);
}

} // namespace fphost
