// The About box's line on the shared results folder: there only while the
// platform gives one, under OK, the box grown to hold it whole.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include "window/ProgramSeams.h"

#include <QFontMetrics>
#include <QLabel>

// Opens the About box of a program run and checks how one optional line of text changes its
// layout. The init slot installs a platform whose DeliveryLine callback returns m_line, so a test
// sets that member, calls Reopen and then inspects the label that Line finds. The callback reads
// the member when it is called, which lets one run go through several texts and back to none.
class TestDeliveryLine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_line.clear();
        m_run = std::make_unique<TProgramRun>();
        // Copied after the run is built and changed in one member, so the rest of the platform in
        // force stays.
        TPlatform platform = CurrentPlatform();
        platform.DeliveryLine = [this] { return m_line; };
        UsePlatform(platform);
    }
    void cleanup() { m_run.reset(); }

    void noLineKeepsTheBoxAsItIs();
    void theLineShowsUnderOkAndFollowsTheStateEachTimeTheBoxOpens();

private:
    void Reopen()
    {
        if (m_run->About->isVisible())
            m_run->ConfirmAbout();
        m_run->ChooseAbout();
        QVERIFY(m_run->About->isVisible());
    }
    const QLabel *Line() const { return m_run->About->findChild<QLabel *>(QStringLiteral("DeliveryLabel")); }

    std::unique_ptr<TProgramRun> m_run;
    QString m_line;
};

void TestDeliveryLine::noLineKeepsTheBoxAsItIs()
{
    Reopen();
    QCOMPARE(m_run->About->size(), QSize(298, 225));
    QVERIFY(!Line() || !Line()->isVisible());
}

void TestDeliveryLine::theLineShowsUnderOkAndFollowsTheStateEachTimeTheBoxOpens()
{
    const std::vector<QString> lines{
        QStringLiteral("Не доставлено в общую папку: 3 файла"),
        QStringLiteral("Настройки общей папки неверны: результаты только на этом компьютере"),
        QStringLiteral("Общая папка результатов: всё доставлено"),
    };
    for (const QString &line : lines) {
        m_line = line;
        Reopen();
        const QLabel *label = Line();
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), line);
        // QRect::bottom() is top + height - 1, so the label may start at 196 + 25 - 1 = 220 at the
        // earliest.
        QCOMPARE(m_run->About->OKButton->geometry(), QRect(111, 196, 75, 25));
        QVERIFY(label->geometry().top() >= m_run->About->OKButton->geometry().bottom());
        QVERIFY(m_run->About->rect().contains(label->geometry()));
        // Every word in sight: the label is as tall as its wrapped text.
        const QRect text = QFontMetrics(label->font())
                               .boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap | Qt::AlignHCenter,
                                             line);
        QVERIFY2(label->height() >= text.height(), qPrintable(line));
        QCOMPARE(m_run->About->width(), 298);
    }
    // No line any more: the box as it was.
    m_line.clear();
    Reopen();
    QCOMPARE(m_run->About->size(), QSize(298, 225));
    // The label was shown in the loop, so here it has to exist and is used without a null check.
    QVERIFY(!Line()->isVisible());
}

TORVEL_TEST_MAIN(TestDeliveryLine)
#include "tst_deliveryline.moc"
