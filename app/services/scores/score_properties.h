// The properties dialog's side of the score: the descriptive fields as the document holds them when the dialog
// opens, and each change written at once through the editor's controller. Every text of the dialog goes in the
// undo group "meta", so a burst of typing is one step; the song link's code and Guid change in one edit.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorel {
class ScoreEditorController;
}

namespace sorel::app {

class ScoreProperties : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
public:
    explicit ScoreProperties(QObject* parent = nullptr);

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);

    // {number, title, author, choir, info, footer, language, hymnType, themes, songbook, songGuid}, as stored.
    Q_INVOKABLE QVariantMap values() const;
    // One of the text fields of `values` but the themes and the link; the text is stored as typed.
    Q_INVOKABLE void setText(const QString& field, const QString& text);
    Q_INVOKABLE void setThemes(const QStringList& themes);
    Q_INVOKABLE void setSongLink(const QString& songbook, const QString& songGuid);

signals:
    void controllerChanged();

private:
    QPointer<ScoreEditorController> controller_;
};

} // namespace sorel::app
