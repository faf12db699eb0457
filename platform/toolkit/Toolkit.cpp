#include "platform/toolkit/Toolkit.h"

#include "platform/QtTranslations.h"
#include "platform/toolkit/Controls.h"

#include <QCloseEvent>
#include <QFont>
#include <QHash>
#include <QKeyEvent>
#include <QLocale>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

WORD VirtualKeyOf(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<WORD>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<WORD>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<WORD>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

TShiftState ShiftStateOf(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    return s;
}

TForm::TForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAutoFillBackground(true);
}

void TForm::KeyDown(WORD &, TShiftState) {}

void TForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_closed)
        return;
    m_closed = true;
    FormClose();
}

void TForm::resizeEvent(QResizeEvent *event)
{
    // Panels aligned to the client area follow it.
    for (QObject *child : children()) {
        if (auto *panel = qobject_cast<TPanel *>(child); panel && panel->AlignClient)
            panel->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

namespace {

class TToolkitStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // A group box's parts depend on its title's width, which the base style
    // finds by laying the title out anew on every call, four calls to every
    // paint of the box. The answers are kept per box geometry, title, font
    // and state.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const auto *box = control == CC_GroupBox ? qstyleoption_cast<const QStyleOptionGroupBox *>(option) : nullptr;
        if (!box || !widget)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10|")
                                .arg(int(sub))
                                .arg(box->rect.x())
                                .arg(box->rect.y())
                                .arg(box->rect.width())
                                .arg(box->rect.height())
                                .arg(int(box->features))
                                .arg(int(box->textAlignment))
                                .arg(int(box->subControls))
                                .arg(int(box->state))
                                .arg(int(box->direction))
                            + widget->font().key() + QLatin1Char('|') + box->text;
        if (const auto it = m_groupBoxRects.constFind(key); it != m_groupBoxRects.constEnd())
            return *it;
        if (m_groupBoxRects.size() >= 256)
            m_groupBoxRects.clear();
        const QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        m_groupBoxRects.insert(key, rect);
        return rect;
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    mutable QHash<QString, QRect> m_groupBoxRects;
};

bool IsEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    InstallLookAndFeel();
    // The examiner's messages are Russian whatever the session's language:
    // the toolkit's own texts (standard buttons, file dialogs) too.
    InstallRussianQtTranslations(*this);
}

void TApplication::InstallLookAndFeel()
{
    // Metric-compatible faces stand in for the Windows ones; "MS Sans Serif"
    // is a bitmap face, and a plain sans face is closest to it.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    if (!dynamic_cast<TToolkitStyle *>(QApplication::style()))
        QApplication::setStyle(new TToolkitStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

void TApplication::SetTitle(const QString &title)
{
    // The title names the program to the system; windows keep their own
    // captions (a display name would be appended to every caption).
    m_title = title;
    setApplicationName(title);
}

namespace {

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // A hidden control takes no clicks and no keys.
    if (IsInputEvent(event->type()) && receiver->isWidgetType() && !static_cast<QWidget *>(receiver)->isVisible())
        return true;
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(receiver);
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // A focused push button takes a plain Enter as its own click; the
        // form's key preview never sees that key.
        if (IsEnterKey(keyEvent) && ShiftStateOf(keyEvent) == 0) {
            if (auto *button = qobject_cast<QPushButton *>(widget); button && button->hasFocus()) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
        }
        if (auto *form = qobject_cast<TForm *>(widget->window()); form && form->KeyPreview) {
            WORD key = VirtualKeyOf(keyEvent);
            const QPointer<QObject> alive(receiver);
            form->PreviewKeyDown(key, ShiftStateOf(keyEvent));
            if (!alive)
                return true;
        }
    }
    return QApplication::notify(receiver, event);
}

bool TrySetFocus(QWidget *control)
{
    if (!control || !control->isVisible() || !control->isEnabled())
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}
