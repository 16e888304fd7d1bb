#pragma once

#include <chrono>

namespace testsupport {

// How many times longer this build takes over the same work. Code built with AddressSanitizer
// runs several times slower, and the fake back end shares its event loop with the code under
// test: a client's time-out that a request answered at once easily beats on a plain build can
// run out there before the back end has read the request.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kBuildSlowdown = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kBuildSlowdown = 3;
#else
inline constexpr int kBuildSlowdown = 1;
#endif
#else
inline constexpr int kBuildSlowdown = 1;
#endif

// A wait on the clock, as long as this build needs for what takes `plain` on a plain build.
constexpr std::chrono::milliseconds paced(std::chrono::milliseconds plain) {
    return plain * kBuildSlowdown;
}

} // namespace testsupport
