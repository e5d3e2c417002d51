// Turns an audio file into its spectrum file once and keeps it in the media library's spectra folder.
//
// The spectrum file is named after the audio file's name, size and modification time, so a changed audio file
// gets a new one and a written file is never rewritten. The audio is decoded by an AudioDecoder into a work
// file, analysed on a one-shot worker, written under a ".tmp" name of its own and renamed into place. One
// analysis runs per spectrum file: a request that finds one pending waits for it instead of decoding again.
#pragma once

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace sorel {

// Decodes a whole audio file into a mono signed 16-bit WAV work file (the media engine's own player).
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Completes when `workPath` holds the whole decoded audio; throws SpectrumError otherwise.
    virtual QCoro::Task<void> decode(QString audioPath, QString workPath) = 0;
};

using MakeAudioDecoder = std::function<std::shared_ptr<AudioDecoder>()>;
// Installed once by the application (the media engine's decoder); without one no spectrum file can be made.
void installAudioDecoders(MakeAudioDecoder make);
MakeAudioDecoder installedAudioDecoders();

class SpectrumAnalyzer {
public:
    SpectrumAnalyzer(QString directory, std::shared_ptr<AudioDecoder> decoder);

    QString directory() const { return directory_; }

    // The spectrum file of `audioPath` (existing when the task succeeds). Errors reach the caller unchanged,
    // with no work or ".tmp" file left behind; a failure is not remembered.
    QCoro::Task<QString> analyze(QString audioPath);
    // The spectrum file's path for `audioPath`, from its name, size and date; creates nothing.
    QString fileFor(const QString& audioPath) const;
    // The hash key of a spectrum path that names its work files: base 36 of h = h × 31 + c mod 2^31 from 17.
    static QString workKey(const QString& spectrumPath);

private:
    QCoro::Task<QString> runAnalysis(QString audioPath, QString spectrumPath);

    QString directory_;
    std::shared_ptr<AudioDecoder> decoder_;
    QHash<QString, QFuture<QString>> pending_;
};

} // namespace sorel
