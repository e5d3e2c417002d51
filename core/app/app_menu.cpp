#include "core/app/app_menu.h"
#include "core/app/app_version.h"

#include "core/app/router.h"
#include "core/app/settings_pages.h"
#include "core/app/translations.h"

#include <QUrl>

#include <cmath>

namespace sorel {

namespace {

class MenuBuilder {
public:
    explicit MenuBuilder(const AppMenuInputs& inputs)
        : in_(inputs)
    {
    }

    bool projectionMode() const { return in_.settings.mode == AppMode::projection; }
    bool shows(AppModule module) const { return in_.settings.shows(module); }
    bool live() const { return in_.projection.live; }

    std::optional<AppCommand> command(const QString& name, const QString& argument = {}, bool when = true) const
    {
        if (!when || (in_.available && !in_.available(name)))
            return std::nullopt;
        return AppCommand{name, argument};
    }
    MenuEntry item(QString label, std::optional<AppCommand> action, QString keyHint = {}, QString icon = {}) const
    {
        MenuEntry entry;
        entry.label = std::move(label);
        entry.command = std::move(action);
        entry.keyHint = std::move(keyHint);
        entry.icon = std::move(icon);
        return entry;
    }
    MenuEntry check(QString label, bool on, std::optional<AppCommand> action, QString keyHint = {}) const
    {
        MenuEntry entry = item(std::move(label), std::move(action), std::move(keyHint));
        entry.checked = on;
        return entry;
    }
    MenuEntry go(QString label, const QString& location, QString icon = {}) const
    {
        return item(std::move(label), command(QStringLiteral("go"), location), {}, std::move(icon));
    }
    MenuEntry settings(QString label, const QString& page = {}, QString keyHint = {}) const
    {
        // A page whose view is not there yet would open another page in its place.
        const bool built = page.isEmpty() || builtSettingsPages().contains(page);
        return item(std::move(label), command(QStringLiteral("settings"), page, built), std::move(keyHint));
    }
    MenuEntry openSite(QString label, const QString& path) const
    {
        return item(std::move(label), command(QStringLiteral("openUrl"), siteAddress() + path));
    }
    static MenuEntry separator() { return MenuEntry{.kind = MenuEntry::Kind::separator}; }
    static MenuEntry submenu(QString label, std::vector<MenuEntry> children, QString tourKey = {})
    {
        MenuEntry entry{.kind = MenuEntry::Kind::submenu, .label = std::move(label)};
        entry.children = std::move(children);
        entry.tourKey = std::move(tourKey);
        return entry;
    }

    MenuEntry file() const
    {
        std::vector<MenuEntry> entries;
        if (shows(AppModule::bible) || shows(AppModule::cantiques) || projectionMode()) {
            std::vector<MenuEntry> imports;
            if (shows(AppModule::bible))
                imports.push_back(item(QStringLiteral("Une Bible…"), command(QStringLiteral("importBible"))));
            if (shows(AppModule::cantiques))
                imports.push_back(
                    item(QStringLiteral("Des cantiques ou un recueil…"), command(QStringLiteral("importSongs"))));
            if (projectionMode())
                imports.push_back(
                    item(QStringLiteral("Des images ou des vidéos…"), command(QStringLiteral("importMedia"))));
            entries.push_back(submenu(QStringLiteral("Importer"), std::move(imports)));
        }
        if (shows(AppModule::cantiques))
            entries.push_back(
                item(QStringLiteral("Nouveau recueil de cantiques…"), command(QStringLiteral("newSongbook"))));
        entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Exporter le document en PDF"),
                               command(QStringLiteral("exportPdf"), {}, openDocumentOf(in_.location).has_value())));
        entries.push_back(separator());
        entries.push_back(settings(QStringLiteral("Paramètres"), {}, QStringLiteral("Ctrl+,")));
        entries.push_back(settings(QStringLiteral("Comptes et synchronisation"), QStringLiteral("compte")));
        entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Quitter"), command(QStringLiteral("quit")), QStringLiteral("Alt+F4")));
        return submenu(QStringLiteral("Fichier"), std::move(entries));
    }

    MenuEntry projection() const
    {
        const MenuProjection& p = in_.projection;
        std::vector<MenuEntry> entries;
        entries.push_back(item(live() ? QStringLiteral("Arrêter la projection") : QStringLiteral("Démarrer la projection"),
                               command(QStringLiteral("toggleProjection")), QStringLiteral("F5")));
        entries.push_back(item(QStringLiteral("Afficher la sélection à l'écran"),
                               command(QStringLiteral("showSelection"), {}, live() && p.hasPending),
                               QStringLiteral("Ctrl+Entrée")));
        entries.push_back(item(QStringLiteral("Effacer le texte de l'écran"),
                               command(QStringLiteral("blank"), {}, live() && p.hasContent)));
        entries.push_back(separator());
        entries.push_back(check(QStringLiteral("Figer l'écran"), p.frozen,
                                command(QStringLiteral("toggleFreeze"), {}, live()), QStringLiteral("F6")));
        entries.push_back(check(QStringLiteral("Fond seul"), p.textHidden,
                                command(QStringLiteral("toggleTextHidden"), {}, live()), QStringLiteral("F7")));
        entries.push_back(check(QStringLiteral("Écran noir"), p.black,
                                command(QStringLiteral("toggleBlack"), {}, live()), QStringLiteral("F8")));
        entries.push_back(separator());
        entries.push_back(check(QStringLiteral("Fenêtre « Retour projection »"), p.showReturnWindow,
                                command(QStringLiteral("toggleReturnWindow"))));
        entries.push_back(item(QStringLiteral("Identifier les écrans"), command(QStringLiteral("identifyDisplays"))));
        entries.push_back(item(QStringLiteral("Configuration des écrans…"), command(QStringLiteral("screens"))));
        std::vector<MenuEntry> looks;
        for (const Look& look : in_.looks)
            looks.push_back(check(look.name, look.id == in_.activeLook, command(QStringLiteral("activateLook"), look.id)));
        // Operators know the word from other presentation programs; the entry says what it means.
        MenuEntry lookMenu = submenu(QStringLiteral("Look"), std::move(looks));
        lookMenu.tooltip = QStringLiteral("Ce que chaque écran montre");
        entries.push_back(std::move(lookMenu));
        std::vector<MenuEntry> layers;
        for (std::size_t i = allProjectionLayers.size(); i-- > 0;) {
            const ProjectionLayer layer = allProjectionLayers[i];
            layers.push_back(item(projectionLayerLabel(layer),
                                  command(QStringLiteral("clearLayer"), projectionLayerName(layer),
                                          (p.layers >> i) & 1u)));
        }
        entries.push_back(submenu(QStringLiteral("Effacer un calque"), std::move(layers)));
        if (shows(AppModule::editeur))
            entries.push_back(item(QStringLiteral("Éditeur de modèles…"), command(QStringLiteral("go"), QStringLiteral("/modeles"))));
        entries.push_back(item(p.hasStageMessage ? QStringLiteral("Message pour la scène : modifier…")
                                                 : QStringLiteral("Message pour la scène…"),
                               command(QStringLiteral("stageMessage"))));
        entries.push_back(settings(QStringLiteral("Télécommande et réseau…"), QStringLiteral("reseau")));
        entries.push_back(settings(QStringLiteral("Réglages de la projection…"), QStringLiteral("projection")));
        return submenu(QStringLiteral("Projection"), std::move(entries), QStringLiteral("menu.projection"));
    }

    MenuEntry tools() const
    {
        std::vector<MenuEntry> entries;
        if (shows(AppModule::partitions)) {
            entries.push_back(go(QStringLiteral("Partitions solfa"), QStringLiteral("/partitions")));
            entries.push_back(separator());
        }
        if (shows(AppModule::agenda)) {
            entries.push_back(go(QStringLiteral("Agenda"), QStringLiteral("/agenda")));
            entries.push_back(item(QStringLiteral("Nouvel agenda…"), command(QStringLiteral("newAgenda"))));
            entries.push_back(settings(QStringLiteral("Formats de l'agenda…"), QStringLiteral("agenda")));
            entries.push_back(separator());
        }
        if (shows(AppModule::sermons)) {
            MenuEntry search = go(QStringLiteral("Rechercher"), QStringLiteral("/recherche"));
            search.keyHint = QStringLiteral("Ctrl+F");
            entries.push_back(std::move(search));
        }
        if (projectionMode())
            entries.push_back(go(QStringLiteral("Médiathèque (images et vidéos)"), QStringLiteral("/mediatheque")));
        if (shows(AppModule::annonces))
            entries.push_back(go(QStringLiteral("Annonces"), QStringLiteral("/annonces")));
        if (shows(AppModule::annotations))
            entries.push_back(go(QStringLiteral("Annotations"), QStringLiteral("/annotations")));
        if (entries.empty() || entries.back().kind != MenuEntry::Kind::separator)
            entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Rechercher des mises à jour"), command(QStringLiteral("checkUpdates"))));
        entries.push_back(settings(QStringLiteral("Langues et contenus…"), QStringLiteral("contenu")));
        return submenu(QStringLiteral("Outils"), std::move(entries));
    }

    std::vector<MenuEntry> goTo() const
    {
        std::vector<MenuEntry> entries;
        if (shows(AppModule::sermons))
            entries.push_back(go(QStringLiteral("Sermons et ouvrages"), QStringLiteral("/"), QStringLiteral("book_1")));
        if (in_.categories) {
            for (const ContentCategory& root : in_.categories->roots()) {
                if (root.kind == CategoryKind::sermons || root.kind == CategoryKind::ouvrages)
                    continue;
                if (root.kind == CategoryKind::bibles && !shows(AppModule::bible))
                    continue;
                if (root.kind == CategoryKind::cantiques && !shows(AppModule::cantiques))
                    continue;
                entries.push_back(go(root.name, Routes::category(root.code), root.icon()));
            }
        }
        const struct {
            std::optional<AppModule> module; // none: projection mode
            const char16_t* label;
            const char16_t* location;
        } pages[] = {
            {AppModule::partitions, u"Partitions solfa", u"/partitions"},
            {AppModule::agenda, u"Agenda", u"/agenda"},
            {AppModule::sermons, u"Recherche", u"/recherche"},
            {std::nullopt, u"Médiathèque", u"/mediatheque"},
            {AppModule::editeur, u"Éditeur", u"/modeles"},
            {AppModule::annonces, u"Annonces", u"/annonces"},
            {AppModule::annotations, u"Annotations", u"/annotations"},
        };
        for (const auto& page : pages)
            if (page.module ? shows(*page.module) : projectionMode())
                entries.push_back(go(QString::fromUtf16(page.label), QString::fromUtf16(page.location)));
        return entries;
    }

    std::vector<MenuEntry> languages() const
    {
        std::vector<std::pair<QString, QString>> labels;
        auto put = [&labels](const QString& code, const QString& label) {
            for (auto& [known, text] : labels) {
                if (known == code) {
                    text = label;
                    return;
                }
            }
            labels.emplace_back(code, label);
        };
        for (const QString& code : in_.interfaceLanguages)
            put(code, AppLanguages::nameOf(code));
        for (const auto& [code, name] : in_.packageLanguages)
            put(code, AppLanguages::nameOf(code, name.isEmpty() ? code : name));
        std::vector<MenuEntry> entries;
        for (const auto& [code, label] : labels)
            entries.push_back(check(label, code == in_.settings.language, command(QStringLiteral("setLanguage"), code)));
        return entries;
    }

    MenuEntry window() const
    {
        std::vector<MenuEntry> entries;
        entries.push_back(submenu(QStringLiteral("Aller à"), goTo()));
        entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Afficher ou masquer le panneau"), command(QStringLiteral("toggleSidebar")),
                               QStringLiteral("Ctrl+B")));
        entries.push_back(item(in_.dark ? QStringLiteral("Mode clair") : QStringLiteral("Mode sombre"),
                               command(QStringLiteral("toggleTheme"))));
        entries.push_back(item(QStringLiteral("Agrandir le texte"), command(QStringLiteral("textSize"), QStringLiteral("0.1")),
                               QStringLiteral("Ctrl+=")));
        entries.push_back(item(QStringLiteral("Réduire le texte"), command(QStringLiteral("textSize"), QStringLiteral("-0.1")),
                               QStringLiteral("Ctrl+-")));
        entries.push_back(item(QStringLiteral("Taille du texte normale"), command(QStringLiteral("textSize")),
                               QStringLiteral("Ctrl+0")));
        entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Plein écran"), command(QStringLiteral("toggleFullScreen")), QStringLiteral("F11")));
        entries.push_back(item(QStringLiteral("Agrandir / restaurer"), command(QStringLiteral("toggleMaximize"))));
        entries.push_back(item(QStringLiteral("Réduire"), command(QStringLiteral("minimize"))));
        entries.push_back(separator());
        entries.push_back(submenu(QStringLiteral("Langue"), languages()));
        return submenu(QStringLiteral("Fenêtre"), std::move(entries), QStringLiteral("menu.fenetre"));
    }

    MenuEntry help() const
    {
        std::vector<MenuEntry> entries;
        entries.push_back(openSite(QStringLiteral("Support La Sorel"), QStringLiteral("/support")));
        entries.push_back(openSite(QStringLiteral("Base de connaissances"), QStringLiteral("/support/articles")));
        entries.push_back(openSite(QStringLiteral("Tutoriels vidéo"), QStringLiteral("/support/videos")));
        entries.push_back(item(QStringLiteral("Visite guidée"), command(QStringLiteral("tour"))));
        entries.push_back(item(QStringLiteral("Raccourcis clavier"), command(QStringLiteral("shortcutsHelp"))));
        entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Signaler un problème…"), command(QStringLiteral("reportProblem"))));
        entries.push_back(item(QStringLiteral("Envoyer un avis…"), command(QStringLiteral("sendFeedback"))));
        entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Quoi de neuf dans {app} ?"), command(QStringLiteral("whatsNew"))));
        entries.push_back(openSite(QStringLiteral("Notes de version"), QStringLiteral("/nouveautes")));
        entries.push_back(separator());
        entries.push_back(item(QStringLiteral("Trouver ma souris"), command(QStringLiteral("findMouse")), QStringLiteral("Alt+M")));
        entries.push_back(separator());
        entries.push_back(go(QStringLiteral("Assistant de démarrage…"), QStringLiteral("/bienvenue")));
        entries.push_back(settings(QStringLiteral("À propos de {app}"), QStringLiteral("apropos")));
        return submenu(QStringLiteral("Aide"), std::move(entries), QStringLiteral("menu.aide"));
    }

private:
    const AppMenuInputs& in_;
};

} // namespace

MenuProjection MenuProjection::of(const ProjectionState& state)
{
    MenuProjection p;
    p.black = state.black;
    p.frozen = state.frozen;
    p.hasContent = state.content().has_value();
    p.hasPending = state.hasPending();
    p.hasStageMessage = state.stageMessage.has_value();
    p.layers = state.activeLayers();
    p.live = state.live;
    p.showReturnWindow = state.settings.showReturnWindow;
    p.textHidden = state.textHidden;
    return p;
}

std::vector<MenuEntry> buildAppMenus(const AppMenuInputs& inputs)
{
    const MenuBuilder menus(inputs);
    std::vector<MenuEntry> bar{menus.file()};
    if (menus.projectionMode())
        bar.push_back(menus.projection());
    bar.push_back(menus.tools());
    bar.push_back(menus.window());
    bar.push_back(menus.help());
    return bar;
}

std::optional<QString> openDocumentOf(const QString& location)
{
    static const QString prefix = QStringLiteral("/lecture/");
    const QUrl url(location);
    const QString path = url.isValid() ? url.path(QUrl::FullyEncoded) : pathOf(location);
    if (!path.startsWith(prefix))
        return std::nullopt;
    return QUrl::fromPercentEncoding(path.mid(prefix.size()).toUtf8());
}

double steppedTextScale(double scale, std::optional<double> step)
{
    if (!step)
        return 1.0;
    return std::round((scale + *step) * 10.0) / 10.0;
}

} // namespace sorel
