/*
 * Checks the system menu in three stages: the model as plain data, the popup built from it, and
 * the effect of standard commands on a real window. Summary flattens a model into one line, so an
 * insertion can be judged by the whole resulting order. Popup only has its answer checked here;
 * acting on a command is tested separately through ApplyStandardSystemCommand, which takes a
 * window and needs no menu.
 */
#include "platform/os/SystemMenu.h"
#include "tests/support/CloseCounter.h"
#include "tests/support/PopupChooser.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {
using namespace Os;

// The menu in short: standard items by letter, others as "id:text", "-" for separators.
QString Summary(const TSystemMenuModel &menu)
{
    QStringList parts;
    for (const TSystemMenuModel::Item &item : menu.Items()) {
        // Tested before the command, so a separator inserted with an identifier such as 1025 still
        // prints as a bare dash.
        if (item.Separator) {
            parts << QStringLiteral("-");
            continue;
        }
        switch (item.Command) {
        case SC_RESTORE: parts << QStringLiteral("R"); break;
        case SC_MOVE: parts << QStringLiteral("M"); break;
        case SC_SIZE: parts << QStringLiteral("S"); break;
        case SC_MINIMIZE: parts << QStringLiteral("N"); break;
        case SC_MAXIMIZE: parts << QStringLiteral("X"); break;
        case SC_CLOSE: parts << QStringLiteral("C"); break;
        default: parts << QString::number(item.Command) + QLatin1Char(':') + item.Text;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// The arguments of one Insert call, in order. A case may list several, applied in turn to the same
// menu, so a later one can refer to an item added earlier.
struct TInsert
{
    UINT Position;
    UINT Flags;
    UINT_PTR Id;
    const char *Text;
};

TEST(SystemMenuModel, StartsWithTheUsualItems)
{
    const TSystemMenuModel menu;
    EXPECT_EQ(Summary(menu), "R M S N X - C");
    QStringList texts;
    for (const auto &item : menu.Items())
        texts << item.Text;
    // The separator has empty text but still takes a place in the list. The tab in the last item
    // divides the caption from its shortcut.
    EXPECT_EQ(texts, (QStringList{"Восстановить", "Переместить", "Размер", "Свернуть",
                                  "Развернуть", "", "Закрыть\tAlt+F4"}));
}

TEST(SystemMenuModel, InsertPlacesItemsAsInsertMenuDoes)
{
    // MF_STRING is zero, so without MF_BYPOSITION the first number is a command to look for, and
    // one that is not found appends. Positions count from zero and include the separator: R is 0,
    // the dash 5 and C 6, so 6 inserts before C, while 7, the count, appends. 0xFFFF appends
    // either way, being neither a command in the menu nor a position within it.
    const struct
    {
        const char *Name;
        std::vector<TInsert> Inserts;
        const char *Expected;
    } cases[] = {
        {"the program's separator by command, then its item by position",
         {{0xFFFF, MF_SEPARATOR, 1025, ""}, {0xFFFF, MF_BYPOSITION, 1025, "О программе"}},
         "R M S N X - C - 1025:О программе"},
        {"by command: before the item with that command", {{SC_CLOSE, MF_STRING, 7, "A"}},
         "R M S N X - 7:A C"},
        {"by command: a separator is no item to insert before", {{0, MF_STRING, 7, "A"}},
         "R M S N X - C 7:A"},
        {"by command: finds an item inserted before", {{0xFFFF, MF_BYPOSITION, 7, "A"},
                                                       {7, MF_STRING, 8, "B"}},
         "R M S N X - C 8:B 7:A"},
        {"a separator before a command", {{SC_MINIMIZE, MF_SEPARATOR, 9, ""}},
         "R M S - N X - C"},
        {"by position: first", {{0, MF_BYPOSITION, 7, "A"}}, "7:A R M S N X - C"},
        {"by position: before the last", {{6, MF_BYPOSITION, 7, "A"}}, "R M S N X - 7:A C"},
        {"by position: the count appends", {{7, MF_BYPOSITION, 7, "A"}}, "R M S N X - C 7:A"},
    };
    for (const auto &c : cases) {
        // A fresh menu for each case, since the expected lines start from the seven standard
        // items.
        TSystemMenuModel menu;
        for (const TInsert &insert : c.Inserts)
            EXPECT_TRUE(menu.Insert(insert.Position, insert.Flags, insert.Id, insert.Text));
        EXPECT_EQ(Summary(menu), QString::fromUtf8(c.Expected)) << c.Name;
    }
}

TEST(SystemMenuModel, PopupAnswersTheChosenCommandWithItemsByWindowState)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    TSystemMenuModel menu;
    menu.Insert(0xFFFF, MF_SEPARATOR, 1025, "");
    menu.Insert(0xFFFF, MF_BYPOSITION, 1025, "О программе");

    {
        // The chooser must exist before Popup is called, and its lists are read afterwards; the
        // braces end it before the next one takes over.
        TPopupChooser user(1025);
        EXPECT_EQ(menu.Popup(&window, window.mapToGlobal(QPoint(10, 10))), 1025u);
        EXPECT_EQ(user.Items, (QStringList{"Восстановить", "Переместить", "Размер", "Свернуть",
                                           "Развернуть", "-", "Закрыть\tAlt+F4", "-",
                                           "О программе"}));
        // In a normal window there is nothing to restore. Size is disabled here and when
        // maximized, which agrees with the fixed frame in the command test below.
        EXPECT_EQ(user.Disabled, (QStringList{"Восстановить", "Размер"}));
    }

    window.showMaximized();
    {
        TPopupChooser user(SC_RESTORE);
        EXPECT_EQ(menu.Popup(&window, window.mapToGlobal(QPoint(10, 10))), SC_RESTORE);
        // Maximized, the window can be restored but neither moved nor maximized again, so Restore
        // changes places with Move and Maximize.
        EXPECT_EQ(user.Disabled, (QStringList{"Переместить", "Размер", "Развернуть"}));
    }
    {
        TPopupChooser user(0); // dismissed
        // Zero stands for no choice, so it cannot serve as the command of a menu item.
        EXPECT_EQ(menu.Popup(&window, window.mapToGlobal(QPoint(10, 10))), 0u);
    }
}

TEST(SystemMenuModel, StandardCommandsActOnTheWindow)
{
    enum TExpect { Normal, Maximized, Minimized, Closed };
    const struct
    {
        const char *Name;
        bool StartMaximized;
        // Windows keeps the low four bits of a system command for itself, so 0xF062 has to act as
        // SC_CLOSE, 0xF060. The About case starts maximized so that an unwanted restore would be
        // noticed.
        UINT Command;
        TExpect Expected;
    } cases[] = {
        {"maximize", false, SC_MAXIMIZE, Maximized},
        {"minimize", false, SC_MINIMIZE, Minimized},
        {"restore", true, SC_RESTORE, Normal},
        {"close", false, SC_CLOSE, Closed},
        {"close with the low bits set (Alt+F4, caption double click)", false, SC_CLOSE | 0x2,
         Closed},
        {"size: the frame is fixed", false, SC_SIZE, Normal},
        {"the About command is none of these", true, 1025, Maximized},
        {"an unknown command", false, 0x1234, Normal},
    };
    for (const auto &c : cases) {
        TCloseCounter window;
        window.resize(300, 200);
        if (c.StartMaximized)
            window.showMaximized();
        else
            window.show();
        // The window must be on screen before its state is changed; a failure here ends the whole
        // test, not just this case.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.Name;
        ApplyStandardSystemCommand(&window, c.Command);
        // Lets pending events from the command be handled before the state is read.
        QCoreApplication::processEvents();
        // Compares the exact count, so a command that closed the window twice would fail too.
        EXPECT_EQ(window.Closes, c.Expected == Closed ? 1 : 0) << c.Name;
        // Qt counts a minimized window as visible, so only the closed one is expected to be
        // hidden.
        EXPECT_EQ(window.isVisible(), c.Expected != Closed) << c.Name;
        EXPECT_EQ(window.isMaximized(), c.Expected == Maximized) << c.Name;
        EXPECT_EQ(window.isMinimized(), c.Expected == Minimized) << c.Name;
    }
    ApplyStandardSystemCommand(nullptr, SC_CLOSE); // no window: nothing
}
} // namespace
