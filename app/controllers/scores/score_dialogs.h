// What the score dialogs share, for their views: the fixed choice lists, the theme suggestions, and the models of
// the theme field, the song link field, the linked-song button, the new-score dialog and the score import, each
// owned by the control that asks for it. Opening a linked song and importing a score show their outcome through
// `snack`.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace sorel {
class ProviderScope;
class Router;
} // namespace sorel

namespace sorel::app {

class ScoreDialogs : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList languages READ languages CONSTANT)
    Q_PROPERTY(QStringList hymnTypes READ hymnTypes CONSTANT)
    // {value, text}: the key name and the key as the choice shows it, "Eb (Mi♭)".
    Q_PROPERTY(QVariantList keys READ keys CONSTANT)
    Q_PROPERTY(QStringList times READ times CONSTANT)
public:
    ScoreDialogs(ProviderScope* scope, Router* router, std::function<QString()> language, QObject* parent = nullptr);

    QStringList languages() const;
    QStringList hymnTypes() const;
    QVariantList keys() const;
    QStringList times() const;

    // The stored values a choice field offers for `value` (the empty choice first).
    Q_INVOKABLE QStringList choiceValues(const QString& value, const QStringList& choices) const;
    Q_INVOKABLE QStringList knownThemes() const;

    Q_INVOKABLE QObject* newThemes(const QStringList& themes, const QStringList& suggestions, QObject* owner);
    Q_INVOKABLE QObject* newSongLink(const QString& songbook, const QString& songGuid, QObject* owner);
    Q_INVOKABLE QObject* newLinkedSong(QObject* owner);
    Q_INVOKABLE QObject* newScoreForm(QObject* owner);
    // The flow of "Importer…": the file chooser, the import dialog, then the editor on the new score.
    Q_INVOKABLE QObject* newScoreImport(QObject* owner);
    // Goes to the songbook page with the song selected; `asker` is the control that asked.
    Q_INVOKABLE void openLinkedSong(const QString& songbook, const QString& songGuid, QObject* asker);

signals:
    void snack(const QString& text);

private:
    QPointer<ProviderScope> scope_;
    QPointer<Router> router_;
    std::function<QString()> language_;
};

} // namespace sorel::app
