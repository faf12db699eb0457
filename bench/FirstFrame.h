#pragma once

class QObject;
class QString;

// Ends the event loop right after the first frame of a widget has been painted:
// an application-wide event filter waits for the first paint event of the
// widget with the given object name, then a zero timer quits. The timer fires
// once the repaint manager has painted every dirty widget of that window and
// flushed the backing store to the platform window, so the loop ends on the
// first complete frame. Under X11 the timer first makes one round trip to the
// server, so the server has taken the frame. Started by bench_launch, the
// program then tells the launcher the time of its first frame.
void QuitAfterFirstFrame(const QString &widgetName);

// The same, for the first frame in which `ready` holds for a widget that is
// painted: the examiner's window once its list shows rows, say.
void QuitAfterFirstFrameWhen(bool (*ready)(QObject *painted));
