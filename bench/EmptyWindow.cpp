// The floor: bare Qt widgets, no program code.
//   bench_empty                 an empty maximized window; quits after its first frame.
//   bench_empty --clicks N      a 1024 x 742 window with one push button, clicked N
//                               times, each click timed with a synchronous repaint
//                               of the window. [--samples FILE] keeps every time.
//   bench_empty --faces         the reference for memory: one line in each of the
//                               seven faces the program's screens use (the regular
//                               and bold sans, serif and mono faces it is given, and
//                               the default sans face).
//   --smaps FILE                with either of the last two: keeps a copy of
//                               /proc/self/smaps taken when the loop has ended.
#include "bench/BenchSupport.h"
#include "bench/FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace {

int ClickFloor(int clicks, const char *samplesPath)
{
    QWidget window;
    window.setObjectName(QStringLiteral("EmptyWindow"));
    window.resize(1024, 742);
    auto *button = new QPushButton(QStringLiteral("Button"), &window);
    button->setGeometry(400, 682, 222, 32);
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicked] { ++clicked; });
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_empty: the window was never exposed\n");
        return 1;
    }

    TLatencySamples click("floor_click");
    for (int i = 0; i < clicks; ++i) {
        click.Time([&] {
            QTest::mouseClick(button, Qt::LeftButton);
            window.repaint();
            QCoreApplication::processEvents();
        });
    }
    if (clicked != clicks) {
        std::fprintf(stderr, "bench_empty: %d of %d clicks arrived\n", clicked, clicks);
        return 1;
    }
    click.Print();
    if (samplesPath)
        WriteSamples(samplesPath, {&click});
    return 0;
}

// One line in each face the program's screens show text in.
void AddSevenFaces(QWidget &window)
{
    struct Face
    {
        const char *family;
        bool bold;
    };
    const Face faces[] = {{"Liberation Sans", false}, {"Liberation Sans", true},  {"Liberation Serif", false},
                          {"Liberation Serif", true}, {"Liberation Mono", false}, {"Liberation Mono", true},
                          {"DejaVu Sans", false}};
    int top = 20;
    for (const Face &face : faces) {
        auto *label = new QLabel(QStringLiteral("Часть 1. Пара 1 из 66"), &window);
        QFont font(QString::fromLatin1(face.family));
        font.setPixelSize(16);
        font.setBold(face.bold);
        label->setFont(font);
        label->move(20, top);
        top += 24;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (const char *clicks = ArgumentValue(argc, argv, "--clicks"))
        return ClickFloor(std::atoi(clicks), ArgumentValue(argc, argv, "--samples"));

    QWidget window;
    window.setObjectName(QStringLiteral("EmptyWindow"));
    if (HasArgument(argc, argv, "--faces"))
        AddSevenFaces(window);
    // The program's restored size: where no window manager maximizes the
    // window (a bare Xvfb), both windows still cover the same area.
    window.resize(1014, 739);
    QuitAfterFirstFrame(window.objectName());
    window.showMaximized();
    const int result = application.exec();
    if (const char *path = ArgumentValue(argc, argv, "--smaps"))
        CopySmaps(path);
    return result;
}
