// The two self-contained pages the network host serves to phones: the remote ("/") and the stage screen
// ("/scene"). Each is one French HTML document with its style and script inline; the only thing it needs of the
// host is the WebSocket channel "/ws". Every text of a snapshot goes into the page as text (`textContent`),
// never as markup, and the name is escaped where the page is built.
#pragma once

#include <QByteArray>
#include <QString>

namespace sorel {

// "&", "<", ">" and the double quote as HTML entities, in that order.
QString escapeHtml(const QString& text);

QByteArray remotePage(const QString& name);
QByteArray stagePage(const QString& name);

} // namespace sorel
