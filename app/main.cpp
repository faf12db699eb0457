// The program's entry: the application, the main window, the About box, the loop.
#include "platform/LeftoverRecords.h"
#include "platform/os/DisplayChoice.h"
#include "platform/os/OsChoice.h"
#include "platform/RecordStore.h"
#include "platform/RegionalSettings.h"
#include "platform/SessionNotes.h"
#include "platform/ShareDelivery.h"
#include "platform/SystemClock.h"
#include "platform/TerminationSignals.h"
#include "platform/Ticks.h"
#include "platform/WorkstationSettings.h"
#include "platform/toolkit/FontConfiguration.h"
#include "survey/SurveyTexts.h"
#include "window/About.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"
#include "window/TORVEL12FmUnit.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// How long the status waits for the share, and the close for the last
// delivery, before leaving the share to itself.
constexpr int StatusBoundMs = 10000;
constexpr int CloseBoundMs = 5000;

void Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// `torvel12 --status`: what waits to be delivered to the shared folder, and
// nothing else; no window. 0 when nothing waits.
int PrintDeliveryStatus(const TWorkstationSettings &settings)
{
    TDeliveryState state;
    bool answered = true;
    if (settings.Delivers()) {
        TShareDelivery delivery(TRecordStore::DefaultFolder(), settings.Share, settings.Workstation, StatusBoundMs,
                                TShareDelivery::CompareOnly());
        delivery.Request();
        answered = delivery.Wait(StatusBoundMs);
        state = delivery.State();
    }
    Print(stdout, StatusText(settings, SystemSettingsPath(), state, answered));
    return settings.Problems.isEmpty() && answered && state.Waiting.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QuietSessionNotes();
    // The administrator's settings of the workstation, read once.
    const TWorkstationSettings workstation = ReadWorkstationSettings();
    if (argc == 2 && std::strcmp(argv[1], "--status") == 0)
        return PrintDeliveryStatus(workstation);
    // Without a display no window can be made: one plain line, not the
    // toolkit's abort.
    if (const std::string problem = ChooseWindowPlatform(argc, argv); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // The desktop's docks looked for (and the taskbar guard started) while the toolkit starts.
    PrepareOsServices();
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
    // Each record and journal saved here also goes to the shared results
    // folder, when one is set: what earlier runs left waiting first.
    Print(stderr, SettingsProblemsText(workstation, SystemSettingsPath()));
    std::unique_ptr<TShareDelivery> delivery;
    if (workstation.Delivers()) {
        delivery = std::make_unique<TShareDelivery>(store.Folder(), workstation.Share, workstation.Workstation);
        delivery->Request();
        store.Saved = [share = delivery.get()] { share->Request(); };
    }
    std::function<QString()> deliveryLine;
    if (delivery)
        deliveryLine = [share = delivery.get()] { return DeliveryLine(share->State()); };
    else if (!workstation.Problems.isEmpty())
        deliveryLine = [] { return QStringLiteral("Настройки общей папки неверны: результаты только на этом компьютере"); };
    TPlatform platform{os.get(), &clock, &ReadRegionalSettings, &store, &ticks};
    platform.DeliveryLine = deliveryLine;
    UsePlatform(platform);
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
    // The close has synced the journal: its last lines go too, within a bound.
    if (delivery) {
        store.Saved = nullptr;
        delivery->Request();
        delivery->Wait(CloseBoundMs);
    }

    delete Form1; // the About box goes with it
    AboutBox = nullptr;
    Form1 = nullptr;
    return 0;
}
