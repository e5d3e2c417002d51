// The open state of one message in the reader: the loaded message with what the reader draws over it (the
// highlight categories, each sentence's highlight colour, the notes) and the operator's sentence selection, with
// the actions on that selection (highlight, remove highlights, notes, the copied text, the PDF export).
//
// One controller per message id (`readerControllerProvider`). Its state is the loading value, the loaded message
// or the error of its load; selection changes publish at once, annotation changes after their database work,
// replacing one value with another (never with a loading one), so the reader keeps drawing meanwhile. A failure
// after the load reaches the caller and leaves the value. Every opening of a message by a screen is recorded (the
// reading history and the profile's last message), not only the first build.
//
// `ReaderRetention` keeps the memory flat: screens hold the controller of the message they show, and of the
// controllers no screen holds only the newest few are kept; older ones are disposed (their selection with them).
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/models/annotations/annotation.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/reader/message.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class ContentRepository;
class PdfExportService;
class SettingsController;

struct ReaderState {
    std::shared_ptr<const Message> message;
    std::vector<Category> categories;
    HighlightColors colors; // sentence id -> colour
    std::vector<Note> notes;
    std::vector<std::int64_t> selection; // in the order the sentences were added

    bool operator==(const ReaderState&) const = default;
    // The sentences that carry a note.
    std::vector<std::int64_t> sentencesWithNotes() const;
    // The same with that selection (repeated ids count once).
    ReaderState withSelection(std::vector<std::int64_t> ids) const;
};

struct ReaderControllerState {
    std::optional<ReaderState> value; // none while loading or after the load failed
    QString error;                    // the load's failure

    bool loading() const { return !value && error.isEmpty(); }
    bool operator==(const ReaderControllerState&) const = default;
};

struct ReaderSources {
    std::shared_ptr<ContentRepository> content;
    std::shared_ptr<AnnotationRepository> annotations;
    std::shared_ptr<SettingsController> settings;  // none: the last message is not remembered
    std::shared_ptr<PdfExportService> pdf;         // none: the export fails
    // After every reload: the annotations page reads its annotations again.
    std::function<void()> annotationsChanged;
};

class ReaderController : public StateNotifier<ReaderControllerState> {
    Q_OBJECT
public:
    ReaderController(QString messageId, ReaderSources sources, QObject* parent = nullptr);

    const QString& messageId() const { return messageId_; }
    std::optional<std::int64_t> anchor() const { return anchor_; }

    // Reads the message and its annotations; records the opening once the message is found. An id the content
    // database does not hold fails with "Message introuvable : <id>" and records nothing.
    QCoro::Task<void> build();
    // A screen opened this message again: records the reading and the last message when the message is loaded
    // (a load under way records by itself; a failed one records nothing).
    void recordOpening();

    // Without extension (or without anchor) toggles the sentence and makes it the anchor; with both, the
    // selection becomes the sentences from the anchor to `id` in reading order (the anchor stays).
    void toggleSentence(std::int64_t id, bool extend = false);
    void clearSelection();
    // The ids of the list that are sentences of the message, in the list's order, once each.
    void restoreSelection(const std::vector<std::int64_t>& ids);
    // The selected sentences in reading order without markup, then "\n— <title> (<date code>)".
    QString selectionText() const;

    // Highlights the selection, then reloads with an empty selection.
    QCoro::Task<void> highlightSelection(QString categoryGuid);
    QCoro::Task<void> removeHighlightOnSelection();
    // Saves or deletes a note, then reloads keeping the selection.
    QCoro::Task<void> saveNote(std::optional<QString> guid, std::optional<std::int64_t> sentenceId, QString text);
    QCoro::Task<void> deleteNote(Note note);
    // Writes the loaded message as PDF and gives the file's path; fails before the message has loaded.
    QCoro::Task<QString> exportPdf();
    // The export as the toolbar and the menu report it, once a load under way has ended: "PDF enregistré :
    // <path>" with the file's path, or "Export impossible : <error>" without one. Never fails.
    struct ExportReport {
        QString text;
        QString path; // empty when the export failed
    };
    QCoro::Task<ExportReport> exportPdfReport();

private:
    struct AskedAnnotations {
        QFuture<std::vector<Category>> categories;
        QFuture<HighlightColors> colors;
        QFuture<std::vector<Note>> notes;
    };
    AskedAnnotations askAnnotations() const;
    QCoro::Task<ReaderState> load(std::shared_ptr<const Message> message, std::vector<std::int64_t> selection,
                                  AskedAnnotations asked);
    QCoro::Task<void> reload(std::vector<std::int64_t> selection);
    void record();

    QString messageId_;
    ReaderSources sources_;
    std::optional<std::int64_t> anchor_;
};

// The reader controllers no screen holds, newest last; past `kept` the oldest is disposed from its scope.
class ReaderRetention {
public:
    static constexpr int defaultKept = 8;
    using Family = std::function<const Provider<ReaderController>&(const QString& messageId)>;
    explicit ReaderRetention(Family family, int kept = defaultKept)
        : family_(std::move(family))
        , kept_(kept)
    {
    }

    // The controller of `messageId` in `scope`, held: it is not disposed while held.
    std::shared_ptr<ReaderController> hold(ProviderScope& scope, const QString& messageId);
    // One hold less; once none is left the controller waits among the kept ones.
    void release(ProviderScope& scope, const QString& messageId);
    // The message ids kept without a hold, oldest first.
    QStringList unheld() const { return unheld_; }

private:
    void evictOldest();

    Family family_;
    int kept_;
    QHash<QString, int> holds_;
    QStringList unheld_;
    QHash<QString, QPointer<ProviderScope>> scopes_;
};

} // namespace sorel
