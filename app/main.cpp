// The program's entry: the application, the main window, the About box, the loop.
#include "platform/LeftoverRecords.h"
#include "platform/os/DisplayChoice.h"
#include "platform/os/OsChoice.h"
#include "platform/RecordStore.h"
#include "platform/RegionalSettings.h"
#include "platform/SessionNotes.h"
#include "platform/SystemClock.h"
#include "platform/TerminationSignals.h"
#include "platform/Ticks.h"
#include "platform/toolkit/FontConfiguration.h"
#include "survey/SurveyTexts.h"
#include "window/About.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"
#include "window/TORVEL12FmUnit.h"

#include <cstdio>
#include <string>

int main(int argc, char *argv[])
{
    QuietSessionNotes();
    // Without a display no window can be made: one plain line, not the
    // toolkit's abort.
    if (const std::string problem = ChooseWindowPlatform(argc, argv); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // Before the application object: the first font used would load the system's configuration.
    UseOwnFontConfiguration();
    TApplication application(argc, argv);
    application.SetTitle(Q(SurveyText::ApplicationTitle));

    const std::unique_ptr<TOsServices> os = CreateOsServices();
    TSystemClock clock;
    TSteadyTicks ticks;
    TRecordStore store;
    // What a run that died in the middle of a save left becomes a record
    // again, before this run writes anything.
    for (const QString &line : RecoverLeftoverRecords(store.Folder()))
        std::fprintf(stderr, "torvel12: %s\n", line.toLocal8Bit().constData());
    UsePlatform({os.get(), &clock, &ReadRegionalSettings, &store, &ticks});
    FormatSettings = ReadRegionalSettings();

    Form1 = new TForm1;
    AboutBox = new TAboutBox(Form1);
    AboutBox->OnConfirmed = [form = Form1] { form->AboutBoxConfirmed(); };
    Form1->showMaximized();
    // Asked to stop from outside: close the window as its close box would.
    CloseOnTerminationSignals([] {
        if (Form1)
            Form1->close();
    });
    application.exec();

    delete Form1; // the About box goes with it
    AboutBox = nullptr;
    Form1 = nullptr;
    return 0;
}
