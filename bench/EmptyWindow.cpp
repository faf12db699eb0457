// The floor: bare Qt widgets, no program code.
//   bench_empty                 an empty maximized window; quits after its first frame.
//   bench_empty --clicks N      a 1024 x 742 window with one push button, clicked N
//                               times, each click timed with a synchronous repaint
//                               of the window. [--samples FILE] keeps every time.
//   bench_empty --text          a reference, not a floor: the same window with one
//                               line of Russian text on it, which brings in what any
//                               window with text needs (fontconfig, one font, shaping).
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (const char *clicks = ArgumentValue(argc, argv, "--clicks"))
        return ClickFloor(std::atoi(clicks), ArgumentValue(argc, argv, "--samples"));

    QWidget window;
    window.setObjectName(QStringLiteral("EmptyWindow"));
    if (HasArgument(argc, argv, "--text")) {
        auto *label = new QLabel(QStringLiteral("Часть 1. Пара 1 из 66"), &window);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        label->setFont(font);
        label->move(20, 20);
    }
    QuitAfterFirstFrame(window.objectName());
    window.showMaximized();
    const int result = application.exec();
    if (const char *path = ArgumentValue(argc, argv, "--smaps"))
        CopySmaps(path);
    return result;
}
