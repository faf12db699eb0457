#include "bench/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTimer>

namespace {

class TFirstFrameWatch : public QObject
{
public:
    explicit TFirstFrameWatch(const QString &widgetName)
        : QObject(QCoreApplication::instance())
        , m_widgetName(widgetName)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && watched->objectName() == m_widgetName) {
            m_seen = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    QString m_widgetName;
    bool m_seen = false;
};

} // namespace

void QuitAfterFirstFrame(const QString &widgetName)
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new TFirstFrameWatch(widgetName));
}
