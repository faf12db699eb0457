// The examiner's tool: a command-line export that draws nothing, run here
// with Qt Core alone; the window, the PDF reports and the charts are run by
// the drawing program (torvel12-report-draw), which takes this process's
// place, so that these commands start without loading Qt Gui, the fonts or
// the display's libraries.
#include "app/ReportStart.h"
#include "platform/ProgramInPlace.h"
#include "platform/QtTranslations.h"
#include "report/Arguments.h"
#include "report/CommandLine.h"
#include "report/MemoryAtExit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

#if defined(_WIN32)
constexpr char DrawingProgram[] = "torvel12-report-draw.exe";
#else
constexpr char DrawingProgram[] = "torvel12-report-draw";
#endif

// The drawing program: beside this one (the build tree, Windows) or, installed,
// in the package's own folder found from this program's (bin/../libexec/torvel12).
// Found from the program's own folder only, never from the current folder or PATH.
int RunDrawingProgram(char *argv[])
{
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QStringList candidates{folder + QLatin1String(DrawingProgram)};
#if defined(TORVEL_REPORT_DRAW_FROM_BINDIR)
    candidates << QDir::cleanPath(folder + QLatin1String(TORVEL_REPORT_DRAW_FROM_BINDIR "/") + QLatin1String(DrawingProgram));
#endif
    QString path = candidates.front();
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    QString reason = QStringLiteral("нет такого файла");
    if (QFileInfo::exists(path)) {
        const int status = RunProgramInPlace(path, argv, reason);
        if (status >= 0)
            return status;
    }
    PrintReportError(QStringLiteral("не удалось запустить программу рисования «%1» (%2): окно, отчёты PDF и графики "
                                    "недоступны; текст, CSV и другие выгрузки без рисунков работают без неё")
                         .arg(QDir::toNativeSeparators(path), reason));
    return ExitRefused;
}

} // namespace

int main(int argc, char *argv[])
{
    StartReportProcess();
    const std::optional<TReportOptions> parsed = ReportOptions(argc, argv);
    if (!parsed)
        return ExitUsage;
    const TReportOptions &options = *parsed;
    // The arguments as given, for the drawing program: Qt may take its own
    // out of argv.
    std::vector<char *> given(argv, argv + argc + 1);
    QCoreApplication application(argc, argv);
    if (!DrawsNothing(options))
        return RunDrawingProgram(given.data());
    InstallRussianQtTranslations(application);
    // The examinations read are left to the end of the process, not freed one by one.
    KeepMemoryAtExit(true);
    return RunReportCommand(options);
}
