// A remote configuration answer as any server (or anything between it and the app) may send it.
#include <string_view>

#include "FuzzTarget.h"
#include "remote/RemoteConfigDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvilander;
    const RemoteConfigDocument document =
        parseRemoteConfigDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    // Exactly one of a document and a reason why there is none.
    FUZZ_REQUIRE(document.values.has_value() == document.error.empty());
    if (document.values) {
        const auto keys = remoteConfigKeysWithPrefix(*document.values, "");
        FUZZ_REQUIRE(keys.size() == document.values->size());
        for (const auto& key : keys)
            FUZZ_REQUIRE(remoteConfigKeysWithPrefix(*document.values, key).size() >= 1);
    }
    return 0;
}
