// Shapes as signed distance fields: negative inside, positive outside, in
// pixels. Pixel (x, y) covers [x, x+1) x [y, y+1); its centre is (x+0.5, y+0.5).
// Each shape carries a conservative bounding box so painting can skip the rest.
#pragma once

#include <functional>
#include <vector>

namespace skin {

struct Point {
  float x = 0, y = 0;
};

struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
  Box Grown(float by) const { return Box{left - by, top - by, right + by, bottom + by}; }
};

struct Shape {
  std::function<float(float x, float y)> distance;
  Box bounds;
};

Shape Circle(float cx, float cy, float radius);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundedBox(float left, float top, float right, float bottom, float radius);
// A stroke of the given width along a segment, with round ends.
Shape Capsule(Point a, Point b, float width);
// A stroke along an open polyline, round joins and ends.
Shape Polyline(const std::vector<Point>& points, float width);
// A filled polygon (any simple polygon, either winding).
Shape Polygon(const std::vector<Point>& points);
// Star with `rays` points alternating between the outer and inner radius;
// the first ray points at `angle` radians (0 = right, y grows downwards).
Shape Star(float cx, float cy, float outer, float inner, int rays, float angle);

Shape Union(const Shape& a, const Shape& b);
Shape Intersection(const Shape& a, const Shape& b);
Shape Subtract(const Shape& from, const Shape& cut);
// Grows (positive) or shrinks (negative) a shape by `by` pixels.
Shape Offset(const Shape& s, float by);
Shape Translate(const Shape& s, float dx, float dy);

// Points along a circular arc, angles in radians, y downwards.
std::vector<Point> ArcPoints(float cx, float cy, float radius, float from, float to, int steps);

}  // namespace skin
