#include "core/services/solfa/solfa_importer.h"

#include "core/app/moved_result.h"
#include "core/app/off_main_thread.h"
#include "core/json/json.h"
#include "core/services/importers/decode_text.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/imported_file.h"
#include "core/services/score_reading/solfa_document_reader.h"
#include "core/services/score_reading/staff_pdf_reader.h"
#include "core/services/solfa/musicxml_import.h"
#include "core/services/solfa/solfa_text_importer.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace sorel {

// Awaited tasks and futures are named first: GCC 12 destroys the temporaries of a co_await expression twice. The
// workers' results are moved out of their futures, so that no copy of a score is freed on this thread later.

namespace {

const QString importedTitle = QStringLiteral("Partition importée");
// What the MusicXML importer calls a score whose file names none.
const QString transcribedTitle = QStringLiteral("Partition transcrite");

struct FileName {
    QString extension; // lower case, without its dot
    QString base;      // without the extension
};

FileName fileNameOf(const QString& path)
{
    const QFileInfo info(path);
    return {info.suffix().toLower(), info.completeBaseName()};
}

// The title of a sol-fa document that states none comes from the file's name.
void named(SolfaImportResult& result, const QString& base)
{
    if (result.doc->title.isEmpty() || result.doc->title == importedTitle)
        result.doc->title = SolfaImporter::prettyTitle(base);
}

SolfaImportResult decodeJson(const QByteArray& bytes)
{
    const Json value = json::parse(bytes);
    if (!value.is_object())
        throw JsonReadError(QStringLiteral("Ce fichier JSON ne contient pas de partition : un objet était attendu."));
    const Json* score = &value;
    const auto format = value.find("format");
    const auto doc = value.find("doc");
    const bool wrapped = format != value.end() && format->is_string() && format->get<std::string>() == "LaSorel.solfa/1";
    // A file that wraps its score must hold one: read as a bare score it would give an empty one without a word.
    if (wrapped || doc != value.end()) {
        if (doc == value.end() || !doc->is_object())
            throw JsonReadError(
                QStringLiteral("Ce fichier JSON ne contient pas de partition : « doc » n'est pas un objet."));
        if (wrapped)
            score = &*doc;
    }
    SolfaImportResult result;
    result.doc = SolfaDoc::fromJson(*score);
    result.keyFound = true;
    result.timeFound = true;
    return result;
}

SolfaImportResult parseMusicXml(const QByteArray& bytes, const QString& sharpSuffix, bool scanned)
{
    return MusicXmlImporter::parse(MusicXmlImporter::decode(bytes), sharpSuffix, scanned);
}

struct ReadLines {
    QList<SourceLine> lines;
    SolfaImportResult result;
};

ReadLines parsed(QList<SourceLine> lines)
{
    SolfaImportResult result = SolfaTextImporter::parse(lines);
    return {std::move(lines), std::move(result)};
}

// The run's own folder ("sorel_omr_…" directly in the temporary folder) holding the score it wrote; empty when
// the score lies elsewhere.
QString runFolderOf(const QString& score)
{
    const QDir temp = QDir::temp();
    const QString relative = temp.relativeFilePath(score);
    const QString first = relative.section(u'/', 0, 0);
    if (!first.startsWith(QLatin1String("sorel_omr_")) || first == relative)
        return {};
    return temp.filePath(first);
}

// Removes the folder when the coroutine that holds it ends, by its result or by an error.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(QString folder) : folder_(std::move(folder)) {}
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    ~RemovedAtEnd()
    {
        if (!folder_.isEmpty())
            QDir(folder_).removeRecursively();
    }

private:
    QString folder_;
};

SolfaAnalysis analysisOf(QString path, SolfaSource source)
{
    SolfaAnalysis analysis;
    analysis.path = std::move(path);
    analysis.source = source;
    return analysis;
}

// The score an engraved staff PDF reads into, or none when the reader finds no music there or the music it finds
// holds no sung note: recognition is then the caller's next step.
std::optional<SolfaImportResult> staffScore(const StaffPdfScore& read, const QString& sharpSuffix)
{
    SolfaImportResult result;
    try {
        result = MusicXmlImporter::parse(read.xml, sharpSuffix);
    } catch (const ImportFormatError& error) {
        if (error.message() == MusicXmlImporter::noNotesMessage())
            return std::nullopt;
        throw;
    }
    SolfaDoc& doc = *result.doc;
    doc.info = read.subtitle;
    QStringList authors;
    for (const QString& name : {read.composer, read.lyricist})
        if (!name.isEmpty())
            authors << name;
    doc.author = authors.join(QStringLiteral(" — "));
    doc.footer = read.text;
    doc.brace = read.brace;
    // A four-part score prints its verse under the second staff voice: its lyrics go there unless it has some.
    if (doc.voiceNames.size() == 4)
        for (SolfaSystem& system : doc.systems) {
            const auto first = system.lyrics.find(0);
            if (first == system.lyrics.end())
                continue;
            SolfaVerses verses = std::move(first->second);
            system.lyrics.erase(first);
            if (verses.isEmpty())
                continue;
            const auto second = system.lyrics.find(1);
            system.lyrics[second == system.lyrics.end() || second->second.isEmpty() ? 1 : 0] = std::move(verses);
        }
    return result;
}

QCoro::Task<SolfaAnalysis> readStaffPdf(QString path, FileName name, QString sharpSuffix, QList<SourceLine> lines,
                                        std::optional<SolfaMargins> margins)
{
    auto reading = StaffPdfReader::read(path);
    std::optional<StaffPdfScore> read = co_await std::move(reading);
    SolfaAnalysis analysis = analysisOf(std::move(path), SolfaSource::staff);
    analysis.lines = std::move(lines);
    if (!read)
        co_return analysis;
    const QString title = read->title.isEmpty() ? SolfaImporter::prettyTitle(name.base) : read->title;
    auto importing = movedResult(onOneShotThread(
        [read = std::move(*read), sharpSuffix] { return staffScore(read, sharpSuffix); }));
    std::optional<SolfaImportResult> result = co_await std::move(importing);
    if (!result)
        co_return analysis;
    result->doc->title = title;
    if (margins)
        result->doc->margins = *margins;
    analysis.result = std::move(result);
    co_return analysis;
}

QCoro::Task<SolfaAnalysis> readPdf(QString path, FileName name, QString sharpSuffix)
{
    auto margins = std::make_shared<std::optional<SolfaMargins>>();
    auto reading = SolfaDocumentReader::pdf(path, [margins](const SolfaMargins& measured) { *margins = measured; });
    QList<SourceLine> lines = co_await std::move(reading);
    const auto noteLike = std::count_if(lines.begin(), lines.end(),
        [](const SourceLine& line) { return line.text().count(u':') > 2; });
    if (noteLike >= 2) {
        auto parsing = movedResult(onOneShotThread([lines] { return SolfaTextImporter::parse(lines); }));
        SolfaImportResult result = co_await std::move(parsing);
        const bool foundNotes = std::none_of(result.notes.begin(), result.notes.end(),
            [](const QString& note) { return note.startsWith(QLatin1String("Aucune ligne")); });
        if (foundNotes) {
            if (*margins)
                result.doc->margins = **margins;
            named(result, name.base);
            SolfaAnalysis analysis = analysisOf(std::move(path), SolfaSource::solfa);
            analysis.result = std::move(result);
            analysis.lines = std::move(lines);
            analysis.margins = *margins;
            co_return analysis;
        }
        freeOffMainThread(std::move(result));
    }
    // Staff notation, or a scan with a few words on it: engraved music is read as drawn, the rest recognised.
    auto staff = readStaffPdf(std::move(path), name, std::move(sharpSuffix), std::move(lines), *margins);
    co_return co_await std::move(staff);
}

} // namespace

QString solfaSourceLabel(SolfaSource source)
{
    static const std::pair<SolfaSource, const char*> labels[] = {
        {SolfaSource::json, "Fichier JSON (La Sorel ou Notavera)"},
        {SolfaSource::musicXml, "Partition MusicXML"},
        {SolfaSource::solfa, "Partition tonic sol-fa"},
        {SolfaSource::staff, "Partition sur portée (solfège)"},
    };
    for (const auto& [value, label] : labels)
        if (value == source)
            return QString::fromUtf8(label);
    return {};
}

QString SolfaImporter::prettyTitle(const QString& baseName)
{
    static const QRegularExpression underscores(QStringLiteral("_+"));
    static const QRegularExpression generated(QStringLiteral("^[0-9a-f]{20,}$"));
    const QString title = QString(baseName).replace(underscores, QStringLiteral(" ")).trimmed();
    // A name of underscores alone leaves nothing to show either.
    if (title.isEmpty() || generated.match(title).hasMatch())
        return importedTitle;
    return title;
}

QCoro::Task<SolfaAnalysis> SolfaImporter::analyze(QString path, QString sharpSuffix)
{
    const FileName name = fileNameOf(path);
    const QString& extension = name.extension;
    if (extension == QLatin1String("doc"))
        throw ImportFormatError(
            QStringLiteral("Ancien format Word (.doc) : enregistrez le document en .docx ou en PDF."));

    if (extension == QLatin1String("json")) {
        // A saved score is UTF-8, as this program writes it.
        auto decoding = movedResult(onOneShotThread([path] { return decodeJson(readImportedFile(path)); }));
        SolfaImportResult result = co_await std::move(decoding);
        SolfaAnalysis analysis = analysisOf(std::move(path), SolfaSource::json);
        analysis.result = std::move(result);
        co_return analysis;
    }

    if (extension == QLatin1String("mxl") || extension == QLatin1String("musicxml")
        || extension == QLatin1String("xml")) {
        auto importing = movedResult(onOneShotThread(
            [path, sharpSuffix] { return parseMusicXml(readImportedFile(path), sharpSuffix, false); }));
        SolfaImportResult result = co_await std::move(importing);
        if (result.doc->title == transcribedTitle)
            result.doc->title = prettyTitle(name.base);
        SolfaAnalysis analysis = analysisOf(std::move(path), SolfaSource::musicXml);
        analysis.result = std::move(result);
        co_return analysis;
    }

    if (extension == QLatin1String("txt") || extension == QLatin1String("docx")) {
        const bool word = extension == QLatin1String("docx");
        auto reading = movedResult(onOneShotThread([path, word] {
            const QByteArray bytes = readImportedFile(path);
            // Text from older editors comes in their code page; decodeText keeps UTF-8 and its mark as they are.
            return parsed(word ? SolfaDocumentReader::docx(bytes) : SolfaDocumentReader::text(decodeText(bytes)));
        }));
        ReadLines read = co_await std::move(reading);
        named(read.result, name.base);
        SolfaAnalysis analysis = analysisOf(std::move(path), SolfaSource::solfa);
        analysis.result = std::move(read.result);
        analysis.lines = std::move(read.lines);
        co_return analysis;
    }

    if (extension == QLatin1String("pdf")) {
        auto reading = readPdf(std::move(path), name, sharpSuffix);
        co_return co_await std::move(reading);
    }

    // An image or anything else: only recognition can read it.
    co_return analysisOf(std::move(path), SolfaSource::staff);
}

QCoro::Task<SolfaImportResult> SolfaImporter::transcribeStaff(QString path, QString program,
    std::function<void(const QString&)> onLine, QString sharpSuffix, std::chrono::milliseconds timeout, QObject* owner)
{
    auto recognising = AudiverisService::transcribe(program, path, std::move(onLine), timeout, owner);
    const QString score = co_await std::move(recognising);
    // Once read, nothing needs the run's folder any more.
    const RemovedAtEnd run(runFolderOf(score));
    auto importing = movedResult(onOneShotThread(
        [score, sharpSuffix] { return parseMusicXml(readImportedFile(score), sharpSuffix, true); }));
    SolfaImportResult result = co_await std::move(importing);
    if (result.doc->title == transcribedTitle)
        result.doc->title = prettyTitle(fileNameOf(path).base);
    result.notes.append(
        QStringLiteral("Transcription automatique : relisez les notes et les paroles avant de l'utiliser."));
    co_return result;
}

QCoro::Task<std::optional<SolfaImportResult>> SolfaImporter::reparseInBackground(SolfaAnalysis analysis,
    std::optional<QString> key, std::optional<QString> time)
{
    if (!analysis.lines)
        throw ImportFormatError(QStringLiteral("Cette partition n'a pas été lue dans un texte solfa : elle ne peut "
                                               "pas être relue avec une autre tonalité ou une autre mesure."));
    const quint64 mine = ++*analysis.reparses;
    auto parsing = movedResult(onOneShotThread(
        [lines = *analysis.lines, key, time] { return SolfaTextImporter::parse(lines, key, time); }));
    SolfaImportResult result = co_await std::move(parsing);
    if (analysis.reparses->load() != mine) {
        // A later re-parse replaces this one: its score is never shown, and a long one is freed off this thread.
        freeOffMainThread(std::move(result));
        co_return std::nullopt;
    }
    if (analysis.margins)
        result.doc->margins = *analysis.margins;
    named(result, fileNameOf(analysis.path).base);
    co_return result;
}

} // namespace sorel
