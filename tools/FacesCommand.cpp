#include "tools/Commands.h"

namespace quorvilander::tool {

int facesCommand(const std::vector<std::string>&)
{
    return fail(failure, "faces: not built yet");
}

}  // namespace quorvilander::tool
