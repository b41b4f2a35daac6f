// Deterministic photo-like test pictures of any size for the benchmark: the
// sample photo enlarged, with film grain and fine detail added so that the
// enlargement does not leave large smooth areas a real photo would not have.
#pragma once

#include "cli/image_io.h"

// An RGB picture of width x height made from `sample` (3 or 4 channels).
// Returns false when memory runs out.
bool MakePhotoLikePicture(const Image& sample, int width, int height, Image& picture);
