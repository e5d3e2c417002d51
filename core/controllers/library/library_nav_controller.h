// The library page's choice (`LibraryNav`) and the commands that change it. The speaker, the category and the
// order are remembered in the profile's "interface" state, merged beside the keys of its other owners; at start
// the remembered ones come back, unless the page chose a speaker or a category before the state was read.
// Also the language in which the operator last asked to read, kept only while the program runs.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/library/library_nav.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

namespace sorel {

class StateStore;

class LibraryNavController : public StateNotifier<LibraryNav> {
    Q_OBJECT
public:
    // `store` may be null (no profile): nothing is restored or remembered. The defaults are published at once;
    // the restore follows once the store has loaded.
    explicit LibraryNavController(StateStore* store, QObject* parent = nullptr);

    // The category becomes `category`, or stays when none is given; words, filters and the open panel clear.
    void selectSpeaker(const QString& speaker, const std::optional<QString>& category = std::nullopt);
    void selectCategory(const QString& category);
    void setText(const QString& text);
    void setSort(LibrarySort sort);
    // None removes the filter; the value it already has removes it too (a second choice clears). Closes the panel.
    void setFilter(LibraryFilter filter, const std::optional<QString>& value);
    // Words, filters and the open panel clear; speaker, category and order stay.
    void clearFilters();
    // Opens that filter's panel, or closes it when it is the open one.
    void toggleFilterPanel(LibraryFilter filter);

    // Ends when the remembered choice has been read and applied (or found absent).
    QCoro::Task<void> restored();

Q_SIGNALS:
    void restoreDone();

private:
    QCoro::Task<void> restore();
    void remember();

    QPointer<StateStore> store_;
    bool restored_ = false;
};

// The language a message was last asked for in; none at every start.
class ReadingLanguageController : public StateNotifier<std::optional<QString>> {
    Q_OBJECT
public:
    using StateNotifier::StateNotifier;
    void set(const std::optional<QString>& code) { setState(code); }
};

} // namespace sorel
