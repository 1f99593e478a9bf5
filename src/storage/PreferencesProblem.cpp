#include "storage/PreferencesProblem.h"

#include "BuildConfig.h"

namespace quorvilander {

std::string describeForUser(const PreferencesProblem& problem)
{
    std::string words;
    switch (problem.kind) {
    case PreferencesProblem::Kind::damaged:
        words = "Your settings and history could not be read, so they start afresh.";
        if (problem.keptAt)
            words += " The damaged file was kept at " + *problem.keptAt + ".";
        break;
    case PreferencesProblem::Kind::newerVersion:
        words = std::string("Your settings and history were saved by a newer version of ") + build::appName +
                "; this version leaves them as they are";
        words += problem.keptAt ? " at " + *problem.keptAt + "." : std::string(".");
        break;
    case PreferencesProblem::Kind::cannotOpen:
        words = "Your settings and history cannot be opened at " + problem.file + ".";
        break;
    }
    if (!problem.changesSaved)
        words += std::string(" Changes you make now are lost when ") + build::appName + " closes.";
    return words;
}

}  // namespace quorvilander
