#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

// Watches results folders (a share and a local one) and every subfolder, since records are read from
// all of them, and tells once the folder has settled after a change (a save
// renames a file). A folder not made yet (no examination so far) is watched
// through the nearest folder above it.
class TFolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit TFolderWatch(QObject *parent = nullptr);

    // Watches `folders` (and their subfolders as they are now) instead of what was watched.
    void Watch(const QStringList &folders);
    // What Watch watches: `folders` and their subfolders, or for one not
    // made yet the nearest folder above it. A walk of the folders, which a
    // loading thread may make (the window's own would wait for it).
    static QStringList FoldersToWatch(const QStringList &folders);
    // Watches these paths (of FoldersToWatch) instead of what was watched.
    void WatchPaths(const QStringList &paths);

signals:
    void Changed();

private:
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settle = nullptr;
};
