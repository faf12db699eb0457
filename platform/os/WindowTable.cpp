/*
 * Keeps the attached windows in a map from handle to widget, sink and menu. Menu handles are not
 * stored: SystemMenu adds a fixed offset to the window handle, and InsertMenuItem takes it off
 * again to reach the same entry.
 */
#include "platform/os/WindowTable.h"

Os::HWND TWindowTable::Attach(QWidget *window, TSystemEventSink *sink)
{
    // A destroyed window's QPointer reads null, so a new window at the same address does not
    // inherit its handle.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->Widget.data() == window) {
            it->Sink = sink;
            return it.key();
        }
    }
    const Os::HWND handle = m_nextHandle;
    // Detach does not turn this back: after 0x1000 comes 0x1010, even if the first is gone.
    m_nextHandle += 0x10;
    AttachAs(handle, window, sink);
    return handle;
}

void TWindowTable::AttachAs(Os::HWND handle, QWidget *window, TSystemEventSink *sink)
{
    // Creates the entry if the handle is new; otherwise its menu, with any inserted items, stays.
    Entry &entry = m_entries[handle];
    entry.Widget = window;
    entry.Sink = sink;
}

Os::HWND TWindowTable::HandleOf(const QWidget *window) const
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->Widget.data() == window)
            return it.key();
    }
    return 0;
}

TWindowTable::Entry *TWindowTable::Find(Os::HWND window)
{
    const auto it = m_entries.find(window);
    return it == m_entries.end() ? nullptr : &*it;
}

const TWindowTable::Entry *TWindowTable::Find(Os::HWND window) const
{
    const auto it = m_entries.find(window);
    return it == m_entries.end() ? nullptr : &*it;
}

Os::HMENU TWindowTable::SystemMenu(Os::HWND window, Os::BOOL revert)
{
    Entry *entry = Find(window);
    if (!entry)
        return 0;
    if (revert) {
        // Back to the usual menu; the system answers no handle then.
        entry->Menu.Reset();
        return 0;
    }
    // Window 0x1000 gives menu handle 0x101000.
    return window + MenuHandleOffset;
}

Os::BOOL TWindowTable::InsertMenuItem(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                      Os::UINT_PTR idNewItem, const char *newItem)
{
    if (menu < MenuHandleOffset)
        return 0;
    Entry *entry = Find(menu - MenuHandleOffset);
    if (!entry)
        return 0;
    return entry->Menu.Insert(position, flags, idNewItem, newItem) ? 1 : 0;
}

void TWindowTable::ApplyDefaultCommand(Os::HWND window, Os::UINT cmdType) const
{
    if (const Entry *entry = Find(window))
        ApplyStandardSystemCommand(entry->Widget, cmdType);
}
