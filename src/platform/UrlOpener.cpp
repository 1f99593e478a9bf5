/*
 * Holds the process's shared opener in a function-local static, created on first use, with no
 * locking.
 */
#include "platform/UrlOpener.h"

namespace quorvilander {
namespace {
std::shared_ptr<UrlOpener>& current()
{
    static std::shared_ptr<UrlOpener> opener;
    return opener;
}
}  // namespace

std::shared_ptr<UrlOpener> sharedUrlOpener()
{
    return current();
}

void setSharedUrlOpener(std::shared_ptr<UrlOpener> opener)
{
    current() = std::move(opener);
}

}  // namespace quorvilander
