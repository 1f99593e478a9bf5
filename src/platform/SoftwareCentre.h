#pragma once

#include <string>

namespace quorvilander {

// The app's page in the software centre: "appstream:" followed by the app id.
std::string softwareCentreAddress();

}  // namespace quorvilander
