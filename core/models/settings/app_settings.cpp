/*
 * Supplies the French texts of modes and modules and the rules derived from a settings record. The
 * record is treated as a value: changes produce a new copy, and the visibility and server address
 * are worked out from the stored fields at each call, so nothing derived can go stale.
 */
#include "core/models/settings/app_settings.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

#include <algorithm>

namespace sorel {

// The last case leaves the switch and shares the final return, so every path yields a text. Having
// no default lets a compiler warn when a new mode has no case.
ChoiceText textOf(AppMode mode)
{
    switch (mode) {
    case AppMode::projection:
        return {QStringLiteral("Mode projection"),
                QStringLiteral("Toutes les commandes de projection : écrans, calques, Médiathèque, éditeur, annonces.")};
    case AppMode::lecture:
        break;
    }
    return {QStringLiteral("Mode lecture"),
            QStringLiteral("Lecture et étude seulement : tout ce qui concerne la projection est masqué.")};
}

// Built like the overload above, with `annonces` as the case that falls to the final return.
ChoiceText textOf(AppModule module)
{
    switch (module) {
    case AppModule::sermons:
        return {QStringLiteral("Sermons et ouvrages"), QStringLiteral("Lecture des messages avec l'audio synchronisé.")};
    case AppModule::bible:
        return {QStringLiteral("Bible"), QStringLiteral("Lecture, recherche et annotations des Bibles installées.")};
    case AppModule::cantiques:
        return {QStringLiteral("Cantiques"), QStringLiteral("Recueils de cantiques et chants.")};
    case AppModule::partitions:
        return {QStringLiteral("Partitions solfa"),
                QStringLiteral("Chorale : partitions en tonic sol-fa (saisie, import PDF / Word, portée transcrite, "
                               "lecture, PDF).")};
    case AppModule::agenda:
        return {QStringLiteral("Agenda"),
                QStringLiteral("Programmes du culte : versets, citations, chants d'ensemble…")};
    case AppModule::annotations:
        return {QStringLiteral("Annotations"), QStringLiteral("Surlignages et notes, rassemblés au même endroit.")};
    case AppModule::editeur:
        return {QStringLiteral("Éditeur"), QStringLiteral("Modèles graphiques de la projection (mode projection).")};
    case AppModule::annonces:
        break;
    }
    return {QStringLiteral("Annonces"), QStringLiteral("Annonces visuelles animées à projeter (mode projection).")};
}

AppSettings AppSettings::copyWith(const Changes& changes) const
{
    // Starting from a full copy carries over the fields that Changes lacks, such as the reading
    // paper and server address. A new changeable field needs both a member in Changes and a line
    // here, or its change is silently lost.
    AppSettings next = *this;
    next.themeMode = changes.themeMode.value_or(themeMode);
    next.language = changes.language.value_or(language);
    next.fontScale = changes.fontScale.value_or(fontScale);
    next.followAudio = changes.followAudio.value_or(followAudio);
    next.syncOffsetMs = changes.syncOffsetMs.value_or(syncOffsetMs);
    next.playbackRate = changes.playbackRate.value_or(playbackRate);
    // This field is itself optional, and an absent change means keep. It can therefore be replaced
    // through this method but not set back to none.
    if (changes.lastMessageId)
        next.lastMessageId = changes.lastMessageId;
    next.checkUpdates = changes.checkUpdates.value_or(checkUpdates);
    next.autoDownloadAudio = changes.autoDownloadAudio.value_or(autoDownloadAudio);
    next.mode = changes.mode.value_or(mode);
    // The given list replaces the old one whole; it is neither merged nor checked for duplicates.
    if (changes.disabledModules)
        next.disabledModules = *changes.disabledModules;
    next.keepAwake = changes.keepAwake.value_or(keepAwake);
    next.paragraphNumbers = changes.paragraphNumbers.value_or(paragraphNumbers);
    return next;
}

bool AppSettings::shows(AppModule module) const
{
    if (std::find(disabledModules.begin(), disabledModules.end(), module) != disabledModules.end())
        return false;
    // The mode hides these two modules without touching disabledModules, so returning to
    // projection brings back the user's own choices.
    if (mode == AppMode::lecture)
        return module != AppModule::editeur && module != AppModule::annonces;
    return true;
}

QString AppSettings::effectiveServerAddress() const
{
    // HTTPS is accepted for any host, and the scheme is compared without regard to case.
    if (serverAddress.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return serverAddress;
    if (serverAddress.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        const QString host = QUrl(serverAddress).host();
        // No name is looked up here: a host that is not a literal IP address gives a null
        // QHostAddress. That is why "localhost" is compared by name, while numeric loopback
        // addresses are recognised by isLoopback.
        const QHostAddress address(host);
        if (allowPlainHttp || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
            || (!address.isNull() && address.isLoopback()))
            return serverAddress;
    }
    // Reached by refused plain HTTP and also by an empty address or one with another scheme. The
    // stored serverAddress stays unchanged, so setting allowPlainHttp later makes a plain HTTP
    // address effective again.
    return QString::fromLatin1(defaultServerAddress);
}

} // namespace sorel
