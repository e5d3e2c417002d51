// The settings record of one profile, with the usage modes and the modules that can be switched off.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

enum class ThemeMode { system, light, dark };
enum class AppMode { projection, lecture };
enum class AppModule { sermons, bible, cantiques, partitions, agenda, annotations, editeur, annonces };
enum class ReadingPaper { autoPaper, blanc, papier, gris, sombre, nuit };
enum class ReadingFont { literata, georgia, systeme, courier };

constexpr std::array<std::pair<AppMode, std::string_view>, 2> enumNames(AppMode)
{
    return {{{AppMode::projection, "projection"}, {AppMode::lecture, "lecture"}}};
}
constexpr std::array<std::pair<AppModule, std::string_view>, 8> enumNames(AppModule)
{
    return {{{AppModule::sermons, "sermons"},
             {AppModule::bible, "bible"},
             {AppModule::cantiques, "cantiques"},
             {AppModule::partitions, "partitions"},
             {AppModule::agenda, "agenda"},
             {AppModule::annotations, "annotations"},
             {AppModule::editeur, "editeur"},
             {AppModule::annonces, "annonces"}}};
}
constexpr std::array<std::pair<ReadingPaper, std::string_view>, 6> enumNames(ReadingPaper)
{
    return {{{ReadingPaper::autoPaper, "auto"},
             {ReadingPaper::blanc, "blanc"},
             {ReadingPaper::papier, "papier"},
             {ReadingPaper::gris, "gris"},
             {ReadingPaper::sombre, "sombre"},
             {ReadingPaper::nuit, "nuit"}}};
}
constexpr std::array<std::pair<ReadingFont, std::string_view>, 4> enumNames(ReadingFont)
{
    return {{{ReadingFont::literata, "literata"},
             {ReadingFont::georgia, "georgia"},
             {ReadingFont::systeme, "systeme"},
             {ReadingFont::courier, "courier"}}};
}

// Label and description of a usage mode or module, French source texts for the translation function.
struct ChoiceText {
    QString label;
    QString description;
};
ChoiceText textOf(AppMode mode);
ChoiceText textOf(AppModule module);
inline constexpr std::array<AppModule, 8> allModules = {AppModule::sermons,     AppModule::bible,  AppModule::cantiques,
                                                         AppModule::partitions, AppModule::agenda, AppModule::annotations,
                                                         AppModule::editeur,    AppModule::annonces};

// The server used until the user sets another address: the project's own server on this computer
// (la-sorel-server). Plain HTTP is used for a loopback host, or for another host when `allowPlainHttp` is set (the
// API client still refuses to send secrets in clear beyond loopback).
inline const char* const defaultServerAddress = "http://127.0.0.1:8000";

struct AppSettings {
    ThemeMode themeMode = ThemeMode::dark;
    QString language = QStringLiteral("fr");
    double fontScale = 1.0;
    bool followAudio = true;
    int syncOffsetMs = -250;
    double playbackRate = 1.0;
    std::optional<QString> lastMessageId;
    bool checkUpdates = true;
    bool autoDownloadAudio = false;
    AppMode mode = AppMode::projection;
    std::vector<AppModule> disabledModules; // insertion-ordered, no duplicates
    bool keepAwake = false;
    bool paragraphNumbers = false;
    ReadingPaper readingPaper = ReadingPaper::autoPaper;
    ReadingFont readingFont = ReadingFont::literata;
    bool justifiedText = false;
    QString serverAddress = QString::fromLatin1(defaultServerAddress);
    bool allowPlainHttp = false;

    // The fields a change may give; one left out keeps its current value. The reading page's paper, font and
    // justification, and the server address, are never changed this way. Every member is initialised so that
    // a change names only what it gives (`copyWith({.mode = AppMode::lecture})`).
    struct Changes {
        std::optional<ThemeMode> themeMode{};
        std::optional<QString> language{};
        std::optional<double> fontScale{};
        std::optional<bool> followAudio{};
        std::optional<int> syncOffsetMs{};
        std::optional<double> playbackRate{};
        std::optional<QString> lastMessageId{};
        std::optional<bool> checkUpdates{};
        std::optional<bool> autoDownloadAudio{};
        std::optional<AppMode> mode{};
        std::optional<std::vector<AppModule>> disabledModules{};
        std::optional<bool> keepAwake{};
        std::optional<bool> paragraphNumbers{};
    };
    AppSettings copyWith(const Changes& changes) const;

    // Whether a module appears: never when disabled; in reading mode the editor and announcements are hidden.
    bool shows(AppModule module) const;
    // The address to talk to: `serverAddress`, unless it is plain HTTP to another host than loopback without
    // `allowPlainHttp`.
    QString effectiveServerAddress() const;
};

} // namespace sorel
