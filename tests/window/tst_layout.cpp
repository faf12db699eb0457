// The window's controls as laid out: parent, place, font, colours, visibility,
// starting texts; the start state and the About box.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include "survey/SurveyTexts.h"
#include "window/Pictures.h"
#include "window/ProgramIconDrawing.h"

#include <QTextBlock>

// Each test builds a fresh program run, reads properties from the live widgets and compares them
// with literal values, so a change in how the form is built shows as a named mismatch. One test is
// driven by a table, with a row per control looked up by object name; the rest go through the
// members of the form and the About box. Several tests also move focus, restack or resize, and
// leave the window that way, because the next test starts from a new run. The globals for the
// About box and the results record are read only while a run exists.
class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and also before each data row, so every row of
    // controls_data gets a window of its own.
    void init() { m_run = std::make_unique<TProgramRun>(); }
    // Runs after a failed test too. The old window is gone before the next init builds another, so
    // two runs never exist side by side.
    void cleanup() { m_run.reset(); }

    void controls_data();
    void controls();
    void colours();
    void startState();
    void instructionMemo();
    void statusBar();
    void glyphsAndIcon();
    void tabOrder();
    void panelsFollowTheClientArea();
    void aboutBox();

private:
    // Owns the window and what belongs to it; null between cleanup and the next init.
    std::unique_ptr<TProgramRun> m_run;
};

// Geometry is relative to the parent named in the same row, so moving a group box alters its own
// row and leaves those of its contents alone.
void TestLayout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("shown");

    const QString sans = QStringLiteral("MS Sans Serif");
    const QString arial = QStringLiteral("Arial");
    const QString courier = QStringLiteral("Courier New");
    const QString times = QStringLiteral("Times New Roman");
    // The name serves twice: as the row's tag in the test output and as the object name that
    // controls() searches for.
    auto row = [](const char *name, const char *parent, QRect g, const QString &family, int px, bool bold,
                  bool shown) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << g << family << px
                            << bold << shown;
    };
    // The group box is hidden while its edit box counts as shown: the edit box carries no hidden
    // flag of its own and is out of sight only through its parent.
    row("GroupBoxUser", "PaPassword", {303, 208, 338, 73}, sans, 16, false, false);
    row("EditUser", "GroupBoxUser", {16, 28, 305, 28}, sans, 16, false, true);
    row("GroupBoxPasswrd", "PaPassword", {303, 296, 338, 73}, sans, 16, false, false);
    row("EditPassword", "GroupBoxPasswrd", {16, 28, 305, 28}, sans, 16, false, true);
    row("BtnEnter", "PaPassword", {272, 408, 145, 33}, sans, 16, false, false);
    row("BtnExit", "PaPassword", {528, 408, 145, 33}, sans, 16, false, false);
    row("gbInstr", "paTest", {8, 8, 1008, 297}, arial, 19, false, true);
    row("mInstruction", "gbInstr", {8, 24, 990, 265}, courier, 21, false, true);
    row("bbContinue", "paTest", {400, 682, 222, 32}, sans, 16, true, true);
    row("gbQuestions", "paTest", {8, 536, 1008, 137}, arial, 19, false, true);
    row("ceFactor2", "gbQuestions", {605, 28, 377, 40}, times, 21, true, true);
    row("ceFactor1", "gbQuestions", {24, 28, 377, 40}, times, 21, true, true);
    row("gbFactor1", "paTest", {8, 332, 458, 181}, arial, 19, false, true);
    row("meFactor1", "gbFactor1", {8, 24, 441, 147}, courier, 21, false, true);
    row("gbFactor2", "paTest", {557, 332, 458, 181}, arial, 19, false, true);
    row("meFactor2", "gbFactor2", {8, 24, 441, 147}, courier, 21, false, true);
}

void TestLayout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(bool, shown);

    // The search is recursive from the form, so finding a control says nothing about where it
    // sits; the parent is compared separately.
    auto *control = m_run->Form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().family(), family);
    // pixelSize() gives -1 for a font set in points, so the fonts have to be set in pixels for
    // this to hold.
    QCOMPARE(control->font().pixelSize(), pixels);
    QCOMPARE(control->font().bold(), bold);
    // isHidden() reads the control's own flag. isVisible() would also be false for EditUser, whose
    // parent is hidden at the start, and could not tell the two cases apart.
    QCOMPARE(!control->isHidden(), shown);
}

void TestLayout::colours()
{
    const QColor maroon(128, 0, 0);
    TForm1 *f = m_run->Form;
    // The casts give the braced list a single element type, which the range loop needs.
    for (QWidget *box : {static_cast<QWidget *>(f->GroupBoxUser), static_cast<QWidget *>(f->GroupBoxPasswrd),
                         static_cast<QWidget *>(f->gbInstr), static_cast<QWidget *>(f->gbFactor1),
                         static_cast<QWidget *>(f->gbFactor2)})
        QCOMPARE(box->palette().color(QPalette::WindowText), maroon);
    QCOMPARE(f->gbQuestions->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(f->ceFactor1->palette().color(QPalette::Text), maroon);
    QCOMPARE(f->ceFactor2->palette().color(QPalette::Text), maroon);
    // Masked to the one flag, so the vertical alignment may be anything.
    QCOMPARE(f->ceFactor1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(f->mInstruction->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(f->EditUser->palette().color(QPalette::Text), QColor(Qt::black));
    // The two roles are compared with each other, not with a fixed colour, so the test holds under
    // whatever grey the palette has.
    QCOMPARE(f->palette().color(QPalette::Window), f->palette().color(QPalette::Button));
}

void TestLayout::startState()
{
    TForm1 *f = m_run->Form;
    QCOMPARE(f->windowTitle(), QStringLiteral("TORVEL.12Viri"));
    QCOMPARE(f->ScreenMode(), int(smStart));
    QVERIFY(f->KeyPreview);
    // The registration panel covers the survey panel, and shows nothing.
    QCOMPARE(f->PaPassword->geometry(), f->rect());
    QCOMPARE(f->paTest->geometry(), f->rect());
    // Qt keeps child widgets in stacking order, the topmost last, so a higher index means in
    // front.
    QVERIFY(f->children().indexOf(f->PaPassword) > f->children().indexOf(f->paTest));
    // Direct children only: the edit boxes inside the group boxes are not hidden by their own
    // flag, and a recursive search would fail on them.
    for (QWidget *child : f->PaPassword->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(child->isHidden(), qPrintable(child->objectName()));
    QVERIFY(!AboutBox->isVisible());
    // Starting texts.
    QCOMPARE(f->GroupBoxUser->Caption(), QStringLiteral("Введите логин"));
    QCOMPARE(f->GroupBoxPasswrd->Caption(), QStringLiteral("Введите пароль"));
    QCOMPARE(f->EditPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(f->EditUser->text(), QString());
    QCOMPARE(f->BtnEnter->text(), QStringLiteral("Enter - Ввод"));
    QCOMPARE(f->BtnExit->text(), QStringLiteral("Esc - Выход"));
    QCOMPARE(f->bbContinue->text(), QStringLiteral("Enter - Продолжение"));
    QVERIFY(!f->bbContinue->isEnabled());
    QVERIFY(!f->bbContinue->HasGlyph());
    QCOMPARE(f->gbInstr->Caption(), QStringLiteral("Инструкция. Часть I."));
    QCOMPARE(f->gbQuestions->Caption(),
             QStringLiteral(" I. Сравните между собой следующие факторы по степени важности их для выбора Вами новой работы "));
    QCOMPARE(f->gbFactor1->Caption(), QStringLiteral("Фактор 1"));
    QCOMPARE(f->gbFactor2->Caption(), QStringLiteral("Фактор 12"));
    QCOMPARE(f->ceFactor1->text(), QStringLiteral("Фактор 1"));
    QCOMPARE(f->ceFactor2->text(), QStringLiteral("Фактор 12"));
    QVERIFY(f->meFactor1->toPlainText().startsWith(QStringLiteral("3. ")));
    // Both description memos start with the same text.
    QCOMPARE(f->meFactor1->toPlainText(), f->meFactor2->toPlainText());
    QVERIFY(!f->meFactor1->isReadOnly());
    QVERIFY(!f->ceFactor1->isReadOnly());
    // No scale exists until registration completes.
    QVERIFY(f->gbQuestions->findChildren<TSpeedButton *>().isEmpty());
    // An empty record exists from the start.
    QVERIFY(ResultsRecord);
    QCOMPARE(ResultsRecord->Count(), 0);
}

// The checks that only read come first; then Tab is pressed in both kinds of memo, and last the
// document is laid out at the viewport's width to count lines.
void TestLayout::instructionMemo()
{
    TMemo *memo = m_run->Form->mInstruction;
    const QStringList lines = memo->Lines();
    QCOMPARE(lines.size(), 17);
    // The instruction table is read from index 1 to 17, the memo's list from 0 to 16, hence the
    // shift by one.
    for (int i = 1; i <= 17; ++i)
        QCOMPARE(lines[i - 1], Q(PartOneInstruction[i]));
    QVERIFY(lines[2].isEmpty() && lines[12].isEmpty() && lines[15].isEmpty());
    QVERIFY(lines[16].startsWith(QString(14, QLatin1Char(' ')) + QStringLiteral("Если")));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->lineWrapMode(), QTextEdit::WidgetWidth);
    QVERIFY(!memo->tabChangesFocus());
    // Tab stays in the instruction memo and leaves the description memo.
    m_run->Form->PaPassword->SendToBack();
    memo->setFocus();
    m_run->PressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), memo);
    m_run->PressKey(Qt::Key_Backtab, Qt::ShiftModifier); // Shift+Tab as well
    QCOMPARE(QApplication::focusWidget(), memo);
    // The two Tab presses left the text alone: a line break or a lost line would change the count.
    QCOMPARE(memo->Lines().size(), 17);
    m_run->Form->meFactor1->setFocus();
    m_run->PressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_run->Form->meFactor2);
    QCOMPARE(m_run->Form->meFactor1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(m_run->Form->meFactor1->tabChangesFocus());
    // The longest line fits the memo's width in the fixed-pitch face: no line wraps.
    memo->document()->setTextWidth(memo->viewport()->width());
    // A block is one paragraph, and its layout counts the rows it takes. The bound is at most one,
    // so a block without any laid-out row passes as well.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
}

void TestLayout::statusBar()
{
    TStatusBar *bar = m_run->Form->sbShotInstr;
    QCOMPARE(bar->parentWidget(), m_run->Form->paTest);
    // The bar is the bottom 22 pixels of the survey panel at full width, computed from the panel's
    // present size.
    QCOMPARE(bar->geometry(), QRect(0, m_run->Form->paTest->height() - 22, m_run->Form->paTest->width(), 22));
    QCOMPARE(bar->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(bar->font().pixelSize(), 17);
    QCOMPARE(bar->PanelCount(), 2);
    QCOMPARE(bar->PanelRect(0).width(), 175);
    QCOMPARE(bar->PanelRect(1).left(), 175);
    // QRect::right() is left + width - 1, so the second panel ends exactly on the bar's last
    // column.
    QCOMPARE(bar->PanelRect(1).right(), bar->width() - 1);
    // This is the text before registration; once a subject has registered, the bar counts from
    // pair 1.
    QCOMPARE(bar->PanelText(0), QStringLiteral("Часть 1. Пара 12 из 66"));
    QCOMPARE(bar->PanelText(1), QStringLiteral("Для перехода к новому определению используйте кнопку "
                                               "[Продолжение] или клавишу клавиатуры [Enter]."));
}

void TestLayout::glyphsAndIcon()
{
    TForm1 *f = m_run->Form;
    QCOMPARE(f->BtnEnter->Spacing, 12);
    QCOMPARE(f->BtnExit->Spacing, 8);
    for (TBitBtn *button : {f->BtnEnter, f->BtnExit}) {
        QVERIFY(button->HasGlyph());
        QCOMPARE(button->EnabledGlyph().size(), QSize(18, 18));
        QCOMPARE(button->DisabledGlyph().size(), QSize(18, 18));
        // The olive background is transparent.
        const QImage picture = button->EnabledGlyph().toImage();
        // The bottom left corner: rows of an 18-pixel picture run from 0 to 17, and the size check
        // above makes this coordinate valid.
        QCOMPARE(qAlpha(picture.pixel(0, 17)), 0);
    }
    // Green tick and red tick.
    auto hasColour = [](const QImage &image, auto test) {
        // Fully transparent pixels are skipped, since their colour values are not seen and could
        // satisfy the test by accident.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) && test(QColor(image.pixel(x, y))))
                    return true;
        return false;
    };
    const QImage enter = f->BtnEnter->EnabledGlyph().toImage();
    const QImage exit = f->BtnExit->EnabledGlyph().toImage();
    // One channel above 100 with the other below 50 rules out greys, whose channels are equal, so
    // outlines and shading cannot pass for the tick.
    QVERIFY(hasColour(enter, [](QColor c) { return c.green() > 100 && c.red() < 50; }));
    QVERIFY(hasColour(exit, [](QColor c) { return c.red() > 100 && c.green() < 50; }));
    QVERIFY(!f->windowIcon().isNull());
    QVERIFY(f->windowIcon().availableSizes().contains(QSize(32, 32)));
    // The icon's pixels, made when the program was built, are what its drawing makes.
    const QImage drawn = DrawProgramIcon().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // QImage comparison also looks at the format. The drawing is converted, the built-in image is
    // not, so that one must already be premultiplied ARGB32.
    QCOMPARE(ProgramIconImage(), drawn);
    QCOMPARE(f->windowIcon().pixmap(32, 32).toImage().convertToFormat(drawn.format()), drawn);
    QCOMPARE(m_run->About->AppIcon->pixmap().toImage().convertToFormat(drawn.format()), drawn);
}

void TestLayout::tabOrder()
{
    // Among the registration controls, and code box before the name box.
    TForm1 *f = m_run->Form;
    // The focus chain holds every widget of the window, labels and panels included, so the loop
    // walks on to the next one that accepts Tab. Only the policy is looked at, not visibility,
    // which is why this works while the registration controls are still hidden. The chain is
    // circular, so the walk comes round again.
    auto next = [](QWidget *w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    QCOMPARE(next(f->EditUser), f->EditPassword);
    QCOMPARE(next(f->EditPassword), f->BtnEnter);
    QCOMPARE(next(f->BtnEnter), f->BtnExit);
    QCOMPARE(next(f->mInstruction), f->bbContinue);
    // The right name box comes before the left one.
    QCOMPARE(next(f->ceFactor2), f->ceFactor1);
    QCOMPARE(next(f->ceFactor1), f->meFactor1);
    QCOMPARE(next(f->meFactor1), f->meFactor2);
}

void TestLayout::panelsFollowTheClientArea()
{
    TForm1 *f = m_run->Form;
    f->resize(1280, 1000);
    QCOMPARE(f->PaPassword->geometry(), QRect(0, 0, 1280, 1000));
    QCOMPARE(f->paTest->geometry(), QRect(0, 0, 1280, 1000));
    // 1000 - 22 = 978: the bar keeps its height and moves with the bottom edge.
    QCOMPARE(f->sbShotInstr->geometry(), QRect(0, 978, 1280, 22));
    QCOMPARE(f->gbQuestions->geometry(), QRect(8, 536, 1008, 137)); // controls keep their places
}

void TestLayout::aboutBox()
{
    TAboutBox *box = m_run->About;
    QCOMPARE(box->windowTitle(), QStringLiteral("About"));
    QCOMPARE(box->size(), QSize(298, 225));
    // Centred to the pixel: (298 - 75) / 2 is 111.5, rounded down to 111. The panel ends at 8 +
    // 185 = 193, three pixels above the button.
    QCOMPARE(box->OKButton->geometry(), QRect(111, 196, 75, 25));
    QCOMPARE(box->OKButton->text(), QStringLiteral("OK"));
    QVERIFY(box->OKButton->isDefault());
    QCOMPARE(box->Panel2->geometry(), QRect(8, 8, 281, 185));
    QCOMPARE(box->AppIcon->geometry(), QRect(12, 8, 32, 32));
    QCOMPARE(box->AppIcon->toolTip(), QStringLiteral("Click twice here!"));
    QCOMPARE(box->WebLabel->geometry(), QRect(56, 10, 185, 15));
    QCOMPARE(box->WebLabel->text(), QStringLiteral("TORVEL.12Viri"));
    QVERIFY(box->WebLabel->font().bold());
    QCOMPARE(box->Label1->text(), QStringLiteral(" Version 2.01"));
    // Position only; the label's size is left open.
    QCOMPARE(box->Label1->pos(), QPoint(13, 76));
    QCOMPARE(box->Label3->pos(), QPoint(77, 26));
    // The blank before the line break belongs to the text, here and in the ending compared next.
    QVERIFY(box->Label3->text().startsWith(QStringLiteral("Модифицированный опросник \n")));
    QVERIFY(box->Label3->text().endsWith(QStringLiteral("\nдля построения 12-факторного \nмотивационного профиля.")));
    QCOMPARE(box->Bevel1->geometry(), QRect(5, 120, 271, 2));
    QCOMPARE(box->Label4->text(), QStringLiteral("Contact points are: "));
    QCOMPARE(box->Label4->geometry(), QRect(16, 128, 250, 13));
    QVERIFY(box->Label5->text().contains(QStringLiteral("example.")));
    QVERIFY(box->Label6->text().contains(QStringLiteral("example.")));
}

TORVEL_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
