// The folder each kind of import opens its file dialog in: the last folder a file of that kind was chosen from,
// kept in the profile's "dossiersImport" state, or the first time the user's folder for that kind (pictures,
// videos, music for media, documents for the rest). A remembered folder that no longer exists gives way to the
// first-time folder again.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace sorel {

class StateStore;

inline const QString kImportFoldersStateKey = QStringLiteral("dossiersImport");

class ImportFolders : public QObject {
    Q_OBJECT
public:
    // `store` may be null (no profile): the folders are then remembered while the program runs only.
    explicit ImportFolders(StateStore* store, QObject* parent = nullptr);

    // The kinds: "chants", "bible", "partition", "images", "videos", "audios", "programme"; any other is a document.
    Q_INVOKABLE QString folderFor(const QString& kind) const;
    // The folder of the first file chosen for `kind`; a file's path keeps its folder.
    Q_INVOKABLE void remember(const QString& kind, const QString& fileOrFolder);

    // The folder `kind` starts in when nothing is remembered; the home folder when the user's folder is missing.
    static QString firstFolderFor(const QString& kind);

private:
    QPointer<StateStore> store_;
    // What this run chose, so a store that has not loaded yet (or none) still remembers.
    QHash<QString, QString> chosen_;
};

} // namespace sorel
