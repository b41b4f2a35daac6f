// The BMP reader the tests decode with: an implementation independent of
// the skin's own writer.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
