// The small catalogue a new server starts with, so that a fresh program has something to install: a songbook of a
// few songs and a short sample Bible, in the program's own file forms, all of text written for this purpose.
#include "server/api_server.h"

#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/models/songbooks/songbook.h"

namespace sorel::server {

namespace {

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
        song.number = ++number;
        song.verses = {{VerseTag::verse, 1, QString::fromUtf8(demo.verse1)},
                       {VerseTag::chorus, 0, QString::fromUtf8(demo.chorus)},
                       {VerseTag::verse, 2, QString::fromUtf8(demo.verse2)}};
        book.addSongFrom(song);
    }
    return book.toBytes();
}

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
    const Json tree{{"Text", "Bible d'exemple"}, {"Abbreviation", "BEX"}, {"Testaments", Json::array({Json{{"Books", bookList}}})}};
    return bible_json::encode(tree);
}

} // namespace

void ApiServer::addDemoCatalogue()
{
    addLibraryFile(QStringLiteral("songbook"), demoSongbook(), QStringLiteral("chants-exemple"),
                   QStringLiteral("Chants d'exemple"));
    addLibraryFile(QStringLiteral("bible"), demoBible(), QStringLiteral("bible-exemple"), QStringLiteral("Bible d'exemple"));
}

} // namespace sorel::server
