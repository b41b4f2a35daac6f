// The preview pane: a reduced copy of the host image with the effect
// applied. Its first paint shrinks the host image into the pane's buffers
// and runs the first render; later paints show the display buffer the
// render left, converted once per render to screen order. Below the pane a
// small meter shows how long the last render took.
//
// When the picture does not fit the pane at full size, a right click on the
// pane switches to its detail view: a window of the full-size picture at
// 100 %, centred on the clicked point and kept inside the picture; a left
// drag pans it and a right click again returns to the whole picture. Each
// change posts the pane's command; the document renders the view the pane
// asks for.
//
// The picture and the render are not the toolkit's: the context's document
// gives the full-size picture and renders the pane, reading `source` and
// `mask` and writing `display`, with `width` as the row length in pixels.
#pragma once

#include <cstdint>

#include "toolkit/jdocument.h"
#include "toolkit/jelement.h"

class JPreview : public JElement {
public:
    // meterBox.right == 0 means no meter.
    JPreview(JContext* context, const RECT& meterBox);
    ~JPreview() override;

    // Creates the bitmap and buffers for the pane rectangle (each side cut
    // down to a multiple of 4) and registers the pane with the context and
    // its document. Without a document picture, or when anything cannot be
    // created, the pane is marked failed and draws nothing.
    void Init(const RECT& pane);

    int32_t HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc) override;

    // True when the full-size picture is larger than the pane in either
    // direction: only then is there a detail view to switch to.
    bool DetailAvailable() const;
    // Switches to the detail view centred on the picture pixel (x, y), or
    // back to the whole picture; then asks for a render.
    void ShowDetail(int32_t pictureX, int32_t pictureY);
    void ShowWhole();

    // Shrinks one plane of the document's picture by its scale into the
    // pane's layout, using the picture's scratch buffer.
    void ResamplePlane(const uint8_t* source, int32_t sourceStep, int32_t sourcePlane,
                       int32_t sourceRowBytes, uint8_t* destination, int32_t destinationStep,
                       int32_t destinationPlane);

    int32_t width = 0, height = 0;
    int32_t converted = 0;
    int32_t loaded = 0;
    int32_t renderRequest = 0;
    uint8_t* source = nullptr;
    uint8_t* mask = nullptr;
    uint8_t* display = nullptr;
    int32_t imageHeight = 0, imageWidth = 0;
    uint8_t backgroundRed = 227, backgroundGreen = 217, backgroundBlue = 203;
    RECT paneRect = {0, 0, 0, 0};
    RECT meterBox = {0, 0, 0, 0};
    // Tick count when the current render started; 0 when none.
    uint32_t renderStartTime = 0;
    char meterText[16] = {};
    BITMAPINFOHEADER bitmapDescription = {};
    HBITMAP bitmap = nullptr;
    HDC memoryDC = nullptr;
    int32_t failed = 0;
    // The picture as the document gave it at Init; planes 0 until then.
    JPreviewImage image;
    // The detail view: set while it is shown; its window of the full-size
    // picture, at most the pane's size.
    int32_t detail = 0;
    int32_t detailX = 0, detailY = 0, detailWidth = 0, detailHeight = 0;
    // Above 100 %, when the picture is larger than the pane in window
    // pixels: the picture shrunk to those pixels, `deviceScale` times (the
    // 100 % shrink divided by the window's scale), which the document renders
    // when the user pauses. While `deviceShown` is set the pane shows
    // `deviceDisplay` in place of the 100 % render. deviceScale 0: none.
    float deviceScale = 0.0f;
    int32_t deviceWidth = 0, deviceHeight = 0;
    int32_t deviceImageWidth = 0, deviceImageHeight = 0;
    uint8_t* deviceSource = nullptr;
    uint8_t* deviceMask = nullptr;
    uint8_t* deviceDisplay = nullptr;
    int32_t deviceShown = 0;
    // Allocates the window-pixel buffers and shrinks the picture into them,
    // once; false when there is no such view or no memory for it.
    bool PrepareDeviceSource();
    // The document rendered deviceDisplay: convert it and show it.
    void ShowDevice();

private:
    void TransferHostImage();
    void RunRenderer();
    void DrawMeter(HDC dc);
    int32_t Planes() const { return image.planes; }
    void MoveDetail(int32_t x, int32_t y);
    void RequestRender();

    int32_t dragging = 0;
    int32_t dragStartX = 0, dragStartY = 0, dragOriginX = 0, dragOriginY = 0;
};
