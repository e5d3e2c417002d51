// The toolkit's own texts follow the interface language where Qt has translations for it, and are French
// otherwise; the default locale goes with them.
#include "core/app/toolkit_locale.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

#include <gtest/gtest.h>

using namespace sorel;

TEST(ToolkitLocale, followsTheInterfaceLanguageWhereQtHasItsTextsElseFrench)
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(translations + QStringLiteral("/qtbase_fr.qm")))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    const struct {
        const char* interface;
        const char* code;
        QLocale::Language language;
        const char* cancel;
    } cases[] = {
        {"fr", "fr", QLocale::French, "Annuler"},
        {"en", "en", QLocale::English, "Cancel"},
        {"de", "de", QLocale::German, "Abbrechen"},
        // Qt has no texts in Lingála: its own texts stay French.
        {"ln", "fr", QLocale::French, "Annuler"},
        {"../../fr", "fr", QLocale::French, "Annuler"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyToolkitLocale(QString::fromUtf8(c.interface)), QString::fromUtf8(c.code)) << c.interface;
        EXPECT_EQ(QLocale().language(), c.language) << c.interface;
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel)) << c.interface;
    }
    applyToolkitLocale(QStringLiteral("en"));
}
