/*
 * Gives every caller the same PageScreens, made on first use.
 */
#include "browser/PageScreens.h"

namespace quorvilander {

PageScreens& PageScreens::shared()
{
    static PageScreens screens;
    return screens;
}

}  // namespace quorvilander
