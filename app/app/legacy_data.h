// Where the data folder is on this machine: the folder named by LASOREL_DATA, or the application-support
// folder, taking over the earlier program's folder "the_quince_app" beside it when that is all there is.
#pragma once

#include <QString>

namespace sorel::app {

// The data folder to use given the application-support folder. When the earlier program's folder exists and
// `appSupport` has no "data" sub-folder, the earlier folder is renamed into its place; a present
// `appSupport` is first renamed aside ("<name>.avant-reprise", numbered when taken), never deleted.
// When a rename fails, the earlier folder is used where it is.
QString legacyData(const QString& appSupport);

// LASOREL_DATA when set, else `legacyData` of `appSupport`.
QString resolveDataFolder(const QString& environmentValue, const QString& appSupport);

} // namespace sorel::app
