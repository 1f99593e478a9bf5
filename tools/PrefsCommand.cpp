#include "tools/Commands.h"

namespace quorvilander::tool {

int prefsCommand(const std::vector<std::string>&)
{
    return fail(failure, "prefs: not built yet");
}

}  // namespace quorvilander::tool
