// The main window's locations: which page each location shows with which arguments, which pages sit inside the
// application frame, the account gate's redirect, and the builders of the locations that pages move to.
//
// A location is a path plus an optional query, in French words ("/lecture/<id>?phrase=12"). Path segments are
// percent-encoded identifiers; `matchLocation` decodes them. Two locations whose pages have the same identity
// show one page that is kept and given the new arguments (the library and the reader share "bibliotheque").
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace sorel {

struct RouteMatch {
    QString path;      // decoded segments joined again, without query
    QString location;  // the full text, path and query, as asked
    QString page;      // the view that shows it ("LibraryView", "SettingsView"…); empty for an unknown location
    QString title;     // the page's French title
    QVariantMap arguments;
    // Locations with the same identity keep one page; a page without an identity of its own is one per path.
    QString identity;
    bool framed = true;  // inside the application frame (rail, window strip); false fills the window
};

// The page of `location`; an unknown location shows an empty framed page titled "Page introuvable".
RouteMatch matchLocation(const QString& location);

// Where `location` leads once the redirects ran: "/bibliotheque" to "/mediatheque"; with the account gate up
// every path but "/bienvenue" and "/compte" to "/compte"; with it down "/compte" to "/".
QString redirectLocation(const QString& location, bool accountGate);

// The path of a location: the text before "?" or "#".
QString pathOf(const QString& location);

namespace Routes {
QString category(const QString& code);
QString reader(const QString& messageId, std::optional<int> sentenceId = std::nullopt);
QString scoreEditor(const QString& scoreId);
QString announcementEditor(const QString& announcementId);
// The key is one of the settings' own page names and is not encoded.
QString settingsPage(const QString& key);
// An identifier encoded as a URI component.
QString encoded(const QString& identifier);
} // namespace Routes

// The router of the main window: the current location after redirects and its page. A navigation replaces the
// location (there is no history); a change of the account gate runs the redirect again on the current location,
// and its going down on the account page returns to the page it turned away (the profile's saved page).
class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString identity READ identity NOTIFY changed)
    Q_PROPERTY(QVariantMap arguments READ arguments NOTIFY changed)
    Q_PROPERTY(bool framed READ framed NOTIFY changed)
public:
    Router(const QString& initialLocation, bool accountGate, QObject* parent = nullptr);

    const RouteMatch& current() const { return current_; }
    QString location() const { return current_.location; }
    QString path() const { return current_.path; }
    QString page() const { return current_.page; }
    QString title() const { return current_.title; }
    QString identity() const { return current_.identity; }
    QVariantMap arguments() const { return current_.arguments; }
    bool framed() const { return current_.framed; }
    bool accountGate() const { return gate_; }

    Q_INVOKABLE void go(const QString& location);
    void setAccountGate(bool gate);

Q_SIGNALS:
    // After every navigation, also one that lands on the current location again.
    void navigated();
    void changed();

private:
    QString redirected(const QString& location);
    void show(const QString& location);

    bool gate_;
    // Where the gate turned the user away from; taken when it goes down on the account page.
    std::optional<QString> heldBack_;
    RouteMatch current_;
};

} // namespace sorel
