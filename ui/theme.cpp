#include "ui/theme.h"

#include "ui/icon_catalog.h"

#include "core/io/built_in_font.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QVariantMap>

#include <chrono>
#include <utility>

namespace sorel::ui {

void registerThemeFonts()
{
    static const bool done = [] {
        const char* files[] = {
            ":/sorel/fonts/literata/Literata-Regular.ttf",  ":/sorel/fonts/literata/Literata-Italic.ttf",
            ":/sorel/fonts/literata/Literata-Bold.ttf",     ":/sorel/fonts/literata/Literata-BoldItalic.ttf",
            ":/sorel/fonts/open-sans/OpenSans-Regular.ttf", ":/sorel/fonts/open-sans/OpenSans-Italic.ttf",
            ":/sorel/fonts/open-sans/OpenSans-SemiBold.ttf", ":/sorel/fonts/open-sans/OpenSans-Bold.ttf",
            ":/sorel/icons/phosphor/Phosphor.ttf",          ":/sorel/icons/phosphor/Phosphor-Fill.ttf",
        };
        for (const char* file : files) {
            if (addBuiltInFont(QString::fromLatin1(file)) < 0)
                qWarning() << "Police intégrée illisible :" << file;
        }
        // The interface asks for "Segoe UI" everywhere and the built-in designs name a few more Windows families;
        // documents keep those names, and where a family is not installed an open one of near width stands in.
        const std::pair<const char*, const char*> substitutes[] = {
            {"Segoe UI", "Open Sans"},
            {"Segoe UI Black", "Roboto Black"},
            {"Segoe UI Light", "Roboto Light"},
            {"Segoe Script", "Dancing Script"},
            {"Bahnschrift", "Roboto Condensed"},
            {"Franklin Gothic Medium Cond", "Nimbus Sans Narrow"},
            {"Impact", "Bebas Neue"},
            {"Georgia", "C059"},
        };
        for (const auto& [family, substitute] : substitutes)
            if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
                QFont::insertSubstitution(QString::fromLatin1(family), QString::fromLatin1(substitute));
        return true;
    }();
    (void)done;
}

Theme::Theme(QObject* parent)
    : QObject(parent)
{
    registerThemeFonts();
}

void Theme::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_colors = dark ? SorelColors::dark() : SorelColors::light();
    emit changed();
}

void Theme::setAnimationsEnabled(bool enabled)
{
    if (enabled == m_animationsEnabled)
        return;
    m_animationsEnabled = enabled;
    emit animationsEnabledChanged();
}

QVariantMap Theme::palette(const QString& name) const
{
    const SorelColors c = name == QLatin1String("light") ? SorelColors::light() : SorelColors::dark();
    return {{"background", argb(c.background)}, {"surface", argb(c.surface)}, {"panel", argb(c.panel)},
            {"border", argb(c.border)},         {"muted", argb(c.muted)},     {"accentSoft", argb(c.accentSoft)},
            {"accent", argb(c.accent)},         {"text", argb(c.text)},       {"skeletonColor", argb(c.skeletonColor())}};
}

QString Theme::formatDuration(double milliseconds) const
{
    return sorel::formatDuration(std::chrono::milliseconds(static_cast<long long>(milliseconds)));
}

double Theme::readingPixelSize(double scale) const { return readingStyle(m_colors, scale).pixelSize; }

double Theme::skeletonLineWidth(int paragraph, int line, int lineCount) const
{
    return skeletonParagraphLineWidth(paragraph, line, lineCount);
}

double Theme::skeletonLongWidth(int k) const { return sorel::skeletonLongWidth(k); }
double Theme::skeletonShortWidth(int k) const { return sorel::skeletonShortWidth(k); }

QString Theme::iconGlyph(const QString& name) const
{
    const char32_t cp = iconNamed(name).codePoint;
    return QString::fromUcs4(&cp, 1);
}

QString Theme::iconFamily(const QString& name) const { return iconFontFamily(iconNamed(name).style); }

QString Theme::documentIconGlyph(const QString& name) const
{
    const char32_t cp = documentIconNamed(name).codePoint;
    return QString::fromUcs4(&cp, 1);
}

QString Theme::documentIconFamily(const QString& name) const
{
    return iconFontFamily(documentIconNamed(name).style);
}

QStringList Theme::iconNames() const
{
    QStringList names;
    for (const IconGroup& group : iconGroups())
        for (const IconEntry& entry : group.icons)
            names.append(entry.name);
    return names;
}

} // namespace sorel::ui
