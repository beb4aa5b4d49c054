#pragma once

namespace test {

// Under AddressSanitizer freed memory waits in quarantine and every byte has
// shadow, so the resident size of the process measures the sanitizer more
// than the code; memory bounds are checked by the plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSizeMeasuresTheCode = false;
#else
inline constexpr bool kResidentSizeMeasuresTheCode = true;
#endif

}  // namespace test
