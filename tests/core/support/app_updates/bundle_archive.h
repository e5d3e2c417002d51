// Update bundles written by the tests: tar entries of any name, type and link (including the ones no honest
// bundle holds), gzip-compressed as a release is.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace sorel::test {

// type is the tar type flag: '0' file, '1' hard link, '2' symbolic link, '5' folder. link matters
// for the two kinds of link.
struct TarEntry {
    QByteArray name;
    char type = '0';
    QByteArray data;
    QByteArray link;
};

inline QByteArray tarHeader(const QByteArray& name, char type, qint64 size, const QByteArray& link)
{
    // The zero filling also ends the text fields that are shorter than their space.
    QByteArray h(512, '\0');
    std::memcpy(h.data(), name.constData(), std::min<qsizetype>(name.size(), 100));
    std::memcpy(h.data() + 100, "0000755", 7);
    std::memcpy(h.data() + 108, "0001750", 7);
    std::memcpy(h.data() + 116, "0001750", 7);
    // Sizes are octal text: 3000 becomes "00000005670".
    const QByteArray octalSize = QByteArray::number(size, 8).rightJustified(11, '0');
    std::memcpy(h.data() + 124, octalSize.constData(), 11);
    std::memcpy(h.data() + 136, "14712345670", 11);
    // The checksum is taken with its own field full of blanks and covers every other field, so it
    // must come last.
    std::memset(h.data() + 148, ' ', 8);
    h[156] = type;
    std::memcpy(h.data() + 157, link.constData(), std::min<qsizetype>(link.size(), 100));
    std::memcpy(h.data() + 257, "ustar", 6);
    std::memcpy(h.data() + 263, "00", 2);
    unsigned sum = 0;
    for (char c : h)
        sum += static_cast<unsigned char>(c);
    const QByteArray checksum = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(h.data() + 148, checksum.constData(), 6);
    h[154] = '\0';
    h[155] = ' ';
    return h;
}

inline QByteArray tarOf(const std::vector<TarEntry>& entries)
{
    QByteArray out;
    for (const TarEntry& entry : entries) {
        if (entry.name.size() > 100) { // GNU long name
            // The full name travels as the data of an extra entry; the header after it holds the
            // first 100 bytes.
            const QByteArray longName = entry.name + '\0';
            out += tarHeader("././@LongLink", 'L', longName.size(), {});
            out += longName;
            out += QByteArray((512 - longName.size() % 512) % 512, '\0');
        }
        out += tarHeader(entry.name, entry.type, entry.data.size(), entry.link);
        out += entry.data;
        // Data fills whole blocks: 3000 bytes need 72 more. The outer remainder gives 0, not 512,
        // for an exact fit.
        out += QByteArray((512 - entry.data.size() % 512) % 512, '\0');
    }
    // Two zero blocks end an archive.
    out += QByteArray(1024, '\0');
    return out;
}

inline void writeGzip(const QString& path, const QByteArray& bytes)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb");
    gzwrite(file, bytes.constData(), static_cast<unsigned>(bytes.size()));
    // Closing writes out what is still buffered, so the file is complete only after this.
    gzclose(file);
}

// A small bundle as the release process makes one: the program (a shell script here), a library, the icon.
inline std::vector<TarEntry> honestBundle(const QByteArray& program = "#!/bin/sh\nexit 0\n")
{
    // The corruption test counts on the first entry having no data.
    return {{"./", '5', {}, {}},
            {"./LaSorel", '0', program, {}},
            {"./lib/", '5', {}, {}},
            {"./lib/libcore.so", '0', QByteArray(3000, 'x'), {}},
            {"./lib/libcore.so.1", '2', {}, "libcore.so"},
            {"./share/la-sorel.svg", '0', "<svg/>", {}}};
}

} // namespace sorel::test
