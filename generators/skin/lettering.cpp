#include "generators/skin/lettering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace skin {
namespace {

// Strokes separated by '|'; points "x,y" (a sharp vertex) or "x,y,r" (a corner
// rounded with radius r). y grows downwards: capitals from 0 to 6, x-height
// at 2, baseline 6, descenders to 8. A stroke of one point is a dot.
const std::map<char, const char*>& GlyphTable() {
  static const std::map<char, const char*> table = {
      {'A', "0,6 0,0,2 4,0,2 4,6 | 0,3 4,3"},
      {'B', "0,6 0,0 4,0,1 4,3,1 0,3 | 0,3 4,3,1 4,6,1 0,6"},
      {'C', "4,1 4,0,1 0,0,2 0,6,2 4,6,1 4,5"},
      {'D', "0,6 0,0 4,0,2 4,6,2 0,6"},
      {'E', "4,0 0,0 0,6 4,6 | 0,3 3,3"},
      {'F', "4,0 0,0 0,6 | 0,3 3,3"},
      {'G', "4,1 4,0,1 0,0,2 0,6,2 4,6,1 4,3 2,3"},
      {'H', "0,0 0,6 | 4,0 4,6 | 0,3 4,3"},
      {'I', "0,0 2,0 | 1,0 1,6 | 0,6 2,6"},
      {'J', "2,0 4,0 | 4,0 4,6,2 0,6,2 0,4"},
      {'K', "0,0 0,6 | 4,0 1,3 0,3 | 1,3 4,6"},
      {'L', "0,0 0,6 4,6"},
      {'M', "0,6 0,0 2,3 4,0 4,6"},
      {'N', "0,6 0,0 4,6 4,0"},
      {'O', "2,0 4,0,2 4,6,2 0,6,2 0,0,2 2,0"},
      {'P', "0,6 0,0 4,0,1 4,3,1 0,3"},
      {'Q', "2,0 4,0,2 4,6,2 0,6,2 0,0,2 2,0 | 2,4 4,6"},
      {'R', "0,6 0,0 4,0,1 4,3,1 0,3 | 2,3 4,6"},
      {'S', "4,1 4,0,1 0,0,1 0,3,1 4,3,1 4,6,1 0,6,1 0,5"},
      {'T', "0,0 4,0 | 2,0 2,6"},
      {'U', "0,0 0,6,2 4,6,2 4,0"},
      {'V', "0,0 0,3 2,6 4,3 4,0"},
      {'W', "0,0 0,6 2,4 4,6 4,0"},
      {'X', "0,0 0,1 4,5 4,6 | 4,0 4,1 0,5 0,6"},
      {'Y', "0,0 0,1 2,3 4,1 4,0 | 2,3 2,6"},
      {'Z', "0,0 4,0 4,1 0,5 0,6 4,6"},
      {'a', "0,2 4,2,1 4,6 | 4,4 0,4,1 0,6,1 4,6"},
      {'b', "0,0 0,6 4,6,1 4,2,1 0,2"},
      {'c', "4,2 0,2,1 0,6,1 4,6"},
      {'d', "4,0 4,6 0,6,1 0,2,1 4,2"},
      {'e', "0,4 4,4 4,2,1 0,2,1 0,6,1 4,6"},
      {'f', "3,0 1,0,1 1,6 | 0,2 3,2"},
      {'g', "4,6 0,6,1 0,2,1 4,2 4,8,1 0,8"},
      {'h', "0,0 0,6 | 0,2 4,2,1 4,6"},
      {'i', "0,2 0,6 | 0,0"},
      {'j', "2,2 2,8,1 0,8 | 2,0"},
      {'k', "0,0 0,6 | 3,2 1,4 3,6 | 0,4 1,4"},
      {'l', "0,0 0,6"},
      {'m', "0,6 0,2 | 0,2 2,2,1 2,6 | 2,2 4,2,1 4,6"},
      {'n', "0,6 0,2 4,2,1 4,6"},
      {'o', "2,2 4,2,1.5 4,6,1.5 0,6,1.5 0,2,1.5 2,2"},
      {'p', "0,8 0,2 4,2,1 4,6,1 0,6"},
      {'q', "4,8 4,2 0,2,1 0,6,1 4,6"},
      {'r', "0,6 0,2 | 0,4 0,2,2 3,2"},
      {'s', "4,2 0,2,1 0,4,1 4,4,1 4,6,1 0,6"},
      {'t', "1,0 1,6,1 3,6 | 0,2 3,2"},
      {'u', "0,2 0,6,1 4,6 | 4,2 4,6"},
      {'v', "0,2 0,4 2,6 4,4 4,2"},
      {'w', "0,2 0,6 2,4 4,6 4,2"},
      {'x', "0,2 4,6 | 4,2 0,6"},
      {'y', "0,2 0,6,1 4,6 | 4,2 4,8,1 0,8"},
      {'z', "0,2 4,2 0,6 4,6"},
      {'0', "2,0 4,0,2 4,6,2 0,6,2 0,0,2 2,0"},
      {'1', "1,1 2,0 2,6 | 1,6 3,6"},
      {'2', "0,1 0,0,1 4,0,1 4,2 0,6 4,6"},
      {'3', "0,1 0,0,1 4,0,1 4,3,1 1,3 | 1,3 4,3,1 4,6,1 0,6,1 0,5"},
      {'4', "3,6 3,0 0,4 4,4"},
      {'5', "4,0 0,0 0,3 4,3,1 4,6,1 0,6"},
      {'6', "4,1 4,0,1 0,0,2 0,6,2 4,6,1 4,3,1 0,3"},
      {'7', "0,0 4,0 4,2 2,4 2,6"},
      {'8', "2,0 4,0,1 4,3,1 0,3,1 0,6,1 4,6,1 4,3,1 0,3,1 0,0,1 2,0"},
      {'9', "0,5 0,6,1 4,6,2 4,0,2 0,0,1 0,3,1 4,3"},
      {'.', "0,6"},
      {',', "1,6 0,7.5"},
      {'!', "0,0 0,4 | 0,6"},
      {'?', "0,1 0,0,1 4,0,1 4,2,1 2,2,1 2,4 | 2,6"},
      {'\'', "0,0 0,2"},
      {'-', "0,3 3,3"},
      {':', "0,3 | 0,6"},
      {'/', "0,6 4,0"},
      {'(', "2,0 0,2 0,4 2,6"},
      {')', "0,0 2,2 2,4 0,6"},
  };
  return table;
}

struct GridPoint {
  float x, y, radius;
};

struct Glyph {
  std::vector<std::vector<GridPoint>> strokes;
  float width = 0;  // rightmost grid x of the ink
};

Glyph ParseGlyph(const char* text) {
  Glyph g;
  std::istringstream in(text);
  std::string token;
  g.strokes.emplace_back();
  while (in >> token) {
    if (token == "|") {
      g.strokes.emplace_back();
      continue;
    }
    GridPoint p{0, 0, 0};
    char* end = nullptr;
    p.x = std::strtof(token.c_str(), &end);
    p.y = std::strtof(end + 1, &end);
    if (*end == ',') p.radius = std::strtof(end + 1, &end);
    g.width = std::max(g.width, p.x);
    g.strokes.back().push_back(p);
  }
  return g;
}

const Glyph* FindGlyph(char c) {
  static std::map<char, Glyph> parsed;
  if (parsed.empty())
    for (const auto& [ch, text] : GlyphTable()) parsed[ch] = ParseGlyph(text);
  auto it = parsed.find(c);
  return it == parsed.end() ? nullptr : &it->second;
}

float Length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

float SegmentDistance(float px, float py, Point a, Point b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = std::min(1.0f, std::max(0.0f, t));
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Centre line of one stroke in pixels, with rounded corners turned into
// quadratic curves.
std::vector<Point> Flatten(const std::vector<GridPoint>& stroke, float scale, Point origin) {
  std::vector<Point> pts;
  auto at = [&](size_t i) {
    return Point{origin.x + stroke[i].x * scale, origin.y + stroke[i].y * scale};
  };
  for (size_t i = 0; i < stroke.size(); ++i) {
    Point c = at(i);
    bool interior = i > 0 && i + 1 < stroke.size();
    if (!interior || stroke[i].radius <= 0) {
      pts.push_back(c);
      continue;
    }
    Point prev = at(i - 1), next = at(i + 1);
    // A neighbour that is itself rounded gets only half of the shared segment.
    float lp = Length(prev, c) * ((i >= 2 && stroke[i - 1].radius > 0) ? 0.5f : 1.0f);
    float ln = Length(c, next) * ((i + 2 < stroke.size() && stroke[i + 1].radius > 0) ? 0.5f : 1.0f);
    float r = stroke[i].radius * scale;
    float ra = std::min(r, lp), rb = std::min(r, ln);
    float dp = Length(prev, c), dn = Length(c, next);
    Point a{c.x + (prev.x - c.x) / dp * ra, c.y + (prev.y - c.y) / dp * ra};
    Point b{c.x + (next.x - c.x) / dn * rb, c.y + (next.y - c.y) / dn * rb};
    int steps = std::max(2, static_cast<int>(std::ceil(std::max(ra, rb) * 1.5f)));
    for (int s = 0; s <= steps; ++s) {
      float t = static_cast<float>(s) / steps, u = 1 - t;
      pts.push_back(Point{u * u * a.x + 2 * u * t * c.x + t * t * b.x,
                          u * u * a.y + 2 * u * t * c.y + t * t * b.y});
    }
  }
  return pts;
}

float Advance(char c, const TextStyle& style) {
  const Glyph* g = FindGlyph(c);
  float units = g ? g->width + 2 : 3;
  return units * style.scale + style.tracking;
}

}  // namespace

float CapHeight(const TextStyle& style) { return 6 * style.scale + style.weight; }

float TextWidth(const std::string& text, const TextStyle& style) {
  if (text.empty()) return 0;
  float w = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) w += Advance(text[i], style);
  const Glyph* last = FindGlyph(text.back());
  return w + (last ? last->width * style.scale : 0) + style.weight;
}

Shape TextShape(const std::string& text, float left, float top, const TextStyle& style) {
  auto lines = std::make_shared<std::vector<std::vector<Point>>>();
  float half = style.weight / 2;
  float x = left + half;
  for (char c : text) {
    if (const Glyph* g = FindGlyph(c))
      for (const auto& stroke : g->strokes)
        if (!stroke.empty()) lines->push_back(Flatten(stroke, style.scale, Point{x, top + half}));
    x += Advance(c, style);
  }
  if (lines->empty()) return Shape{[](float, float) { return 1e9f; }, Box{left, top, left, top}};
  struct Stroke {
    std::vector<Point> pts;
    Box box;
  };
  auto strokes = std::make_shared<std::vector<Stroke>>();
  Box all{x, top, left, top};
  for (auto& pts : *lines) {
    Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point& p : pts) {
      b = Box{std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
    }
    all = Box{std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
              std::max(all.bottom, b.bottom)};
    strokes->push_back(Stroke{std::move(pts), b});
  }
  return Shape{[strokes, half](float px, float py) {
                 float best = std::numeric_limits<float>::max();
                 for (const Stroke& s : *strokes) {
                   float bx = std::max({s.box.left - px, 0.0f, px - s.box.right});
                   float by = std::max({s.box.top - py, 0.0f, py - s.box.bottom});
                   if (bx * bx + by * by >= best * best) continue;
                   if (s.pts.size() == 1) {
                     best = std::min(best, std::hypot(px - s.pts[0].x, py - s.pts[0].y));
                     continue;
                   }
                   for (size_t i = 0; i + 1 < s.pts.size(); ++i)
                     best = std::min(best, SegmentDistance(px, py, s.pts[i], s.pts[i + 1]));
                 }
                 return best - half;
               },
               all.Grown(half + 1)};
}

}  // namespace skin
