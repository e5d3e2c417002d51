// The profile's chosen content languages: what the content installer, the interface-text refresh and the
// content-update check consider. They are the "languages" array of the set-up record ("installation"), kept in
// ascending order; a record without one falls back to the languages of what is installed (nothing is written
// then). Installing a package adds its language; only the wizard's selection replaces them.
#pragma once

#include "core/json/json_fwd.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace sorel {

class StateStore;

// The chosen languages a set-up record names, sorted; none when it has no "languages" array.
std::optional<QStringList> chosenLanguagesIn(const std::optional<Json>& setupRecord);

class ChosenLanguages : public QObject {
    Q_OBJECT
public:
    // The languages of the installed contents, in their order (`InstalledContents::languages`).
    using InstalledLanguages = std::function<QCoro::Task<QStringList>()>;

    // `store` may be null (no profile): nothing is stored and the installed languages are the choice.
    ChosenLanguages(StateStore* store, InstalledLanguages installed, QObject* parent = nullptr);

    QCoro::Task<QSet<QString>> read();
    // The chosen codes sorted, as the language lists show them.
    QCoro::Task<QStringList> list();
    // Stores the union when one of the codes is not chosen yet; writes nothing otherwise.
    QCoro::Task<void> add(QStringList codes);
    // Stores the codes (sorted) and writes the record at once.
    QCoro::Task<void> replace(QStringList codes);
    // Stores the chosen set without `code`, even when it was not chosen.
    QCoro::Task<void> remove(QString code);

Q_SIGNALS:
    // The stored choice changed.
    void changed();

private:
    QPointer<StateStore> store_;
    InstalledLanguages installed_;
};

} // namespace sorel
