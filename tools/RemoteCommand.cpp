#include "tools/Commands.h"

namespace quorvilander::tool {

int remoteCommand(const std::vector<std::string>&)
{
    return fail(failure, "remote: not built yet");
}

}  // namespace quorvilander::tool
