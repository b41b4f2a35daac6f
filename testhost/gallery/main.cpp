// torquel-gallery PICTURE OUTPUT-FOLDER
//
// Opens the main dialog's layout with every element kind on the skin, over
// PICTURE as the host image, drives the elements with mouse messages the
// way a user would, and saves a screenshot of each step as PNG into
// OUTPUT-FOLDER.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/image_io.h"
#include "testhost/gallery/gallery_dialog.h"
#include "testhost/gallery/gallery_state.h"
#include "testhost/testing/window_capture.h"

GalleryState& Gallery() {
    static GalleryState state;
    return state;
}

namespace {

std::string outputFolder;
int failures = 0;

// Runs the message loop until nothing has arrived for a while.
void Pump(DWORD quietMs = 300) {
    DWORD lastMessage = GetTickCount();
    while (GetTickCount() - lastMessage < quietMs) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            lastMessage = GetTickCount();
        } else {
            Sleep(10);
        }
    }
}

void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
    SendMessageA(Gallery().window, message, keys, MAKELPARAM(x, y));
}

void Shot(const char* name) {
    std::string error;
    const std::string path = outputFolder + "/" + name;
    WindowPixels pixels;
    bool written = CaptureClientArea(Gallery().window, pixels);
    if (written) {
        Image image;
        image.width = pixels.width;
        image.height = pixels.height;
        image.channels = 3;
        image.pixels.reset(static_cast<uint8_t*>(std::malloc(image.ByteCount())));
        std::memcpy(image.pixels.get(), pixels.rgb.data(), pixels.rgb.size());
        written = SavePng(path, image, error);
    } else {
        error = "cannot capture the window";
    }
    if (written) {
        std::printf("wrote %s\n", path.c_str());
    } else {
        std::printf("cannot write %s: %s\n", path.c_str(), error.c_str());
        ++failures;
    }
}

// Presses the left button at `from`, moves in steps of `step` pixels to
// `to` along x, and lets go.
void Drag(int fromX, int toX, int y, int step) {
    Mouse(WM_MOUSEMOVE, fromX, y);
    Mouse(WM_LBUTTONDOWN, fromX, y, MK_LBUTTON);
    const int direction = toX > fromX ? step : -step;
    for (int x = fromX; x != toX;) {
        x = direction > 0 ? std::min(x + direction, toX) : std::max(x + direction, toX);
        Mouse(WM_MOUSEMOVE, x, y, MK_LBUTTON);
    }
    Mouse(WM_LBUTTONUP, toX, y);
}

void Click(int x, int y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
}

bool SetUpRun(const char* picturePath) {
    GalleryState& g = Gallery();
    std::string error;
    if (!LoadPicture(picturePath, g.picture, error)) {
        std::printf("cannot read %s: %s\n", picturePath, error.c_str());
        return false;
    }
    g.scratch.assign(g.picture.ByteCount(), 0);
    FilterRecord& host = g.filterRecord;
    host.imageSize = {int16_t(g.picture.height), int16_t(g.picture.width)};
    host.planes = int16_t(g.picture.channels);
    host.inData = g.picture.pixels.get();
    host.inRowBytes = int32_t(g.picture.RowBytes());
    host.outData = g.scratch.data();
    host.outRowBytes = int32_t(g.picture.RowBytes());
    InitSettingsStore(g.store, &host, kSettingsSubkey);
    g.store.planes = g.picture.channels;
    g.store.renderScale = PreviewScale(g.picture.width, g.picture.height);
    g.store.run = &g.run;
    g.run.store = &g.store;

    // The gallery is not the plug-in: it links the store itself rather than
    // have the host record a plug-in folder in the registry.
    g.host = new JHost(&g.context, GetModuleHandleA(nullptr), nullptr);
    g.context.document = &g.document;
    g.document.HostOpened(*g.host);
    return true;
}

void RunScript() {
    GalleryState& g = Gallery();
    UpdateWindow(g.window);
    Pump();
    Shot("01-opened.png");

    // Hover a thumb, then drag Turbulence (centred, at 70) down to 40.
    Mouse(WM_MOUSEMOVE, 715, 117);
    Shot("02-hint.png");
    Drag(765, 735, 208, 3);
    Pump();
    Shot("03-slider-dragged.png");

    // The Mode toggle while held, then released onto its second state.
    Mouse(WM_MOUSEMOVE, 670, 236);
    Mouse(WM_LBUTTONDOWN, 670, 236, MK_LBUTTON);
    Shot("04-toggle-held.png");
    Mouse(WM_LBUTTONUP, 670, 236);
    Pump();
    Shot("05-mode-switched.png");

    // Apply held down shows its pressed picture; moving off cancels it.
    Mouse(WM_MOUSEMOVE, 818, 609);
    Mouse(WM_LBUTTONDOWN, 818, 609, MK_LBUTTON);
    Shot("06-button-held.png");
    Mouse(WM_MOUSEMOVE, 700, 500, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 700, 500);

    // A render caught half way: the strip along the top is growing.
    g.midRender = [] { Shot("07-rendering.png"); };
    Drag(795, 770, 387, 5);
    Pump();
    g.midRender = nullptr;

    // Preview off shows the picture as it is; the link shows its hint.
    Click(813, 565);
    Pump();
    Mouse(WM_MOUSEMOVE, 705, 12);
    Shot("08-preview-off.png");
    Click(813, 565);
    Pump();

    Click(765, 566);  // Reset All Settings
    Pump();
    Mouse(WM_MOUSEMOVE, 765, 566);
    Shot("09-reset.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: torquel-gallery PICTURE OUTPUT-FOLDER\n");
        return 2;
    }
    outputFolder = argv[2];
    if (!SetUpRun(argv[1])) return 1;
    GalleryState& g = Gallery();
    if (!OpenGalleryDialog(GetModuleHandleA(nullptr)) || !g.window) {
        std::printf("cannot open the dialog\n");
        return 1;
    }
    RunScript();
    std::printf("%d renders\n", g.renders);

    DestroyWindow(g.window);
    g.document.Link().progressStrip = nullptr;
    delete g.strip;
    g.host->Teardown();
    delete g.host;
    return failures == 0 ? 0 : 1;
}
