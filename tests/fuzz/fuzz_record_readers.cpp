#include "record_families.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any bytes, as the back end, the database or a file could hand them over, through the one JSON
// entry point into every record reader. Crashes, sanitizer reports and exceptions other than the
// records' own refusal are findings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    recordfamilies::readEverything(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
