/*
 * Reports a broken invariant on stderr, then aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"

namespace fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
