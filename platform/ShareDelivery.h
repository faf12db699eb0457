#pragma once

#include "platform/WorkstationSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <thread>

// Delivers the records and answer journals of the local results folder to
// the workstation's folder on a shared results folder: <share>/<workstation>/.
// Plain files, each written as a temporary file there and renamed onto its
// name, so that a reader never sees a part of one. A name on the share is
// taken exclusively, by the same counter rule as in the local folder; a file
// there is replaced only by a later state of the same examination (its bytes
// continue the file's), never by another's. Nothing local is changed.
//
// What waits is found by comparing: every local record and journal whose
// bytes are not yet on the share. No list of its own can get out of step
// with the files: a file saved while the share was away, or by a run that
// was killed, is found at the next attempt, and so is one the share lost.

// How delivery stands after an attempt.
struct TDeliveryState
{
    bool Checked = false;   // an attempt has ended since the start
    bool Answering = true;  // false: the running attempt is past its bound (the share hangs)
    QStringList Waiting;    // the local files not yet on the share, oldest first
    QString Error;          // why the latest attempt stopped; empty when it did not
};

// What one attempt has confirmed on the share: each local file's size and
// time of change when it was found there, so that a later attempt in the
// same run reads only what changed.
using TDeliveredFiles = std::map<QString, std::pair<qint64, QDateTime>>;

// One attempt, on the calling thread: delivers every waiting file, oldest
// examination first, and stops at the first that the share refuses. With
// `onlyCompare` nothing is written: only what waits is found.
TDeliveryState DeliverWaiting(const QString &localFolder, const QString &share, const QString &workstation,
                              TDeliveredFiles &delivered, bool onlyCompare = false);

// The examiner's line for the state: what waits, or that all is delivered.
QString DeliveryLine(const TDeliveryState &state);
// "1 файл", "3 файла", "5 файлов", ...
QString FileCountText(qsizetype count);
// The settings' problems as the program reports them at start, one line each.
QString SettingsProblemsText(const TWorkstationSettings &settings, const QString &settingsPath);
// What `torvel12 --status` prints: the share, what waits, and why. `answered`:
// the comparison ended within its bound.
QString StatusText(const TWorkstationSettings &settings, const QString &settingsPath, const TDeliveryState &state,
                   bool answered);

// Runs the attempts on a thread of its own, so that a share that is slow or
// hangs never holds up the examination: Request only wakes the thread. One
// attempt runs at a time; a request made meanwhile is served by the next.
class TShareDelivery
{
public:
    // One attempt; DeliverWaiting unless a test puts a share of its own in.
    using TAttempt = std::function<TDeliveryState(const QString &localFolder, const QString &share,
                                                  const QString &workstation, TDeliveredFiles &delivered)>;

    TShareDelivery(const QString &localFolder, const QString &share, const QString &workstation,
                   int boundMs = 10000, TAttempt attempt = {});
    // An attempt that only compares (for the status), on the same thread.
    static TAttempt CompareOnly();
    // Leaves an attempt that is still running to itself (the share hangs):
    // the program's end never waits for it.
    ~TShareDelivery();
    TShareDelivery(const TShareDelivery &) = delete;
    TShareDelivery &operator=(const TShareDelivery &) = delete;

    // Asks for an attempt; returns at once.
    void Request();
    // Waits, at most `ms`, until every attempt requested so far has ended;
    // false when the share has not answered in that time.
    bool Wait(int ms);
    TDeliveryState State() const;

private:
    struct TShared;
    std::shared_ptr<TShared> m_shared;
    std::thread m_thread;
};
