// Whatever the user types or pastes into the address field, and the address made of it for loading.
#include <string_view>

#include "FuzzTarget.h"
#include "browser/AddressResolver.h"
#include "browser/UrlParsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvilander;
    const std::string address = resolveAddress(std::string_view(reinterpret_cast<const char*>(data), size), "search.example");
    // Every text leads somewhere: a complete address or a search.
    FUZZ_REQUIRE(address.starts_with("http://") || address.starts_with("https://") || address.starts_with("file://"));
    // What the page loads: encoding it again changes nothing, and it keeps its scheme.
    if (const auto url = parseUrl(address)) {
        FUZZ_REQUIRE(parseUrl(*url) == url);
        FUZZ_REQUIRE(url->substr(0, 4) == address.substr(0, 4));
    }
    return 0;
}
