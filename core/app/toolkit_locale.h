// The toolkit's own texts and forms (the buttons of standard dialogs, numbers and dates): they follow the
// interface language when Qt carries its own translations for it, and are French otherwise.
#pragma once

#include <QString>

namespace sorel {

// The locale code for the toolkit: "en" (Qt's source language), the interface language when Qt's translations of
// its base texts for it are installed, else "fr".
QString toolkitLocaleOf(const QString& interfaceLanguage);

// Makes `toolkitLocaleOf(interfaceLanguage)` the default locale and installs Qt's translations of its base texts
// for it in place of the ones installed before (none for English, or when they are not installed). Process-wide;
// returns the locale code chosen.
QString applyToolkitLocale(const QString& interfaceLanguage);

} // namespace sorel
