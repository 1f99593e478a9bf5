#include "tools/Commands.h"

namespace quorvilander::tool {

int historyCommand(const std::vector<std::string>&)
{
    return fail(failure, "history: not built yet");
}

}  // namespace quorvilander::tool
