/*
 * Builds the one message the user sees for a problem met while opening the store. It picks a
 * translated sentence by kind, with the kept file or the store's file put in through positional
 * `formatText` arguments. It then adds a closing sentence when changes will live in memory only.
 */
#include "storage/PreferencesProblem.h"

#include "BuildConfig.h"
#include "platform/TextFormat.h"
#include "platform/Translation.h"

namespace quorvilander {

std::string describeForUser(const PreferencesProblem& problem)
{
    std::string words;
    switch (problem.kind) {
    case PreferencesProblem::Kind::damaged:
        words = _("Your settings and history could not be read, so they start afresh.");
        // A damaged file with nothing kept gets only the first sentence.
        if (problem.keptAt)
            words += std::string(" ") + formatText(_("The damaged file was kept at %1$s."), problem.keptAt->c_str());
        break;
    case PreferencesProblem::Kind::newerVersion:
        // With a kept place, the app name and the place fill %1$s and %2$s. Without one, a
        // separate sentence drops the place.
        words = problem.keptAt
                    ? formatText(_("Your settings and history were saved by a newer version of %1$s; this version "
                                   "leaves them as they are at %2$s."),
                                 build::appName, problem.keptAt->c_str())
                    : formatText(_("Your settings and history were saved by a newer version of %1$s; this version "
                                   "leaves them as they are."),
                                 build::appName);
        break;
    case PreferencesProblem::Kind::cannotOpen:
        // Names the store's file, not `keptAt`.
        words = formatText(_("Your settings and history cannot be opened at %1$s."), problem.file.c_str());
        break;
    }
    // This follows any kind. A cannotOpen problem with `changesSaved` false yields two sentences.
    if (!problem.changesSaved)
        words += std::string(" ") + formatText(_("Changes you make now are lost when %1$s closes."), build::appName);
    return words;
}

}  // namespace quorvilander
