#include "generators/skin/palette.h"

#include <algorithm>
#include <map>

namespace skin {
namespace {

using Colour = std::array<uint8_t, 3>;

struct Bucket {
  std::vector<Colour> colours;  // one entry per pixel, so averages are weighted
  int Channel() const {
    int best = 0, spread = -1;
    for (int c = 0; c < 3; ++c) {
      auto [lo, hi] = std::minmax_element(colours.begin(), colours.end(),
                                          [c](const Colour& a, const Colour& b) { return a[c] < b[c]; });
      if ((*hi)[c] - (*lo)[c] > spread) {
        spread = (*hi)[c] - (*lo)[c];
        best = c;
      }
    }
    return spread > 0 ? best : -1;
  }
  Colour Mean() const {
    long sum[3] = {0, 0, 0};
    for (const Colour& c : colours)
      for (int k = 0; k < 3; ++k) sum[k] += c[k];
    Colour m;
    long n = static_cast<long>(colours.size());
    for (int k = 0; k < 3; ++k) m[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
    if (m[0] == 255 && m[1] == 255 && m[2] == 255) m[2] = 254;
    return m;
  }
};

bool IsWhite(const Colour& c) { return c[0] == 255 && c[1] == 255 && c[2] == 255; }

int Nearest(const std::vector<Colour>& palette, const Colour& c) {
  long best = -1;
  int index = 0;
  for (size_t p = 0; p < palette.size(); ++p) {
    long d = 0;
    for (int k = 0; k < 3; ++k) {
      long e = static_cast<long>(c[k]) - palette[p][k];
      d += e * e;
    }
    if (best < 0 || d < best) {
      best = d;
      index = static_cast<int>(p);
    }
  }
  return index;
}

}  // namespace

PalettedPicture ReduceTo256(const Picture& picture) {
  PalettedPicture out;
  size_t n = static_cast<size_t>(picture.width) * picture.height;
  std::vector<Colour> pixels(n);
  bool hasWhite = false;
  std::map<Colour, int> distinct;
  for (size_t i = 0; i < n; ++i) {
    pixels[i] = Colour{picture.rgb[i * 3], picture.rgb[i * 3 + 1], picture.rgb[i * 3 + 2]};
    if (IsWhite(pixels[i]))
      hasWhite = true;
    else
      distinct[pixels[i]] = 0;
  }
  size_t room = hasWhite ? 255 : 256;

  if (distinct.size() <= room) {
    for (auto& [c, idx] : distinct) {
      idx = static_cast<int>(out.palette.size());
      out.palette.push_back(c);
    }
  } else {
    std::vector<Bucket> buckets(1);
    for (const Colour& c : pixels)
      if (!IsWhite(c)) buckets[0].colours.push_back(c);
    while (buckets.size() < room) {
      // Split the bucket with the most pixels that still has a spread.
      int pick = -1;
      size_t most = 0;
      for (size_t b = 0; b < buckets.size(); ++b)
        if (buckets[b].colours.size() > most && buckets[b].Channel() >= 0) {
          most = buckets[b].colours.size();
          pick = static_cast<int>(b);
        }
      if (pick < 0) break;
      Bucket& b = buckets[pick];
      int ch = b.Channel();
      std::sort(b.colours.begin(), b.colours.end(),
                [ch](const Colour& x, const Colour& y) { return x[ch] < y[ch]; });
      size_t mid = b.colours.size() / 2;
      // Keep equal values together so both halves stay non-empty and distinct.
      while (mid > 1 && b.colours[mid][ch] == b.colours[mid - 1][ch]) --mid;
      if (b.colours[mid][ch] == b.colours[mid - 1][ch]) mid = b.colours.size() / 2;
      Bucket upper;
      upper.colours.assign(b.colours.begin() + mid, b.colours.end());
      b.colours.resize(mid);
      buckets.push_back(std::move(upper));
    }
    for (const Bucket& b : buckets) out.palette.push_back(b.Mean());
    // Lloyd refinement: move each entry to the mean of the colours nearest to
    // it, which evens out the error median cut leaves at rare colours.
    std::map<Colour, long> counts;
    for (const Colour& c : pixels)
      if (!IsWhite(c)) ++counts[c];
    for (int pass = 0; pass < 8; ++pass) {
      std::vector<std::array<long, 4>> sums(out.palette.size(), {0, 0, 0, 0});
      for (auto& [c, idx] : distinct) {
        idx = Nearest(out.palette, c);
        long n = counts[c];
        for (int k = 0; k < 3; ++k) sums[idx][k] += c[k] * n;
        sums[idx][3] += n;
      }
      for (size_t p = 0; p < out.palette.size(); ++p) {
        if (sums[p][3] == 0) continue;
        Colour m;
        for (int k = 0; k < 3; ++k) m[k] = static_cast<uint8_t>((sums[p][k] + sums[p][3] / 2) / sums[p][3]);
        if (IsWhite(m)) m[2] = 254;
        out.palette[p] = m;
      }
    }
    for (auto& [c, idx] : distinct) idx = Nearest(out.palette, c);
  }
  int whiteIndex = -1;
  if (hasWhite) {
    whiteIndex = static_cast<int>(out.palette.size());
    out.palette.push_back(Colour{255, 255, 255});
  }
  out.index.resize(n);
  for (size_t i = 0; i < n; ++i)
    out.index[i] = static_cast<uint8_t>(IsWhite(pixels[i]) ? whiteIndex : distinct[pixels[i]]);
  return out;
}

Picture InPaletteColours(const Picture& picture) {
  PalettedPicture p = ReduceTo256(picture);
  Picture out(picture.width, picture.height);
  for (size_t i = 0; i < p.index.size(); ++i)
    for (int k = 0; k < 3; ++k) out.rgb[i * 3 + k] = p.palette[p.index[i]][k];
  return out;
}

}  // namespace skin
