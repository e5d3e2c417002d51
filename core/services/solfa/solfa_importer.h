// The one way a file chosen for import becomes a score: its lower-cased extension says how it is read (a saved
// score, MusicXML, plain text, Word, PDF), the heavy steps run on one-shot worker threads, and the answer says what
// kind of source the file was. A PDF whose text is not sol-fa, or an image, is staff notation: engraved music in a
// PDF is read as drawn, and for the rest the caller may run optical recognition through `transcribeStaff`. Sol-fa
// documents keep their lines so that the text pass can run again with a key or time the user chose.
//
// Every failure is one of the system's typed errors with a French message: the readers' and the recognition's own,
// unchanged. Called from the user-interface thread; nothing is kept between calls.
#pragma once

#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_source.h"
#include "core/services/solfa/omr_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace sorel {

// What an analysed file turned out to be.
enum class SolfaSource {
    json,     // a score saved by this program (wrapped in its file form, or bare)
    musicXml, // plain or compressed MusicXML
    solfa,    // plain text, Word or a PDF whose text is sol-fa
    staff,    // staff notation: recognition is needed when there is no result
};

// The French display label of each source, in one table.
QString solfaSourceLabel(SolfaSource source);
inline constexpr std::array<SolfaSource, 4> solfaSources{SolfaSource::json, SolfaSource::musicXml,
                                                         SolfaSource::solfa, SolfaSource::staff};

struct SolfaAnalysis {
    QString path;
    SolfaSource source = SolfaSource::staff;
    // Absent only for staff notation that needs recognition (an engraved PDF read as drawn has one).
    std::optional<SolfaImportResult> result;
    // The lines of a sol-fa document, also of a PDF that ended as staff notation.
    std::optional<QList<SourceLine>> lines;
    // The content's margins measured on a sol-fa PDF.
    std::optional<SolfaMargins> margins;
    // Shared by the copies of one analysis: the number of its latest re-parse, so that an older one knows it is
    // stale when it ends.
    std::shared_ptr<std::atomic<quint64>> reparses = std::make_shared<std::atomic<quint64>>(0);
};

class SolfaImporter {
public:
    // Reads and imports the file at `path`. `sharpSuffix` ("i" or "e") spells sharpened syllables of MusicXML;
    // the sol-fa text pass does not use it. Throws ImportFormatError for an old Word ".doc" file without reading
    // it, and passes on the errors of reading the file, of JSON (`JsonReadError`), of MusicXML, Word and PDF.
    static QCoro::Task<SolfaAnalysis> analyze(QString path, QString sharpSuffix = QStringLiteral("i"));

    // Runs the recognition `program` on the file at `path` (its output lines to `onLine`), imports the MusicXML it
    // wrote as a scanned score with a warning to check it, and removes the run's folder. Fails with
    // AudiverisService's errors (`OmrException` on a run over `timeout` or without a score). When `owner` goes
    // during the run (the dialog that asked is closed), the program and its children are killed, the run's folder
    // removed, and the call fails with `ChildCancelled`.
    static QCoro::Task<SolfaImportResult> transcribeStaff(QString path, QString program,
        std::function<void(const QString&)> onLine, QString sharpSuffix = QStringLiteral("i"),
        std::chrono::milliseconds timeout = AudiverisService::defaultTimeout, QObject* owner = nullptr);

    // Runs the text pass again on the analysis' lines with the key and time forced, keeping its margins and the
    // title rule of the file's name. None when a later re-parse of the same analysis was asked for meanwhile: the
    // stale result is dropped. Throws ImportFormatError for an analysis that kept no lines (JSON, MusicXML, image).
    static QCoro::Task<std::optional<SolfaImportResult>> reparseInBackground(SolfaAnalysis analysis,
        std::optional<QString> key = {}, std::optional<QString> time = {});

    // A title made of a file's base name: runs of "_" become one space, trimmed; a name of 20 or more lower-case
    // hexadecimal characters (a generated one) gives "Partition importée".
    static QString prettyTitle(const QString& baseName);
};

} // namespace sorel
