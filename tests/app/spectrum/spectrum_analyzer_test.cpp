/*
 * Runs SpectrumAnalyzer against real sounds: ffmpeg writes an audio file into a temporary folder,
 * the analyzer has it decoded, and the file it produces is parsed back and checked.
 * CountingDecoder stands between the analyzer and the mpv decoder, so a test can tell a fresh
 * decoding from a reused or shared result and see where the intermediate data went. Failures are
 * turned into strings, so concurrent requests can be awaited and compared alike. Most tests need
 * ffmpeg on the search path; the last one checks only naming and needs no decoder.
 */
#include "app/services/media/mpv_audio_decoder.h"
#include "core/models/spectrum/spectrum.h"
#include "core/services/spectrum/spectrum_analysis.h"
#include "core/services/spectrum/spectrum_analyzer.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>

namespace sorel {
namespace {

// The media engine's decoder, counting its decodings and remembering where it wrote.
class CountingDecoder : public AudioDecoder {
public:
    // Counts and records before awaiting the real decoder, so a decoding that throws is counted as
    // well; the test for unreadable audio relies on this. The exception itself passes through to
    // the analyzer.
    QCoro::Task<void> decode(QString audioPath, QString workPath) override
    {
        ++decodings;
        workPaths.append(workPath);
        QCoro::Task<void> decoding = real.decode(audioPath, workPath);
        co_await std::move(decoding);
    }
    app::MpvAudioDecoder real;
    int decodings = 0;
    QStringList workPaths;
};

// Generates a test sound with ffmpeg's own sources (a sine tone or digital silence).
QString generate(const QString& folder, const QString& name, const QString& source)
{
    // The path is returned even when ffmpeg fails, because the EXPECT checks record the failure
    // without leaving the function; a fatal ASSERT cannot be used in a function that returns a
    // value.
    const QString path = QDir(folder).filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", source, "-y", path});
    EXPECT_TRUE(ffmpeg.waitForFinished(120'000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
    return path;
}

// The result of an analysis, or its error text after "erreur:".
QCoro::Task<QString> outcome(QCoro::Task<QString> task)
{
    // Only SorelError becomes text. Any other exception still reaches the awaiting test and fails
    // it.
    try {
        co_return co_await std::move(task);
    } catch (const SorelError& e) {
        co_return QStringLiteral("erreur:") + e.message();
    }
}

// Both tasks are created before either is awaited. A QCoro task runs up to its first suspension as
// soon as it is called, so the second request arrives while the first is still pending. Wrapping
// each in outcome keeps a failure of the first from skipping the second. The arguments are
// references and must outlive the task.
QCoro::Task<QStringList> twoAtOnce(SpectrumAnalyzer& analyzer, const QString& audio)
{
    auto first = outcome(analyzer.analyze(audio));
    auto second = outcome(analyzer.analyze(audio));
    QStringList results;
    results << co_await std::move(first);
    results << co_await std::move(second);
    co_return results;
}

class SpectrumAnalyzerTest : public ::testing::Test {
protected:
    // QDir::Hidden is needed to see names that start with a dot. A folder that does not exist also
    // gives an empty list.
    QStringList leftovers(const QString& folder) const
    {
        return QDir(folder).entryList({"decodage-*", "*.tmp"}, QDir::Files | QDir::Hidden);
    }
    // The fixture is built anew for each test, so the folder starts empty and the decoding count
    // starts at 0; the folder is deleted with the fixture.
    QTemporaryDir root;
    std::shared_ptr<CountingDecoder> decoder = std::make_shared<CountingDecoder>();
};

TEST_F(SpectrumAnalyzerTest, ToneGivesAFileOfTheStatedSizeWithItsLoudestBandAt440Hz)
{
    const QString audio = generate(root.path(), "tone.flac", "sine=frequency=440:duration=3:sample_rate=44100");
    // Neither folder of this path exists yet, so the analysis has to create both levels.
    const QString spectra = root.filePath("medias/.spectres");
    SpectrumAnalyzer analyzer(spectra, decoder);
    const QString path = test::await(analyzer.analyze(audio));
    EXPECT_EQ(path, analyzer.fileFor(audio));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("tone.flac."));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto spectrum = Spectrum::parse(file.readAll());
    ASSERT_TRUE(spectrum);
    // 3 s at 11,025 Hz: floor((33075 - 512) / 367.5) + 1 = 89 frames of 64 bands after the 12-byte header (the
    // resampler may add or drop a few samples at the ends).
    const std::int64_t frames = std::int64_t(std::floor((33075 - 512) / 367.5)) + 1;
    EXPECT_NEAR(double(spectrum->frameCount()), double(frames), 2);
    // The size uses the frame count that was read, so it must match exactly, without the tolerance
    // given to the count itself.
    EXPECT_EQ(file.size(), 12 + spectrum->frameCount() * 64);
    // Band edges 50 × 100^(i/64) Hz: 440 Hz lies in band 30 (433–465 Hz), which reads the top level; only the
    // neighbours that share its FFT bins may tie with it.
    int top = 0;
    // Frame 40 starts at byte 40 × 64 = 2560 and at sample 40 × 367.5 = 14700, about 1.3 s in,
    // well away from both ends of the tone. The uchar cast matters where char is signed: a level
    // above 127 would read as negative.
    for (int b = 0; b < 64; ++b)
        top = std::max(top, int(uchar(spectrum->bytes[40 * 64 + b])));
    EXPECT_EQ(uchar(spectrum->bytes[40 * 64 + 30]), top);
    // Bands 29 and 31 may equal the top level; bands 0 to 28 and 32 to 63 must stay strictly below
    // it.
    for (int b = 0; b < 64; ++b)
        if (std::abs(b - 30) > 1)
            EXPECT_LT(uchar(spectrum->bytes[40 * 64 + b]), top) << b;
    EXPECT_TRUE(leftovers(spectra).isEmpty());

    // Asked again: found at once, without decoding.
    EXPECT_EQ(test::await(analyzer.analyze(audio)), path);
    EXPECT_EQ(decoder->decodings, 1);
}

TEST_F(SpectrumAnalyzerTest, SilenceGivesTheSilentValue)
{
    const QString audio = generate(root.path(), "silence.flac", "anullsrc=r=44100:cl=mono:d=1");
    SpectrumAnalyzer analyzer(root.filePath(".spectres"), decoder);
    QFile file(test::await(analyzer.analyze(audio)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto spectrum = Spectrum::parse(file.readAll());
    ASSERT_TRUE(spectrum);
    // An empty spectrum would pass the comparison below trivially. One second should give
    // floor((11025 - 512) / 367.5) + 1 = 29 frames.
    ASSERT_GT(spectrum->frameCount(), 0);
    EXPECT_EQ(spectrum->bytes, QByteArray(spectrum->bytes.size(), char(255)));
}

TEST_F(SpectrumAnalyzerTest, SimultaneousRequestsDecodeOnceAndLeaveNothingBehind)
{
    const QString audio = generate(root.path(), "tone.flac", "sine=frequency=440:duration=2");
    const QString spectra = root.filePath(".spectres");
    SpectrumAnalyzer analyzer(spectra, decoder);
    const QStringList results = test::await(twoAtOnce(analyzer, audio));
    EXPECT_EQ(results, QStringList({analyzer.fileFor(audio), analyzer.fileFor(audio)}));
    // Two answers from one decoding: the second request joined the one already under way.
    EXPECT_EQ(decoder->decodings, 1);
    EXPECT_TRUE(leftovers(spectra).isEmpty());
    // Without QDir::Hidden this lists visible files only; the check above covers hidden leftovers.
    EXPECT_EQ(QDir(spectra).entryList(QDir::Files), QStringList{QFileInfo(analyzer.fileFor(audio)).fileName()});
}

TEST_F(SpectrumAnalyzerTest, UnreadableAudioFailsForEveryWaiterAndIsTriedAgain)
{
    // The name has an audio extension but the content is text, so the refusal has to come from
    // decoding, as the count of 1 below confirms.
    const QString audio = root.filePath("notes.mp3");
    QFile text(audio);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Ceci est un texte, pas un morceau de musique.\n");
    text.close();
    const QString spectra = root.filePath(".spectres");
    SpectrumAnalyzer analyzer(spectra, decoder);
    const QStringList results = test::await(twoAtOnce(analyzer, audio));
    ASSERT_EQ(results.size(), 2);
    for (const QString& r : results)
        EXPECT_TRUE(r.startsWith("erreur:Audio illisible : ")) << r.toStdString();
    EXPECT_EQ(decoder->decodings, 1);
    // No name filter here, unlike leftovers: after a failure the folder may not hold a file of any
    // name.
    EXPECT_TRUE(QDir(spectra).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A failure is not remembered.
    EXPECT_TRUE(test::await(outcome(analyzer.analyze(audio))).startsWith("erreur:"));
    EXPECT_EQ(decoder->decodings, 2);
}

TEST_F(SpectrumAnalyzerTest, NonAsciiLibraryDecodesInAPrivateFolder)
{
    const QString audio = generate(root.path(), "tone.flac", "sine=frequency=440:duration=1");
    // The accented folder name is what sends the decoder's work file elsewhere; the finished
    // spectrum must still end up under this folder.
    const QString spectra = root.filePath("Médiathèque/.spectres");
    SpectrumAnalyzer analyzer(spectra, decoder);
    const QString path = test::await(analyzer.analyze(audio));
    EXPECT_TRUE(path.startsWith(spectra));
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(decoder->workPaths.size(), 1);
    // The decoder's recorded path is the only trace of the work file, which is already deleted
    // when the analysis returns. QFileInfo can still split a path that no longer exists.
    const QFileInfo work(decoder->workPaths.first());
    EXPECT_NE(work.absolutePath(), QFileInfo(spectra).absoluteFilePath());
    EXPECT_NE(work.absolutePath(), QDir::temp().absolutePath()); // never a predictable shared name
    EXPECT_FALSE(work.exists());
    EXPECT_FALSE(QFileInfo::exists(work.absolutePath())); // the private folder went with the analysis
}

TEST_F(SpectrumAnalyzerTest, DecodingPastItsTimeLimitFailsAndLeavesNothing)
{
    const QString audio = generate(root.path(), "long.flac", "sine=frequency=440:duration=600");
    const QString spectra = root.filePath(".spectres");
    // One millisecond cannot suffice for a ten-minute sound, so the limit is sure to be reached.
    // This decoder replaces the fixture's counting one.
    SpectrumAnalyzer analyzer(spectra, std::make_shared<app::MpvAudioDecoder>(std::chrono::milliseconds(1)));
    const QString result = test::await(outcome(analyzer.analyze(audio)));
    EXPECT_TRUE(result.startsWith("erreur:Décodage interrompu")) << result.toStdString();
    EXPECT_TRUE(QDir(spectra).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(SpectrumAnalyzerNames, FileNameAndWorkKey)
{
    QTemporaryDir dir;
    const QString audio = dir.filePath("chant.mp3");
    QFile file(audio);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // The bytes must reach the disk before the time is set; a write flushed later, on closing,
    // would change the modification time again.
    ASSERT_TRUE(file.flush());
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime)); // on the open file
    file.close();
    // Naming never decodes, so the decoder can be null here.
    SpectrumAnalyzer analyzer(dir.filePath(".spectres"), nullptr);
    // The name joins the audio file's name, its size in bytes (5 for "12345") and its modification
    // time in milliseconds, so a changed size or time leads to another spectrum file.
    EXPECT_EQ(analyzer.fileFor(audio), dir.filePath(".spectres/chant.mp3.5.1700000000123.spec"));
    // h = 17, then h × 31 + c modulo 2^31 per code unit, in base 36.
    EXPECT_EQ(SpectrumAnalyzer::workKey("a"), QString::number(17 * 31 + 97, 36));
    // With no code unit h stays at 17, which is "h" in base 36. For "a" above, 17 × 31 + 97 = 624,
    // which is "hc".
    EXPECT_EQ(SpectrumAnalyzer::workKey(""), "h");
}

} // namespace
} // namespace sorel
