// The Bible page of one library category as its views see it: the versions and books of the sidebar, the open
// chapter with its highlights, notes and links, the verse selection and its bar, the navigation bar, the search
// bar's suggestions and the hit list, and the server's Bibles. Every decision is the core's (`BibleController`,
// `BibleChapterPane`, `bible_page.h`); this object turns its values into rows for the views and their gestures
// into calls, and keeps nothing but the chapter whose annotations it follows and the search bar's ticket.
#pragma once

#include "core/controllers/bibles/bible_chapter_pane.h"
#include "core/models/bibles/bible_state.h"
#include "core/models/markup/markup.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {
class AgendaController;
class ApiClient;
class BibleController;
class BibleAnnotationsController;
class CategoryController;
class ProjectionController;
class ProviderScope;
class SettingsController;
class StateStore;
template <typename S>
class StateNotifier;
} // namespace sorel

namespace sorel::app {

class BiblePageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasBible READ hasBible NOTIFY changed)
    Q_PROPERTY(QString bibleName READ bibleName NOTIFY changed)
    Q_PROPERTY(QString shortName READ shortName NOTIFY changed)
    // {code, name, badge, selected}
    Q_PROPERTY(QVariantList bibles READ bibles NOTIFY changed)
    Q_PROPERTY(int book READ book NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(bool subsetShown READ subsetShown NOTIFY changed)
    Q_PROPERTY(QString emptyChapterText READ emptyChapterText NOTIFY changed)
    // {number, highlight (colour, empty when none), selected, noted, projected}. A list held in a variant reaches
    // the views as a value: a list property would be read again, whole, at every row a view reads from it.
    Q_PROPERTY(QVariant verses READ versesValue NOTIFY changed)
    // The verse rows of the reading area as the selectable text shows them: the number, a space and the verse's
    // text with its note markers; they change only with the shown verses, so the rows are kept otherwise.
    Q_PROPERTY(QStringList paragraphs READ paragraphs NOTIFY paragraphsChanged)
    Q_PROPERTY(QStringList paragraphNames READ paragraphNames NOTIFY paragraphsChanged) // "verse:16"
    // The styled runs over the rows (see ReadingTextModel): the number, the markup, the links, the highlight and
    // the selection and note underlines.
    Q_PROPERTY(QVariantList paragraphStyles READ paragraphStyles NOTIFY changed)
    Q_PROPERTY(int selectedVerse READ selectedVerse NOTIFY changed)
    // {number, html}: the Bible's notes cited by the shown verses
    Q_PROPERTY(QVariantList notes READ notes NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool projectionMode READ projectionMode NOTIFY changed)
    Q_PROPERTY(bool frozen READ frozen NOTIFY changed)
    Q_PROPERTY(bool textHidden READ textHidden NOTIFY changed)
    // The search and its hits
    Q_PROPERTY(bool showingHits READ showingHits NOTIFY changed)
    Q_PROPERTY(QVariantList hits READ hits NOTIFY changed) // {reference, snippet (rich text)}
    Q_PROPERTY(QString hitSummary READ hitSummary NOTIFY changed)
    Q_PROPERTY(QString noHitText READ noHitText NOTIFY changed)
    Q_PROPERTY(int testament READ testament NOTIFY changed) // -1 whole Bible
    Q_PROPERTY(QString testamentLabel READ testamentLabel NOTIFY changed)
    // The navigation bar
    Q_PROPERTY(bool atFirstChapter READ atFirstChapter NOTIFY changed)
    Q_PROPERTY(bool atLastChapter READ atLastChapter NOTIFY changed)
    Q_PROPERTY(QVariantList chapters READ chapters NOTIFY changed)
    Q_PROPERTY(int chapter READ chapter NOTIFY changed)
    Q_PROPERTY(QString pickerHeader READ pickerHeader NOTIFY changed)
    Q_PROPERTY(QString pickerLabel READ pickerLabel NOTIFY changed)
    Q_PROPERTY(QString compactPickerLabel READ compactPickerLabel NOTIFY changed)
    // The verse selection bar
    Q_PROPERTY(bool selectionBarShown READ selectionBarShown NOTIFY changed)
    Q_PROPERTY(QString selectionLabel READ selectionLabel NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed) // {guid, name, color}
    Q_PROPERTY(bool selectionHasNote READ selectionHasNote NOTIFY changed)
    Q_PROPERTY(QString selectionNoteText READ selectionNoteText NOTIFY changed)
public:
    BiblePageModel(ProviderScope* scope, QString category, QObject* parent = nullptr);
    ~BiblePageModel() override;

    QString category() const { return category_; }
    bool loading() const;
    QString error() const;
    bool busy() const { return state_.busy; }
    bool hasBible() const { return state_.code.has_value(); }
    QString bibleName() const;
    QString shortName() const;
    QVariantList bibles() const;
    int book() const { return state_.book.value_or(0); }
    QString heading() const;
    bool subsetShown() const { return state_.only.has_value(); }
    QString emptyChapterText() const;
    QVariantList verses() const;
    QVariant versesValue() const { return verses(); }
    QStringList paragraphs() const { return paragraphs_; }
    QStringList paragraphNames() const;
    QVariantList paragraphStyles() const;
    int selectedVerse() const { return state_.selectedVerse.value_or(-1); }
    QVariantList notes() const { return notes_; }
    double fontScale() const;
    // The scripture accent of verse numbers and links in the theme the settings choose.
    json::Argb scriptureColour() const;
    bool live() const;
    bool projectionMode() const;
    bool frozen() const;
    bool textHidden() const;
    bool showingHits() const { return state_.hits.has_value(); }
    QVariantList hits() const;
    QString hitSummary() const;
    QString noHitText() const;
    int testament() const { return state_.testament.value_or(-1); }
    QString testamentLabel() const;
    bool atFirstChapter() const;
    bool atLastChapter() const;
    QVariantList chapters() const;
    int chapter() const { return state_.chapter; }
    QString pickerHeader() const;
    QString pickerLabel() const;
    QString compactPickerLabel() const;
    bool selectionBarShown() const;
    QString selectionLabel() const;
    QVariantList categories() const;
    bool selectionHasNote() const;
    QString selectionNoteText() const;

    // The sidebar
    Q_INVOKABLE QVariantList bookGroups(const QString& filter) const; // {heading, books: [{number, name, chapters, selected}]}
    Q_INVOKABLE int firstBookMatching(const QString& filter) const;    // -1 when none
    Q_INVOKABLE void selectBible(const QString& code);
    Q_INVOKABLE void selectBook(int book);
    Q_INVOKABLE void removeOpenBible();
    Q_INVOKABLE void importFile(const QString& path);
    // The file the toolkit's dialog gave, as an address.
    Q_INVOKABLE void importFileAt(const QUrl& url);
    // The desktop's open-file dialog, then the import of the chosen file; a cancelled dialog does nothing. A
    // desktop without the file-chooser portal gets `fileDialogAsked` instead, for the toolkit's own dialog.
    Q_INVOKABLE void pickBibleFile();
    // The toolkit dialog's filters: the Bible files, then every file.
    Q_INVOKABLE QStringList importNameFilters() const;
    // The server dialog: asks for the published Bibles; `serverBibles` or `serverBiblesFailed` answers.
    Q_INVOKABLE void loadServerBibles();
    Q_INVOKABLE void install(int index);

    // The chapter pane
    Q_INVOKABLE void selectChapter(int chapter);
    Q_INVOKABLE void step(int delta);
    Q_INVOKABLE void showWholeChapter();
    Q_INVOKABLE void tapVerse(int verse, bool pressed, bool extend);
    Q_INVOKABLE void stepVerse(int direction);
    Q_INVOKABLE void clearSelection();

    // `rowBottoms`: [verse, bottom below the reading area's top] in reading order.
    Q_INVOKABLE QString currentReference(const QVariantList& rowBottoms) const;
    // Once the pane is laid out: the kept scroll offset of this chapter, or -1.
    Q_INVOKABLE double restore();
    Q_INVOKABLE void saveOffset(double offset);
    // A settled text selection of the reading area, projected.
    Q_INVOKABLE void projectSelection(const QString& selected);
    // The same, as the verse rows' parts {paragraph, start, end} that it covers (empty: cleared).
    Q_INVOKABLE void projectSelectedParts(const QVariantList& parts);
    // The verse of a row and the row of a verse; -1 when none.
    Q_INVOKABLE int verseOfParagraph(int paragraph) const;
    Q_INVOKABLE int paragraphOfVerse(int verse) const;
    // The link under a point of a row, as `openLink` takes it; empty when none.
    Q_INVOKABLE QString linkAt(int paragraph, int offset) const;
    // A link of a verse or note: "note:<n>" (answered by `noteShown`) or "passage:<book>:<chapter>:<verse>".
    Q_INVOKABLE void openLink(const QString& href);

    // The reading toolbar's projection switches.
    Q_INVOKABLE void toggleProjection();
    Q_INVOKABLE void toggleFreeze();
    Q_INVOKABLE void toggleTextHidden();

    // The verse menu: {label, action}; `runMenu` with the action ("agenda:<id>" adds to that agenda).
    Q_INVOKABLE QVariantList menuEntries(int verse) const;
    Q_INVOKABLE void runMenu(int verse, const QString& action);
    // The new-agenda dialog of the verse menu confirmed: the agenda is created, first and selected.
    Q_INVOKABLE QString createAgenda(const QString& title, const QString& kind, bool isDefault);
    // The verses a menu acted on go to that agenda.
    Q_INVOKABLE void addToAgenda(int verse, const QString& agendaId);

    // The selection bar
    Q_INVOKABLE void highlightSelection(const QString& categoryGuid);
    Q_INVOKABLE void removeHighlight();
    Q_INVOKABLE void copySelection();
    // The note dialog closed: `deleted` by "Supprimer", else `text` (`cancelled`: nothing).
    Q_INVOKABLE void closeNote(bool deleted, bool cancelled, const QString& text);

    // The search bar: suggestions arrive through `suggestions` for the latest ticket only.
    Q_INVOKABLE void fetchSuggestions(const QString& text);
    Q_INVOKABLE void dropSuggestions();
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void openHit(int index);
    Q_INVOKABLE void openSuggestedHit(int index);
    Q_INVOKABLE void closeSearch();
    // Sets the filter (-1 the whole Bible), then asks again for the suggestions of `text` when it is not blank.
    Q_INVOKABLE void setTestament(int testament, const QString& text);
    Q_INVOKABLE int moveSuggestion(int index, int count, int step) const;

Q_SIGNALS:
    void changed();
    void paragraphsChanged();
    // A one-off text for the snack bar.
    void snack(const QString& text);
    // The view opens the toolkit's open-file dialog (the desktop has no file-chooser portal).
    void fileDialogAsked();
    // After a change of chapter, verse or subset: bring the selected verse into view (`jumpToTop` when it has no
    // row and the chapter changed) and flash it when asked.
    void revealVerse(bool chapterChanged, bool flash);
    void noteShown(int note);
    // {kind: "passage"|"verse"|"all", text, reference, snippet, heading}
    void suggestions(const QVariantList& items);
    void serverBibles(const QVariantList& rows); // {name, subtitle, action: "install"|"update"|"installed"}
    void serverBiblesFailed(const QString& text);

private:
    // A link of a verse row: [start, end) of the row's text and its address.
    struct RowLink {
        int start = 0;
        int end = 0;
        QString href;
    };
    // What a verse row shows whatever its annotations: its text, the length of its number prefix, the styled
    // runs of its markup and links (row offsets), and the links.
    struct VerseRowLayout {
        int verse = 0;
        int prefix = 0;
        QVariantList runs;
        QList<RowLink> links;
    };
    // The spans of a markup text with its Bible links styled, each with its link's address (empty when none).
    QList<std::pair<MarkupSpan, QString>> linkedSpans(const QString& markup, double baseSize) const;
    // Lays the shown verses and the notes out again when what they are drawn from changed; whether the rows'
    // texts changed, which the caller announces after their styles.
    bool layOut();
    void stateMoved();
    void followChapter();
    void projectionMoved();
    QString html(const QString& markup, double baseSize) const;
    BibleAnnotations annotationsNow() const;
    QCoro::Task<void> fetch(QString text, int ticket);
    QCoro::Task<void> fetchServerBibles();
    QCoro::Task<void> pickAndImport();
    QCoro::Task<void> switchTestament(int testament, QString text);
    void copy(const QString& text, const QString& message);

    QPointer<ProviderScope> scope_;
    QString category_;
    std::shared_ptr<BibleController> bible_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<SettingsController> settings_;
    std::shared_ptr<StateNotifier<bool>> projectionMode_;
    std::shared_ptr<StateStore> readingState_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<CategoryController> libraryCategories_;
    std::unique_ptr<BibleChapterPane> pane_;
    std::shared_ptr<BibleAnnotationsController> annotations_;
    QMetaObject::Connection annotationsWatch_;
    BibleState state_;
    std::optional<int> target_; // the verse a reference or a search hit opened, marked
    QList<BibleHit> suggested_;
    QList<RemoteLibraryFile> server_;
    QString settingsSignature_;
    HighlightColors colorsSent_;
    // The rows and notes as last laid out, and what they were laid out from.
    QList<VerseRowLayout> rows_;
    QStringList paragraphs_;
    QVariantList notes_;
    BibleState laidOutFrom_;
    double laidOutScale_ = 0;
    bool laidOutDark_ = true;
    int ticket_ = 0;
    int serverTicket_ = 0;
};

} // namespace sorel::app
