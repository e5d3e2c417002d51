// The pure rules of the automatic backups: the file name a title becomes, which relative paths a backup may
// name, the key of the encoding cache, the folder tree and the one-line summary of an index import. Nothing here
// touches a file, so each rule is tested with a table.
#pragma once

#include "core/json/json.h"

#include <QString>
#include <QStringList>

namespace sorel {

// A title as a file name: forbidden characters (< > : " / \ | ? *) and control characters become spaces, white
// space runs become one space, at most 60 characters, no trailing dots or spaces; "sans nom" when nothing is left.
QString safeFileName(const QString& title);

// "<safe title> (<safe id>).bas": the id passes through the same rule, so an id from sync or an import holding
// "/" or ".." never leaves the folder.
QString backupDocumentName(const QString& title, const QString& id);

// A relative path a backup index may list, or the export may delete: "/"-separated, every part a real name (not
// empty, ".", ".." or holding "\", ":" or a control character). Anything else is never followed nor deleted.
bool isSafeBackupPath(const QString& relative);

// SHA-256 in hexadecimal of the UTF-8 JSON text of [kind, name, data].
QString backupDocumentHash(const QString& kind, const QString& name, const Json& data);

// The folders created at the start of every export, in creation order.
const QStringList& backupFolders();

// The relative path of the index at the root.
inline const QString backupIndexPath = QStringLiteral("config_gen.bas");

// "3 fichiers repris ; 1 refusé (a.bas : raison)." — the count, then the failures with the first one quoted.
QString backupImportSummary(int taken, const QStringList& failures);

} // namespace sorel
