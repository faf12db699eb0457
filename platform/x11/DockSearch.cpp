#include "platform/x11/DockSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

#if defined(TORVEL_X11_XCB)
#include <xcb/xcb.h>
#endif

// After Qt's headers: Xlib's macros (None, Bool, ...) would clash with them.
#include "platform/x11/DockMarks.h"

extern char **environ;

#if defined(TORVEL_X11_XCB)

namespace {

// The children of each window asked for, in their order, from the replies to
// the query_tree requests sent for them; a window whose tree did not come
// (gone meanwhile) has none.
std::vector<std::vector<xcb_window_t>> ChildrenFromReplies(xcb_connection_t *connection,
                                                           const std::vector<xcb_query_tree_cookie_t> &trees)
{
    std::vector<std::vector<xcb_window_t>> children(trees.size());
    for (std::size_t i = 0; i < trees.size(); ++i) {
        xcb_generic_error_t *error = nullptr; // taken here, not left to an event queue
        xcb_query_tree_reply_t *reply = xcb_query_tree_reply(connection, trees[i], &error);
        std::free(error);
        if (!reply)
            continue;
        const xcb_window_t *kids = xcb_query_tree_children(reply);
        children[i].assign(kids, kids + xcb_query_tree_children_length(reply));
        std::free(reply);
    }
    return children;
}

// The value of a STRING property of 8-bit items; empty when there is none.
std::string StringFromReply(xcb_get_property_reply_t *reply)
{
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

// The folder of this program's file, where its guard is looked for.
std::string ProgramFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

struct TSearchRun
{
    std::string Display;
    std::vector<std::string> Environment;
    std::thread Thread;
    bool Answered = false;
    TDockSearch Result;

    // A search never taken (the program ended before its services were made)
    // is waited for at the exit; its guard, told of no hidden dock, just ends.
    ~TSearchRun()
    {
        if (Thread.joinable())
            Thread.join();
    }
};

std::unique_ptr<TSearchRun> g_search;

// On the search's thread: its own connection, the atoms, the walk, the docks'
// marks in one more round trip, and the guard when there are docks.
void Search(TSearchRun &run)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(run.Display.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const char *names[] = {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", DockMarkProperty};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[3] = {};
    bool named = true;
    for (int i = 0; i < 3; ++i) {
        xcb_generic_error_t *error = nullptr;
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], &error);
        std::free(error);
        named = named && reply;
        if (reply)
            atoms[i] = reply->atom;
        std::free(reply);
    }
    std::vector<unsigned long> docks;
    if (!screens.rem || !named || !FindDocksOnConnection(connection, screens.data->root, atoms[0], atoms[1], docks)) {
        xcb_disconnect(connection);
        return;
    }
    std::vector<xcb_get_property_cookie_t> marks;
    marks.reserve(docks.size());
    for (const unsigned long dock : docks)
        marks.push_back(xcb_get_property(connection, 0, static_cast<xcb_window_t>(dock), atoms[2], XCB_ATOM_STRING, 0, 64));
    for (const xcb_get_property_cookie_t cookie : marks) {
        xcb_generic_error_t *error = nullptr;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, &error);
        std::free(error);
        run.Result.Marks.push_back(StringFromReply(reply));
        std::free(reply);
    }
    xcb_disconnect(connection);
    run.Result.Docks = std::move(docks);
    run.Answered = true;
    if (run.Result.Docks.empty())
        return;
    run.Result.GuardTried = true;
    auto guard = std::make_unique<TTaskbarGuard>();
    if (guard->StartUnwatched(QByteArray::fromStdString(run.Display), QByteArray::fromStdString(OwnDockMark()),
                              ProgramFolder(), run.Environment))
        run.Result.Guard = std::move(guard);
}

} // namespace

bool FindDocksOnConnection(xcb_connection_t *connection, unsigned long root, unsigned long windowTypeAtom,
                           unsigned long dockTypeAtom, std::vector<unsigned long> &docks)
{
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const auto windowType = static_cast<xcb_atom_t>(windowTypeAtom);
    const auto dockType = static_cast<xcb_atom_t>(dockTypeAtom);
    // The top-level windows and two levels below them. With each window's
    // type its children are asked for too (needed unless it is a dock, which
    // is known only from the type's reply).
    constexpr int Levels = 3;
    std::vector<std::vector<xcb_window_t>> childrenOfLevel =
        ChildrenFromReplies(connection, {xcb_query_tree(connection, static_cast<xcb_window_t>(root))});
    for (int depth = 0; depth < Levels && !childrenOfLevel.empty(); ++depth) {
        std::vector<xcb_window_t> children;
        for (const std::vector<xcb_window_t> &some : childrenOfLevel)
            children.insert(children.end(), some.begin(), some.end());
        const bool last = depth + 1 == Levels;
        std::vector<xcb_get_property_cookie_t> types;
        std::vector<xcb_query_tree_cookie_t> trees;
        types.reserve(children.size());
        for (const xcb_window_t child : children) {
            types.push_back(xcb_get_property(connection, 0, child, windowType, XCB_ATOM_ATOM, 0, 32));
            if (!last)
                trees.push_back(xcb_query_tree(connection, child));
        }
        std::vector<bool> isDock(children.size(), false);
        for (std::size_t i = 0; i < children.size(); ++i) {
            xcb_generic_error_t *error = nullptr;
            xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, types[i], &error);
            std::free(error);
            if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
                const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
                const int count = xcb_get_property_value_length(reply) / 4;
                for (int k = 0; k < count && !isDock[i]; ++k)
                    isDock[i] = atoms[k] == dockType;
            }
            std::free(reply);
            if (isDock[i] && std::find(docks.begin(), docks.end(), children[i]) == docks.end())
                docks.push_back(children[i]);
        }
        if (last)
            break;
        // The next level: the children of the windows that are not docks.
        std::vector<std::vector<xcb_window_t>> next = ChildrenFromReplies(connection, trees);
        childrenOfLevel.clear();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (!isDock[i])
                childrenOfLevel.push_back(std::move(next[i]));
        }
    }
    return !xcb_connection_has_error(connection);
}

void StartDockSearch(const std::string &displayName)
{
    if (g_search || displayName.empty())
        return;
    auto run = std::make_unique<TSearchRun>();
    run->Display = displayName;
    for (char **variable = environ; variable && *variable; ++variable)
        run->Environment.emplace_back(*variable);
    TSearchRun *searched = run.get();
    run->Thread = std::thread([searched] { Search(*searched); });
    g_search = std::move(run);
}

bool TakeDockSearch(const std::string &displayName, TDockSearch &search)
{
    if (!g_search || g_search->Display != displayName)
        return false;
    const std::unique_ptr<TSearchRun> run = std::move(g_search);
    if (run->Thread.joinable())
        run->Thread.join();
    if (!run->Answered)
        return false;
    search = std::move(run->Result);
    return true;
}

#else

bool FindDocksOnConnection(xcb_connection_t *, unsigned long, unsigned long, unsigned long, std::vector<unsigned long> &)
{
    return false;
}

void StartDockSearch(const std::string &) {}

bool TakeDockSearch(const std::string &, TDockSearch &)
{
    return false;
}

#endif
