// Screenshots of the examiner's window with groups, for a look by eye:
//   report_group_shots FOLDER OUTDIR
// opens FOLDER, makes the codes ОТД1-* group A and ОТД2-* group B through
// the filter bar, selects a subject, and after each view writes
// OUTDIR/NN-name.png of the whole X screen (xwd | xwdtopnm | pnmtopng).
// Run it on an X server (Xvfb 1024x768 with a window manager).
#include "report/Exports.h"
#include "report/ReportWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdio>

namespace {

void Shot(const QString &out, const QString &name)
{
    QTest::qWait(400);
    const QString path = out + QLatin1Char('/') + name + QStringLiteral(".png");
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                             QStringLiteral("xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > '%1'").arg(path)});
    std::printf("%s\n", qPrintable(path));
}

template <typename T>
T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QLatin1String(name));
    if (!child) {
        std::fprintf(stderr, "no %s\n", name);
        std::exit(1);
    }
    return child;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("report_group_shots FOLDER OUTDIR [NORMS]\n", stderr);
        return 2;
    }
    TReportWindow window(args[1]);
    window.Tell = [](const QString &text) { std::fprintf(stderr, "told: %s\n", qPrintable(text)); };
    window.showMaximized();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const QString out = args[2];

    Child<QToolButton>(&window, "GroupFilterButton")->click();
    auto *pattern = Child<QLineEdit>(&window, "PatternEdit");
    pattern->setText(QStringLiteral("ОТД1-*"));
    Child<QAction>(&window, "GroupAAction")->trigger();
    pattern->setText(QStringLiteral("ОТД2-*"));
    Child<QAction>(&window, "GroupBAction")->trigger();
    pattern->clear();
    auto *groupTabs = Child<QTabWidget>(&window, "GroupTabs");
    groupTabs->setCurrentIndex(0);
    Shot(out, QStringLiteral("01-group-figures"));
    groupTabs->setCurrentIndex(1);
    Shot(out, QStringLiteral("02-group-profile"));
    // A subject of group A over its band (a complete one).
    auto *view = Child<QTableView>(&window, "ExaminationView");
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 2).data().toString() == QStringLiteral("ОТД1-7")) {
            view->selectRow(row);
            break;
        }
    }
    groupTabs->setCurrentIndex(2);
    Shot(out, QStringLiteral("03-subject-over-band"));
    groupTabs->setCurrentIndex(3);
    Shot(out, QStringLiteral("04-two-groups"));
    groupTabs->setCurrentIndex(4);
    Shot(out, QStringLiteral("05-members"));
    window.WriteGroupPdf(out + QStringLiteral("/group.pdf"));
    window.SaveNorms(out + QStringLiteral("/norms.txt"));
    if (window.LoadNorms(args.size() > 3 ? args[3] : out + QStringLiteral("/norms.txt"))) {
        Child<QTabWidget>(&window, "MainTabs")->setCurrentIndex(0);
        auto *detail = Child<QTabWidget>(&window, "DetailTabs");
        detail->setCurrentIndex(detail->count() - 1);
        Shot(out, QStringLiteral("06-subject-norms"));
        if (const TExport *pdf = ExportNamed(QStringLiteral("Pdf")))
            window.Export(*pdf, out + QStringLiteral("/subject.pdf"));
    }
    return 0;
}
