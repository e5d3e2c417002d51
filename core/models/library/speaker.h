// A speaker of the library (a preacher, or the author of books): the name is unique, the portrait optional, and
// the categories are those in which the speaker appears, through the server's list or through messages.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

struct Speaker {
    // The speaker that gathers the messages and books without one, so that every installed package shows.
    static QString others() { return QStringLiteral("Autres"); }

    QString name;
    std::optional<QByteArray> image;
    QStringList categories; // sorted, each once

    // First letters of the first and the last word in upper case; one word gives its first letter, none "?".
    QString initials() const;

    bool operator==(const Speaker&) const = default;
};

} // namespace sorel
