// The readers behind the table of Bible file families and the steps they share. Private to the importers.
#pragma once

#include "core/services/importers/bible_import.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace sorel::bible_readers {

// The trimmed text as a whole integer; an absent or unreadable number gives 0.
int intOf(QStringView text);

// Zefania, OSIS, OpenSong or Beblia, told apart by the root element; `source` names the file in a parse error.
// OSIS, the format of the largest files, is read as a stream, without a tree of the document.
ImportedBible fromXml(const QString& text, const QString& fallbackName, const QString& source = {});
// An OSIS document from its bytes, read as the reader decodes them, without a tree or a decoded copy of the text;
// none when its root is not "osis". The bytes must be UTF-8 that declares no other encoding, so that they read as
// `fromXml` reads them. A plainly written document is read in one quick pass (plain_xml_events.h), any other by
// the reader.
std::optional<ImportedBible> fromOsisBytes(QByteArrayView utf8, const QString& fallbackName, const QString& source = {});
// The Unbound Bible's tab-separated text.
ImportedBible fromUnbound(const QString& text, const QString& fallbackName);
// The first The Unbound Bible text inside a ZIP archive, UTF-8 entries first.
ImportedBible fromUnboundZip(const QByteArray& bytes, const QString& fallbackName);
// e-Sword and MySword modules or OpenLP Bible databases, told apart by their tables.
ImportedBible fromSqlite(const QString& path, const QString& fallbackName);

} // namespace sorel::bible_readers
