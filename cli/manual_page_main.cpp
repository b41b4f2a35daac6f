// Writes the manual page torquel(1) to standard output; the build installs
// what it writes.
#include <cstdio>

#include "cli/usage.h"

int main() {
    std::fputs(ManualPage().c_str(), stdout);
    return 0;
}
