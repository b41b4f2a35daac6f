// The skin's shared look: its colour families and the recipes that give every
// button the same light, rim, gloss and shadow.
#pragma once

#include "generators/skin/layer.h"
#include "generators/skin/lettering.h"

namespace skin {

// A colour family for a glossy surface, from highlight to outline.
struct Tint {
  Rgb light, base, deep, outline;
};

extern const Tint kOrange;
extern const Tint kRed;
extern const Tint kGreen;
extern const Tint kBlue;

// Near-white for symbols and lettering: pure white is the transparent key.
constexpr Rgb kSymbolWhite = Rgb8(253, 251, 246);
// Dark brown-red for lettering on orange and for outlines of symbols.
constexpr Rgb kInk = Rgb8(82, 6, 6);

// A soft shadow of the shape, moved down and right.
void CastShadow(Layer& layer, const Shape& shape, float dx, float dy, float softness, float opacity);

// A lit, glossy body: outline ring, body gradient lit from the top left,
// bevelled rim and a sheen over the upper part. `body` is the outer edge.
void GlossyBody(Layer& layer, const Shape& body, const Tint& tint, float outline = 1.0f,
                float sheen = 0.5f);

// A symbol (a shape of strokes) in near-white with a faint dark drop below it.
void PaintSymbol(Layer& layer, const Shape& symbol, Rgb colour = kSymbolWhite, float dropOpacity = 0.45f);

}  // namespace skin
