/*
 * Turns a location text into the page that shows it and keeps the current match for the main
 * window. A text first passes redirectLocation, where the account gate may change its target;
 * matchLocation then compares its path segments with the rows of a constant table and adds what
 * the query holds. Router runs both steps for a navigation and shares the gate and the held-back
 * location between them, so the gate has to be set before a redirect runs. The Routes builders
 * write texts that matchLocation reads back.
 */
#include "core/app/router.h"

#include <utility>

#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace sorel {

namespace {

// One row of the route table; ":name" segments are path parameters.
struct RouteRow {
    const char* pattern;
    const char* page;
    // UTF-8 bytes, read back with fromUtf8 because several titles carry accents.
    const char* title;
    bool framed;
};

// The first row that fits wins, so a literal row has to stand before a parameter row of the same
// shape. Two rows may name the same view; the arguments then tell it what to show.
constexpr auto routeTable = std::to_array<RouteRow>({
    {"/", "LibraryView", "Sermons et ouvrages", true},
    {"/categorie/:category", "CategoryView", "Catégorie", true},
    {"/recherche", "SearchView", "Recherche", true},
    {"/agenda", "AgendaView", "Agenda", true},
    {"/partitions", "ScoresView", "Partitions solfa", true},
    {"/partitions/editeur", "ScoreEditorView", "Éditeur de partition", true},
    {"/mediatheque", "MediaView", "Médiathèque", true},
    {"/modeles", "TemplateEditorView", "Éditeur de modèles", true},
    {"/annonces", "AnnouncementsView", "Annonces", true},
    {"/annonces/editeur", "TemplateEditorView", "Éditeur d'annonce", true},
    {"/annotations", "AnnotationsView", "Annotations", true},
    {"/parametres", "SettingsView", "Paramètres", true},
    {"/lecture/:id", "LibraryView", "Lecture", true},
    {"/bienvenue", "SetupWizard", "Bienvenue", false},
    {"/compte", "AccountGateView", "Compte", false},
    {"/presentation/:id", "PresentationView", "Présentation", false},
});

QStringList segmentsOf(const QString& path)
{
    // Dropping empty parts makes "/" an empty list, which fits the "/" row alone, and lets
    // "/agenda/" match like "/agenda".
    return path.split(u'/', Qt::SkipEmptyParts);
}

// The path parameters of `path` when it has the shape of `pattern`, decoded.
std::optional<QVariantMap> parametersOf(const QString& pattern, const QStringList& segments)
{
    const QStringList wanted = segmentsOf(pattern);
    if (wanted.size() != segments.size())
        return std::nullopt;
    QVariantMap parameters;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // Decoding comes after the split, so an encoded slash stays inside its segment: "a%2Fb"
        // arrives as one parameter "a/b". Literal segments are compared undecoded and with case.
        if (wanted[i].startsWith(u':'))
            parameters.insert(wanted[i].mid(1), QUrl::fromPercentEncoding(segments[i].toUtf8()));
        else if (wanted[i] != segments[i])
            return std::nullopt;
    }
    return parameters;
}

std::optional<QString> queryValue(const QUrlQuery& query, const QString& key)
{
    // Keeps a missing key apart from an empty value: "?id=" gives an empty string, no "id" at all
    // gives nullopt.
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString queryOf(const QString& location)
{
    const qsizetype mark = location.indexOf(u'?');
    if (mark < 0)
        return {};
    const qsizetype fragment = location.indexOf(u'#', mark);
    // For "/lecture/a?phrase=12#x" the mark is at 10 and the fragment at 20, so 9 characters
    // remain: "phrase=12". A length of -1 takes everything to the end.
    return location.mid(mark + 1, fragment < 0 ? -1 : fragment - mark - 1);
}

} // namespace

QString pathOf(const QString& location)
{
    // The nearer of the two marks ends the path, whichever is found first; "?phrase=3" has no path
    // text and becomes "/".
    qsizetype end = location.size();
    for (const QChar stop : {u'?', u'#'}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    const QString path = location.left(end);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

RouteMatch matchLocation(const QString& location)
{
    RouteMatch match;
    match.location = location;
    // The path stays percent-encoded as it was written; decoding applies to the arguments.
    match.path = pathOf(location);
    const QStringList segments = segmentsOf(match.path);
    const QUrlQuery query(queryOf(location));
    for (const RouteRow& row : routeTable) {
        const std::optional<QVariantMap> parameters = parametersOf(QString::fromUtf8(row.pattern), segments);
        // Tests the optional, not the map: a row without parameters matches with an empty map.
        if (!parameters)
            continue;
        const QString pattern = QString::fromUtf8(row.pattern);
        match.page = QString::fromUtf8(row.page);
        match.title = QString::fromUtf8(row.title);
        match.framed = row.framed;
        match.arguments = *parameters;
        // By default the identity is the path, so two categories are two pages, while a change of
        // query alone keeps the page.
        match.identity = match.path;
        if (pattern == u"/" || pattern == u"/lecture/:id") {
            match.identity = QStringLiteral("bibliotheque");
            bool number = false;
            // A missing or non-numeric "phrase" leaves number false and adds no argument;
            // "phrase=0" does add sentence 0.
            const int sentence = queryValue(query, QStringLiteral("phrase")).value_or(QString()).toInt(&number);
            if (number)
                match.arguments.insert(QStringLiteral("sentence"), sentence);
        } else if (pattern == u"/partitions/editeur" || pattern == u"/annonces/editeur") {
            const std::optional<QString> id = queryValue(query, QStringLiteral("id"));
            // The identity includes the id, so opening another item replaces the page. The prefix
            // keeps a score and an announcement with equal ids apart; without an id it ends in
            // "null", while the "id" argument is an empty string.
            match.identity = (pattern == u"/partitions/editeur" ? QStringLiteral("partition:")
                                                                 : QStringLiteral("annonce:"))
                + id.value_or(QStringLiteral("null"));
            match.arguments.insert(QStringLiteral("id"), id.value_or(QString()));
            match.arguments.insert(QStringLiteral("announcement"), pattern == u"/annonces/editeur");
        } else if (pattern == u"/modeles") {
            // "/annonces/editeur" opens the same view with true here; this flag is how the view
            // can tell the two uses apart.
            match.arguments.insert(QStringLiteral("announcement"), false);
        } else if (pattern == u"/parametres") {
            match.identity = QStringLiteral("parametres");
            if (const std::optional<QString> page = queryValue(query, QStringLiteral("page")))
                match.arguments.insert(QStringLiteral("page"), *page);
        }
        return match;
    }
    // Page, identity and arguments keep their empty defaults, so all unknown locations share the
    // empty identity.
    match.title = QStringLiteral("Page introuvable");
    return match;
}

QString redirectLocation(const QString& location, bool accountGate)
{
    const QString path = pathOf(location);
    // The target goes through the redirects again, so with the gate up "/bibliotheque" ends at
    // "/compte". The recursion stops there because "/mediatheque" is no alias; a query on the old
    // path is dropped.
    if (path == u"/bibliotheque")
        return redirectLocation(QStringLiteral("/mediatheque"), accountGate);
    if (accountGate && path != u"/bienvenue" && path != u"/compte")
        return QStringLiteral("/compte");
    if (!accountGate && path == u"/compte")
        return QStringLiteral("/");
    // An unredirected location is returned whole, query and fragment included.
    return location;
}

namespace Routes {

QString encoded(const QString& identifier)
{
    // As a URI component: only letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier, "!*'()"));
}

QString category(const QString& code)
{
    // Encoding keeps a code with a slash in one segment. An empty code would leave one segment,
    // which no row matches.
    return QStringLiteral("/categorie/") + encoded(code);
}

QString reader(const QString& messageId, std::optional<int> sentenceId)
{
    // reader("m1", 12) gives "/lecture/m1?phrase=12", which matchLocation reads back as id "m1"
    // and sentence 12.
    QString location = QStringLiteral("/lecture/") + encoded(messageId);
    if (sentenceId)
        location += QStringLiteral("?phrase=") + QString::number(*sentenceId);
    return location;
}

QString scoreEditor(const QString& scoreId)
{
    return QStringLiteral("/partitions") + QStringLiteral("/editeur?id=") + encoded(scoreId);
}

QString announcementEditor(const QString& announcementId)
{
    return QStringLiteral("/annonces") + QStringLiteral("/editeur?id=") + encoded(announcementId);
}

QString settingsPage(const QString& key)
{
    // A key with "&" or "#" would be cut at that character when the query is read.
    return QStringLiteral("/parametres?page=") + key;
}

} // namespace Routes

// redirected reads gate_ and writes heldBack_ while current_ is being initialized, so both must
// stay declared before current_.
Router::Router(const QString& initialLocation, bool accountGate, QObject* parent)
    : QObject(parent)
    , gate_(accountGate)
    , current_(matchLocation(redirected(initialLocation)))
{
}

// With the gate up, asking for "/lecture/a" returns "/compte" and remembers "/lecture/a"; asking
// for "/bienvenue" afterwards clears that memory.
QString Router::redirected(const QString& location)
{
    const QString asked = location.isEmpty() ? QStringLiteral("/") : location;
    const QString target = redirectLocation(asked, gate_);
    // The page the gate kept the user from is where a sign-in leads; a page reached by itself forgets it.
    if (target == u"/compte" && pathOf(asked) != u"/compte")
        heldBack_ = asked;
    else if (gate_)
        heldBack_.reset();
    return target;
}

void Router::go(const QString& location)
{
    show(redirected(location));
}

void Router::setAccountGate(bool gate)
{
    if (gate == gate_)
        return;
    // Must be set before go, because redirected decides by the new value.
    gate_ = gate;
    if (!gate && heldBack_ && current_.path == u"/compte") {
        // Emptied before navigating, since redirected does not clear it while the gate is down.
        // The local copy outlives the member's reset.
        const QString back = *std::exchange(heldBack_, std::nullopt);
        go(back);
        return;
    }
    // Raising the gate sends an ordinary page to "/compte" and holds it back; lowering it with
    // nothing held back turns "/compte" into "/".
    go(current_.location);
}

void Router::show(const QString& location)
{
    // The full text is compared, so a new query on the same path also counts as a change. The
    // match is replaced before either signal, so listeners read the new page.
    if (location != current_.location) {
        current_ = matchLocation(location);
        Q_EMIT changed();
    }
    Q_EMIT navigated();
}

} // namespace sorel
