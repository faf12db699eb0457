// The controls the program paints itself, read back from their pixels: the
// group-box captions on the frame line, the status bar's panels, the tint of
// the down scale button, the glyph spacing of the registration buttons, the
// About box's bevels and its shadowed title. Each check samples a few pixels
// or measures where ink is, so that font hinting does not matter.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include <QImage>

namespace {

bool IsSaturated(QRgb pixel)
{
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high - low > 80;
}

// Dark grey to black: text ink.
bool IsInk(QRgb pixel)
{
    return qGray(pixel) < 110 && !IsSaturated(pixel);
}

// The smallest rectangle holding every pixel of the area that passes the test;
// empty when none does.
template <typename Test>
QRect InkBox(const QImage &image, const QRect &area, Test test)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QRgb Colour(const QWidget *widget, QPalette::ColorRole role)
{
    return widget->palette().color(role).rgb();
}

// The average colour of an area.
QColor Average(const QImage &image, const QRect &area)
{
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

} // namespace

class TestPainting : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_run = std::make_unique<TProgramRun>(); }
    void cleanup() { m_run.reset(); }

    void groupBoxCaptionSitsOnTheFrameLineInItsColour_data();
    void groupBoxCaptionSitsOnTheFrameLineInItsColour();
    void statusBarPanelsAreBevelledWithCentredTexts();
    void downScaleButtonIsTinted();
    void glyphAndCaptionAreSpacedAsSet();
    void aboutBoxBevelsAndShadowedTitle();

private:
    std::unique_ptr<TProgramRun> m_run;
};

void TestPainting::groupBoxCaptionSitsOnTheFrameLineInItsColour_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("maroon");
    QTest::newRow("instruction, maroon") << QStringLiteral("gbInstr") << true;
    QTest::newRow("questions, black") << QStringLiteral("gbQuestions") << false;
    QTest::newRow("factor, maroon") << QStringLiteral("gbFactor1") << true;
}

void TestPainting::groupBoxCaptionSitsOnTheFrameLineInItsColour()
{
    QFETCH(QString, box);
    QFETCH(bool, maroon);
    auto *group = m_run->Form->findChild<TGroupBox *>(box);
    QVERIFY(group);
    const QImage image = group->grab().toImage();
    const int captionHeight = QFontMetrics(group->font()).height();
    const int line = captionHeight / 2;
    const int captionWidth = QFontMetrics(group->font()).horizontalAdvance(group->Caption());

    // The etched frame: a dark line with a light one below it, along the top
    // right of the caption and down the left side.
    const QRgb dark = Colour(group, QPalette::Dark), light = Colour(group, QPalette::Light);
    QCOMPARE(image.pixel(group->width() - 4, line), dark);
    QCOMPARE(image.pixel(group->width() - 4, line + 1), light);
    QCOMPARE(image.pixel(0, group->height() / 2), dark);

    // The caption, from x = 8, straddles the line and hides it where it is.
    const QRect captionArea(8, 0, captionWidth, captionHeight);
    auto captionInk = [maroon](QRgb p) {
        return maroon ? qRed(p) > qGreen(p) + 50 && qRed(p) > qBlue(p) + 50 : IsInk(p);
    };
    const QRect ink = InkBox(image, captionArea, captionInk);
    QVERIFY2(!ink.isEmpty(), "no caption ink in the caption's colour");
    QVERIFY2(ink.top() < line && ink.bottom() > line,
             qPrintable(QStringLiteral("caption ink rows %1..%2, frame line %3").arg(ink.top()).arg(ink.bottom()).arg(line)));
    int frameOnCaption = 0;
    for (int x = captionArea.left(); x <= captionArea.right(); ++x)
        frameOnCaption += image.pixel(x, line) == dark;
    QVERIFY2(frameOnCaption < captionWidth / 4, qPrintable(QStringLiteral("%1 frame pixels under the caption").arg(frameOnCaption)));
    // Left of the caption the line runs on.
    QCOMPARE(image.pixel(4, line), dark);
}

void TestPainting::statusBarPanelsAreBevelledWithCentredTexts()
{
    TStatusBar *bar = m_run->Form->sbShotInstr;
    bar->SetPanelText(0, QStringLiteral("Часть 1"));
    bar->SetPanelText(1, QStringLiteral("Нажмите"));
    const QImage image = bar->grab().toImage();
    const QRgb dark = Colour(bar, QPalette::Dark), light = Colour(bar, QPalette::Light);
    const int middle = bar->height() / 2 + 1;

    for (int panel = 0; panel < 2; ++panel) {
        // Each panel is sunken: dark on its left, light on its right.
        const QRect frame = bar->PanelRect(panel).adjusted(0, 2, -2, 0);
        QCOMPARE(image.pixel(frame.left(), middle), dark);
        QCOMPARE(image.pixel(frame.right(), middle), light);
        QCOMPARE(image.pixel(frame.center().x(), frame.top()), dark);
        // Its text is centred between its edges.
        const QRect inside = frame.adjusted(2, 2, -2, -2);
        const QRect ink = InkBox(image, inside, IsInk);
        QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("panel %1 shows no text").arg(panel)));
        const int left = ink.left() - frame.left(), right = frame.right() - ink.right();
        QVERIFY2(qAbs(left - right) <= 3,
                 qPrintable(QStringLiteral("panel %1: %2 px left of the text, %3 right").arg(panel).arg(left).arg(right)));
    }
}

void TestPainting::downScaleButtonIsTinted()
{
    m_run->Register(QStringLiteral("K1"), QStringLiteral("Иванов"));
    m_run->Click(ScaleButtons[2]);
    QCOMPARE(m_run->DownButton(), 3);
    // Beside the caption, away from the bevel's edges.
    auto face = [](TSpeedButton *button) {
        const QImage image = button->grab().toImage();
        return Average(image, QRect(4, button->height() / 2 - 3, 6, 6));
    };
    const QColor down = face(ScaleButtons[2]), up = face(ScaleButtons[3]);
    const int highlightHue = m_run->Form->palette().color(QPalette::Highlight).hsvHue();
    QVERIFY2(up.hsvSaturation() < 20, qPrintable(up.name()));
    QVERIFY2(down.hsvSaturation() >= 30, qPrintable(down.name()));
    const int hueOff = qAbs(down.hsvHue() - highlightHue);
    QVERIFY2(std::min(hueOff, 360 - hueOff) <= 20,
             qPrintable(QStringLiteral("down %1, highlight hue %2").arg(down.name()).arg(highlightHue)));
}

void TestPainting::glyphAndCaptionAreSpacedAsSet()
{
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    for (TBitBtn *button : {m_run->Form->BtnEnter, m_run->Form->BtnExit}) {
        // Where the glyph's coloured pixels are within its own picture, and on the button.
        const QImage glyph = button->EnabledGlyph().toImage();
        const QRect inGlyph = InkBox(glyph, glyph.rect(), [](QRgb p) { return qAlpha(p) && IsSaturated(p); });
        const QImage image = button->grab().toImage();
        const QRect drawn = InkBox(image, image.rect(), IsSaturated);
        QVERIFY2(!drawn.isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(drawn.size(), inGlyph.size()); // drawn as it is, unscaled
        const int glyphRight = drawn.left() - inGlyph.left() + glyph.width(); // first column after the glyph
        // The caption's ink begins Spacing pixels after the glyph (plus the
        // first letter's own side bearing).
        const QRect caption = InkBox(image, QRect(glyphRight, 3, image.width() - glyphRight - 3, image.height() - 6), IsInk);
        QVERIFY2(!caption.isEmpty(), qPrintable(button->objectName()));
        const int gap = caption.left() - glyphRight;
        QVERIFY2(gap >= button->Spacing && gap <= button->Spacing + 3,
                 qPrintable(QStringLiteral("%1: gap %2, spacing %3").arg(button->objectName()).arg(gap).arg(button->Spacing)));
        // Glyph and caption together are centred on the button.
        const int left = drawn.left() - inGlyph.left(), right = image.width() - 1 - caption.right();
        QVERIFY2(qAbs(left - right) <= 4,
                 qPrintable(QStringLiteral("%1: %2 px before the glyph, %3 after the caption").arg(button->objectName()).arg(left).arg(right)));
    }
}

void TestPainting::aboutBoxBevelsAndShadowedTitle()
{
    TAboutBox *box = m_run->About;
    // The panel: lowered outside, raised inside.
    const QImage panel = box->Panel2->grab().toImage();
    const QRgb dark = Colour(box->Panel2, QPalette::Dark), light = Colour(box->Panel2, QPalette::Light);
    const int w = panel.width(), h = panel.height();
    QCOMPARE(panel.pixel(0, h / 2), dark);
    QCOMPARE(panel.pixel(1, h / 2), light);
    QCOMPARE(panel.pixel(w - 1, h / 2), light);
    QCOMPARE(panel.pixel(w - 2, h / 2), dark);
    QCOMPARE(panel.pixel(w / 2, 0), dark);
    QCOMPARE(panel.pixel(w / 2, 1), light);
    // The separator: an etched line, dark over light.
    const QPoint bevel = box->Bevel1->geometry().topLeft() + QPoint(100, 0);
    QCOMPARE(panel.pixel(bevel), dark);
    QCOMPARE(panel.pixel(bevel + QPoint(0, 1)), light);

    // The title's shadow lies one pixel right and below its text; in a colour
    // that stands out, to be told from the text and the background.
    box->WebLabel->ShadowColor = Qt::red;
    const QImage title = box->WebLabel->grab().toImage();
    auto isShadow = [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; };
    const QRect text = InkBox(title, title.rect(), IsInk);
    const QRect shadow = InkBox(title, title.rect(), isShadow);
    QVERIFY(!text.isEmpty());
    QVERIFY2(!shadow.isEmpty(), "no shadow");
    QVERIFY2(qAbs(shadow.right() - (text.right() + 1)) <= 1 && qAbs(shadow.bottom() - (text.bottom() + 1)) <= 1,
             qPrintable(QStringLiteral("text %1,%2 %3x%4, shadow %5,%6 %7x%8")
                            .arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())
                            .arg(shadow.x()).arg(shadow.y()).arg(shadow.width()).arg(shadow.height())));
    QVERIFY(shadow.left() >= text.left() && shadow.top() >= text.top());
    // The same title without a visible shadow: the two pictures differ only
    // where the text stands one pixel up and left (the shadow is the text's
    // own shape moved by one pixel), and the shadow's colour covers no ink
    // of the text (the text lies on top).
    box->WebLabel->ShadowColor = Qt::transparent;
    const QImage plain = box->WebLabel->grab().toImage();
    const QRgb empty = plain.pixel(0, 0);
    int misplaced = 0, covered = 0;
    for (int y = 0; y < title.height(); ++y) {
        for (int x = 0; x < title.width(); ++x) {
            const bool textUpLeft = x > 0 && y > 0 && plain.pixel(x - 1, y - 1) != empty;
            misplaced += !textUpLeft && title.pixel(x, y) != plain.pixel(x, y);
            covered += IsInk(plain.pixel(x, y)) && isShadow(title.pixel(x, y));
        }
    }
    QVERIFY2(misplaced == 0, qPrintable(QStringLiteral("%1 shadow pixels not one pixel right and below the text").arg(misplaced)));
    QVERIFY2(covered == 0, qPrintable(QStringLiteral("%1 pixels of the text covered by its shadow").arg(covered)));
}

TORVEL_TEST_MAIN(TestPainting)
#include "tst_painting.moc"
