#include "generators/skin/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace skin {
namespace {

float SegmentDistance(float px, float py, Point a, Point b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = std::min(1.0f, std::max(0.0f, t));
  float ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

Box BoundsOf(const std::vector<Point>& pts, float grow) {
  Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const Point& p : pts) {
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b.Grown(grow);
}

}  // namespace

Shape Circle(float cx, float cy, float radius) {
  return Shape{[=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; },
               Box{cx - radius, cy - radius, cx + radius, cy + radius}.Grown(1)};
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
  // Distance approximated by scaling the implicit function with its gradient.
  return Shape{[=](float x, float y) {
                 float u = (x - cx) / rx, v = (y - cy) / ry;
                 float f = std::sqrt(u * u + v * v);
                 if (f < 1e-6f) return -std::min(rx, ry);
                 float gx = u / (rx * f), gy = v / (ry * f);
                 return (f - 1) / std::sqrt(gx * gx + gy * gy);
               },
               Box{cx - rx, cy - ry, cx + rx, cy + ry}.Grown(1)};
}

Shape RoundedBox(float left, float top, float right, float bottom, float radius) {
  float cx = (left + right) / 2, cy = (top + bottom) / 2;
  float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return Shape{[=](float x, float y) {
                 float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
                 float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                 return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
               },
               Box{left, top, right, bottom}.Grown(1)};
}

Shape Capsule(Point a, Point b, float width) {
  float half = width / 2;
  return Shape{[=](float x, float y) { return SegmentDistance(x, y, a, b) - half; },
               BoundsOf({a, b}, half + 1)};
}

Shape Polyline(const std::vector<Point>& points, float width) {
  auto pts = std::make_shared<std::vector<Point>>(points);
  float half = width / 2;
  return Shape{[pts, half](float x, float y) {
                 float best = std::numeric_limits<float>::max();
                 if (pts->size() == 1) return std::hypot(x - (*pts)[0].x, y - (*pts)[0].y) - half;
                 for (size_t i = 0; i + 1 < pts->size(); ++i)
                   best = std::min(best, SegmentDistance(x, y, (*pts)[i], (*pts)[i + 1]));
                 return best - half;
               },
               BoundsOf(points, half + 1)};
}

Shape Polygon(const std::vector<Point>& points) {
  auto pts = std::make_shared<std::vector<Point>>(points);
  return Shape{[pts](float x, float y) {
                 const auto& v = *pts;
                 float best = std::numeric_limits<float>::max();
                 bool inside = false;
                 for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
                   best = std::min(best, SegmentDistance(x, y, v[j], v[i]));
                   if ((v[i].y > y) != (v[j].y > y) &&
                       x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                     inside = !inside;
                 }
                 return inside ? -best : best;
               },
               BoundsOf(points, 1)};
}

Shape Star(float cx, float cy, float outer, float inner, int rays, float angle) {
  std::vector<Point> pts;
  for (int i = 0; i < rays * 2; ++i) {
    float r = (i % 2 == 0) ? outer : inner;
    float a = angle + static_cast<float>(M_PI) * i / rays;
    pts.push_back(Point{cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return Polygon(pts);
}

Shape Union(const Shape& a, const Shape& b) {
  auto da = a.distance, db = b.distance;
  Box ba = a.bounds, bb = b.bounds;
  return Shape{[da, db, ba, bb](float x, float y) {
                 // A part lies inside its box, so it is never nearer than its box:
                 // the farther part is evaluated only when its box could still win.
                 auto boxDist = [x, y](const Box& bx) {
                   float dx = std::max({bx.left - x, 0.0f, x - bx.right});
                   float dy = std::max({bx.top - y, 0.0f, y - bx.bottom});
                   return std::sqrt(dx * dx + dy * dy);
                 };
                 float ra = boxDist(ba), rb = boxDist(bb);
                 if (ra <= rb) {
                   float best = da(x, y);
                   return rb < best ? std::min(best, db(x, y)) : best;
                 }
                 float best = db(x, y);
                 return ra < best ? std::min(best, da(x, y)) : best;
               },
               Box{std::min(ba.left, bb.left), std::min(ba.top, bb.top),
                   std::max(ba.right, bb.right), std::max(ba.bottom, bb.bottom)}};
}

Shape Intersection(const Shape& a, const Shape& b) {
  auto da = a.distance, db = b.distance;
  return Shape{[da, db](float x, float y) { return std::max(da(x, y), db(x, y)); },
               Box{std::max(a.bounds.left, b.bounds.left), std::max(a.bounds.top, b.bounds.top),
                   std::min(a.bounds.right, b.bounds.right),
                   std::min(a.bounds.bottom, b.bounds.bottom)}};
}

Shape Subtract(const Shape& from, const Shape& cut) {
  auto da = from.distance, db = cut.distance;
  return Shape{[da, db](float x, float y) { return std::max(da(x, y), -db(x, y)); }, from.bounds};
}

Shape Offset(const Shape& s, float by) {
  auto d = s.distance;
  return Shape{[d, by](float x, float y) { return d(x, y) - by; },
               s.bounds.Grown(std::max(0.0f, by))};
}

Shape Translate(const Shape& s, float dx, float dy) {
  auto d = s.distance;
  return Shape{[d, dx, dy](float x, float y) { return d(x - dx, y - dy); },
               Box{s.bounds.left + dx, s.bounds.top + dy, s.bounds.right + dx,
                   s.bounds.bottom + dy}};
}

std::vector<Point> ArcPoints(float cx, float cy, float radius, float from, float to, int steps) {
  std::vector<Point> pts;
  for (int i = 0; i <= steps; ++i) {
    float a = from + (to - from) * i / steps;
    pts.push_back(Point{cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return pts;
}

}  // namespace skin
