#pragma once

#include <sys/resource.h>

#include <csignal>

namespace test {

// Makes this process's disk "full" past `bytes` a file: a write beyond fails
// with EFBIG instead of the size limit's signal ending the process. For a
// forked child.
inline void fillDiskAt(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace test
