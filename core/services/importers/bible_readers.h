// The readers behind the table of Bible file families and the steps they share. Private to the importers.
#pragma once

#include "core/services/importers/bible_import.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <optional>

namespace sorel::bible_readers {

// The trimmed text as a whole integer; an absent or unreadable number gives 0.
int intOf(QStringView text);

// Zefania, OSIS, OpenSong or Beblia, told apart by the root element; `source` names the file in a parse error.
// OSIS, the format of the largest files, is read as a stream, without a tree of the document.
ImportedBible fromXml(const QString& text, const QString& fallbackName, const QString& source = {});
// An OSIS document read from `device` as the reader decodes it, a little at a time; none when its root is not
// "osis". The device must hold UTF-8 that declares no other encoding, so that it reads as `fromXml` reads it.
std::optional<ImportedBible> fromOsisStream(QIODevice& device, const QString& fallbackName, const QString& source = {});
// The same from the bytes of a whole document in memory (a mapped file): a plainly written one in one quick pass
// (plain_xml_events.h), any other through the reader.
std::optional<ImportedBible> fromOsisBytes(QByteArrayView utf8, const QString& fallbackName, const QString& source = {});
// The Unbound Bible's tab-separated text.
ImportedBible fromUnbound(const QString& text, const QString& fallbackName);
// The first The Unbound Bible text inside a ZIP archive, UTF-8 entries first.
ImportedBible fromUnboundZip(const QByteArray& bytes, const QString& fallbackName);
// e-Sword and MySword modules or OpenLP Bible databases, told apart by their tables.
ImportedBible fromSqlite(const QString& path, const QString& fallbackName);

} // namespace sorel::bible_readers
