// The list a theme field edits, kept from the field's creation on: a later change of the owner's list is not
// taken over. Every change hands the owner a new copy of the whole list.
#pragma once

#include <QObject>
#include <QStringList>

namespace sorel::app {

class ScoreThemesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList themes READ themes NOTIFY themesChanged)
public:
    ScoreThemesModel(QStringList themes, QStringList suggestions, QObject* parent = nullptr);

    Q_INVOKABLE QStringList suggestionsFor(const QString& typed) const;
    // Appends the trimmed text unless it is blank or already a theme (case and accents aside); true when added.
    Q_INVOKABLE bool add(const QString& text);
    // Removes the first theme equal to that text.
    Q_INVOKABLE void remove(const QString& theme);

    QStringList themes() const { return themes_; }

signals:
    void themesChanged();
    void changed(const QStringList& themes);

private:
    QStringList themes_;
    QStringList suggestions_;
};

} // namespace sorel::app
