// The profile's copy of the online catalogue in its "catalogue" folder: catalogue lists, the records of what was
// downloaded, partial downloads and previews. A profile opens it with no download records.
#pragma once

#include <QString>
#include <QStringList>

namespace sorel {

class CatalogueStore {
public:
    explicit CatalogueStore(QString folder)
        : folder_(std::move(folder))
    {
    }
    QString folder() const { return folder_; }
    // The ids of the downloaded items this store knows of.
    const QStringList& downloads() const { return downloads_; }

private:
    QString folder_;
    QStringList downloads_;
};

} // namespace sorel
