// Linked beside the examiner's tool's own window entry (app/report_draw_main.cpp,
// unchanged). When the application object is made:
//
// - by default, arms the quit after the first frame in which the window's
//   list shows rows, or, on a folder without any, the first frame after its
//   load has ended (FirstFrame.cpp): bench_launch times it from exec;
// - with TORVEL_BENCH_LOADING=1, stays until the load has ended, then prints
//   one line, in nanoseconds from the application's start:
//       first_rows_ns loaded_ns longest_stall_ns p99_stall_ns ticks longest_stall_at_ns
//   the first frame with rows, the end of the load, and the event loop's
//   stalls while it loaded: a 1 ms timer's gaps between its ticks, less the
//   1 ms. Meanwhile the list is scrolled down by a page every 50 ms and its
//   top row chosen, as an examiner would; TORVEL_BENCH_SORT_COLUMN=N sorts it
//   by column N as soon as the first rows show, so that the rows read after
//   are sorted in by that column.
#include "bench/FirstFrame.h"
#include "report/ReportWindow.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

TReportWindow *WindowOf(QObject *painted)
{
    auto *widget = qobject_cast<QWidget *>(painted);
    return widget ? qobject_cast<TReportWindow *>(widget->window()) : nullptr;
}

QTableView *ListOf(TReportWindow *window)
{
    return window->findChild<QTableView *>(QStringLiteral("ExaminationView"));
}

bool ListReady(QObject *painted)
{
    TReportWindow *window = WindowOf(painted);
    if (!window)
        return false;
    const QTableView *list = ListOf(window);
    return list && (list->model()->rowCount() > 0 || !window->Loading());
}

class TLoadingProbe : public QObject
{
public:
    TLoadingProbe()
        : QObject(QCoreApplication::instance())
    {
        m_clock.start();
        if (const char *column = std::getenv("TORVEL_BENCH_SORT_COLUMN"))
            m_sortColumn = std::atoi(column);
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_lastTick >= 0) {
                m_gaps.push_back(std::max<qint64>(0, now - m_lastTick - 1000000));
                if (m_gaps.back() > m_longest) {
                    m_longest = m_gaps.back();
                    m_longestAt = m_lastTick;
                }
            }
            m_lastTick = now;
        });
        m_examiner.setInterval(50);
        connect(&m_examiner, &QTimer::timeout, this, [this] { ActAsExaminer(); });
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_firstRows >= 0)
            return false;
        TReportWindow *window = WindowOf(watched);
        if (!window)
            return false;
        if (!m_window) {
            m_window = window;
            connect(window, &TReportWindow::Loaded, this, [this] { Finish(); });
            m_tick.start();
            m_examiner.start();
        }
        if (!m_firstRowsSeen && ListOf(window)->model()->rowCount() > 0) {
            m_firstRowsSeen = true;
            // Once the frame is painted and flushed.
            QTimer::singleShot(0, this, [this] {
                m_firstRows = m_clock.nsecsElapsed();
                if (m_sortColumn >= 0)
                    ListOf(m_window)->sortByColumn(m_sortColumn, Qt::AscendingOrder);
            });
        }
        return false;
    }

private:
    void ActAsExaminer()
    {
        QTableView *list = ListOf(m_window);
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        if (top.isValid())
            list->selectRow(top.row());
    }

    void Finish()
    {
        const qint64 loaded = m_clock.nsecsElapsed();
        m_tick.stop();
        m_examiner.stop();
        std::vector<qint64> gaps = m_gaps;
        std::sort(gaps.begin(), gaps.end());
        const qint64 longest = gaps.empty() ? 0 : gaps.back();
        const qint64 p99 = gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
        std::printf("%lld %lld %lld %lld %zu %lld\n", static_cast<long long>(m_firstRows), static_cast<long long>(loaded),
                    static_cast<long long>(longest), static_cast<long long>(p99), gaps.size(),
                    static_cast<long long>(m_longestAt));
        std::fflush(stdout);
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    QTimer m_examiner;
    TReportWindow *m_window = nullptr;
    qint64 m_firstRows = -1;
    bool m_firstRowsSeen = false;
    qint64 m_lastTick = -1;
    qint64 m_longest = -1;
    qint64 m_longestAt = -1; // when the longest stall began
    int m_sortColumn = -1;
    std::vector<qint64> m_gaps;
};

void ArmReportWindowWatch()
{
    if (qEnvironmentVariableIntValue("TORVEL_BENCH_LOADING") == 1)
        new TLoadingProbe;
    else
        QuitAfterFirstFrameWhen(ListReady);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ArmReportWindowWatch)
