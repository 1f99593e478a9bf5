#pragma once

#include <string>

#include "platform/Translation.h"

namespace quorvilander {

class UrlOpener;

// The app's page in the software centre: "appstream:" followed by the app id.
std::string softwareCentreAddress();

// Where the user rates the app: its page in the software centre when something opens appstream:
// addresses, else the app's web page (its homepage); empty when the opener can open neither.
std::string reviewAddress(const UrlOpener& opener);

// Told when neither the software centre nor the web page can be opened.
inline constexpr const char* noSoftwareCentreTitle = N_("No software centre found");
inline constexpr const char* noSoftwareCentreMessage =
    N_("Quorvilander could not find an app that shows its page in a software centre or on the web.");

}  // namespace quorvilander
