// A whole examination driven through the program's real window code: the
// application object, the main window and the About box as the program makes
// them, the recording OS layer, a clock that moves only when told, and record
// files in a temporary folder. Every step is followed by a synchronous repaint
// of the window, so that the run paints as a subject's would.
//
// Each of the 132 answers is timed twice: the scale click, and the continue
// step (Enter sent to the focused control), each from the input event to the
// window repainted: the handlers, Form1->repaint() and the posted events the
// step left behind. The form is covered by its opaque panels, so its repaint
// paints every region the step made dirty, and nothing else, and flushes the
// backing store: what the event loop does after the step. Each time is also
// split into its input half (the event, the handlers, and the repaints Qt
// itself does synchronously, such as a pressed button's) and its repaint half.
//
//   bench_exam [--samples FILE] [--smaps FILE] [--no-store] [--share]
// --samples keeps every time; --smaps keeps a copy of /proc/self/smaps taken on
// the end screen, before the window is closed, to see where the memory is;
// --no-store runs without the record files; --share also delivers each save
// to a shared folder (a temporary one), as a workstation of a testing room does.
//
// The record store's fsync calls are timed here too: the time the disk takes
// to make a part's record durable is reported apart from the step
// ("continue_step.sync"), and so is each step without it.
#include "bench/BenchSupport.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/KeyInput.h"

#include "platform/os/RecordingOs.h"
#include "platform/RecordStore.h"
#include "platform/ShareDelivery.h"
#include "platform/RegionalSettings.h"
#include "platform/toolkit/FontConfiguration.h"
#include "survey/SurveyTexts.h"
#include "window/About.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"
#include "window/TORVEL12FmUnit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::int64_t g_syncNs = 0; // time spent in fsync since the last reset

// A key press and release, sent where the system sends keys: the focused control.
void PressKey(Qt::Key key)
{
    ::PressKey(AboutBox, Form1, key);
}

// What the subject sees after a step: everything painted, nothing left pending.
void Repaint()
{
    Form1->repaint();
    QCoreApplication::processEvents();
}

int Fail(const char *what)
{
    std::fprintf(stderr, "bench_exam: %s\n", what);
    return 1;
}

} // namespace

// Takes the place of the C library's fsync for everything linked into this
// program (the record store included), timing each call.
extern "C" int fsync(int fd)
{
    QElapsedTimer timer;
    timer.start();
    const auto result = static_cast<int>(syscall(SYS_fsync, fd));
    g_syncNs += timer.nsecsElapsed();
    return result;
}

int main(int argc, char *argv[])
{
    UseOwnFontConfiguration(); // as the program does
    TApplication application(argc, argv);
    application.SetTitle(Q(SurveyText::ApplicationTitle));

    QTemporaryDir folder;
    if (!folder.isValid())
        return Fail("no temporary folder for the records");
    TRecordingOs os;
    // Ten o'clock on a fixed day; moves only when advanced.
    TDrivenClock clock;
    clock.Time = 10.0 / 24.0;
    TRecordStore store(folder.path());
    // --no-store keeps no records, to see what writing them costs.
    const bool keepRecords = !HasArgument(argc, argv, "--no-store");
    UsePlatform({&os, &clock, &ReadRegionalSettings, keepRecords ? &store : nullptr});
    FormatSettings = ReadRegionalSettings();
    QTemporaryDir share;
    std::unique_ptr<TShareDelivery> delivery;
    if (HasArgument(argc, argv, "--share")) {
        delivery = std::make_unique<TShareDelivery>(folder.path(), share.path(), QStringLiteral("R101"));
        store.Saved = [&delivery] { delivery->Request(); };
    }

    Form1 = new TForm1;
    AboutBox = new TAboutBox(Form1);
    AboutBox->OnConfirmed = [form = Form1] { form->AboutBoxConfirmed(); };
    // The size the window has when maximized on a 1024 x 768 desktop.
    Form1->resize(1024, 742);
    Form1->show();
    QApplication::setActiveWindow(Form1);
    if (!QTest::qWaitForWindowExposed(Form1))
        return Fail("the window was never exposed");
    Repaint();

    // Registration: About from the system menu, OK, code, name, Enter.
    os.ChooseSystemCommand(Form1->Handle(), cmAbout);
    QCoreApplication::processEvents();
    QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
    Repaint();
    TypeText(Form1->EditUser, QStringLiteral("K-17"));
    Repaint();
    TypeText(Form1->EditPassword, QStringLiteral("Иванова А.Б."));
    Repaint();
    PressKey(Qt::Key_Return);
    Repaint();
    if (Form1->ScreenMode() != smSurvey)
        return Fail("registration did not start the survey");

    // Each step whole, and its two halves: the input with its handlers, and the repaint.
    TLatencySamples scaleClick("scale_click"), scaleInput("scale_click.input"), scalePaint("scale_click.paint");
    TLatencySamples continueStep("continue_step"), continueInput("continue_step.input"),
        continuePaint("continue_step.paint");
    TLatencySamples continueRegular("continue_step.regular"), continuePartEnd("continue_step.part_end");
    TLatencySamples continueSync("continue_step.sync"), continueWithoutSync("continue_step.without_sync");
    const auto timeStep = [](TLatencySamples &whole, TLatencySamples &input, TLatencySamples &paint,
                             const auto &deliver) {
        QElapsedTimer timer;
        timer.start();
        deliver();
        const std::int64_t delivered = timer.nsecsElapsed();
        Repaint();
        const std::int64_t done = timer.nsecsElapsed();
        whole.Add(done);
        input.Add(delivered);
        paint.Add(done - delivered);
    };
    for (int k = 1; k <= 132; ++k) {
        TSpeedButton *button = ScaleButtons[static_cast<std::size_t>((k - 1) % 9)];
        timeStep(scaleClick, scaleInput, scalePaint, [&] { QTest::mouseClick(button, Qt::LeftButton); });
        clock.AdvanceSeconds(3);
        g_syncNs = 0;
        timeStep(continueStep, continueInput, continuePaint,
                 [] { PressKey(Qt::Key_Return); });
        const std::int64_t step = continueStep.Samples().back();
        // The last pair of each part also writes the record and changes the screen.
        if (k % 66 == 0) {
            continuePartEnd.Add(step);
            continueSync.Add(g_syncNs);
        } else {
            continueRegular.Add(step);
        }
        continueWithoutSync.Add(step - g_syncNs);
    }
    if (Form1->ScreenMode() != smFinished)
        return Fail("the examination did not reach the end screen");
    if ((keepRecords && !store.LastSaveSucceeded()) || !ResultsRecord || ResultsRecord->Count() != 35)
        return Fail("the record of both parts was not saved");
    if (delivery && (!delivery->Wait(10000) || !delivery->State().Waiting.isEmpty()))
        return Fail("the record was not delivered to the share");

    if (const char *path = ArgumentValue(argc, argv, "--smaps"))
        CopySmaps(path);

    Form1->Close();
    QCoreApplication::processEvents();
    delete Form1; // the About box goes with it
    AboutBox = nullptr;
    Form1 = nullptr;

    const std::vector<const TLatencySamples *> all{&scaleClick,      &scaleInput,     &scalePaint,
                                                   &continueStep,    &continueInput,  &continuePaint,
                                                   &continueRegular, &continuePartEnd, &continueSync,
                                                   &continueWithoutSync};
    for (const TLatencySamples *samples : all)
        samples->Print();
    if (const char *path = ArgumentValue(argc, argv, "--samples"))
        WriteSamples(path, all);
    return 0;
}
