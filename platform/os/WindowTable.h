#pragma once

#include "platform/os/OsServices.h"
#include "platform/os/SystemMenu.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

// The top-level windows an OS layer has attached, each with its sink and the
// window menu our own code keeps for it (where the platform has none we can
// extend), and the menu calls and default system commands on them.
class TWindowTable
{
public:
    struct Entry
    {
        QPointer<QWidget> Widget;
        TSystemEventSink *Sink = nullptr;
        TSystemMenuModel Menu;
    };

    // GetSystemMenu's handle for a window is the window's handle plus this.
    static constexpr Os::HMENU MenuHandleOffset = 0x100000;

    // Under a handle of our own (counting up from 0x1000, so that no native
    // window is forced into being before its time); a window attached before
    // keeps its handle and gets the new sink.
    Os::HWND Attach(QWidget *window, TSystemEventSink *sink);
    // Under the handle the system gave the window.
    void AttachAs(Os::HWND handle, QWidget *window, TSystemEventSink *sink);
    void Detach(Os::HWND window) { m_entries.remove(window); }

    Os::HWND HandleOf(const QWidget *window) const; // 0 when not attached
    Entry *Find(Os::HWND window);
    const Entry *Find(Os::HWND window) const;
    bool IsEmpty() const { return m_entries.isEmpty(); }
    // A copy: a sink may attach or detach windows while it is called.
    QList<Entry> Entries() const { return m_entries.values(); }

    // GetSystemMenu on the menus kept here: with revert, back to the usual
    // items and no handle.
    Os::HMENU SystemMenu(Os::HWND window, Os::BOOL revert);
    // InsertMenuA on a handle SystemMenu gave.
    Os::BOOL InsertMenuItem(Os::HMENU menu, Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                            const char *newItem);
    // The standard handling of a system command on an attached window.
    void ApplyDefaultCommand(Os::HWND window, Os::UINT cmdType) const;

private:
    QMap<Os::HWND, Entry> m_entries;
    Os::HWND m_nextHandle = 0x1000;
};
