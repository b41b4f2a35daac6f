#include "plugin/dialog/preview_render.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstring>
#include <memory>
#include <new>

#include "plugin/dialog/dialog_probes.h"
#include "plugin/dialog/undo_history.h"
#include "engine/pass_engine.h"
#include "engine/render_context.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/render_window.h"
#include "host_interface/plugin_interface.h"
#include "toolkit/jhost.h"
#include "toolkit/jpreview.h"
#include "toolkit/jprogress_strip.h"
#include "toolkit/jscale.h"

namespace {

// The passes run on the engine's threads; the dialog's thread looks for
// mouse input this often meanwhile, and steps the strip as the rows of
// every 16th would have been reached.
constexpr int32_t kWatchEveryMs = 3;
constexpr int32_t kStripEveryRows = 16;
constexpr int32_t kStripStepDivisor = 15;
constexpr UINT_PTR kStripTimerId = 1000;
constexpr UINT kStripTimerPeriodMs = 50;
// While the dialog is idle, a band of the whole picture's analysis runs at
// every tick of this timer. Its first tick waits until the user has paused
// for a while: during a slider drag the renders follow each other sooner,
// each starting the wait anew, so that no band takes what the preview's
// renders keep from one to the next. A provisional detail view is waited
// for, and its search starts at once.
constexpr UINT_PTR kSearchTimerId = kSearchTimer;
constexpr UINT kSearchTimerPeriodMs = 10;
constexpr UINT kSearchPauseMs = 300;
// The render at the pane's window pixels waits as long for a pause.
constexpr UINT_PTR kRefineTimerId = kRefineTimer;
constexpr UINT kRefinePauseMs = 300;
// The strip counts the search's rows in this many steps.
constexpr int32_t kSearchStripSteps = 100;
constexpr int32_t kPreviewOn = 2;
// The check value, product code and format version say nothing about the
// settings.
constexpr int kFirstComparedByte = 6;
// The commands the sliders and the picture toggles post. The render reads
// their values itself, so a pending one would only ask for the same render
// again; every other command (Apply, Undo, Reset, ...) is the user's and
// waits until the render returns.
constexpr WPARAM kSliderCommand = 2000;
constexpr WPARAM kToggleCommand = 2300;

JHost* DialogHost(const SettingsStore& store) {
    const DialogLink* dialog = DialogLinkOf(store);
    return dialog ? dialog->host : nullptr;
}

JProgressStrip* DialogStrip(const SettingsStore& store) {
    const DialogLink* dialog = DialogLinkOf(store);
    return dialog ? dialog->progressStrip : nullptr;
}

JPreview* DialogPane(const SettingsStore& store) {
    const DialogLink* dialog = DialogLinkOf(store);
    return dialog ? dialog->preview : nullptr;
}

HWND DialogWindow(const SettingsStore& store) {
    const JHost* host = DialogHost(store);
    return (host && host->context) ? host->context->window : nullptr;
}

// After a render started by a command the dialog asks for Preview to come
// back on, so that any change of setting shows its effect.
void ApplyPreviewResetRequest(SettingsStore& store, DialogLink& dialog) {
    if (!dialog.previewResetRequest) return;
    if (store.controls) store.controls->SetValue(Preview, kPreviewOn);
    if (dialog.host && dialog.host->context) {
        JContext& context = *dialog.host->context;
        if (Preview < context.count && context.elements[Preview])
            context.elements[Preview]->Redraw();
    }
    dialog.previewResetRequest = 0;
}

bool SameAsLastRendered(const FilterRun& run) {
    int length = run.store->recordLength;
    if (length > kRecordBufferSize) length = kRecordBufferSize;
    if (length <= kFirstComparedByte) return true;
    return std::memcmp(run.store->record + kFirstComparedByte,
                       run.lastRenderedRecord + kFirstComparedByte,
                       size_t(length - kFirstComparedByte)) == 0;
}

// Points the run at the pane's buffers. False when they cannot take a
// render: a pane whose buffers failed, or an image larger than the engine's
// work buffers.
// Points the run at one of the pane's picture sets: a picture of
// width x height in buffers whose rows are bufferWidth pixels.
void PointRunAt(FilterRun& run, uint8_t* source, uint8_t* display, uint8_t* mask, int32_t width,
                int32_t height, int32_t bufferWidth) {
    const SettingsStore& store = *run.store;
    const FilterRecord* host = store.filterRecord;
    run.bytesPerPixel = store.planes;
    run.source = source;
    run.destination = display;
    run.mask = (host && host->haveMask) ? mask : nullptr;
    run.width = width;
    run.height = height;
    run.sourceStride = bufferWidth * store.planes;
    run.destinationStride = run.sourceStride;
    run.maskStride = bufferWidth;
}

bool TargetPane(FilterRun& run, const JPreview& pane) {
    PointRunAt(run, pane.source, pane.display, pane.mask, pane.imageWidth, pane.imageHeight, pane.width);
    run.renderScale = 1.0f;
    if (run.bytesPerPixel < 3 || run.bytesPerPixel > 4) return false;
    if (!run.source || !run.destination) return false;
    if (run.width < 0 || run.height < 0 || run.width > pane.width || run.height > pane.height)
        return false;
    return run.context && int64_t(run.width) * run.height <= run.context->buffers.capacity;
}

struct PreviewWatch {
    JProgressStrip* strip;
    int32_t stepTotal;
    int32_t stepsTaken;
};

// The strip's steps for the rows done: one for each row r with r % 16 ==
// 15 that a pass has reached.
int32_t StripStepsFor(const FilterRun& run, int64_t rowsDone) {
    const int32_t height = run.height;
    if (height <= 0) return 0;
    const int64_t passesDone = rowsDone / height;
    const int64_t rows = rowsDone % height;
    return int32_t(passesDone * (height / kStripEveryRows) + (rows + 1) / kStripEveryRows);
}

void StepStrip(PreviewWatch& watch, int32_t steps) {
    if (!watch.strip) return;
    for (; watch.stepsTaken < steps; ++watch.stepsTaken) watch.strip->Step(watch.stepTotal);
}

int32_t WatchDialog(FilterRun& run, int64_t rowsDone, void* context) {
    PreviewWatch& watch = *static_cast<PreviewWatch*>(context);
    StepStrip(watch, StripStepsFor(run, rowsDone));
    return PreviewInputPending(run);
}

// Waits on this thread end within a millisecond of their time, not at the
// system's next timer tick, while a render is watched.
class FineTimer {
public:
    FineTimer() : set_(timeBeginPeriod(1) == TIMERR_NOERROR) {}
    ~FineTimer() {
        if (set_) timeEndPeriod(1);
    }
    FineTimer(const FineTimer&) = delete;
    FineTimer& operator=(const FineTimer&) = delete;

private:
    bool set_;
};

// The whole picture's strongest texture for the final render's analysis,
// found while the dialog is idle; the detail view's colouring needs it.
StrengthMaximumSearch WholeMaximum;
// The detail view's render context: its tables and its kept window
// analysis; its work buffers are those of the run's context.
std::unique_ptr<RenderContext> DetailEngine;
// The render at the pane's window pixels: a context of its own, beside the
// analysis the 100 % renders keep where the work buffers allow.
std::unique_ptr<RenderContext> DeviceEngine;
// The pane shows the detail view coloured by its own strongest texture
// until the search ends; since when (the tick its render started).
bool ExactPending = false;
uint32_t PendingSince = 0;
bool SearchRunning = false;
bool RefineWaiting = false;

enum class Shown { Final = 0, Provisional = 1, Exact = 2 };

void FinishPreview(FilterRun& run, DialogLink& dialog, JPreview& pane, bool settingsChanged,
                   Shown shown = Shown::Final) {
    SettingsStore& store = *run.store;
    pane.converted = 0;
    const HWND window = DialogWindow(store);
    if (window && pane.renderStartTime)
        PostMessageA(window, PreviewRenderedMessage(), WPARAM(GetTickCount() - pane.renderStartTime), LPARAM(shown));
    // The strip goes on with the search while a provisional view shows.
    if (dialog.progressStrip && window && shown != Shown::Provisional)
        SetTimer(window, kStripTimerId, kStripTimerPeriodMs, nullptr);
    if (pane.loaded && !pane.renderRequest) pane.Redraw();

    std::memcpy(run.lastRenderedRecord, store.record, kRecordBufferSize);
    if (!dialog.undoStepFlag && settingsChanged) PushSnapshot(run);
    dialog.undoStepFlag = 0;
}

// What the pane showed after its last completed render.
struct PaneView {
    int32_t detail = 0;
    PictureWindow window;
};
PaneView LastRenderedView;
// The render started last was the detail view's (of the whole picture).
bool LastStartedDetail = false;

PaneView ViewOf(const JPreview& pane) {
    PaneView view;
    view.detail = pane.detail;
    if (pane.detail) view.window = {pane.detailX, pane.detailY, pane.detailWidth, pane.detailHeight};
    return view;
}

bool SameView(const PaneView& a, const PaneView& b) { return a.detail == b.detail && a.window == b.window; }

// Points the run at the host's whole picture as the final render does; its
// output buffer, which the final render overwrites, holds the passes'
// results meanwhile. False when the host gave no pixels.
bool TargetHostPicture(FilterRun& run) {
    const SettingsStore& store = *run.store;
    const FilterRecord* host = store.filterRecord;
    if (!host || !host->inData || !host->outData || (host->haveMask && !host->maskData)) return false;
    run.bytesPerPixel = store.planes;
    run.source = static_cast<const uint8_t*>(host->inData);
    run.destination = static_cast<uint8_t*>(host->outData);
    run.mask = host->haveMask ? static_cast<const uint8_t*>(host->maskData) : nullptr;
    run.width = host->imageSize.h;
    run.height = host->imageSize.v;
    run.sourceStride = host->inRowBytes;
    run.destinationStride = host->outRowBytes;
    run.maskStride = host->maskRowBytes;
    run.renderScale = store.renderScale;
    return run.bytesPerPixel >= 3 && run.bytesPerPixel <= 4;
}

// Renders the detail view into the pane's display buffer: the final
// render's bytes of the pane's window, or with Preview off the source's;
// `provisional` is set when the whole picture's strongest texture is not
// known yet and the window's own coloured it. Returns 0, the watch's answer
// when input stopped it, or -1 when it cannot render.
int32_t RenderDetail(FilterRun& run, JPreview& pane, PreviewWatch& watch, bool& provisional) {
    provisional = false;
    const int32_t previewSwitch = run.parameters[Preview];
    if (!TargetHostPicture(run)) return -1;
    const PictureWindow window = {pane.detailX, pane.detailY, pane.detailWidth, pane.detailHeight};
    if (window.width > pane.width || window.height > pane.height) return -1;
    const int32_t paneStride = pane.width * run.bytesPerPixel;
    if (previewSwitch == 0) {
        if (window.x < 0 || window.y < 0 || window.x + window.width > run.width ||
            window.y + window.height > run.height)
            return -1;
        for (int32_t row = 0; row < window.height; ++row)
            std::memcpy(pane.display + int64_t(row) * paneStride,
                        run.source + int64_t(window.y + row) * run.sourceStride + int64_t(window.x) * run.bytesPerPixel,
                        size_t(window.width) * run.bytesPerPixel);
        return 0;
    }
    // The parameters as the final render reads them from the record.
    UnpackRecord(run);
    LimitSliderParameters(run.parameters);
    watch.stepTotal = run.height * run.passCount / kStripStepDivisor;
    WholeMaximum.Follow(run);
    provisional = !WholeMaximum.Done();
    if (!run.context) return -1;
    if (!DetailEngine) {
        DetailEngine.reset(new (std::nothrow) RenderContext);
        if (!DetailEngine) return -1;
    }
    // The detail view renders with a context of its own in the same work
    // buffers, with the run's invocation counter, as the final render will.
    RenderContext& shared = *run.context;
    DetailEngine->invocationCounter = shared.invocationCounter;
    DetailEngine->buffers = WorkBuffersPast(shared.buffers, 0);
    run.context = DetailEngine.get();
    const int32_t answer =
        RenderFinalWindow(run, window, WholeMaximum, pane.display, paneStride, kWatchEveryMs, WatchDialog, &watch);
    run.context = &shared;
    // What the preview's renders kept in the buffers is gone.
    shared.ForgetAnalysis();
    return answer;
}

void RequestPaneRender(JPreview& pane) { pane.renderRequest = 1; }

void PostDialogPaint(JHost& host) {
    if (host.context && host.context->window) PostMessageA(host.context->window, WM_PAINT, 0, 0);
}

// The strip shows how far the search has come while a provisional detail
// view waits for it.
void ShowSearchProgress(JProgressStrip* strip, int32_t height) {
    if (!strip || height <= 0) return;
    strip->Reset();
    const int32_t steps = int32_t(int64_t(WholeMaximum.RowsDone()) * kSearchStripSteps / height);
    for (int32_t i = 0; i < steps; ++i) strip->Step(kSearchStripSteps);
}

// Whether the idle search has work: a picture larger than the pane, shown
// with Preview on, whose strongest texture for the settings of the last
// render is not known yet. Points `work` at the host's picture with those
// settings as the final render reads them.
bool SearchWanted(FilterRun& run, FilterRun& work) {
    const JPreview* shown = run.store ? DialogPane(*run.store) : nullptr;
    if (!shown) return false;
    const JPreview& pane = *shown;
    // The pane's first render ends before it counts as loaded: its picture
    // is there all the same.
    if (!pane.DetailAvailable()) return false;
    work = run;
    if (!TargetHostPicture(work)) return false;
    UnpackRecord(work);
    LimitSliderParameters(work.parameters);
    if (work.parameters[Preview] == 0) return false;
    WholeMaximum.Follow(work);
    return !WholeMaximum.Done();
}

void StartSearch(FilterRun& run) {
    const HWND window = run.store ? DialogWindow(*run.store) : nullptr;
    FilterRun work;
    if (window && (ExactPending || SearchWanted(run, work))) {
        SetTimer(window, kSearchTimerId, ExactPending ? kSearchTimerPeriodMs : kSearchPauseMs, nullptr);
        SearchRunning = true;
    }
}

// The search's watch: anything for the dialog's thread but a timer tick
// (input, a command, a paint) stops the band; it runs again once the
// dialog is idle. The pointer moving with no button down is not the user
// at work: such moves are handed to the dialog's elements (their hints) or
// dropped over child windows, as the preview's render does, and the band
// goes on.
int32_t WatchIdle(FilterRun&, int64_t, void* context) {
    const SettingsStore& store = *static_cast<const SettingsStore*>(context);
    const HWND window = DialogWindow(store);
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, WM_TIMER - 1, PM_NOREMOVE) &&
        !PeekMessageA(&message, nullptr, WM_TIMER + 1, 0xFFFF, PM_NOREMOVE))
        return 0;
    constexpr WPARAM kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
    JHost* host = DialogHost(store);
    if (message.message != WM_MOUSEMOVE || (message.wParam & kButtons) || !window || !host) return 1;
    if (message.hwnd != window && !IsChild(window, message.hwnd)) return 1;
    PeekMessageA(&message, message.hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
    if (message.hwnd == window) host->DispatchMouse(window, message.message, message.wParam, message.lParam);
    return 0;
}

}  // namespace

UINT PreviewRenderedMessage() {
    static const UINT message = RegisterWindowMessageA(kPreviewRenderedMessageName);
    return message;
}

int16_t PreviewLink::RenderPreview(FilterRun& run) { return ::RenderPreview(run); }

void InstallPreviewRenderer() {
    ReleasePreviewRenderer();
    UndoWindowHooks hooks;
    hooks.requestPreviewRender = RequestPaneRender;
    hooks.repaintDialog = PostDialogPaint;
    SetUndoWindowHooks(hooks);
}

int16_t RenderPreview(FilterRun& run) {
    DialogLink* dialog = run.store ? DialogLinkOf(*run.store) : nullptr;
    if (!dialog || !dialog->preview) return noErr;
    if (run.passCount < 1) run.passCount = 1;
    SettingsStore& store = *run.store;
    JPreview& pane = *dialog->preview;
    JProgressStrip* strip = dialog->progressStrip;

    // An interrupted render has overwritten part of the pane's pixels, so
    // after one even the settings of the last completed render are drawn
    // again; they are not pushed a second time.
    bool paneOverwritten = false;
    for (;;) {
        if (strip) strip->Reset();
        ApplyPreviewResetRequest(store, *dialog);
        PullAndPack(run);
        const bool unchanged = SameAsLastRendered(run);
        const PaneView view = ViewOf(pane);
        // A provisional detail view is coloured again once the search has
        // ended.
        if (unchanged && !paneOverwritten && SameView(view, LastRenderedView) && !ExactPending) {
            dialog->undoStepFlag = 0;
            return noErr;
        }
        pane.renderStartTime = GetTickCount();
        pane.deviceShown = 0;
        if (const HWND window = DialogWindow(store)) KillTimer(window, kRefineTimerId);
        RefineWaiting = false;
        if (view.detail) {
            LastStartedDetail = true;
            PreviewWatch watch = {strip, 0, 0};
            int32_t stopped;
            bool provisional = false;
            {
                const FineTimer fineTimer;
                stopped = RenderDetail(run, pane, watch, provisional);
            }
            if (stopped < 0) {
                // Nothing to show at 100 %: back to the whole picture.
                pane.detail = 0;
                paneOverwritten = true;
                continue;
            }
            if (stopped != 0) {
                paneOverwritten = true;
                continue;
            }
            StepStrip(watch, StripStepsFor(run, int64_t(run.passCount) * run.height));
            LastRenderedView = view;
            Shown shown = Shown::Final;
            if (provisional) {
                PendingSince = pane.renderStartTime;
                ExactPending = true;
                shown = Shown::Provisional;
                ShowSearchProgress(strip, run.height);
            } else if (ExactPending) {
                // The time since the provisional view's render began.
                pane.renderStartTime = PendingSince;
                ExactPending = false;
                shown = Shown::Exact;
            }
            FinishPreview(run, *dialog, pane, !unchanged, shown);
            StartSearch(run);
            return noErr;
        }
        ExactPending = false;
        if (!TargetPane(run, pane)) return noErr;
        PrepareRender(run);
        PullAndPack(run);

        // The pane's picture comes in with its first render and stays: every
        // later render may keep what the one before computed.
        if (pane.loaded && !LastStartedDetail) KeepPreviousRenderResults(*run.context);
        LastStartedDetail = false;
        PreviewWatch watch = {strip, run.height * run.passCount / kStripStepDivisor, 0};
        int32_t stopped;
        {
            const FineTimer fineTimer;
            stopped = RunPassesWatched(run, kWatchEveryMs, kStripEveryRows, WatchDialog, &watch);
        }
        if (stopped != 0) {
            paneOverwritten = true;
            continue;
        }
        StepStrip(watch, StripStepsFor(run, int64_t(run.passCount) * run.height));
        LastRenderedView = view;
        FinishPreview(run, *dialog, pane, !unchanged);
        StartSearch(run);
        if (pane.deviceScale > 0.0f)
            if (const HWND window = DialogWindow(store))
                RefineWaiting = SetTimer(window, kRefineTimerId, kRefinePauseMs, nullptr) != 0;
        return noErr;
    }
}

void RefinePreview(FilterRun& run) {
    const HWND window = run.store ? DialogWindow(*run.store) : nullptr;
    if (!window) return;
    KillTimer(window, kRefineTimerId);
    RefineWaiting = false;
    JPreview* shown = DialogPane(*run.store);
    if (!shown || !run.context) return;
    JPreview& pane = *shown;
    if (pane.detail || !pane.loaded || pane.renderRequest || pane.deviceShown || !pane.PrepareDeviceSource()) return;
    // The settings and the analysis switches of the last completed render.
    FilterRun device = run;
    PointRunAt(device, pane.deviceSource, pane.deviceDisplay, pane.deviceMask, pane.deviceImageWidth,
               pane.deviceImageHeight, pane.deviceWidth);
    // Every size of the effect follows the window's scale, as the final
    // render's follow the picture's.
    device.renderScale = float(pane.context->dpi) / float(kUnitDpi);
    if (device.bytesPerPixel < 3 || device.bytesPerPixel > 4) return;
    const int64_t pixels = int64_t(device.width) * device.height;
    RenderContext& shared = *run.context;
    if (!DeviceEngine) {
        DeviceEngine.reset(new (std::nothrow) RenderContext);
        if (!DeviceEngine) return;
    }
    DeviceEngine->invocationCounter = shared.invocationCounter;
    DeviceEngine->ForgetAnalysis();
    // Past the 100 % render's analysis when both fit, on the engine's
    // alignment; else in its place.
    constexpr int64_t kAlignPixels = 64;
    const int64_t kept = (int64_t(pane.imageWidth) * pane.imageHeight + kAlignPixels - 1) / kAlignPixels * kAlignPixels;
    const bool beside = kept + pixels <= shared.buffers.capacity;
    DeviceEngine->buffers = WorkBuffersPast(shared.buffers, beside ? kept : 0);
    if (pixels > DeviceEngine->buffers.capacity) return;
    device.context = DeviceEngine.get();
    PrepareRender(device);
    PreviewWatch watch = {nullptr, 0, 0};
    int32_t stopped;
    {
        const FineTimer fineTimer;
        stopped = RunPassesWatched(device, kWatchEveryMs, kStripEveryRows, WatchDialog, &watch);
    }
    if (!beside) shared.ForgetAnalysis();
    if (stopped == 0) {
        pane.ShowDevice();
        return;
    }
    // Stopped by input: the next pause tries again (a render the input
    // asks for starts the wait anew).
    RefineWaiting = SetTimer(window, kRefineTimerId, kRefinePauseMs, nullptr) != 0;
}

void SearchWhileIdle(FilterRun& run) {
    const HWND window = run.store ? DialogWindow(*run.store) : nullptr;
    if (!window) return;
    FilterRun work;
    if (!SearchWanted(run, work)) {
        KillTimer(window, kSearchTimerId);
        SearchRunning = false;
        // The search has ended (or cannot run): colour the detail view by
        // what it found, or leave it as it is.
        if (ExactPending) {
            if (!WholeMaximum.Done()) ExactPending = false;
            RenderEffect(run);
        }
        return;
    }
    JPreview& pane = *DialogPane(*run.store);
    int32_t stopped;
    {
        const FineTimer fineTimer;
        stopped = WholeMaximum.Step(work, int64_t(pane.width) * pane.height, kWatchEveryMs, WatchIdle, run.store);
    }
    if (stopped < 0) {
        // No room for a band: the view stays as it is.
        KillTimer(window, kSearchTimerId);
        SearchRunning = false;
        ExactPending = false;
        return;
    }
    // Stopped by the user: wait for the next pause.
    SetTimer(window, kSearchTimerId, stopped != 0 && !ExactPending ? kSearchPauseMs : kSearchTimerPeriodMs, nullptr);
    if (ExactPending) ShowSearchProgress(DialogStrip(*run.store), work.height);
}

bool ExactRenderPending() { return ExactPending; }

bool RefinePending() { return RefineWaiting; }

bool IdleSearchRunning() { return SearchRunning; }

void ReleasePreviewRenderer() {
    ExactPending = false;
    SearchRunning = false;
    RefineWaiting = false;
    WholeMaximum.Forget();
    DetailEngine.reset();
    DeviceEngine.reset();
}

int32_t PreviewInputPending(FilterRun& run) {
    if (!run.store) return 0;
    SettingsStore& store = *run.store;
    // The pane's first render runs from its first paint, before it counts as
    // loaded, and is never interrupted.
    JHost* host = DialogHost(store);
    const JPreview* pane = DialogPane(store);
    if (!host || !pane || !pane->loaded) return 0;
    const HWND window = DialogWindow(store);
    if (!window) return 0;

    MSG message;
    if (PeekMessageA(&message, window, kFirstElementMouseMessage, kLastElementMouseMessage, PM_NOREMOVE)) {
        if (!IsChild(window, message.hwnd)) {
            PeekMessageA(&message, window, kFirstElementMouseMessage, kLastElementMouseMessage, PM_REMOVE);
            if (host->DispatchMouse(window, message.message, message.wParam, message.lParam)) return 1;
        } else if (message.message == WM_MOUSEMOVE) {
            PeekMessageA(&message, window, kFirstElementMouseMessage, kLastElementMouseMessage, PM_REMOVE);
        }
        // A click on a child window (the preset list) stays queued: the
        // list takes it once the render has returned.
    }
    if (PeekMessageA(&message, window, WM_JCOMMAND, WM_JCOMMAND, PM_NOREMOVE) &&
        (message.wParam == kSliderCommand || message.wParam == kToggleCommand))
        PeekMessageA(&message, window, WM_JCOMMAND, WM_JCOMMAND, PM_REMOVE);
    return 0;
}
