// The small catalogue a new server starts with, so that a fresh program has something to install: a songbook of a
// few songs, a short sample Bible and a package of meditations with generated recordings, in the program's own file
// forms, all of text written for this purpose.
#include "server/api_server.h"

#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/models/songbooks/songbook.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace sorel::server {

namespace {

// Builds the book in memory and returns the bytes of its file form. Each song has the same shape,
// verse, chorus, verse, which is why DemoSong has just these three texts.
QByteArray demoSongbook()
{
    Songbook book = Songbook::create(QStringLiteral("Chants d'exemple"), QStringLiteral("CEX"));
    struct DemoSong {
        const char* title;
        const char* verse1;
        const char* chorus;
        const char* verse2;
    };
    const DemoSong songs[] = {
        {"Au matin de ce jour", "Au matin de ce jour\nNous levons nos regards,\nLa lumière revient\nSur les toits du village.",
         "Chantons ensemble,\nChantons sans crainte,\nQue nos voix s'élèvent\nComme un seul souffle.",
         "Le pain est partagé,\nLa porte reste ouverte,\nQue chacun trouve ici\nUne place à la table."},
        {"La rivière tranquille", "Près de la rivière tranquille\nNous marchons pas à pas,\nLe courant nous rappelle\nQue rien ne s'arrête là.",
         "Paix sur nos chemins,\nPaix dans nos maisons,\nPaix au fond des cœurs\nEn toute saison.",
         "Quand la nuit se fait longue\nUne lampe est allumée,\nEt la rive d'en face\nN'est jamais oubliée."},
        {"Merci pour ce repas", "Merci pour ce repas,\nMerci pour l'amitié,\nMerci pour chaque main\nQui l'a préparé.",
         "Que la joie demeure\nAu milieu de nous,\nAujourd'hui, demain\nEt au-delà de tout.",
         "Nous repartons ce soir\nLe cœur plus léger,\nEmportant la chanson\nQue nous avons chantée."},
    };
    std::int64_t number = 0;
    for (const DemoSong& demo : songs) {
        SongContent song;
        song.title = QString::fromUtf8(demo.title);
        song.author = QStringLiteral("La Sorel");
        song.copyright = QStringLiteral("Texte d'exemple de La Sorel");
        // Raised before use, so the songs are numbered 1, 2 and 3 in table order.
        song.number = ++number;
        // The order of this list is the order of the parts in the song. The verses are numbered 1
        // and 2, and the chorus carries 0.
        song.verses = {{VerseTag::verse, 1, QString::fromUtf8(demo.verse1)},
                       {VerseTag::chorus, 0, QString::fromUtf8(demo.chorus)},
                       {VerseTag::verse, 2, QString::fromUtf8(demo.verse2)}};
        book.addSongFrom(song);
    }
    return book.toBytes();
}

// Nests verses in chapters, chapters in books and books in one testament, from the inside out,
// then encodes the tree: 2 books of 2 chapters of 5 verses, 20 verses in all.
QByteArray demoBible()
{
    // Two books of two short chapters, each verse a sentence written for this sample.
    struct DemoBook {
        int id;
        const char* abbreviation;
        const char* name;
    };
    const DemoBook books[] = {{1, "Dé", "Début"}, {2, "Su", "Suite"}};
    Json bookList = Json::array();
    for (const DemoBook& demo : books) {
        Json chapters = Json::array();
        for (int c = 1; c <= 2; ++c) {
            Json verses = Json::array();
            // Verse numbers start again at 1 in each chapter. toStdString gives UTF-8, the form
            // the JSON library keeps its strings in.
            for (int v = 1; v <= 5; ++v)
                verses.push_back(Json{{"ID", v},
                                      {"Text", QStringLiteral("Verset d'exemple %1 du chapitre %2 de %3 : une phrase "
                                                              "pour essayer la lecture et la projection.")
                                                   .arg(v)
                                                   .arg(c)
                                                   .arg(QString::fromUtf8(demo.name))
                                                   .toStdString()}});
            chapters.push_back(Json{{"ID", c}, {"Verses", verses}});
        }
        bookList.push_back(Json{{"ID", demo.id}, {"Abbreviation", demo.abbreviation}, {"Text", demo.name}, {"Chapters", chapters}});
    }
    // Json::array is spelled out because a brace list of key and value pairs would become an
    // object; the testament has to stay an element of a list.
    const Json tree{{"Text", "Bible d'exemple"}, {"Abbreviation", "BEX"}, {"Testaments", Json::array({Json{{"Books", bookList}}})}};
    return bible_json::encode(tree);
}

// A portrait of one plain colour with a lighter circle, as a PNG.
QByteArray demoPortrait(QRgb background, QRgb face)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(background);
    // Two discs make the figure: a head of radius 14 around (32, 26), and shoulders of radius 30
    // around (32, 70), a centre below the picture, so that just the top of that disc shows, from
    // row 41 down. The head ends at row 39, which leaves a thin line of background between them.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x - 32) * (x - 32) + (y - 26) * (y - 26) < 14 * 14 || ((x - 32) * (x - 32) + (y - 70) * (y - 70) < 30 * 30))
                image.setPixel(x, y, face);
    QByteArray bytes;
    // The buffer writes straight into `bytes`. The format has to be named, as there is no file
    // name to take it from.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A null `parent` marks a top category and is written as JSON null. It is tested apart because a
// string cannot be built from a null pointer.
Json demoCategory(const char* slug, const char* name, const char* parent, const char* kind, const char* icon, int order)
{
    Json category{{"slug", slug}, {"name", name}, {"kind", kind}, {"icon", icon}, {"order", order}};
    category["parent"] = parent ? Json(parent) : Json();
    return category;
}

// Three sentences exactly: demoMeditations and demoRecording both count on that number, so the
// three places change together.
struct Meditation {
    const char* id;
    const char* title;
    const char* sentences[3];
};

// Sets both the start times in the text and the length of each tone, which keeps the recordings in
// step with the sentences.
constexpr int meditationSentenceMs = 3000;

// The position in this table also sets the pitch of the recording, and the ids are what
// addDemoRecordings looks for.
const Meditation meditations[] = {
        {"med-001", "Le matin", {"Le jour se lève sans bruit.", "Chaque matin est un don qu'on n'a pas mérité.",
                                  "Commençons-le avec reconnaissance."}},
        {"med-002", "Le pain partagé", {"Un pain rompu nourrit plus de monde qu'un pain gardé.",
                                        "Partager ne diminue pas ce qui est donné.", "La table s'agrandit quand on ouvre la porte."}},
};

// A second French package of text written for this purpose: short meditations, one sentence every three seconds.
QByteArray demoMeditations()
{
    // Each meditation is a single paragraph whose sentences have ids 1 to 3 and start at 0, 3000
    // and 6000 ms.
    Json messages = Json::array();
    for (const Meditation& meditation : meditations) {
        Json sentences = Json::array();
        for (int i = 0; i < 3; ++i)
            sentences.push_back(Json{{"id", i + 1}, {"text", meditation.sentences[i]}, {"startMs", i * meditationSentenceMs}});
        messages.push_back(Json{{"id", meditation.id},
                                {"title", meditation.title},
                                {"speaker", Json{{"name", "Élise Fontaine"}}},
                                {"paragraphs", Json::array({Json{{"number", 1}, {"sentences", sentences}}})}});
    }
    // The category must be a slug of the list set in addDemoMessageCatalogue, where "meditations"
    // stands under "sermons".
    const Json package{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"languageName", "Français"},
                       {"category", "meditations"}, {"kind", "sermons"}, {"version", 1}, {"messages", messages}};
    return json::dump(package);
}

// A recording that follows a meditation's sentence times: at each sentence's start a soft bell-like tone, a step
// higher than the last, fading over its three seconds. 16 kHz mono 16-bit WAV.
QByteArray demoRecording(int meditation)
{
    constexpr int rate = 16000;
    constexpr int sentences = 3;
    // 16000 × 3 × 3000 / 1000 = 144000 samples, nine seconds and 288000 bytes. The product before
    // the division is 144 million, which still fits an int.
    constexpr int samples = rate * sentences * meditationSentenceMs / 1000;
    // The bytes may start uninitialised because the loop below writes every one of them.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // A sentence lasts 48000 samples. Sample 50000 falls in sentence 1, with t = 2000 / 16000
        // = 0.125 s since that tone began.
        const int sentence = i / (rate * meditationSentenceMs / 1000);
        const double t = double(i % (rate * meditationSentenceMs / 1000)) / rate;
        // The exponent counts semitones above 330 Hz: four for each sentence, two for each
        // meditation. The first meditation gives about 330, 416 and 524 Hz; the second begins near
        // 370.
        const double frequency = 330.0 * std::pow(2.0, (meditation * 2 + sentence * 4) / 12.0);
        // A rise of 20 ms avoids a click at the start of the tone. The decay leaves under one
        // hundredth of the level after three seconds, so the next tone begins from near silence.
        const double envelope = std::min(1.0, t / 0.02) * std::exp(-1.6 * t);
        // The peak stays below 0.3 × 1.3 = 0.39, so the clamp that follows matters only if these
        // levels are raised.
        const double value = 0.3 * envelope * (std::sin(2 * M_PI * frequency * t) + 0.3 * std::sin(4 * M_PI * frequency * t));
        const qint16 sample = qint16(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
        // Low byte first, as WAV requires, whatever the byte order of the machine.
        pcm[2 * i] = char(sample & 0xff);
        pcm[2 * i + 1] = char((sample >> 8) & 0xff);
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The tags go out raw, since the stream operator would put a length before the text. The size
    // after RIFF leaves out the first 8 bytes of the file: 36 of header plus the samples, 288036
    // here.
    out.writeRawData("RIFF", 4);
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    // The casts matter, because the stream writes as many bytes as the type has. In order: length
    // of this block, PCM, one channel, samples per second, bytes per second, bytes per sample
    // frame, bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    out.writeRawData(pcm.constData(), int(pcm.size()));
    return wav;
}

} // namespace

// Has to run after the packages are added: a meditation that is not among the packaged messages
// gets no recording.
void ApiServer::addDemoRecordings()
{
    // A server whose meditations were replaced or removed keeps its catalogue as it is.
    const QStringList served = packagedMessageIds(QStringLiteral("fr"));
    int index = 0;
    for (const Meditation& meditation : meditations) {
        const QString id = QString::fromUtf8(meditation.id);
        // The index advances even for a meditation that is skipped, so each one keeps its own
        // pitch whichever others are served.
        const QByteArray recording = demoRecording(index++);
        if (served.contains(id))
            addRecording(QStringLiteral("fr"), id, QStringLiteral("meditation.wav"), recording);
    }
}

// Sets the categories and speakers, then adds the packages that refer to them. A category names
// its parent by slug, and the last number is its rank among those with the same parent, which is
// why 1 occurs more than once.
void ApiServer::addDemoMessageCatalogue()
{
    setCatalogueList(QStringLiteral("categories:fr"),
                     Json::array({demoCategory("sermons", "Prédications", nullptr, "sermons", "mic", 1),
                                  demoCategory("meditations", "Méditations", "sermons", "sermons", "book", 1),
                                  demoCategory("ouvrages", "Ouvrages", nullptr, "ouvrages", "article", 2),
                                  demoCategory("lettres-circulaires", "Lettres circulaires", "ouvrages", "ouvrages", "mail", 1),
                                  demoCategory("bibles", "Bible", nullptr, "bibles", "bible", 3),
                                  demoCategory("cantiques", "Recueils de cantiques", nullptr, "cantiques", "music", 4)}));
    // The file names must be those the speakers' list gives as portraits. The colours are written
    // 0xAARRGGBB, with ff for opaque.
    addPortrait(QStringLiteral("marc-delorme.png"), demoPortrait(0xff35586e, 0xffd9c3a5));
    addPortrait(QStringLiteral("elise-fontaine.png"), demoPortrait(0xff6e3550, 0xffe8cfb0));
    setCatalogueList(QStringLiteral("speakers"),
                     Json::array({Json{{"name", "Marc Delorme"}, {"portrait", "marc-delorme.png"}, {"categories", Json::array({"sermons"})}},
                                  Json{{"name", "Élise Fontaine"},
                                       {"portrait", "elise-fontaine.png"},
                                       {"categories", Json::array({"sermons", "meditations"})}}}));
    // The program's own French package, as it ships built in, and the meditations.
    QFile builtIn(QStringLiteral(":/sorel/content/fr.json"));
    // A resource compiled into the program. If it cannot be opened it is passed over without an
    // error, and the meditations are still added.
    if (builtIn.open(QIODevice::ReadOnly))
        addContentPackage(builtIn.readAll(), QStringLiteral("Prédications"));
    addContentPackage(demoMeditations(), QStringLiteral("Méditations"));
}

// Both files are made in memory on each call, and the last argument repeats the title written
// inside the file.
void ApiServer::addDemoCatalogue()
{
    addLibraryFile(QStringLiteral("songbook"), demoSongbook(), QStringLiteral("chants-exemple"),
                   QStringLiteral("Chants d'exemple"));
    addLibraryFile(QStringLiteral("bible"), demoBible(), QStringLiteral("bible-exemple"), QStringLiteral("Bible d'exemple"));
}

} // namespace sorel::server
