/*
 * Runs `resolve TEXT`: exactly one argument goes to resolveAddress, and its result is printed as
 * one line.
 */
#include <cstdio>

#include "browser/AddressResolver.h"
#include "tools/Commands.h"

namespace quorvilander::tool {

int resolveCommand(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return fail(usageError, "usage: resolve TEXT");
    std::printf("%s\n", resolveAddress(arguments[0]).c_str());
    return success;
}

}  // namespace quorvilander::tool
