// The one decoder of text files of unknown encoding, shared by the song and Bible importers: a UTF-16 byte-order
// mark of either order, else strict UTF-8 (with or without mark), else windows-1252 as browsers read it.
#pragma once

#include <QByteArray>
#include <QString>

namespace sorel {

// Never fails: every byte sequence decodes to some text. UTF-16 code units are taken as they come (a last odd
// byte is dropped); windows-1252 maps its five unassigned bytes to the code points of the same value.
QString decodeText(const QByteArray& bytes);

} // namespace sorel
