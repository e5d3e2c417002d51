#include "core/services/solfa/solfa_pdf_fonts.h"

#include "core/app/translations.h"
#include "core/models/solfa/solfa_fonts.h"
#include "core/services/solfa/solfa_pdf_export.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

#ifndef Q_OS_WIN
#include <fontconfig/fontconfig.h>
#endif

#include <mutex>

namespace sorel {

namespace {

// A slot's file; `face` is its index in a collection.
struct SlotFile {
    const char* name;
    int face = 0;
};

// A Windows family with its files; its metric stand-in on Linux is the shared table's (`solfaFontSubstitute`).
struct FamilyRow {
    const char* family;
    // The position is the style: 0 regular, 1 italic, 2 bold, 3 bold italic, so a file must never
    // be moved within its row. A row may stop early: Brush Script MT has slot 0 alone and Garamond
    // has no slot 3.
    std::vector<SlotFile> slotFiles;
};

// Regular Cambria is face 0 of the collection "cambria.ttc": "cambriai.ttf" is the italic.
const std::vector<FamilyRow>& familyRows()
{
    // Static, so the row pointers that `rowOf` gives out stay valid for the life of the process.
    static const std::vector<FamilyRow> rows = {
        {"Book Antiqua", {{"BKANT.TTF"}, {"ANTQUAI.TTF"}, {"ANTQUAB.TTF"}, {"ANTQUABI.TTF"}}},
        {"Times New Roman", {{"times.ttf"}, {"timesi.ttf"}, {"timesbd.ttf"}, {"timesbi.ttf"}}},
        {"Brush Script MT", {{"BRUSHSCI.TTF"}}},
        {"Consolas", {{"consola.ttf"}, {"consolai.ttf"}, {"consolab.ttf"}, {"consolaz.ttf"}}},
        {"Garamond", {{"GARA.TTF"}, {"GARAIT.TTF"}, {"GARABD.TTF"}}},
        {"Georgia", {{"georgia.ttf"}, {"georgiai.ttf"}, {"georgiab.ttf"}, {"georgiaz.ttf"}}},
        {"Cambria", {{"cambria.ttc", 0}, {"cambriai.ttf"}, {"cambriab.ttf"}, {"cambriaz.ttf"}}},
        {"Calibri", {{"calibri.ttf"}, {"calibrii.ttf"}, {"calibrib.ttf"}, {"calibriz.ttf"}}},
        {"Arial", {{"arial.ttf"}, {"ariali.ttf"}, {"arialbd.ttf"}, {"arialbi.ttf"}}},
        {"Segoe UI", {{"segoeui.ttf"}, {"segoeuii.ttf"}, {"segoeuib.ttf"}, {"segoeuiz.ttf"}}},
    };
    return rows;
}

// Exact, case-sensitive match; null for a family outside the table, which `solfaSystemFonts` then
// leaves out of its map.
const FamilyRow* rowOf(const QString& family)
{
    for (const FamilyRow& row : familyRows())
        if (family == QLatin1String(row.family))
            return &row;
    return nullptr;
}

const QString lastResortFamily = QStringLiteral("DejaVu Sans");

// Judges by the extension alone, whatever its case; fontconfig can also list other formats, such
// as Type 1 or bitmap fonts, which are passed over here.
bool isOutlineFontFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"ttf" || suffix == u"otf" || suffix == u"ttc";
}

// Callers pass paths already found, so a failure to open is an error for the user and not a
// missing font. `face` is carried along unchecked.
SolfaFontFile readFontFile(const QString& path, int face)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SolfaPdfError(sorel::tr(QStringLiteral("PDF non créé : la police {fichier} ne peut pas être lue ({erreur})."),
            {{QStringLiteral("fichier"), path}, {QStringLiteral("erreur"), file.errorString()}}));
    return {path, file.readAll(), face};
}

#ifndef Q_OS_WIN
std::optional<QString> fontconfigLookup(const QString& family, bool bold, bool italic)
{
    // Qt's own font database calls fontconfig from other threads too; one engraving at a time asks it here.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // `FcConfigReference(nullptr)` takes a counted reference on the current configuration, so the
    // `FcConfigDestroy` below releases that reference only.
    FcConfig* config = FcInit() ? FcConfigReference(nullptr) : nullptr;
    if (!config)
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must run before the sort: they apply the configured aliases and fill in
    // the properties the pattern leaves unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The candidates come closest first and untrimmed (`FcFalse`). The nearest may belong to an
    // alias of another family, which is why the loop checks names and doesn't simply take the
    // first.
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    std::optional<QString> found;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcPattern* font = sorted->fonts[i];
        bool sameFamily = false;
        FcChar8* value = nullptr;
        // A font can carry several family names, for instance one per language, so each is
        // compared. Style isn't checked: a family without a bold face yields its nearest one.
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &value) == FcResultMatch; ++n)
            sameFamily = sameFamily ||
                QString::fromUtf8(reinterpret_cast<const char*>(value)).compare(family, Qt::CaseInsensitive) == 0;
        if (!sameFamily || FcPatternGetString(font, FC_FILE, 0, &value) != FcResultMatch)
            continue;
        // The string belongs to the font's pattern, so it is copied before the set is destroyed.
        const QString path = QString::fromUtf8(reinterpret_cast<const char*>(value));
        if (isOutlineFontFile(path))
            found = path;
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}
#endif

} // namespace

SystemFontLocator::SystemFontLocator()
{
#ifdef Q_OS_WIN
    const QString windows = qEnvironmentVariableIsSet("WINDIR") ? qEnvironmentVariable("WINDIR")
                                                                : QStringLiteral("C:\\Windows");
    folders_ = {windows + QStringLiteral("\\Fonts")};
    // Windows file names match in any case already, so `find` can test the path directly without
    // indexing the folder. `lookup_` stays empty here, which makes `family` return nothing.
    ignoreCase_ = false;
    substitutes_ = false;
#else
    folders_ = {QStringLiteral("/usr/share/fonts"), QDir::homePath() + QStringLiteral("/.local/share/fonts")};
    lookup_ = installedFamily;
#endif
}

std::optional<QString> SystemFontLocator::installedFamily(const QString& family, bool bold, bool italic)
{
#ifdef Q_OS_WIN
    Q_UNUSED(family);
    Q_UNUSED(bold);
    Q_UNUSED(italic);
    return std::nullopt;
#else
    return fontconfigLookup(family, bold, italic);
#endif
}

SystemFontLocator::SystemFontLocator(QStringList folders, FamilyLookup lookup, bool ignoreCase)
    : folders_(std::move(folders))
    , lookup_(std::move(lookup))
    , ignoreCase_(ignoreCase)
{
}

std::optional<QString> SystemFontLocator::find(const QString& fileName) const
{
    // Only files lying directly in a folder are found this way; the index below also covers
    // subfolders.
    if (!ignoreCase_) {
        for (const QString& folder : folders_)
            if (const QString path = folder + QDir::separator() + fileName; QFileInfo::exists(path))
                return path;
        return std::nullopt;
    }
    if (!index_) {
        index_.emplace();
        for (const QString& folder : folders_) {
            QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (files.hasNext()) {
                files.next();
                // The first file met keeps the name, so an earlier folder wins over a later one.
                // Files installed after this walk are not seen by this locator.
                index_->try_emplace(files.fileName().toLower(), files.filePath());
            }
        }
    }
    if (const auto it = index_->find(fileName.toLower()); it != index_->end())
        return it->second;
    return std::nullopt;
}

std::optional<QString> SystemFontLocator::family(const QString& family, bool bold, bool italic) const
{
    if (!lookup_)
        return std::nullopt;
    return lookup_(family, bold, italic);
}

std::map<QString, SolfaFontSlots> solfaSystemFonts(const SolfaTypography& typography,
    const SystemFontLocator& locator)
{
    std::map<QString, SolfaFontSlots> families;
    for (const QString& family : {typography.titleFont, typography.infoFont, typography.referenceFont,
             typography.lyricsFont, typography.notesFont}) {
        const FamilyRow* row = rowOf(family);
        // Several roles may name the same family; its files are read once.
        if (!row || families.count(family))
            continue;
        const std::optional<QString> substitute = solfaFontSubstitute(family);
        SolfaFontSlots slotFiles;
        for (std::size_t slot = 0; slot < row->slotFiles.size(); ++slot) {
            std::optional<SolfaFontFile> file;
            if (const auto path = locator.find(QLatin1String(row->slotFiles[slot].name)))
                file = readFontFile(*path, row->slotFiles[slot].face);
            else if (substitute && locator.substitutes())
                if (const auto stand = locator.family(*substitute, slot >= 2, slot % 2 == 1))
                    file = readFontFile(*stand, 0);
            // An empty slot is pushed too, so that the index keeps meaning the style.
            slotFiles.push_back(std::move(file));
        }
        families.emplace(family, std::move(slotFiles));
    }
    return families;
}

std::vector<SolfaFontFile> solfaFallbackFonts(const SystemFontLocator& locator)
{
    std::vector<QString> paths;
    // Keeps the order of first appearance: without either Segoe file, the same DejaVu Sans path is
    // offered three times and read once.
    const auto add = [&paths](const std::optional<QString>& path) {
        if (path && std::find(paths.begin(), paths.end(), *path) == paths.end())
            paths.push_back(*path);
    };
    for (const char* name : {"segoeui.ttf", "seguisym.ttf"}) {
        if (const auto path = locator.find(QLatin1String(name)))
            add(path);
        else if (locator.substitutes())
            add(locator.family(lastResortFamily, false, false));
    }
    // Scripts that neither a face nor the Windows fallbacks hold would print as empty boxes.
    if (locator.substitutes())
        add(locator.family(lastResortFamily, false, false));
    std::vector<SolfaFontFile> files;
    for (const QString& path : paths)
        files.push_back(readFontFile(path, 0));
    return files;
}

int solfaPickSlot(const std::vector<bool>& present, bool bold, bool italic)
{
    const int wanted = (bold ? 2 : 0) + (italic ? 1 : 0);
    // Bold italic tries 3, 2, 1, 0; bold tries 2 then 0; italic 1 then 0; regular 0 alone. For
    // Garamond, with three slots, bold italic skips 3 as out of range and takes 2.
    for (const int slot : {wanted, bold ? 2 : wanted, italic ? 1 : wanted, 0})
        if (std::size_t(slot) < present.size() && present[std::size_t(slot)])
            return slot;
    return -1;
}

std::optional<QString> registerSolfaFont(const QByteArray& bytes, int face)
{
    // Qt's font database is one per process: every engraving registers through this map, under one lock.
    static std::mutex mutex;
    static QHash<QByteArray, QStringList> registered;
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const std::lock_guard lock(mutex);
    auto it = registered.find(key);
    if (it == registered.end()) {
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        // A refusal is stored as an empty list, so the same bytes are not offered to Qt again.
        // Entries are never removed, and neither are the registered fonts.
        it = registered.insert(key, id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id));
    }
    if (it->isEmpty())
        return std::nullopt;
    // A `face` beyond the list falls back to the first family.
    return it->value(face, it->constFirst());
}

} // namespace sorel
