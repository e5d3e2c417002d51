// The reader screen of one message as its views see it: the header, the paragraph rows with their looks, the
// toolbar's state, taps on sentences, the reading position (restored once, saved 300 ms after scrolling stops and
// when the screen closes), the audio follow and the PDF export. The rules are the core's (`ReaderController`,
// `reader_page.h`); this object turns their values into rows and runs and the view's gestures into calls.
//
// The rows and their runs go straight into the view's text model (`attachText`), one row's runs at a time, so a
// sentence change restyles only the rows it changes.
#pragma once

#include "core/controllers/reader/reader_page.h"
#include "core/controllers/reader/reader_projection.h"
#include "core/controllers/reader/sermon_projection.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {
class PlayerController;
class ProjectionController;
class ProviderScope;
class ReaderController;
class ReaderRetention;
class SettingsController;
class StateStore;
class AnnotationRepository;
class ContentRepository;
template <typename S>
class StateNotifier;
namespace ui {
class ReadingTextModel;
}
} // namespace sorel

namespace sorel::app {

class ReaderPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString messageId READ messageId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString originalTitle READ originalTitle NOTIFY changed)
    Q_PROPERTY(QString person READ person NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    Q_PROPERTY(QString secondDate READ secondDate NOTIFY changed)
    Q_PROPERTY(QString recallTitle READ recallTitle NOTIFY changed)
    Q_PROPERTY(QString recallDetails READ recallDetails NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The row whose whole paragraph the citation layer shows while live; -1 when none.
    Q_PROPERTY(int projectedRow READ projectedRow NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY changed)
    Q_PROPERTY(bool following READ following NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool projectionMode READ projectionMode NOTIFY changed)
    Q_PROPERTY(bool frozen READ frozen NOTIFY changed)
    Q_PROPERTY(bool textHidden READ textHidden NOTIFY changed)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY changed)
    // The selection bar: shown while sentences are selected and projection is not live.
    Q_PROPERTY(bool selectionBarShown READ selectionBarShown NOTIFY changed)
    Q_PROPERTY(bool selectionHasNote READ selectionHasNote NOTIFY changed)
    Q_PROPERTY(QString selectionNoteText READ selectionNoteText NOTIFY changed)
    // The highlight categories in the state's order: {guid, name, color}.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    // The text colour of the rows: dimmed while the audio is followed.
    Q_PROPERTY(QColor rowTextColor READ rowTextColor NOTIFY changed)
    // The background of the current sentence while the audio is not followed, drawn under the text.
    Q_PROPERTY(QColor currentColor READ currentColor NOTIFY changed)
public:
    ReaderPageModel(ProviderScope* scope, QString messageId, std::optional<int> sentenceId, QObject* parent = nullptr);
    // Records the reading position and saves what waits.
    ~ReaderPageModel() override;

    QString messageId() const { return messageId_; }
    bool loading() const;
    QString error() const;
    bool hasMessage() const { return message_ != nullptr; }
    QString title() const { return header_.title; }
    QString originalTitle() const { return header_.originalTitle; }
    QString person() const { return header_.person; }
    QString details() const { return header_.details; }
    QString secondDate() const { return header_.secondDate; }
    QString recallTitle() const;
    QString recallDetails() const;
    bool empty() const { return message_ && message_->paragraphs().isEmpty(); }
    int projectedRow() const;
    double fontScale() const;
    bool hasAudio() const;
    bool following() const;
    bool live() const;
    bool projectionMode() const;
    bool frozen() const;
    bool textHidden() const;
    int selectionCount() const;
    QColor rowTextColor() const;
    QColor currentColor() const;
    bool selectionBarShown() const;
    bool selectionHasNote() const;
    QString selectionNoteText() const;
    QVariantList categories() const;
    const ReaderTextMap& textMap() const { return map_; }

    // The view's text model, which the rows, their runs and their settings ("paragraph:<number>" as name, the
    // alignment, the indent) go into; the theme's colours the runs are drawn in.
    Q_INVOKABLE void attachText(QObject* textModel);
    Q_INVOKABLE void setColours(const QColor& text, const QColor& muted, const QColor& accent);

    // A primary tap on a row's text. While live it shows the sentence's unit; otherwise it toggles the sentence
    // under the offset and shows its unit (staged when projection is not live), or with Shift only extends the
    // selection.
    Q_INVOKABLE void tapSentence(int row, int offset, bool shift);
    // Shows the previous (-1) or next (+1) unit; gives the row to scroll to, or -1 when the paragraph stays.
    Q_INVOKABLE int step(int delta);
    // The reading area's settled text selection: its text and its {paragraph (row), start, end} parts; the empty
    // text when it was cleared.
    Q_INVOKABLE void selectionReported(const QString& text, const QVariantList& parts);

    // The selection bar's actions.
    Q_INVOKABLE void highlightSelection(const QString& categoryGuid);
    Q_INVOKABLE void removeHighlight();
    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void listenFromSelection();
    // The note editor closed on the first selected sentence: "save" with the field's text, "delete" or "cancel". A
    // blank text saves nothing and deletes nothing.
    Q_INVOKABLE void closeNote(const QString& outcome, const QString& text);

    // The paragraph menu of a row: its entries {label, action} and what a chosen entry does; the menu's agenda
    // entries end with a new agenda, which the view asks for and creates through `createAgenda`.
    Q_INVOKABLE QVariantList menuEntries(int row) const;
    Q_INVOKABLE void runMenu(int row, const QString& action);
    Q_INVOKABLE QString createAgenda(const QString& title, const QString& kind, bool isDefault);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void listen();
    Q_INVOKABLE void exportPdf();
    Q_INVOKABLE void toggleProjection();
    Q_INVOKABLE void toggleFreeze();
    Q_INVOKABLE void toggleTextHidden();

    // The restore, once the view shows the message: answered by `restoreAsked`; the view calls `restoreDone` when
    // it has placed the list.
    Q_INVOKABLE void restore();
    Q_INVOKABLE void restoreDone();
    // The list moved: its offset and the row crossing the top edge with how far it reaches above (row -1: none).
    Q_INVOKABLE void scrolled(double offset, int topRow, double topDelta);
    // The follow move for a built row, or null for none.
    Q_INVOKABLE QVariant followTarget(double rowTop, double rowHeight, double fraction, double viewportHeight,
                                      double offset, double minExtent, double maxExtent, bool userScrolling) const;

    // The delay between the end of scrolling and the save.
    static constexpr int saveDelayMs = 300;

Q_SIGNALS:
    void changed();
    // The paragraph menu projected a paragraph: the view brings its row into view.
    void scrollToRowAsked(int row);
    // The rows were laid out anew: another message, or the paragraph numbers switched.
    void rowsChanged();
    void snack(const QString& text);
    // The PDF was written at `path`: the snack offers to open it or show it in its folder.
    void fileSaved(const QString& text, const QString& path);
    // {kind: "sentence", row, flash: true} | {kind: "top", row, delta} | {kind: "offset", offset} | {kind: "none"}
    void restoreAsked(const QVariantMap& target);
    // Keep the spoken sentence in view: its row and its place in it; `jump` when the row is another paragraph
    // than the one followed last (scroll there when the row is not built).
    void followAsked(int row, double fraction, bool jump);

private:
    void readerMoved();
    void playerMoved();
    void projectionMoved();
    void settingsMoved();
    // Rebuilds the rows when the message or the numbers changed; the runs of every row whose look changed.
    void layOut(bool everyRow);
    QVariantList runsOf(int row) const;
    // The current sentence, when drawn as a background, given to the text as its playing sentence.
    void showCurrent();
    void pushRows();
    void pushRuns(const QList<int>& rows);
    ReaderMarks marks() const;
    QSet<std::int64_t> projectedSentences() const;
    bool audioOnMessage() const;
    bool audioPlaying() const;
    QCoro::Task<void> runRestore();
    QCoro::Task<void> runExport();
    void saveState();
    void follow(std::int64_t sentence);
    void recordPosition();
    int perChunk() const;
    // Makes the unit current and sends its content; a later projection wins over this one while sources load.
    // `whole` (the paragraph menu): the paragraph without chunk, and projection starts with it.
    void project(SermonUnit unit, ProjectionCall call, bool whole = false);
    QCoro::Task<void> runProject(SermonUnit unit, ProjectionCall call, bool whole);
    bool selectionShown() const;
    QList<int> menuParagraphs(int row) const;
    CitationOrigin menuOrigin(int row) const;
    std::optional<std::int64_t> firstSelected() const;

    QPointer<ProviderScope> scope_;
    QString messageId_;
    std::optional<int> sentenceId_;
    std::shared_ptr<ReaderRetention> retention_;
    std::shared_ptr<ReaderController> reader_;
    std::shared_ptr<PlayerController> player_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<SettingsController> settings_;
    std::shared_ptr<StateNotifier<bool>> projectionMode_;
    std::shared_ptr<StateStore> store_;
    std::shared_ptr<AnnotationRepository> annotations_;
    std::shared_ptr<ContentRepository> content_;
    QMetaObject::Connection readerWatch_;
    QPointer<ui::ReadingTextModel> text_;

    std::shared_ptr<const Message> message_;
    ReaderHeader header_;
    ReaderTextMap map_;
    bool mappedNumbers_ = false;
    QList<QVariantList> runs_;
    ReaderMarks drawnMarks_;
    bool drawnFollowing_ = false;
    QColor textColour_ = QColor(0x22, 0x22, 0x22);
    QColor mutedColour_ = QColor(0x75, 0x75, 0x75);
    QColor accentColour_ = QColor(0x2F, 0x8F, 0x83);

    bool restoreStarted_ = false;
    bool restored_ = false;
    QTimer saveTimer_;
    double offset_ = 0;
    std::optional<int> topParagraph_;
    double topDelta_ = 0;
    std::optional<SermonUnit> unit_;
    std::vector<std::int64_t> savedSelection_;
    std::int64_t audioMs_ = 0;
    bool audioSeen_ = false;
    std::optional<std::int64_t> current_;
    std::optional<int> followedRow_;

    ReaderProjectionRun projections_;
    std::optional<SermonSources> sources_;
    QString projectionSignature_;
    bool guidedLive_ = false;
    std::optional<HighlightColors> seenColours_;
};

} // namespace sorel::app
