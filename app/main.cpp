// The program's entry: the application, the main window, the About box, the loop.
#include "About.h"
#include "platform/FontConfiguration.h"
#include "RecordStore.h"
#include "RegionalSettings.h"
#include "SurveyTexts.h"
#include "SystemClock.h"
#include "TerminationSignals.h"
#include "TORVEL12FmUnit.h"

int main(int argc, char *argv[])
{
    // Before the application object: the first font used would load the system's configuration.
    UseOwnFontConfiguration();
    TApplication application(argc, argv);
    application.SetTitle(QString::fromUtf8(SurveyText::ApplicationTitle.data()));

    const std::unique_ptr<TOsServices> os = CreateOsServices();
    TSystemClock clock;
    TRecordStore store;
    UsePlatform({os.get(), &clock, &ReadRegionalSettings, &store});
    FormatSettings = ReadRegionalSettings();

    Form1 = new TForm1;
    AboutBox = new TAboutBox(Form1);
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
