#include "linux/services/Translations.h"

#include <clocale>
#include <libintl.h>

#include "linux/services/DataDirectoryBundle.h"
#include "platform/Translation.h"

namespace quorvilander::linux_host {

std::filesystem::path localeDirectory()
{
    return appDataDirectory().parent_path() / "locale";
}

void bindTranslations()
{
    std::setlocale(LC_ALL, "");
    const auto directory = localeDirectory();
    bindtextdomain(translationDomain, directory.c_str());
    bind_textdomain_codeset(translationDomain, "UTF-8");
    // GtkBuilder files name the domain themselves; the default domain serves GLib's own users
    // of it, such as the command-line option help.
    textdomain(translationDomain);
}

}  // namespace quorvilander::linux_host
