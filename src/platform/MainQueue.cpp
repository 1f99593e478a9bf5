/*
 * Keeps the process main queue in one atomic pointer; mainQueue stops the program, with a message
 * on stderr, when called before setMainQueue has stored one.
 */
#include "platform/MainQueue.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quorvilander {
namespace {
std::atomic<MainQueue*> current{nullptr};
}

MainQueue& mainQueue()
{
    MainQueue* queue = current.load();
    if (!queue) {
        std::fputs("quorvilander: the main queue was used before the host set it\n", stderr);
        std::abort();
    }
    return *queue;
}

void setMainQueue(MainQueue* queue)
{
    current.store(queue);
}

}  // namespace quorvilander
