// The verse the window tests project: John 3:16 in French, from the Bible layer.
#pragma once

#include "core/models/projection/projected_content.h"

#include <QString>

namespace sorel::test {

inline ProjectedContent verse()
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = QStringLiteral("jn3-16");
    c.title = QStringLiteral("Jean 3:16");
    c.bands.push_back(ProjectedBand{QStringLiteral("fr"),
        QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique"), false, {}, false});
    return c;
}

} // namespace sorel::test
