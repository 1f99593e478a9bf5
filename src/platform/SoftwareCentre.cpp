#include "platform/SoftwareCentre.h"

#include "BuildConfig.h"

namespace quorvilander {

std::string softwareCentreAddress()
{
    return std::string("appstream:") + build::appId;
}

}  // namespace quorvilander
