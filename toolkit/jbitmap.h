// A bitmap resource selected into a memory DC, and the pictures the toolkit
// draws with it. The object belongs to its user; the GDI objects behind it
// belong to the bitmap cache, so users call Release before deleting it.
#pragma once

#include <windows.h>

#include <cstdint>

// A skin picture drawn for a scale above 100 % is a resource of its own:
// id + kScaledPictureIdStep * (k + 1) for the k-th of these dots per inch.
constexpr int kPictureDpis[] = {120, 144, 168, 192};
constexpr uint32_t kScaledPictureIdStep = 1000;

struct JBitmap {
    // In pixels, as drawn for dpi.
    int32_t width = 0;
    int32_t height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    int32_t dpi = 96;

    // The size in 100 % units.
    int32_t UnitWidth() const;
    int32_t UnitHeight() const;

    // Takes resource id (low 16 bits) from instance, sharing the cached copy
    // when there is one. A resource that does not exist gives a blank canvas
    // of (id & 0x3FF) x ((id >> 16) & 0x3FF) pixels. dc is what the memory DC
    // is made compatible with; null means the screen. Returns false only when
    // not even a memory DC could be made.
    // With a dpi above 96, the picture drawn for the largest scale not above
    // it, where the module has one; else the 100 % picture.
    bool Load(HINSTANCE instance, HDC dc, uint32_t id, int dpi = 96);
    // Gives the cache reference back; the last one frees the GDI objects.
    // A bitmap that never made it into the cache releases nothing.
    void Release();

    // Fills rect of target with copies on a grid anchored at target's origin,
    // so neighbouring fills join without a seam.
    void Tile(HDC target, const RECT& rect) const;
    // Draws with the top-left corner at (x + dx, y + dy), pure white left
    // out, columns from the middle outwards. Without a DC the block is black.
    void DrawKeyed(HDC target, int x, int y, int dx, int dy) const;
    // The same at (x, y) with SetPixel, for pictures drawn straight onto a
    // window where the build-up is seen.
    void DrawKeyedDirect(HDC target, int x, int y) const;

private:
    bool LoadPicture(HINSTANCE instance, HDC dc, uint32_t id, int pictureDpi);
};

// The i-th column drawn by the keyed primitives for a bitmap of the given
// width: the middle column first, then alternately left and right of it.
int KeyedColumn(int width, int i);
