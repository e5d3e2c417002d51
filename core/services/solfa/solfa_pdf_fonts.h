// The fonts of a sol-fa engraving: the Windows families a score may name, with the files of their regular,
// italic, bold and bold-italic slots; where those files are found (the Windows fonts folder, or on Linux the usual
// font folders and fontconfig's metric substitutes); the fallback fonts for characters a face lacks; and the one
// process-wide registration of font bytes with Qt's font database.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sorel {

// Finds font files by name in font folders (without regard to case on Linux, where msttcorefonts installs
// lowercase names) and, on Linux, installed families through fontconfig. Tests give their own folders and lookup.
class SystemFontLocator {
public:
    // The path of the TrueType or OpenType face of `family` in the style asked for, or nothing.
    using FamilyLookup = std::function<std::optional<QString>(const QString& family, bool bold, bool italic)>;

    // The platform's own: the Windows fonts folder (WINDIR, else C:\Windows) with exact names; on Linux
    // /usr/share/fonts and ~/.local/share/fonts searched whole, and fontconfig.
    SystemFontLocator();
    SystemFontLocator(QStringList folders, FamilyLookup lookup, bool ignoreCase = true);

    // The path of the file called `fileName` in the folders, or nothing.
    std::optional<QString> find(const QString& fileName) const;
    // The path of an installed face of `family`, or nothing.
    std::optional<QString> family(const QString& family, bool bold, bool italic) const;
    // Fontconfig's face of an installed family (nothing on Windows): the platform's own family look-up.
    static std::optional<QString> installedFamily(const QString& family, bool bold, bool italic);
    // Whether families without their own files are set in metric substitutes (not on Windows).
    bool substitutes() const { return substitutes_; }

private:
    QStringList folders_;
    FamilyLookup lookup_;
    bool ignoreCase_ = true;
    bool substitutes_ = true;
    // File name (lower-cased when case is ignored) to path, built on the first look-up.
    mutable std::optional<std::map<QString, QString>> index_;
};

// Font bytes read for one slot of a family; `face` is the face's index in a collection file.
struct SolfaFontFile {
    QString path;
    QByteArray bytes;
    int face = 0;
};

// Slots 0 to 3 (regular, italic, bold, bold italic) of one family; a family may have fewer, a slot may be empty.
using SolfaFontSlots = std::vector<std::optional<SolfaFontFile>>;

// For each distinct family of the title, information, reference, lyrics and notes fonts that has a Windows row,
// its slots: the Windows file when found, else on Linux its metric substitute. A missing file leaves its slot
// empty; a file that exists but cannot be read throws SolfaPdfError.
std::map<QString, SolfaFontSlots> solfaSystemFonts(const SolfaTypography& typography,
    const SystemFontLocator& locator);
// The fallback fonts after every face, in order: "segoeui.ttf" and "seguisym.ttf" when found (their substitute
// on Linux), then on Linux DejaVu Sans; each file once.
std::vector<SolfaFontFile> solfaFallbackFonts(const SystemFontLocator& locator);

// The slot that gives the face of a style among the slots holding bytes (`present`): the wanted slot, then bold,
// then italic, then regular; -1 when none holds bytes.
int solfaPickSlot(const std::vector<bool>& present, bool bold, bool italic);

// Registers font bytes with Qt's font database once per process (keyed by their SHA-256) and gives the family
// of face `face`; nothing when Qt refuses the bytes. Needs a QGuiApplication; safe from any thread.
std::optional<QString> registerSolfaFont(const QByteArray& bytes, int face = 0);

} // namespace sorel
