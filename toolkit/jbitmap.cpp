#include "toolkit/jbitmap.h"

#include <algorithm>

#include "toolkit/jbitmap_cache.h"
#include "toolkit/jscale.h"

namespace {

constexpr COLORREF kKeyColour = RGB(255, 255, 255);

// A canvas standing in for a missing resource; its contents are never shown.
HBITMAP CreateBlankCanvas(HDC reference, int width, int height) {
    BITMAPINFOHEADER description = {};
    description.biSize = sizeof description;
    description.biWidth = width;
    description.biHeight = -height;
    description.biPlanes = 1;
    description.biBitCount = 24;
    description.biCompression = BI_RGB;
    HDC screen = reference ? nullptr : GetDC(nullptr);
    // The canvas takes its colour format from the reference or the screen; a fresh memory DC would
    // offer a monochrome one.
    HBITMAP canvas = CreateDIBitmap(reference ? reference : screen, &description, 0, nullptr,
                                    nullptr, DIB_RGB_COLORS);
    // Gives back just the DC borrowed here; reference stays with the caller.
    if (screen) ReleaseDC(nullptr, screen);
    return canvas;
}

// Pixel by pixel, so that pure white can be skipped.
template <typename SetPixelFunction>
void DrawKeyedPixels(const JBitmap& picture, HDC target, int left, int top, SetPixelFunction set) {
    for (int i = 0; i < picture.width; ++i) {
        const int column = KeyedColumn(picture.width, i);
        for (int row = 0; row < picture.height; ++row) {
            if (!picture.dc) {
                set(target, left + column, top + row, RGB(0, 0, 0));
                continue;
            }
            const COLORREF colour = GetPixel(picture.dc, column, row);
            if (colour != kKeyColour) set(target, left + column, top + row, colour);
        }
    }
}

}  // namespace

int KeyedColumn(int width, int i) {
    // Even i go right from the middle, odd i go left. Width 5 gives 2, 1, 3, 0, 4, so each column
    // comes exactly once and stays within the bitmap.
    const int middle = width / 2;
    return (i % 2 == 0) ? middle + i / 2 : middle - i / 2 - 1;
}

// Pictures are drawn at their 100 % size scaled to the nearest pixel, so
// scaling back to the nearest unit gives that size again.
int32_t JBitmap::UnitWidth() const { return dpi == kUnitDpi ? width : MulDiv(width, kUnitDpi, dpi); }
int32_t JBitmap::UnitHeight() const { return dpi == kUnitDpi ? height : MulDiv(height, kUnitDpi, dpi); }

bool JBitmap::Load(HINSTANCE instance, HDC reference, uint32_t id, int wantedDpi) {
    const int scales = int(sizeof kPictureDpis / sizeof kPictureDpis[0]);
    for (int k = scales - 1; k >= 0; --k) {
        if (kPictureDpis[k] > wantedDpi) continue;
        const uint32_t variant = (id & 0xFFFF) + kScaledPictureIdStep * uint32_t(k + 1);
        if (variant > 0xFFFF) break;
        if (FindCachedBitmap(variant) ||
            FindResourceA(instance, MAKEINTRESOURCEA(variant), MAKEINTRESOURCEA(2) /* RT_BITMAP */))
            return LoadPicture(instance, reference, variant, kPictureDpis[k]);
    }
    return LoadPicture(instance, reference, id, kUnitDpi);
}

bool JBitmap::LoadPicture(HINSTANCE instance, HDC reference, uint32_t id, int pictureDpi) {
    if (JBitmapCacheEntry* cached = FindCachedBitmap(id)) {
        dc = cached->dc;
        bitmap = cached->bitmap;
        width = cached->width;
        height = cached->height;
        dpi = cached->dpi;
        cached->count += 1;
        return true;
    }

    dpi = pictureDpi;
    HBITMAP loaded = LoadBitmapA(instance, MAKEINTRESOURCEA(id & 0xFFFF));
    dc = CreateCompatibleDC(reference);
    if (loaded) {
        BITMAP info = {};
        GetObjectA(loaded, sizeof info, &info);
        bitmap = loaded;
        width = info.bmWidth;
        height = info.bmHeight;
    } else {
        width = int32_t(id & 0x3FF);
        height = int32_t((id >> 16) & 0x3FF);
        bitmap = CreateBlankCanvas(reference, width, height);
    }
    if (dc && bitmap) SelectObject(dc, bitmap);

    // A full cache is no error: this bitmap then simply is not shared.
    for (JBitmapCacheEntry& entry : BitmapCache().entries) {
        if (entry.count != 0) continue;
        entry.id = id;
        entry.count = 1;
        entry.dc = dc;
        entry.bitmap = bitmap;
        entry.width = width;
        entry.height = height;
        entry.dpi = dpi;
        break;
    }
    return dc != nullptr;
}

void JBitmap::Release() {
    if (!dc) return;
    for (JBitmapCacheEntry& entry : BitmapCache().entries) {
        // Matched by DC because a JBitmap does not keep its id.
        if (entry.count == 0 || entry.dc != dc) continue;
        entry.count -= 1;
        if (entry.count == 0) {
            // The DC goes first: a bitmap cannot be deleted while it is selected into one.
            DeleteDC(entry.dc);
            if (entry.bitmap) DeleteObject(entry.bitmap);
            entry = JBitmapCacheEntry{};
        }
        // This holder's handles may be gone now; a second Release must not
        // take another holder's reference.
        dc = nullptr;
        bitmap = nullptr;
        return;
    }
}

void JBitmap::Tile(HDC target, const RECT& rect) const {
    // A canvas of zero width or height cannot cover anything (and would
    // never advance along the grid).
    if (!dc || width <= 0 || height <= 0) return;
    // The grid starts at the origin; nothing left of or above it is filled.
    const int left = std::max<int>(rect.left, 0);
    const int top = std::max<int>(rect.top, 0);
    const int right = rect.right;
    const int bottom = rect.bottom;
    if (right <= left || bottom <= top) return;

    // Starts at the grid line at or before top. With height 5 and top 12 that is 10, so the first
    // block is drawn at y = 12 from source row 2 and is at most 3 rows high.
    for (int tileTop = (top / height) * height; tileTop < bottom; tileTop += height) {
        const int y = std::max(tileTop, top);
        const int blockHeight = std::min(tileTop + height, bottom) - y;
        for (int tileLeft = (left / width) * width; tileLeft < right; tileLeft += width) {
            const int x = std::max(tileLeft, left);
            const int blockWidth = std::min(tileLeft + width, right) - x;
            // The source offset is nonzero just for blocks cut by the left or top edge; later
            // blocks start at the tile's own corner.
            BitBlt(target, x, y, blockWidth, blockHeight, dc, x - tileLeft, y - tileTop, SRCCOPY);
        }
    }
}

void JBitmap::DrawKeyed(HDC target, int x, int y, int dx, int dy) const {
    DrawKeyedPixels(*this, target, x + dx, y + dy,
                    [](HDC to, int px, int py, COLORREF colour) { SetPixelV(to, px, py, colour); });
}

void JBitmap::DrawKeyedDirect(HDC target, int x, int y) const {
    DrawKeyedPixels(*this, target, x, y,
                    [](HDC to, int px, int py, COLORREF colour) { SetPixel(to, px, py, colour); });
}
