/*
 * Walks the user through a list of steps, lighting one control at a time in a dimmed window. Views
 * register their controls by key with attach(); start() keeps the steps whose control rectOf()
 * finds, and go() measures the new target while the former one moves to previous_. holeAt() and
 * cardAt() derive positions from these stored rectangles and the window size given, so they can be
 * called for each animation frame without looking the control up again. The tourRunning flag,
 * shared by the process, makes start() fail until stop() or the running tour's destructor clears
 * it.
 */
#include "ui/guided_tour.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>

namespace sorel::ui {

namespace {

// The one tour of the process.
bool tourRunning = false;

QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t};
}

} // namespace

// A key here has to equal the one a view passes to attach(); a step whose key nobody attached is
// left out of the tour. The {app} placeholder is still in the title when step() hands it out.
const QList<TourStep>& tourSteps()
{
    static const QList<TourStep> steps{
        {{}, QStringLiteral("bold:magic_star"), QStringLiteral("Visite guidée de {app}"),
         QStringLiteral("Quelques étapes pour savoir où cliquer. Avancez avec les boutons ou les flèches ← → ; Échap pour quitter.")},
        {QStringLiteral("rail.panneau"), QStringLiteral("card"), QStringLiteral("Le panneau latéral"),
         QStringLiteral("Cliquez ici pour afficher ou masquer la liste de gauche (Ctrl+B) et gagner de la place pour lire.")},
        {QStringLiteral("rail.bibliotheque"), QStringLiteral("sermons"), QStringLiteral("Sermons et ouvrages"),
         QStringLiteral("Cliquez ici pour lire les sermons et les ouvrages de la langue choisie, avec l'audio synchronisé.")},
        {QStringLiteral("rail.bibles"), QStringLiteral("bible"), QStringLiteral("La Bible"),
         QStringLiteral("Cliquez ici pour ouvrir la Bible : choisissez la version, le livre et le chapitre, ou tapez une référence (Jean 3:16).")},
        {QStringLiteral("rail.cantiques"), QStringLiteral("songbook"), QStringLiteral("Les cantiques"),
         QStringLiteral("Vos recueils : cliquez sur un cantique pour l'afficher, double-cliquez pour le projeter.")},
        {QStringLiteral("rail.agenda"), QStringLiteral("agenda"), QStringLiteral("L'agenda du culte"),
         QStringLiteral("Préparez le culte : versets, citations, chants de la chorale, prêts à projeter dans l'ordre.")},
        {QStringLiteral("rail.recherche"), QStringLiteral("search"), QStringLiteral("La recherche"),
         QStringLiteral("Cherchez un mot ou une phrase dans tous les contenus (Ctrl+F).")},
        {QStringLiteral("rail.medias"), QStringLiteral("media"), QStringLiteral("Médiathèque"),
         QStringLiteral("Importez ici vos fonds de projection, vos vidéos et vos audios.")},
        {QStringLiteral("rail.annotations"), QStringLiteral("lamp_on"), QStringLiteral("Vos annotations"),
         QStringLiteral("Menu « ⋯ » › Annotations : vos surlignages et vos notes, synchronisés avec votre compte.")},
        {QStringLiteral("menu.projection"), QStringLiteral("monitor"), QStringLiteral("La projection"),
         QStringLiteral("Démarrez la projection (F5), choisissez les écrans, le look et les modèles graphiques.")},
        {QStringLiteral("menu.fenetre"), QStringLiteral("global"), QStringLiteral("Changer de langue"),
         QStringLiteral("Menu Fenêtre › Langue : l'application change de langue et n'affiche que les Bibles, sermons et ouvrages de cette langue.")},
        {QStringLiteral("rail.parametres"), QStringLiteral("settings"), QStringLiteral("Les paramètres"),
         QStringLiteral("Mon compte, sauvegarde, contenus à télécharger, réglages de la projection.")},
        {QStringLiteral("menu.aide"), QStringLiteral("info_circle"), QStringLiteral("Toujours disponible"),
         QStringLiteral("Relancez cette visite quand vous voulez : menu Aide › Visite guidée.")},
    };
    return steps;
}

QList<TourStep> shownTourSteps(const std::function<bool(const QString&)>& onScreen)
{
    QList<TourStep> shown;
    for (const TourStep& step : tourSteps())
        if (step.key.isEmpty() || onScreen(step.key))
            shown.push_back(step);
    return shown;
}

std::optional<QRectF> tourTarget(const std::optional<QRectF>& control)
{
    if (!control)
        return std::nullopt;
    return control->adjusted(-6, -6, 6, 6);
}

double easeInOutCubic(double t)
{
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(std::clamp(t, 0.0, 1.0));
}

// With no `from`, a window of 800 x 600 and a target at (10, 20) of 52 x 52, the hole grows out of
// (400, 300): at `t` 0.5 the easing also gives 0.5, so it is at (205, 160) and 26 x 26.
std::optional<QRectF> tourHoleAt(const std::optional<QRectF>& from, const std::optional<QRectF>& to, double t,
                                 const QSizeF& window)
{
    if (!from && !to)
        return std::nullopt;
    const QRectF centre(window.width() / 2, window.height() / 2, 0, 0);
    return lerp(from.value_or(centre), to.value_or(centre), easeInOutCubic(t));
}

QPointF tourCardPosition(const QSizeF& window, const std::optional<QRectF>& target, double holeWidth)
{
    const double w = window.width();
    const double h = window.height();
    double left = (w - tourCardWidth) / 2;
    double top = (h - tourCardPlacementHeight) / 2;
    // A collapsed hole keeps the card centred even when a target is set: in a window of 1280 x 800
    // it stands at (460, 285).
    if (target && holeWidth >= 1) {
        const QRectF& t = *target;
        // For a rail button's target at (6, 94) of 52 x 52 in a 1280 x 800 window, the card goes
        // to left 58 + 20 = 78; its top would be 120 - 115 = 5, which the clamp below raises to
        // 16.
        if (t.right() + 20 + tourCardWidth < w && t.width() < w / 3 && t.left() < 120) {
            left = t.right() + 20;
            top = t.center().y() - tourCardPlacementHeight / 2;
        } else {
            left = t.left();
            top = t.bottom() + 20;
            if (!(t.bottom() + 20 + tourCardPlacementHeight < h))
                top = t.top() - 20 - tourCardPlacementHeight;
        }
    }
    // The inner max keeps the upper bound from falling under 16 in a window narrower than 392 or
    // lower than 262, as std::clamp is undefined when its bounds are reversed.
    left = std::clamp(left, 16.0, std::max(16.0, w - tourCardWidth - 16));
    top = std::clamp(top, 16.0, std::max(16.0, h - tourCardPlacementHeight - 16));
    return {left, top};
}

double spotlightRadius(const QRectF& hole)
{
    return std::min(std::min(hole.width(), hole.height()) / 2, 14.0);
}

TourTargets& TourTargets::instance()
{
    static TourTargets* registry = new TourTargets; // lives as long as the process, like the controls' keys
    return *registry;
}

TourTargets* TourTargets::create(QQmlEngine*, QJSEngine*)
{
    // The engine would otherwise take the object returned by create() as its own and could delete
    // it, while instance() goes on returning the same pointer.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QHash<QString, QList<QPointer<QQuickItem>>>& TourTargets::items()
{
    // One registry for the process, whichever object the views reach it through.
    static QHash<QString, QList<QPointer<QQuickItem>>> registered;
    return registered;
}

void TourTargets::attach(const QString& key, QQuickItem* item)
{
    if (key.isEmpty() || !item)
        return;
    QList<QPointer<QQuickItem>>& carriers = items()[key];
    // Clears out destroyed controls, whose QPointer has become null, and the item itself, so that
    // attaching it again moves it to the end, where rectOf() looks first.
    carriers.removeIf([item](const QPointer<QQuickItem>& carrier) { return !carrier || carrier == item; });
    carriers.append(item);
}

std::optional<QRectF> TourTargets::rectOf(const QString& key) const
{
    const QList<QPointer<QQuickItem>> carriers = items().value(key);
    // Searched from the newest carrier back, so a hidden or not yet sized one gives way to an
    // earlier one still shown. isVisible() also takes hidden parents into account.
    for (auto it = carriers.crbegin(); it != carriers.crend(); ++it) {
        const QQuickItem* item = *it;
        if (item && item->window() && item->isVisible() && item->width() > 0 && item->height() > 0)
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    return std::nullopt;
}

GuidedTour::~GuidedTour()
{
    // A tour refused by start() never set running_, so destroying it leaves the flag of the tour
    // that does run.
    if (running_)
        tourRunning = false;
}

QVariantMap GuidedTour::step() const
{
    if (index_ < 0 || index_ >= steps_.size())
        return {};
    const TourStep& step = steps_[index_];
    return {{QStringLiteral("key"), step.key},
            {QStringLiteral("icon"), step.icon},
            {QStringLiteral("title"), step.title},
            {QStringLiteral("text"), step.text},
            {QStringLiteral("first"), index_ == 0},
            {QStringLiteral("last"), index_ + 1 == steps_.size()}};
}

bool GuidedTour::start()
{
    if (tourRunning)
        return false;
    tourRunning = true;
    running_ = true;
    const TourTargets& targets = TourTargets::instance();
    steps_ = shownTourSteps([&](const QString& key) { return targets.rectOf(key).has_value(); });
    index_ = 0;
    previous_.reset();
    // front() exists even when no control is on screen, because the first step has no key and is
    // kept in any case. The tour thus opens with no hole and a centred card, and the next step
    // with a target opens the hole from the window's centre.
    target_ = tourTarget(steps_.front().key.isEmpty() ? std::nullopt : targets.rectOf(steps_.front().key));
    Q_EMIT changed();
    return true;
}

void GuidedTour::go(int i)
{
    if (!running_ || i < 0)
        return;
    if (i >= steps_.size()) {
        // Only asks: the steps and the current index stay until stop() is called, so the card
        // keeps its content while it fades out.
        Q_EMIT closeRequested();
        return;
    }
    // Measured once, when the step becomes current: a control gone since the start leaves no target.
    const QString key = steps_[i].key;
    // The old target is saved before it is replaced; in the other order both ends would be the new
    // rectangle and the hole would jump instead of travelling.
    previous_ = target_;
    target_ = tourTarget(key.isEmpty() ? std::nullopt : TourTargets::instance().rectOf(key));
    index_ = i;
    Q_EMIT changed();
    Q_EMIT moved();
}

void GuidedTour::stop()
{
    if (!running_)
        return;
    running_ = false;
    tourRunning = false;
    // previous_ and target_ are left as they are: holeAt() and cardAt() keep answering for the
    // last step until the next start() sets both again.
    steps_.clear();
    index_ = 0;
    Q_EMIT changed();
}

QRectF GuidedTour::holeAt(double t, double width, double height) const
{
    return tourHoleAt(previous_, target_, t, QSizeF(width, height)).value_or(QRectF());
}

QPointF GuidedTour::cardAt(double width, double height, double holeWidth) const
{
    return tourCardPosition(QSizeF(width, height), target_, holeWidth);
}

SpotlightItem::SpotlightItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The setters only emit changed(); this connection is what turns it into a repaint, so a new
    // drawn property has to emit it too.
    connect(this, &SpotlightItem::changed, this, [this] { update(); });
}

void SpotlightItem::setHole(const QRectF& hole)
{
    if (hole == hole_)
        return;
    hole_ = hole;
    Q_EMIT changed();
}

void SpotlightItem::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    Q_EMIT changed();
}

void SpotlightItem::setPulse(double pulse)
{
    if (pulse == pulse_)
        return;
    pulse_ = pulse;
    Q_EMIT changed();
}

void SpotlightItem::paint(QPainter* painter)
{
    QColor dim(0xFF05070D);
    dim.setAlphaF(0.78);
    const QRectF area(0, 0, width(), height());
    if (hole_.width() < 1 || hole_.height() < 1) {
        painter->fillRect(area, dim);
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    const double radius = spotlightRadius(hole_);
    QPainterPath rounded;
    rounded.addRoundedRect(hole_, radius, radius);
    QPainterPath dimmed;
    dimmed.addRect(area);
    // The hole is cut out of the dimmed shape, so nothing dark is painted there and the control
    // beneath shows through.
    painter->fillPath(dimmed.subtracted(rounded), dim);

    auto stroke = [&](const QRectF& rect, double width, double opacity) {
        QColor c = color_;
        // Replaces any transparency `color` has. The clamp matters for a pulse above 1, which
        // would make the ring's opacity negative.
        c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
        painter->setPen(QPen(c, width));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect, radius, radius);
    };
    // The ring spreads out and fades during each pulse.
    const double grow = 14 * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(std::clamp(pulse_, 0.0, 1.0));
    // At pulse 0.5 the OutQuad curve gives 0.75, so the ring stands 10.5 outside the hole at
    // opacity 0.25; at 1 it has reached 14 and vanished.
    stroke(hole_.adjusted(-grow, -grow, grow, grow), 2, (1 - pulse_) * 0.5);
    // A soft glow: wide, faint strokes standing in for the blurred one.
    for (int i = 3; i >= 1; --i)
        stroke(hole_, 2.0 * i * 2, 0.25 / 3);
    // Drawn last to lie over the glow, whose strokes of 12, 8 and 4 at about 0.083 opacity each
    // add up towards the hole's edge.
    stroke(hole_, 2, 1);
}

} // namespace sorel::ui
