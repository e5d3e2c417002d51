// The new-score dialog's state for its view: the fields of the empty score, the song link reported by the link
// field, and the picked song that can still fill the empty title, number and author. "Créer" adds the score and
// opens the editor on it; closing the dialog any other way changes nothing.
#pragma once

#include "core/controllers/scores/new_score_form.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace sorel {
class Router;
class ScoresController;
} // namespace sorel

namespace sorel::app {

class NewScoreDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY fieldsChanged)
    Q_PROPERTY(QString author READ author WRITE setAuthor NOTIFY fieldsChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY fieldsChanged)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY fieldsChanged)
    Q_PROPERTY(int voices READ voices WRITE setVoices NOTIFY fieldsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY fieldsChanged)
    Q_PROPERTY(QString hymnType READ hymnType WRITE setHymnType NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList themes READ themes WRITE setThemes NOTIFY fieldsChanged)
    Q_PROPERTY(QString songbook READ songbook NOTIFY fieldsChanged)
    Q_PROPERTY(QString songGuid READ songGuid NOTIFY fieldsChanged)
    // Whether the button that takes the song's title, number and author is shown.
    Q_PROPERTY(bool pending READ pending NOTIFY fieldsChanged)
public:
    NewScoreDialogModel(std::shared_ptr<ScoresController> scores, Router* router, QObject* parent = nullptr);
    ~NewScoreDialogModel() override;

    // Back to the fields of a dialog just opened.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void setLink(const QString& songbook, const QString& songGuid);
    // {author, guid, number, songbook, title}, as the link field reports it.
    Q_INVOKABLE void songPicked(const QVariantMap& song);
    Q_INVOKABLE void takePending();
    // Adds the score, opens the editor on it and answers its id; the empty text without a score list.
    Q_INVOKABLE QString create();

    QString title() const { return form_.fields.title; }
    QString number() const { return form_.fields.number; }
    QString author() const { return form_.fields.author; }
    QString key() const { return form_.fields.key; }
    QString time() const { return form_.fields.time; }
    int voices() const { return form_.fields.voices; }
    QString language() const { return form_.fields.language; }
    QString hymnType() const { return form_.fields.hymnType; }
    QStringList themes() const { return form_.fields.themes; }
    QString songbook() const { return form_.fields.songbook; }
    QString songGuid() const { return form_.fields.songGuid; }
    bool pending() const { return form_.pending.has_value(); }

    void setTitle(const QString& value) { change(form_.fields.title, value); }
    void setNumber(const QString& value) { change(form_.fields.number, value); }
    void setAuthor(const QString& value) { change(form_.fields.author, value); }
    void setKey(const QString& value) { change(form_.fields.key, value); }
    void setTime(const QString& value) { change(form_.fields.time, value); }
    void setVoices(int value);
    void setLanguage(const QString& value) { change(form_.fields.language, value); }
    void setHymnType(const QString& value) { change(form_.fields.hymnType, value); }
    void setThemes(const QStringList& value);

signals:
    void fieldsChanged();

private:
    void change(QString& field, const QString& value);

    std::shared_ptr<ScoresController> scores_;
    QPointer<Router> router_;
    NewScoreForm form_;
};

} // namespace sorel::app
