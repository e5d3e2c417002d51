// The chord dialog's side of the score: the chord of the cursor's beat when the dialog opens, its title, the check
// of a typed name against the score model's chord pattern, and the write through the controller (one undo step;
// an empty name removes the chord; an unchanged one writes nothing).
#pragma once

#include "app/services/scores/solfa_cell_entry.h"

namespace sorel::app {

class SolfaChordEntry : public SolfaCellBound {
    Q_OBJECT
    QML_ELEMENT
    // The chord stored on the beat now; empty when none.
    Q_PROPERTY(QString current READ current NOTIFY cellChanged)
    // "Accord · mesure {m}, temps {t}", {m} the measure's place in its system.
    Q_PROPERTY(QString title READ title NOTIFY cellChanged)
public:
    using SolfaCellBound::SolfaCellBound;

    QString current() const;
    QString title() const;

    // The message for a name that is not a chord, translated; empty when the name (trimmed) is accepted.
    Q_INVOKABLE QString check(const QString& text) const;
    // Writes the dialog's result when it differs from the chord it opened with; true when written.
    Q_INVOKABLE bool commit(const QString& text, const QString& openedWith);
    // The interface texts of the dialog.
    Q_INVOKABLE QString text(const QString& french) const;
};

} // namespace sorel::app
