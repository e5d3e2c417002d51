/*
 * Gives each audio file one spectrum file, found again by its name or made by decoding, analysing
 * and writing it. analyze() returns an existing file at once, joins a pending analysis of the same
 * path, or starts runAnalysis(), which decodes to a work file, computes the bytes and hands them
 * to writeDurably(). The map of pending futures is the shared state: an entry goes in before the
 * first wait and comes out on success and failure alike.
 */
#include "core/services/spectrum/spectrum_analyzer.h"

#include "core/app/off_main_thread.h"
#include "core/services/spectrum/spectrum_analysis.h"

#include <QCoro/QCoroFuture>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>

#include <atomic>
#include <optional>

#include <cstdio>
#include <unistd.h>

namespace sorel {

namespace {

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// Every analysis of the process gets names of its own, even two of one spectrum file.
QString callSuffix()
{
    // The process id separates processes that share the folder, and the atomic counter separates
    // calls within one process.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// The bytes are synced to disk before the rename, so the final name never stands for a
// half-written spectrum. NewOnly refuses a temporary file that already exists.
void writeDurably(const QString& temporary, const QString& target, const QByteArray& bytes)
{
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0) {
        // Read before close(), which clears the error text.
        const QString why = file.errorString();
        file.close();
        QFile::remove(temporary);
        throw SpectrumError(QStringLiteral("Impossible d'écrire le spectre %1 : %2").arg(target, why));
    }
    file.close();
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        throw SpectrumError(QStringLiteral("Impossible d'écrire le spectre %1.").arg(target));
    }
}

MakeAudioDecoder& installedDecoders()
{
    // Built on first use, so installing does not depend on the order in which globals are
    // initialised. Until then the function is empty.
    static MakeAudioDecoder make;
    return make;
}

} // namespace

void installAudioDecoders(MakeAudioDecoder make)
{
    installedDecoders() = std::move(make);
}

MakeAudioDecoder installedAudioDecoders()
{
    return installedDecoders();
}

SpectrumAnalyzer::SpectrumAnalyzer(QString directory, std::shared_ptr<AudioDecoder> decoder)
    : directory_(std::move(directory))
    , decoder_(std::move(decoder))
{
}

QString SpectrumAnalyzer::fileFor(const QString& audioPath) const
{
    const QFileInfo audio(audioPath);
    // A 1000-byte "a.mp3" modified at millisecond 5000 gives "a.mp3.1000.5000.spec".
    const QString name = QStringLiteral("%1.%2.%3.spec")
                             .arg(audio.fileName())
                             .arg(audio.size())
                             .arg(audio.lastModified().toMSecsSinceEpoch());
    return QDir(directory_).filePath(name);
}

QString SpectrumAnalyzer::workKey(const QString& spectrumPath)
{
    quint64 h = 17;
    // h stays below 2^31, so the product cannot overflow 64 bits. For "a" (97): 17 × 31 + 97 =
    // 624, which is "hc" in base 36.
    for (QChar c : spectrumPath)
        h = (h * 31 + c.unicode()) % (quint64(1) << 31);
    return QString::number(h, 36);
}

QCoro::Task<QString> SpectrumAnalyzer::analyze(QString audioPath)
{
    const QString spectrumPath = fileFor(audioPath);
    if (QFileInfo::exists(spectrumPath))
        co_return spectrumPath;
    if (auto it = pending_.constFind(spectrumPath); it != pending_.constEnd()) {
        QFuture<QString> shared = *it;
        co_return co_await shared;
    }
    auto promise = std::make_shared<QPromise<QString>>();
    pending_.insert(spectrumPath, promise->future());
    promise->start();
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> analysis = runAnalysis(audioPath, spectrumPath);
        QString written = co_await std::move(analysis);
        promise->addResult(written);
    } catch (...) {
        // Waiting callers get the exception through the promise, the first caller through the
        // rethrow below.
        failure = std::current_exception();
        promise->setException(failure);
    }
    promise->finish();
    // Removed after a failure too, so the next request starts a new analysis.
    pending_.remove(spectrumPath);
    if (failure)
        std::rethrow_exception(failure);
    co_return spectrumPath;
}

QCoro::Task<QString> SpectrumAnalyzer::runAnalysis(QString audioPath, QString spectrumPath)
{
    if (!QDir().mkpath(directory_))
        throw SpectrumError(QStringLiteral("Impossible de créer le dossier des spectres %1.").arg(directory_));
    const QString suffix = callSuffix();
    const QString workName = QStringLiteral("decodage-%1-%2.wav").arg(workKey(spectrumPath), suffix);
    // A path the media engine might not take as it stands goes through a private folder of our own instead of a
    // predictable name in the shared temporary folder.
    std::optional<QTemporaryDir> privateFolder;
    QString workPath = QDir(directory_).filePath(workName);
    if (!isAscii(directory_)) {
        privateFolder.emplace();
        if (!privateFolder->isValid())
            throw SpectrumError(QStringLiteral("Impossible de créer un dossier de décodage temporaire."));
        workPath = privateFolder->filePath(workName);
    }
    std::exception_ptr failure;
    try {
        // Awaited tasks and futures are named first: GCC 12 destroys the temporaries of a co_await expression twice.
        QCoro::Task<void> decoding = decoder_->decode(audioPath, workPath);
        co_await std::move(decoding);
        // The lambda holds its own copy of the path because it may run on another thread.
        QFuture<QByteArray> analysis
            = offMainThread(offMainThreadThreshold, [workPath] { return computeSpectrumFile(workPath).toBytes(); });
        const QByteArray bytes = co_await analysis;
        writeDurably(spectrumPath + QLatin1Char('.') + suffix + QStringLiteral(".tmp"), spectrumPath, bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on success and failure, and before the private folder, if there is one, is deleted
    // at the end of the coroutine.
    QFile::remove(workPath);
    if (failure)
        std::rethrow_exception(failure);
    co_return spectrumPath;
}

} // namespace sorel
