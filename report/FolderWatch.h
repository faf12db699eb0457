#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

// Watches a results folder and every subfolder, since records are read from
// all of them, and tells once the folder has settled after a change (a save
// renames a file). A folder not made yet (no examination so far) is watched
// through the nearest folder above it.
class TFolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit TFolderWatch(QObject *parent = nullptr);

    // Watches `folder` (and its subfolders as they are now) instead of what was watched.
    void Watch(const QString &folder);

signals:
    void Changed();

private:
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settle = nullptr;
};
