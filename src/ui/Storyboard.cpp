/*
 * Gives the one app-wide Storyboard, made on first use.
 */
#include "ui/Storyboard.h"

namespace quorvilander {

Storyboard& Storyboard::main()
{
    static Storyboard storyboard;
    return storyboard;
}

}  // namespace quorvilander
