#include "platform/SessionNotes.h"

#include <QtGlobal>
#include <QString>

namespace {

QtMessageHandler g_passOn = nullptr;

// QStandardPaths warns, unasked, when XDG_RUNTIME_DIR is unset or not the
// user's own and falls back to a folder of its own: the programs work the
// same either way.
void PassOnAllButSessionNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    if (g_passOn)
        g_passOn(type, context, message);
}

} // namespace

void QuietSessionNotes()
{
    if (g_passOn)
        return;
    g_passOn = qInstallMessageHandler(PassOnAllButSessionNotes);
}
