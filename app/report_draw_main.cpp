// The examiner's tool's drawing program: the window on a results folder, the
// PDF reports and the charts. torvel12-report runs it in its own place for
// those commands (it draws nothing itself); it runs every other command too,
// as torvel12-report does.
#include "app/ReportStart.h"
#include "platform/QtTranslations.h"
#include "platform/RecordStore.h"
#include "report/Arguments.h"
#include "report/CommandLine.h"
#include "report/DrawingExports.h"
#include "report/Exports.h"
#include "report/ReportFonts.h"
#include "report/ReportWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

namespace {

bool HaveDisplay()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    StartReportProcess();
    UseDrawingExports();
    const std::optional<TReportOptions> parsed = ReportOptions(argc, argv);
    if (!parsed)
        return ExitUsage;
    const TReportOptions &options = *parsed;

    if (DrawsNothing(options)) {
        // Texts and the CSV files draw nothing: no font system is set up for them.
        QCoreApplication application(argc, argv);
        InstallRussianQtTranslations(application);
        return RunReportCommand(options);
    }
    if (options.Command != TReportCommand::Window) {
        // Exports and the PDF draw without a screen. Windows always has one,
        // and its own platform shows no window unasked and has the system's
        // faces: the installation brings no other platform.
#if !defined(_WIN32)
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        QGuiApplication application(argc, argv);
        InstallReportFonts();
        InstallRussianQtTranslations(application);
        return RunReportCommand(options);
    }

    if (!HaveDisplay()) {
        PrintReportError(QStringLiteral("нет дисплея, окно не открыть; выгрузки работают и без него (--help)"));
        return ExitUsage;
    }
    QApplication application(argc, argv);
    InstallReportFonts();
    // Qt's own dialogs (file dialogs, the replace question) in Russian too.
    InstallRussianQtTranslations(application);
    TReportWindow window(options.Paths.isEmpty() ? QStringList{TRecordStore::DefaultFolder()} : options.Paths);
    if (options.AnyThresholdGiven())
        window.SetThresholds(GivenThresholdsOver(options, window.Thresholds()));
    window.show();
    return QApplication::exec();
}
