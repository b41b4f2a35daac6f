// The detail view's benchmark: the renders the dialog's 100 % view makes on
// a 12-megapixel photo, natively, each repeated, with the median wall time
// and the median processor time of all threads (what a busy machine changes
// least), beside the whole-view preview's render.
#pragma once

#include "cli/image_io.h"

int RunDetailBenchmark(const Image& sample, int repeats);
