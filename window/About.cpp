/*
 * Builds a modeless dialog in two stages: the constructor sets only the window's name, title, size
 * and font, and EnsureContents adds the child widgets later, once. ShowModeless then runs in a
 * fixed order: contents first, next the delivery line, which settles the height, and last the
 * centring, which needs that final height. Both OK and the close box merely hide the dialog, so
 * the same widgets serve the next showing, but only OK goes on to call OnConfirmed.
 */
#include "window/About.h"

#include "survey/SurveyTexts.h"
#include "window/Pictures.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <qdrawutil.h>

// Stays null until it is assigned from outside; the constructor does not set it.
TAboutBox *AboutBox = nullptr;

namespace {

// Panel with a lowered outer and a raised inner bevel.
class TBevelledPanel : public TPanel
{
public:
    using TPanel::TPanel;

protected:
    // The first call draws a sunken one-pixel edge around the full rectangle, the second a raised
    // one moved in by a pixel on each side, so the two lines lie next to each other without
    // overlapping.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), true, 1);
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

// The label takes its size from its text, so only the top-left corner is given. The parent widget
// owns it and deletes it.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Here the rectangle is fixed and the text is centred in it, so a longer text does not widen the
// label.
QLabel *MakeFixedLabel(QWidget *parent, const char *name, const QString &text, QRect place)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

// CustomizeWindowHint switches off the default title bar hints, so the bar gets just what is
// listed here: title, system menu and close button.
TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setModal(false);
    setFixedSize(298, 225);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
}

void TAboutBox::EnsureContents()
{
    // OKButton is the first child made, so it stands for all of them: a second call returns here
    // and adds no duplicates.
    if (OKButton)
        return;
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 196, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(OKButton); });

    Panel2 = new TBevelledPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(8, 8, 281, 185);
    Panel2->setAutoFillBackground(false);

    AppIcon = new QLabel(Panel2);
    AppIcon->setObjectName(QStringLiteral("AppIcon"));
    AppIcon->setGeometry(12, 8, 32, 32);
    AppIcon->setPixmap(QPixmap::fromImage(ProgramIconImage()));
    AppIcon->setToolTip(QStringLiteral("Click twice here!"));

    WebLabel = new TRxLabel(Panel2);
    WebLabel->setObjectName(QStringLiteral("WebLabel"));
    WebLabel->setGeometry(56, 10, 185, 15);
    WebLabel->setText(Q(SurveyText::ApplicationTitle));
    WebLabel->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11, true));
    WebLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    WebLabel->setWordWrap(true);
    WebLabel->ShadowColor = palette().color(QPalette::Light);
    WebLabel->setToolTip(QStringLiteral("RX Library Web Site"));

    Label3 = MakeLabel(Panel2, "Label3",
                       QStringLiteral("Модифицированный опросник \n"
                                      "(по методике двух авторов)\n"
                                      "для построения 12-факторного \n"
                                      "мотивационного профиля."),
                       77, 26);
    Label3->setAlignment(Qt::AlignHCenter);
    Label3->adjustSize();
    Label1 = MakeLabel(Panel2, "Label1", QStringLiteral(" Version 2.01"), 13, 76);
    Label2 = MakeLabel(Panel2, "Label2", QStringLiteral("Разработка: группа разработчиков, 2025–2026"), 13, 95);

    Bevel1 = new TBevel(Panel2);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(5, 120, 271, 2);

    Label4 = MakeFixedLabel(Panel2, "Label4", QStringLiteral("Contact points are: "), QRect(16, 128, 250, 13));
    Label5 = MakeFixedLabel(Panel2, "Label5", QStringLiteral("https://www.example.org/"), QRect(16, 147, 250, 13));
    Label6 = MakeFixedLabel(Panel2, "Label6", QStringLiteral("info@example.org"), QRect(8, 164, 250, 13));
    Label6->setWordWrap(true);

    // Focus set while the box is still hidden is remembered and takes effect once it is shown.
    OKButton->setFocus();
}

void TAboutBox::ShowModeless()
{
    // A box that is already open stays where the user has moved it.
    if (isVisible())
        return;
    EnsureContents();
    ShowDeliveryLine();
    // Placed before it is mapped, so that the window manager shows it where
    // it belongs, and again once shown, when its own frame may be known.
    CentreOnScreen();
    show();
    CentreOnScreen();
    raise();
    activateWindow();
}

void TAboutBox::ShowDeliveryLine()
{
    constexpr int Width = 298;
    constexpr int Height = 225;
    // DeliveryLine may be unset, and calling an empty std::function throws, so it is tested first.
    // An unset function and an empty text then take the same path.
    const QString line = CurrentPlatform().DeliveryLine ? CurrentPlatform().DeliveryLine() : QString();
    if (line.isEmpty()) {
        // The label is made when a line first appears, so it can still be null here. One left from
        // an earlier showing is hidden and kept for reuse.
        if (DeliveryLabel)
            DeliveryLabel->hide();
        setFixedSize(Width, Height);
        return;
    }
    if (!DeliveryLabel) {
        DeliveryLabel = new QLabel(this);
        DeliveryLabel->setObjectName(QStringLiteral("DeliveryLabel"));
        DeliveryLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        DeliveryLabel->setWordWrap(true);
    }
    DeliveryLabel->setText(line);
    // The text wraps at 281 pixels, so its height follows from that width. A height of 13 puts the
    // label at y 225 to 238 and makes the box 225 + 13 + 6 = 244 high.
    const int lineHeight = DeliveryLabel->heightForWidth(281);
    DeliveryLabel->setGeometry(8, Height, 281, lineHeight);
    DeliveryLabel->show();
    setFixedSize(Width, Height + lineHeight + 6);
}

// Centred with its frame. Until the window manager has framed the box, the
// main window's frame stands in for it: the same window manager frames both.
void TAboutBox::CentreOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins frame;
    // Equal rectangles mean that no frame is known yet. Otherwise each margin is the gap between
    // the two: contents starting at y 130 in a frame starting at y 100 give a top margin of 30.
    if (isVisible() && frameGeometry() != geometry())
        frame = QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    else if (const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr; owner && owner->isVisible())
        frame = QMargins(owner->geometry().left() - owner->frameGeometry().left(),
                         owner->geometry().top() - owner->frameGeometry().top(),
                         owner->frameGeometry().right() - owner->geometry().right(),
                         owner->frameGeometry().bottom() - owner->geometry().bottom());
    // If neither window offers a frame, the margins stay zero. move() places the frame's corner,
    // hence the outer size: margins of 8, 31, 8 and 8 turn 298 x 225 into 314 x 264, which on a
    // 1920 x 1080 screen at the origin goes to (803, 408).
    const QSize outer = size().grownBy(frame);
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // The box has no cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted without reaching QDialog, whose own handler would turn Esc into reject() and so
        // hide the box.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::reject()
{
    // Closing the box by its close box only hides it.
    hide();
}

void TAboutBox::OKButtonClick(QObject *)
{
    hide();
    if (OnConfirmed)
        OnConfirmed();
}
