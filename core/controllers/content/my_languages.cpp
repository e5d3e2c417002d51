/*
 * Drives the area where the user ticks content languages: it merges the stored choice with the
 * languages the server publishes and installs the contents of a newly ticked one. `load` fills the
 * state with both, `myLanguageRows` turns it into rows, and `myLanguagesFallback` gives a plain
 * line of names. `toggle` goes through `ChosenLanguages`, whose `changed` signal leads back to
 * `readChosen`, so the ticks follow what was stored. Each step reads the state afresh and changes
 * only its own fields, because loading, toggling and progress reports can overlap.
 */
#include "core/controllers/content/my_languages.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_installer.h"
#include "core/error.h"
#include "core/services/api/api_client.h"

#include <QPointer>

namespace sorel {

// Rows follow the server's order, and a chosen language the server doesn't publish gets none.
// Counts of zero are left out: 2 packages, 1 Bible and no songbook give "2 bibliothèque(s) · 1
// Bible(s)" in French.
QList<MyLanguageRow> myLanguageRows(const MyLanguagesState& state)
{
    QList<MyLanguageRow> rows;
    for (const RemoteLanguage& language : state.published) {
        MyLanguageRow row;
        row.code = language.code;
        // Without an icon the code stands in, so "de" shows as "DE".
        row.lead = language.icon.isEmpty() ? language.code.toUpper() : language.icon;
        row.title = language.name;
        row.checked = state.chosen.contains(language.code);
        QStringList parts;
        if (language.packages > 0)
            parts << tr(QStringLiteral("{n} bibliothèque(s)"), {{QStringLiteral("n"), language.packages}});
        if (language.bibles > 0)
            parts << tr(QStringLiteral("{n} Bible(s)"), {{QStringLiteral("n"), language.bibles}});
        if (language.songbooks > 0)
            parts << tr(QStringLiteral("{n} recueil(s)"), {{QStringLiteral("n"), language.songbooks}});
        // French and English are built in.
        if (language.interface || language.code == u"fr" || language.code == u"en")
            parts << tr(QStringLiteral("interface traduite"));
        row.subtitle = parts.join(QStringLiteral(" · "));
        rows << row;
    }
    return rows;
}

QString myLanguagesFallback(const QStringList& chosen)
{
    QStringList names;
    for (const QString& code : chosen)
        names << AppLanguages::nameOf(code);
    return tr(QStringLiteral("Vos langues : {langues}"), {{QStringLiteral("langues"), names.join(QStringLiteral(", "))}});
}

MyLanguagesController::MyLanguagesController(MyLanguagesSources sources)
    : sources_(std::move(sources))
{
    // With `this` as context the connection ends with the controller. Nothing is read here: the
    // first choice comes from `load` or from the first change.
    if (sources_.languages)
        connect(sources_.languages.get(), &ChosenLanguages::changed, this, [this] { runDetached(readChosen()); });
}

QCoro::Task<void> MyLanguagesController::readChosen()
{
    const QPointer<MyLanguagesController> self(this);
    QStringList chosen;
    try {
        if (sources_.languages) {
            auto listing = sources_.languages->list();
            chosen = co_await listing;
        }
    } catch (const SorelError&) {
        // An unreadable choice shows as none.
    }
    if (!self)
        co_return;
    // Taken after the await, so a busy mark or progress set in the meantime is kept.
    MyLanguagesState next = state();
    next.chosen = chosen;
    setState(next);
}

QCoro::Task<void> MyLanguagesController::load()
{
    const QPointer<MyLanguagesController> self(this);
    MyLanguagesState loading = state();
    loading.status = MyLanguagesState::Status::loading;
    setState(loading);
    // The choice is read before the server is asked, so its names are available while the request
    // runs and if it fails.
    auto chosen = readChosen();
    co_await chosen;
    // Stays empty when there is no client or the request failed, which gives `failed`; an empty
    // list from the server still counts as `loaded`.
    std::optional<QList<RemoteLanguage>> published;
    try {
        if (sources_.api) {
            auto asking = publishedLanguages(*sources_.api);
            published = co_await asking;
        }
    } catch (const SorelError&) {
        // The area shows the chosen languages by name instead.
    }
    if (!self)
        co_return;
    MyLanguagesState next = state();
    next.status = published ? MyLanguagesState::Status::loaded : MyLanguagesState::Status::failed;
    next.published = published.value_or(QList<RemoteLanguage>{});
    setState(next);
}

// Returns the line to show the user, or none when there is nothing to say. A call made while
// another language is installing is ignored.
QCoro::Task<std::optional<QString>> MyLanguagesController::toggle(QString code, bool chosen)
{
    if (state().busy || !sources_.languages)
        co_return std::nullopt;
    std::shared_ptr<ChosenLanguages> languages = sources_.languages;
    // Unticking only changes the stored choice: installed contents stay, and the state is not
    // marked busy. An error from `remove` goes to the caller.
    if (!chosen) {
        auto removing = languages->remove(code);
        co_await removing;
        co_return std::nullopt;
    }
    const QPointer<MyLanguagesController> self(this);
    QString name = code;
    for (const RemoteLanguage& language : state().published)
        if (language.code == code && !language.name.isEmpty())
            name = language.name;
    // Set before the first await of this branch, so a second toggle is turned away at the check
    // above.
    MyLanguagesState busy = state();
    busy.busy = code;
    setState(busy);
    std::optional<QString> line;
    try {
        // Stored before the install and not undone if that fails, so the language stays chosen.
        auto adding = languages->add({code});
        co_await adding;
        std::shared_ptr<ContentInstaller> installer = sources_.installer ? sources_.installer() : nullptr;
        if (!installer)
            throw SorelError(sorel::tr(QStringLiteral("Serveur injoignable")));
        // The empty `contents` and the single code limit the install to this language. Progress
        // can arrive after the controller is gone, hence the check inside the callback.
        auto installing = installer->install(
            [self](const QString& label, double fraction) {
                if (!self)
                    return;
                MyLanguagesState next = self->state();
                next.label = label;
                next.progress = fraction;
                self->setState(next);
            },
            {}, {code});
        co_await installing;
        line = sorel::tr(QStringLiteral("{langue} : contenus installés."), {{QStringLiteral("langue"), name}});
    } catch (const SorelError& error) {
        line = error.message();
    }
    if (self) {
        // Reached after success and failure alike, so the controller accepts toggles again either
        // way.
        MyLanguagesState done = self->state();
        done.busy.reset();
        self->setState(done);
    }
    co_return line;
}

} // namespace sorel
