/*
 * Start-up steps shared by both report programs: the process is made ready, the command line
 * becomes options, and the command is sorted by whether it draws. StartReportProcess has to run
 * first, since ReportOptions may already print an error. None of this needs an application object,
 * so main can pick the kind to create from the options.
 */
#include "app/ReportStart.h"

#include "platform/SessionNotes.h"
#include "platform/StandardStreams.h"
#include "report/CommandLine.h"
#include "report/Exports.h"

#include <QCoreApplication>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#endif

void StartReportProcess()
{
    HoldClosedStandardStreams(); // before Qt opens anything
#if defined(_WIN32)
    ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
    QuietSessionNotes();
    QCoreApplication::setApplicationName(QStringLiteral("torvel12-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVEL_VERSION));
}

QStringList ReportArguments(int argc, char *argv[])
{
    QStringList arguments;
#if defined(_WIN32)
    int count = 0;
    // The wide line is split afresh and argv stays unread; only when the split fails does control
    // fall through to the argv loop below.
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

bool DrawsNothing(const TReportOptions &options)
{
    switch (options.Command) {
    case TReportCommand::Help:
    case TReportCommand::Version:
    case TReportCommand::Text:
    case TReportCommand::Group:
        return true;
    case TReportCommand::Export:
        // With no Export set the answer is false, so the command is treated as one that draws.
        return options.Export && options.Export->DrawsNothing;
    case TReportCommand::Window:
        break;
    }
    return false;
}

std::optional<TReportOptions> ReportOptions(int argc, char *argv[])
{
    const QStringList arguments = ReportArguments(argc, argv);
    // An empty command line skips the parser and takes the default options with no error.
    const TParsedArguments parsed =
        arguments.isEmpty() ? TParsedArguments{TReportOptions{}, {}} : ParseReportArguments(arguments);
    if (!parsed.Options)
        PrintReportError(parsed.Error + QStringLiteral("\nподробнее: torvel12-report --help"));
    return parsed.Options;
}
