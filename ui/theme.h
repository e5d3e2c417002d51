// The theme as QML sees it: the current palette as colours, the fonts, the icon look-up and the motion switch.
//
// One instance per engine (a QML singleton); the application root sets `dark` from the settings' theme mode.
#pragma once

#include "core/models/theme/sorel_colors.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

// Loads the bundled fonts once per process and maps "Segoe UI" and the other Windows families that templates name
// to open substitutes of near width when the system lacks them. Safe to call repeatedly.
void registerThemeFonts();

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled WRITE setAnimationsEnabled NOTIFY animationsEnabledChanged)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor error READ error CONSTANT)
    // The roles of `ThemeRoles`: selected rows, destructive buttons, disabled labels and icons, scripture accents.
    Q_PROPERTY(QColor selection READ selection NOTIFY changed)
    Q_PROPERTY(QColor onSelection READ onSelection NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor onDanger READ onDanger NOTIFY changed)
    Q_PROPERTY(QColor disabled READ disabled NOTIFY changed)
    Q_PROPERTY(QColor scripture READ scripture NOTIFY changed)
    Q_PROPERTY(QColor skeletonColor READ skeletonColor NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString readingFamily READ readingFamily CONSTANT)

public:
    explicit Theme(QObject* parent = nullptr);

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool animationsEnabled() const { return m_animationsEnabled; }
    void setAnimationsEnabled(bool enabled);

    const SorelColors& colors() const { return m_colors; }
    QColor background() const { return argb(m_colors.background); }
    QColor surface() const { return argb(m_colors.surface); }
    QColor panel() const { return argb(m_colors.panel); }
    QColor border() const { return argb(m_colors.border); }
    QColor muted() const { return argb(m_colors.muted); }
    QColor accentSoft() const { return argb(m_colors.accentSoft); }
    QColor accent() const { return argb(m_colors.accent); }
    QColor text() const { return argb(m_colors.text); }
    QColor error() const { return argb(kErrorColor); }
    QColor selection() const { return argb(ThemeRoles::of(m_dark).selection); }
    QColor onSelection() const { return argb(ThemeRoles::of(m_dark).onSelection); }
    QColor danger() const { return argb(ThemeRoles::of(m_dark).danger); }
    QColor onDanger() const { return argb(ThemeRoles::of(m_dark).onDanger); }
    QColor disabled() const { return argb(ThemeRoles::of(m_dark).disabled); }
    QColor scripture() const { return argb(ThemeRoles::of(m_dark).scripture); }
    QColor skeletonColor() const { return argb(m_colors.skeletonColor()); }
    QString fontFamily() const { return QStringLiteral("Segoe UI"); }
    QString readingFamily() const { return QStringLiteral("Literata"); }

    // A named palette ("dark" or "light") for pages that draw both, e.g. a theme preview.
    Q_INVOKABLE QVariantMap palette(const QString& name) const;
    Q_INVOKABLE QString formatDuration(double milliseconds) const;
    // Reading text size at a reading scale (line height and family are the fixed `readingLineHeight`).
    Q_INVOKABLE double readingPixelSize(double scale) const;
    Q_INVOKABLE double readingLineHeight() const { return 1.75; }

    // Placeholder line widths (fractions of the available width).
    Q_INVOKABLE double skeletonLineWidth(int paragraph, int line, int lineCount) const;
    Q_INVOKABLE double skeletonLongWidth(int k) const;
    Q_INVOKABLE double skeletonShortWidth(int k) const;

    // Icon look-up by catalogue or interface name: the glyph as a one-character text (an empty box for an unknown
    // name) and the font family of its style.
    Q_INVOKABLE QString iconGlyph(const QString& name) const;
    Q_INVOKABLE QString iconFamily(const QString& name) const;
    Q_INVOKABLE QStringList iconNames() const;
    // A document's icon (a template's icon element): unknown names show the star it starts with.
    Q_INVOKABLE QString documentIconGlyph(const QString& name) const;
    Q_INVOKABLE QString documentIconFamily(const QString& name) const;

    static QColor argb(json::Argb value) { return QColor::fromRgba(value); }

signals:
    void changed();
    void animationsEnabledChanged();

private:
    bool m_dark = true;
    bool m_animationsEnabled = true;
    SorelColors m_colors = SorelColors::dark();
};

} // namespace sorel::ui
