// The program's version and its web site, both fixed when the program is built (`project(VERSION)` and the
// `SOREL_SITE_ADDRESS` setting): the installer, the manifest, the updater, the session marker, feedback and the
// installation report all read them here, so one build never names two versions.
#pragma once

#include <QString>

namespace sorel {

// "1.7.1": the running build's version, as the release process numbers it.
QString applicationVersion();
// The program's web site, without a trailing "/" ("https://lasorel.org"); its pages are opened under it.
QString siteAddress();

} // namespace sorel
