// Whatever the user types or pastes into the address field.
#include <string_view>

#include "FuzzTarget.h"
#include "browser/AddressResolver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvilander;
    const std::string address = resolveAddress(std::string_view(reinterpret_cast<const char*>(data), size), "search.example");
    // Every text leads somewhere: a complete address or a search.
    FUZZ_REQUIRE(address.starts_with("http://") || address.starts_with("https://") || address.starts_with("file://"));
    return 0;
}
