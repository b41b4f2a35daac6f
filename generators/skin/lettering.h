// The skin's own stroke lettering. Glyphs are centre lines of strokes on a
// small grid (capitals 6 units tall, x-height 4, descenders 2 more); drawn at
// scale 1 with weight 1 a capital is 7 pixels tall and every straight stroke
// lands on whole pixels, so small lettering stays crisp; at larger scales the
// rounded corners become true curves.
#pragma once

#include <string>

#include "generators/skin/shape.h"

namespace skin {

struct TextStyle {
  float scale = 1;     // pixels per grid unit
  float weight = 1;    // stroke width in pixels
  float tracking = 0;  // extra pixels between letters
};

// Height in pixels of capital letters' ink.
float CapHeight(const TextStyle& style);
// Width in pixels of the text's ink from its first to its last stroke.
float TextWidth(const std::string& text, const TextStyle& style);
// The text as one shape; (left, top) is the top-left corner of the ink of a
// capital letter. Characters without a glyph draw nothing but advance.
Shape TextShape(const std::string& text, float left, float top, const TextStyle& style);

}  // namespace skin
