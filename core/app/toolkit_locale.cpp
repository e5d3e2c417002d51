/*
 * Chooses a locale code for Qt and makes it the process default, together with the matching
 * `qtbase_` translator. `applyToolkitLocale` keeps the installed translator in a function static,
 * so each call replaces what the previous one installed.
 */
#include "core/app/toolkit_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <memory>

namespace sorel {

namespace {

QString baseTranslations()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool hasBaseTranslations(const QString& code)
{
    QTranslator probe;
    return probe.load(QStringLiteral("qtbase_") + code, baseTranslations());
}

} // namespace

QString toolkitLocaleOf(const QString& interfaceLanguage)
{
    if (interfaceLanguage == u"en" || interfaceLanguage == u"fr")
        return interfaceLanguage;
    // A code is a bare language ("de"), never a path: anything else is French.
    const bool plain = !interfaceLanguage.isEmpty()
        && std::all_of(interfaceLanguage.cbegin(), interfaceLanguage.cend(),
                       [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    // `fr-CA` fails the letter test because of its hyphen and gives `fr`; `de` passes and is kept
    // when `qtbase_de` loads.
    return plain && hasBaseTranslations(interfaceLanguage) ? interfaceLanguage : QStringLiteral("fr");
}

QString applyToolkitLocale(const QString& interfaceLanguage)
{
    static std::unique_ptr<QTranslator> installed;
    const QString code = toolkitLocaleOf(interfaceLanguage);
    QLocale::setDefault(QLocale(code));
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (code != u"en") {
        auto translator = std::make_unique<QTranslator>();
        // A failed load leaves `installed` empty and the new translator is destroyed on leaving
        // the block; the default locale stays changed all the same.
        if (translator->load(QStringLiteral("qtbase_") + code, baseTranslations())) {
            QCoreApplication::installTranslator(translator.get());
            installed = std::move(translator);
        }
    }
    return code;
}

} // namespace sorel
