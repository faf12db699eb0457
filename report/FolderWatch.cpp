/*
 * Each directory change restarts a single-shot timer whose timeout emits Changed, while the folder
 * walk touches no member, so another thread can make it and leave only WatchPaths to this object's
 * thread.
 */
#include "report/FolderWatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

TFolderWatch::TFolderWatch(QObject *parent)
    : QObject(parent)
{
    m_watcher = new QFileSystemWatcher(this);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(250); // a save renames a file; wait for the folder to settle
    connect(m_settle, &QTimer::timeout, this, &TFolderWatch::Changed);
    // start() on a running timer begins the 250 ms again: changes at 0, 100 and 200 ms give one
    // Changed, at about 450.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
}

void TFolderWatch::Watch(const QStringList &folders)
{
    WatchPaths(FoldersToWatch(folders));
}

QStringList TFolderWatch::FoldersToWatch(const QStringList &folders)
{
    QStringList paths;
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir()) {
            QString above = QFileInfo(folder).path();
            // A root is its own path(), which ends the climb; with only /a made, /a/b/c gives /a.
            while (!QFileInfo(above).isDir() && above != QFileInfo(above).path())
                above = QFileInfo(above).path();
            if (QFileInfo(above).isDir())
                paths << above;
            continue;
        }
        paths << folder;
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    paths.removeDuplicates();
    return paths;
}

void TFolderWatch::WatchPaths(const QStringList &paths)
{
    const QStringList watched = m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (!paths.isEmpty())
        m_watcher->addPaths(paths);
}
