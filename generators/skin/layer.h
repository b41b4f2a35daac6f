// A painting surface with premultiplied alpha, and the operations the skin's
// pictures are built from: shape fills with anti-aliased edges, soft shapes for
// shadows and glows, bevels, and flattening into an 8-bit picture.
#pragma once

#include <functional>

#include "generators/skin/colour.h"
#include "generators/skin/picture.h"
#include "generators/skin/shape.h"

namespace skin {

using Shader = std::function<Rgb(float x, float y)>;

Shader Solid(Rgb c);
// Colour ramp from c0 at p0 to c1 at p1, constant beyond both ends.
Shader Linear(Point p0, Rgb c0, Point p1, Rgb c1);
// Colour ramp from c0 at the centre to c1 at `radius`, constant beyond.
Shader Radial(Point centre, float radius, Rgb c0, Rgb c1);

// Pictures are described in 100 % units; a layer made while a drawing scale
// is in force has that many more pixels and draws every shape, soft edge and
// bevel at the scale, so a 200 % picture is drawn, not enlarged. Sizes are
// scaled to the nearest pixel as the dialogs scale their layout
// (MulDiv(units, dpi, 96)).
int ScaledPixels(int units, int dpi);
// The dots per inch layers are made for now; 96 outside any ScopedDrawingDpi.
int DrawingDpi();
class ScopedDrawingDpi {
 public:
  explicit ScopedDrawingDpi(int dpi);
  ~ScopedDrawingDpi();
  ScopedDrawingDpi(const ScopedDrawingDpi&) = delete;
  ScopedDrawingDpi& operator=(const ScopedDrawingDpi&) = delete;

 private:
  int previous_;
};

class Layer {
 public:
  struct Px {
    float r = 0, g = 0, b = 0, a = 0;
  };

  // width x height units, at the drawing scale in force.
  Layer(int width, int height);
  // Pixels.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixels per unit.
  float Scale() const { return scale_; }
  int Dpi() const { return dpi_; }
  // The unit coordinate of a pixel's left or top edge.
  float Unit(int pixel) const { return static_cast<float>(pixel) / scale_; }
  Px& At(int x, int y) { return px_[static_cast<size_t>(y) * width_ + x]; }
  const Px& At(int x, int y) const { return px_[static_cast<size_t>(y) * width_ + x]; }

  // Source-over of colour c with the given alpha at one pixel.
  void Blend(int x, int y, Rgb c, float alpha);
  void Fill(Rgb c);
  // Anti-aliased fill of a shape; coverage comes from the distance at the centre.
  void Paint(const Shape& shape, const Shader& colour, float opacity = 1);
  void Paint(const Shape& shape, Rgb colour, float opacity = 1) { Paint(shape, Solid(colour), opacity); }
  // A fill whose opacity runs from a0 at p0 to a1 at p1 (highlights, sheens).
  void PaintFaded(const Shape& shape, Rgb colour, Point p0, float a0, Point p1, float a1);
  // A fill that fades out over `softness` pixels outside the shape (shadows, glows).
  void PaintSoft(const Shape& shape, float softness, Rgb colour, float opacity);
  // Lights the rim of a shape from the top left: a band `width` pixels deep
  // inside the edge gets white on lit sides and black on shaded ones.
  void Bevel(const Shape& shape, float width, float light, float shade);
  // Draws another layer over this one, its (0, 0) at the unit point (dx, dy).
  void Over(const Layer& top, int dx = 0, int dy = 0);

  // Composites over a matte colour. With `keyed`, pixels less than
  // `keyThreshold` covered become pure white (the transparent key) and no
  // other pixel may be pure white; without, no pixel is pure white at all.
  Picture Flatten(Rgb matte, bool keyed, float keyThreshold = 0.3f) const;
  // Straight-alpha RGBA for cursors and icons.
  PictureRgba ToRgba() const;

 private:
  template <typename Fn>
  void ForBox(const Box& b, Fn fn);

  int dpi_;
  float scale_;
  int width_, height_;
  std::vector<Px> px_;
};

}  // namespace skin
