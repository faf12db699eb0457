// The examiner's tool: the window on a results folder, or a command-line
// export that needs no display.
#include "platform/RecordStore.h"
#include "platform/QtTranslations.h"
#include "platform/SessionNotes.h"
#include "platform/StandardStreams.h"
#include "report/Arguments.h"
#include "report/CommandLine.h"
#include "report/Exports.h"
#include "report/ReportFonts.h"
#include "report/ReportWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

// On Windows argv is in the ANSI code page, which may lack the path's
// letters: the arguments are taken from the wide command line.
QStringList Arguments(int argc, char *argv[])
{
    QStringList arguments;
#if defined(_WIN32)
    int count = 0;
    if (wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        ::LocalFree(wide);
        return arguments;
    }
#endif
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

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
    HoldClosedStandardStreams(); // before Qt opens anything
#if defined(_WIN32)
    // The exports' bytes as they are: no CR put before each LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
    QuietSessionNotes();
    QCoreApplication::setApplicationName(QStringLiteral("torvel12-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVEL_VERSION));
    const TParsedArguments parsed = Arguments(argc, argv).isEmpty() ? TParsedArguments{TReportOptions{}, {}}
                                                                     : ParseReportArguments(Arguments(argc, argv));
    if (!parsed.Options) {
        PrintReportError(parsed.Error + QStringLiteral("\nподробнее: torvel12-report --help"));
        return ExitUsage;
    }
    const TReportOptions &options = *parsed.Options;

    if (options.Command == TReportCommand::Text || (options.Export && options.Export->DrawsNothing)
        || options.Command == TReportCommand::Help || options.Command == TReportCommand::Version) {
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
