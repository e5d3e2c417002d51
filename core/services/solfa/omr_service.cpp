/*
 * Locates the Audiveris program and runs it as a child process that turns one score image into a
 * music file. A run goes through three steps: prepare sets up the folder, the command and the
 * output handling, runChild carries it out, and outcome flushes the output and picks the score or
 * throws. Both output streams feed one shared queue of recent lines, from which the failure
 * message is made. The folder outlives a successful run, while each failure after prepare removes
 * it.
 */
#include "core/services/solfa/omr_service.h"

#include "core/services/process/child_process.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <memory>

namespace sorel {
namespace {

constexpr qsizetype heldLines = 200;
// Counted in UTF-16 units of decoded text, not in bytes of output.
constexpr qsizetype lineLimit = 4096;

// The installation under one base folder; a listing error ends this base only.
std::optional<QString> installationUnder(const QString& base)
{
    const QDir folder(base);
    const QString fixed = folder.filePath(QStringLiteral("Audiveris/bin/Audiveris"));
    if (isProgramFile(fixed))
        return fixed;
    if (!folder.exists())
        return std::nullopt;
    // A matching folder without a launcher does not end the search, so a leftover folder cannot
    // hide a working installation beside it.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!entry.fileName().toLower().startsWith(QLatin1String("audiveris")))
            continue;
        const QString launcher = QDir(entry.filePath()).filePath(QStringLiteral("bin/Audiveris"));
        if (isProgramFile(launcher))
            return launcher;
    }
    return std::nullopt;
}

// Splits one output stream into lines as its chunks arrive: a character or a line split over two chunks stays
// whole, a line longer than the limit is cut and the rest of it skipped.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(const QString&)> deliver)
        : deliver_(std::move(deliver))
    {
    }

    void take(const QByteArray& chunk)
    {
        // The decoder keeps an unfinished UTF-8 sequence between calls: when the two bytes of "é"
        // arrive in separate chunks, the letter comes out with the second.
        const QString text = decoder_.decode(chunk);
        for (QChar c : text) {
            // Both characters end a line, so "\r\n" ends it twice; the second time nothing is
            // pending and endLine delivers nothing. Progress output that uses a lone "\r" is
            // passed on as lines too.
            if (c == u'\n' || c == u'\r') {
                endLine();
                continue;
            }
            if (skipping_)
                continue;
            pending_ += c;
            if (pending_.size() >= lineLimit) {
                pending_ += QChar(0x2026);
                endLine();
                // Set after endLine, which clears the flag. In the other order the cut line would
                // not be delivered and its rest would come through as a new line.
                skipping_ = true;
            }
        }
    }
    // Delivers a last line that had no line end. Call it once the stream is over, after the last
    // take.
    void finish()
    {
        pending_ += decoder_.decode(QByteArray());
        endLine();
    }

private:
    // Passes on the pending text unless it is blank or the tail of a line already cut, then starts
    // afresh. The text is delivered untrimmed; trimming only serves the blank test.
    void endLine()
    {
        if (!skipping_ && !pending_.trimmed().isEmpty())
            deliver_(pending_);
        pending_.clear();
        skipping_ = false;
    }

    QStringDecoder decoder_{QStringDecoder::Utf8};
    std::function<void(const QString&)> deliver_;
    QString pending_;
    bool skipping_ = false;
};

// Run folders are kept for their callers, so this is where forgotten ones go. The one-day margin
// spares folders of other runs that may still be in progress or being read.
void removeOldRuns()
{
    const QDir temp = QDir::temp();
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& entry : temp.entryInfoList({QStringLiteral("sorel_omr_*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.lastModified() < dayAgo)
            QDir(entry.filePath()).removeRecursively();
}

// Sorting makes the choice independent of the order in which the file system lists files. The
// suffixes are matched in lower case only.
std::optional<QString> scoreUnder(const QString& folder)
{
    QStringList scores;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QLatin1String(".mxl")) || path.endsWith(QLatin1String(".musicxml"))
            || path.endsWith(QLatin1String(".xml")))
            scores << path;
    }
    if (scores.isEmpty())
        return std::nullopt;
    std::sort(scores.begin(), scores.end());
    return scores.first();
}


// Each step falls through to the next, so a saved path that no longer names a program leads to a
// search and not to a failure.
std::optional<QString> findProgram(const std::optional<QString>& savedPath, const AudiverisPlaces& places)
{
    if (savedPath && isProgramFile(*savedPath))
        return savedPath;
    for (const QString& base : places.bases)
        if (std::optional<QString> found = installationUnder(base))
            return found;
    for (const QString& launcher : places.exports)
        if (isProgramFile(launcher))
            return launcher;
    for (const char* name : {"audiveris", "Audiveris"}) {
        const QString onPath = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!onPath.isEmpty())
            return onPath;
    }
    return std::nullopt;
}

// What follows builds every text and list outside the coroutine: GCC 12 destroys some temporaries there twice.

// One run: its folder (left on disk for the caller), the child and the last output lines.
struct Recognition {
    std::unique_ptr<QTemporaryDir> folder;
    ChildRun run;
    // Shared between this struct and the callback inside both splitters, so outcome can still read
    // the lines after the run has been moved away.
    std::shared_ptr<std::deque<QString>> lines = std::make_shared<std::deque<QString>>();
    std::shared_ptr<LineSplitter> output;
    std::shared_ptr<LineSplitter> errors;
};

Recognition prepare(const QString& program, const QString& input, std::function<void(const QString&)> onLine,
                    std::chrono::milliseconds timeout, QObject* owner)
{
    removeOldRuns();
    Recognition recognition;
    // The prefix must stay in step with the pattern in removeOldRuns, or old folders would no
    // longer be found.
    recognition.folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("sorel_omr_XXXXXX")));
    if (!recognition.folder->isValid())
        throw OmrException(boundedText(
            QStringLiteral("Dossier temporaire impossible à créer : %1").arg(recognition.folder->errorString())));
    // Without this the folder would vanish with the Recognition when transcribe ends, before the
    // caller could open the score.
    recognition.folder->setAutoRemove(false);

    const auto keep = [lines = recognition.lines, onLine = std::move(onLine)](const QString& line) {
        lines->push_back(line);
        if (static_cast<qsizetype>(lines->size()) > heldLines)
            lines->pop_front();
        if (onLine)
            onLine(line);
    };
    // Each stream has its own splitter so that half-received lines of one never mix with the
    // other; complete lines meet in the shared queue.
    recognition.output = std::make_shared<LineSplitter>(keep);
    recognition.errors = std::make_shared<LineSplitter>(keep);

    ChildRun& run = recognition.run;
    run.program = program;
    // The "--" ends the options, so an input name that begins with a dash is still read as a file.
    run.arguments = {QStringLiteral("-batch"), QStringLiteral("-export"), QStringLiteral("-output"),
                     recognition.folder->path(), QStringLiteral("--"), input};
    run.timeout = timeout;
    run.termGrace = std::chrono::seconds(5);
    // The callbacks own their splitters through shared pointers, so they stay valid when
    // transcribe moves the run out of the Recognition.
    run.onOutput = [output = recognition.output](const QByteArray& chunk) { output->take(chunk); };
    run.onError = [errors = recognition.errors](const QByteArray& chunk) { errors->take(chunk); };
    run.owner = owner;
    return recognition;
}

// The score's path, or the failure without one.
QString outcome(Recognition& recognition, const ChildResult& result)
{
    // Both splitters are finished before the queue is read, so an unterminated last line, often
    // the error itself, reaches onLine and the message.
    recognition.output->finish();
    recognition.errors->finish();
    // The score is looked for before the way the run ended is considered, so a file written before
    // a time-out or a bad exit code still counts.
    if (std::optional<QString> score = scoreUnder(recognition.folder->path()))
        return *score;
    if (result.end == ChildResult::End::timedOut)
        throw OmrException(QStringLiteral("La reconnaissance a dépassé 15 minutes."));
    // -1 stands for an end that was not a normal exit, where there is no exit code to show.
    const int code = result.end == ChildResult::End::exited ? result.exitCode : -1;
    QString message = QStringLiteral("Audiveris n'a produit aucune partition (code %1).").arg(code);
    const std::deque<QString>& lines = *recognition.lines;
    if (!lines.empty()) {
        QStringList last;
        // At most the last six lines are shown: of 200 it starts at index 194, of 4 it takes them
        // all. The size test keeps the iterator from going before the beginning.
        for (auto line = lines.size() > 6 ? lines.end() - 6 : lines.begin(); line != lines.end(); ++line)
            last << *line;
        message += u'\n' + last.join(u'\n');
    }
    throw OmrException(message);
}

} // namespace

// Order matters, as findProgram takes the first hit: system-wide places come before those in the
// home folder.
AudiverisPlaces AudiverisPlaces::standard()
{
    const QDir home = QDir::home();
    return {{QStringLiteral("/opt"), home.filePath(QStringLiteral(".local/opt"))},
            {QStringLiteral("/var/lib/flatpak/exports/bin/org.audiveris.audiveris"),
             home.filePath(QStringLiteral(".local/share/flatpak/exports/bin/org.audiveris.audiveris"))}};
}

QCoro::Task<std::optional<QString>> AudiverisService::locate(std::optional<QString> savedPath, AudiverisPlaces places)
{
    const std::optional<QString> found = findProgram(savedPath, places);
    co_return found;
}

// The parameters are taken by value so that the coroutine's frame owns them while it is suspended;
// references could dangle by the time it resumes.
QCoro::Task<QString> AudiverisService::transcribe(QString program, QString input,
                                                  std::function<void(const QString&)> onLine,
                                                  std::chrono::milliseconds timeout, QObject* owner)
{
    Recognition recognition = prepare(program, input, std::move(onLine), timeout, owner);
    std::optional<ChildResult> result;
    try {
        ChildResult ended = co_await runChild(std::move(recognition.run));
        result = std::move(ended);
    } catch (...) {
        // Cancelled or not started: nobody will read the folder.
        recognition.folder->remove();
        throw;
    }
    try {
        const QString score = outcome(recognition, *result);
        co_return score;
    } catch (...) {
        // Timed out or ended without a score: nothing is left to read in the folder.
        recognition.folder->remove();
        throw;
    }
}

bool AudiverisService::openDownloadPage()
{
    return QDesktopServices::openUrl(QUrl(QStringLiteral("https://github.com/Audiveris/audiveris/releases/latest")));
}

} // namespace sorel
