// What the library page's sidebar decides apart from drawing: the list's search field, which reaches the
// navigation 150 ms after the last keystroke; the switch of speaker or category, which saves the list being left
// and restores the one being entered (its open message and its scroll offset, "liste:<speaker>|<category>", and a
// speaker's last category, "orateur:<speaker>", in the reading states); the opening of a tapped message in the
// reading language; and the rows of the filter buttons and of the open filter's panel.
//
// Without a reading state store nothing is remembered and switching still opens the list's first message.
#pragma once

#include "core/app/delay_timer.h"
#include "core/models/library/library_nav.h"
#include "core/services/reader/message.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class ContentRepository;
class LibraryController;
class LibraryNavController;
class ReadingLanguageController;
class SettingsController;
class StateStore;
struct LibraryState;

struct LibrarySidebarSources {
    std::shared_ptr<LibraryController> library;
    std::shared_ptr<LibraryNavController> nav;
    std::shared_ptr<ContentRepository> repository;
    std::shared_ptr<SettingsController> settings; // may be null: the content language is then "fr"
    std::shared_ptr<ReadingLanguageController> readingLanguage;
    QPointer<StateStore> store; // may be null: nothing is remembered
    // Goes to a location of the router ("/", "/lecture/…").
    std::function<void(const QString& location)> go;
};

class LibrarySidebar : public QObject {
    Q_OBJECT
public:
    static constexpr int typingDelayMs = 150;

    // `doc` is the open message; `typing` is the search field's pause (the event loop's timer by default).
    LibrarySidebar(LibrarySidebarSources sources, std::optional<QString> doc,
                   std::unique_ptr<DelayTimer> typing = {}, QObject* parent = nullptr);
    // Saves the list on screen.
    ~LibrarySidebar() override;

    // The library list after a content change rebuilt it.
    void setLibrary(std::shared_ptr<LibraryController> library);
    // The route gave the page another open message (none on "/").
    void setDoc(const std::optional<QString>& doc);
    const std::optional<QString>& doc() const { return doc_; }

    const QString& fieldText() const { return field_; }
    // The field was edited: the navigation's text follows once typing pauses.
    void typed(const QString& text);
    // The field's clear button: no pending text, an empty field and an empty navigation text.
    void clearSearch();
    // "Effacer les filtres": the field too.
    void clearFilters();

    // The speaker picker's choice: switches only to another speaker.
    void chooseSpeaker(const QString& name);
    // A tap on a category tab other than the chosen one.
    void chooseTab(const QString& code);
    // Saves the list being left, selects the speaker (and the category given, else the speaker's last one), then
    // opens the entered list's remembered message in the content language, else its first, else closes the reader.
    QCoro::Task<void> switchTo(QString speaker, std::optional<QString> category);
    // A tap on a row: the message in the reading language when it exists in it; otherwise its own, and the
    // reading language is forgotten.
    QCoro::Task<void> open(MessageSummary message);

    // The list on screen reports its scroll offset; none while no list is shown.
    void setListOffset(std::optional<double> offset) { offset_ = offset; }
    // "liste:<speaker>|<category>" of the latest state; empty before the first state.
    QString listKey() const;

Q_SIGNALS:
    void fieldTextChanged();
    // The list entered by a switch is built: it jumps to this offset, clamped to its extent.
    void restoreOffset(double offset);

private:
    void built();
    void save();
    void setField(const QString& text);
    QString language() const;
    const LibraryState* shown() const;

    LibrarySidebarSources sources_;
    QMetaObject::Connection libraryWatch_;
    std::optional<QString> doc_;
    std::unique_ptr<DelayTimer> typing_;
    QString field_;
    std::optional<QString> speaker_;
    QString category_;
    std::optional<std::pair<QString, double>> pendingOffset_;
    QString noted_;
    std::optional<double> offset_;
};

// The filter buttons and the open filter's panel, from the library state (none while the first is computed) and
// the navigation.
struct FilterButton {
    LibraryFilter filter = LibraryFilter::year;
    QString label;       // the filter's label, with " : " and the chosen value when it has one
    bool highlighted = false; // a chosen value, or the open panel
};
struct FilterChip {
    QString text;
    bool selected = false;
    bool enabled = true; // a letter that begins no title is faded and cannot be chosen
};
struct FilterPanel {
    QList<FilterButton> buttons;
    // The open panel: shown only when its filter is offered (or while there is no state).
    std::optional<LibraryFilter> open;
    QString openLabel;
    bool openHasValue = false;
    // Empty: "Aucune donnée pour ce filtre dans cette catégorie."
    QList<FilterChip> chips;
};
FilterPanel filterPanel(const LibraryState* state, const LibraryNav& nav);

} // namespace sorel
