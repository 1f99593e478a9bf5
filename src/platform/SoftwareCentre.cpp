/*
 * Builds the app's appstream: address and picks the address where a review is left.
 */
#include "platform/SoftwareCentre.h"

#include "BuildConfig.h"
#include "platform/UrlOpener.h"

namespace quorvilander {

std::string softwareCentreAddress()
{
    return std::string("appstream:") + build::appId;
}

std::string reviewAddress(const UrlOpener& opener)
{
    // The software centre is tried before the developer page; the first address the opener accepts
    // wins.
    for (std::string address : {softwareCentreAddress(), std::string(build::developerPageUrl)})
        if (opener.canOpen(address))
            return address;
    return {};
}

}  // namespace quorvilander
