#pragma once

#include <filesystem>

namespace quorvilander::linux_host {

// The folder of compiled translations: share/locale beside the data folder, so that the build
// tree finds the catalogues it built and an installation those it installed.
std::filesystem::path localeDirectory();

// Takes the user's locale from the environment and binds the app's text domain (UTF-8) to
// localeDirectory(). Called once at start, before any text is shown; calling it again is harmless.
void bindTranslations();

}  // namespace quorvilander::linux_host
