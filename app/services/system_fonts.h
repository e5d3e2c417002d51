// The installed font families offered in font pickers, with the reading typeface always among them.
#pragma once

#include <QHash>
#include <QStringList>

#include <functional>

namespace sorel::app {

class SystemFonts {
public:
    // `enumerate` lists the installed families; the default asks the platform's font database (fontconfig).
    using Enumerator = std::function<QStringList()>;
    explicit SystemFonts(Enumerator enumerate = {});

    // The families sorted by their lower-cased names, with "Literata" offered even when not installed.
    // Enumerated once per instance; the sorted list is cached.
    const QStringList& families();
    // `families` with `current` first when it is not empty and not in the list (a text that uses a font not
    // installed here still shows it).
    QStringList withCurrent(const QString& current);

    // The process-wide instance on the platform's font database.
    static SystemFonts& instance();

private:
    Enumerator m_enumerate;
    QHash<QString, QStringList> m_cache;
};

} // namespace sorel::app
