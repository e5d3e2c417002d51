// The built-in library of 92 animated announcement designs, built in code with the element kit in a fixed order.
// Nothing is read or written: every call builds new templates whose ids all come from the given function.
#pragma once

#include "core/models/ids.h"
#include "core/models/templates/element_kit.h"

#include <utility>
#include <vector>

namespace sorel {

// All 92 designs: the 21 drawn one by one, then the 71 of moreAnnouncementPresets, for the same id function.
std::vector<SlideTemplate> announcementPresets(const IdGenerator& ids = newOutputId);

// The 71 designs made by the parametrised designs of detail::Studio, in library order.
std::vector<SlideTemplate> moreAnnouncementPresets(const IdGenerator& ids = newOutputId);

namespace detail {

// (icon name, text) pairs shown as a row of details.
using Details = std::vector<std::pair<QString, QString>>;

// One row of a weekly programme: day, date, title, time.
struct ProgramRow {
    QString day;
    QString date;
    QString title;
    QString time;
};

struct LiquidOptions {
    bool confetti = false;
    bool waves = false;
};

// The designs from which the second half of the library is made; each returns one finished slide, except the
// kicker and the details, which return element lists that designs append.
class Studio {
public:
    explicit Studio(Kit kit) : kit_(std::move(kit)) {}

    std::vector<TemplateElement> kicker(const QString& text, json::Argb color, double top, int delay = 200) const;
    std::vector<TemplateElement> details(const Details& details, json::Argb color) const;

    SlideTemplate heroPhoto(const QString& group, const QString& name, json::Argb accent, const Details& details,
        const QString& kicker, const QString& photo, const QString& script, const QString& subtitle,
        const QString& title, bool particles = false) const;
    SlideTemplate liquidPoster(const QString& group, const QString& name, json::Argb c1, json::Argb c2, json::Argb c3,
        const QString& outline, const QString& script, const QString& line, const QString& title,
        LiquidOptions options = {}) const;
    SlideTemplate typo(const QString& group, const QString& name, json::Argb accent, json::Argb accent2,
        json::Argb base, const QString& kicker, const QString& word) const;
    SlideTemplate glassCard(const QString& group, const QString& name, json::Argb accent,
        std::vector<TemplateElement> backdrop, const QString& badge, const QString& top, const QString& body,
        const QString& title) const;
    SlideTemplate split(const QString& group, const QString& name, json::Argb accent, json::Argb base1,
        json::Argb base2, const QString& kicker, bool photoLeft, const Details& details, const QString& photo,
        const QString& body, const QString& title, bool dark = true) const;
    SlideTemplate cdLiquid(const QString& group, const QString& name, json::Argb c1, json::Argb c2, json::Argb c3,
        const QString& bottom, const QString& top, const QString& duration = QStringLiteral("10:00")) const;
    SlideTemplate programPills(const QString& group, const QString& name, json::Argb accent, json::Argb base1,
        json::Argb base2, const std::vector<ProgramRow>& rows, const QString& title, bool ribbons = false) const;
    SlideTemplate lowerThird(const QString& group, const QString& name, json::Argb color, json::Argb color2,
        const QString& icon, const QString& subtitle, const QString& title) const;
    SlideTemplate sidePanel(const QString& group, const QString& name, json::Argb accent, const QString& footer,
        const QString& kicker, bool left, const QString& body, const QString& title, bool serif = false) const;

    SlideTemplate cdCorner() const;
    SlideTemplate cdStars() const;
    SlideTemplate cdMinimal() const;
    SlideTemplate cdPhoto() const;
    SlideTemplate givingBar() const;
    SlideTemplate verseHero() const;
    SlideTemplate verseGlass() const;
    SlideTemplate versePaper() const;
    SlideTemplate ticker() const;

private:
    Kit kit_;
};

// The colour with its red, green and blue kept and the alpha `opacity` (0 to 1).
json::Argb atOpacity(json::Argb color, double opacity);
// The colour `a` moved `t` of the way toward `b`, every channel alpha included.
json::Argb mixed(json::Argb a, json::Argb b, double t);

} // namespace detail

} // namespace sorel
