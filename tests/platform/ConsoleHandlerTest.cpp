// The console control handler: when it returns, the close it asked for has
// run on the event loop's thread (after a console close the system ends the
// process as soon as the handler returns); asked again, it leaves the end to
// the system.
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

TEST(ConsoleHandler, ReturnsOnlyOnceTheCloseHasRunOnTheLoop)
{
    std::atomic<bool> closed{false};
    std::atomic<bool> onLoopThread{false};
    const std::thread::id loopThread = std::this_thread::get_id();
    CloseOnTerminationSignals([&] {
        // A close that takes a while, as closing the window does.
        QThread::msleep(300);
        onLoopThread = std::this_thread::get_id() == loopThread;
        closed = true;
        QCoreApplication::quit();
    });

    std::atomic<int> firstResult{-1};
    std::atomic<bool> closedWhenReturned{false};
    std::atomic<int> secondResult{-1};
    std::thread console([&] {
        // As the system does: on a thread of its own.
        firstResult = ConsoleHandler(CTRL_CLOSE_EVENT);
        closedWhenReturned = closed.load();
        secondResult = ConsoleHandler(CTRL_C_EVENT);
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // never stuck
    const int exitCode = QCoreApplication::exec();
    console.join();

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(onLoopThread);
    EXPECT_EQ(firstResult, TRUE);
    EXPECT_TRUE(closedWhenReturned) << "the handler returned before the close ran";
    EXPECT_EQ(secondResult, FALSE);
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
