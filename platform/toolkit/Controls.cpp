/*
 * Qt widgets given the behaviour of another toolkit's controls, with several painting themselves
 * by hand instead of leaving it to the style. The memo keeps one alignment for its whole text and
 * puts it back after each call that replaces or adds lines, because Qt stores alignment per text
 * block. Speed buttons have no group object: a group is found at each call by scanning the
 * parent's children for an equal index, and clicks and SetDown both settle who is down through
 * that scan. The status bar watches its parent's events to stay along the bottom edge.
 */
#include "platform/toolkit/Controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyleOptionToolButton>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <qdrawutil.h>

namespace {

// Alignment belongs to each text block, so the whole document is selected and the format merged
// into all its blocks in one edit.
void AlignAll(QTextDocument *document, Qt::Alignment alignment)
{
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format = cursor.blockFormat();
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
}

} // namespace

// The size is set in pixels, not points, so it does not vary with the screen's DPI.
QFont PixelFont(const QString &family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Without its own fill a child widget lets whatever lies beneath show through, and the
    // stacking order set by BringToFront and SendToBack would be hard to see.
    setAutoFillBackground(true);
}

TGroupBox::TGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void TGroupBox::paintEvent(QPaintEvent *)
{
    // An etched frame with the caption on it; the caption laid out once.
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The frame starts at half the text height so that its top line runs through the middle of the
    // caption: with a height of 16 it lies at y = 8.
    const int top = metrics.height() / 2;
    qDrawShadeRect(&painter, QRect(0, top, width(), height() - top), palette(), true, 1, 0);
    if (title().isEmpty())
        return;
    // The prepared text stays valid until the title or the font differs from what it was made
    // with; m_captionFont remembers that font.
    if (m_caption.text() != title() || m_captionFont != font()) {
        m_caption.setText(title());
        m_caption.setTextFormat(Qt::PlainText);
        m_caption.prepare(QTransform(), font());
        m_captionFont = font();
    }
    const QRect captionRect(8, 0, qCeil(m_caption.size().width()), metrics.height());
    // Blanks out the stretch of frame line behind the caption, so this must come after the frame
    // and before the text.
    painter.fillRect(captionRect, palette().window());
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawStaticText(captionRect.topLeft(), m_caption);
}

TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

// Only whether the character is null decides the echo mode; the character itself is kept for
// PasswordChar().
void TEdit::SetPasswordChar(QChar c)
{
    m_passwordChar = c;
    setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

TComboEdit::TComboEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

TMemo::TMemo(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

// An empty memo gives a list with one empty string, not an empty list, and a trailing line break
// gives an empty last entry.
QStringList TMemo::Lines() const
{
    // Lines as the memo holds them: the text split at its line breaks.
    return toPlainText().split(QLatin1Char('\n'));
}

void TMemo::SetLines(const QStringList &lines)
{
    // The new text has to be in place before the alignment is applied, as that works on the blocks
    // present at the time.
    setPlainText(lines.join(QLatin1Char('\n')));
    ApplyAlignment();
    moveCursor(QTextCursor::Start);
}

void TMemo::AddLine(const QString &line)
{
    if (document()->isEmpty())
        setPlainText(line);
    else
        append(line);
    ApplyAlignment();
}

void TMemo::ClearLines()
{
    clear();
}

void TMemo::SetWantTabs(bool keep)
{
    // The flag drives event() below, while Qt's own setting is kept as its opposite so the two
    // never disagree.
    m_wantTabs = keep;
    setTabChangesFocus(!keep);
}

bool TMemo::event(QEvent *event)
{
    // Tab is caught here because QWidget::event may use it to move the focus before keyPressEvent
    // sees it. With Ctrl or Alt held it goes on to the base class.
    if (m_wantTabs && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Tab arrives as Backtab; it stays in the memo as Tab does.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A read-only memo still swallows the key, so the focus stays although nothing is
            // typed.
            if (!isReadOnly())
                insertPlainText(QStringLiteral("\t"));
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void TMemo::SetWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TMemo::SetVerticalScrollBar(bool on)
{
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    ApplyAlignment();
}

void TMemo::ApplyAlignment()
{
    AlignAll(document(), m_alignment);
}

// Margin and text option are copied from the current document so that the lines break as they
// would in it. The layout is for the viewport's present width; if the memo is resized before
// ShowDocument, the text is laid out again.
QTextDocument *TMemo::PrepareLines(const QStringList &lines, const QFont &font, Qt::Alignment alignment)
{
    auto *prepared = new QTextDocument(this);
    prepared->setDocumentMargin(document()->documentMargin());
    prepared->setDefaultTextOption(document()->defaultTextOption());
    prepared->setDefaultFont(font);
    prepared->setPlainText(lines.join(QLatin1Char('\n')));
    AlignAll(prepared, alignment);
    prepared->setTextWidth(viewport()->width());
    (void)prepared->documentLayout()->documentSize(); // lays it all out
    return prepared;
}

void TMemo::ShowDocument(QTextDocument *prepared)
{
    setDocument(prepared);
    // The memo's own alignment wins here over the one passed to PrepareLines, so pass
    // TextAlignment() there to keep the prepared layout as it is.
    ApplyAlignment();
    moveCursor(QTextCursor::Start);
}

TBitBtn::TBitBtn(QWidget *parent)
    : QPushButton(parent)
{
    // In a dialog push buttons are auto-default by themselves, and Enter would then press the
    // focused one.
    setAutoDefault(false);
}

void TBitBtn::SetGlyph(const QImage &twoStateGlyph)
{
    // The loop below reads each scan line as QRgb values, which needs this 32-bit format.
    QImage image = twoStateGlyph.convertToFormat(QImage::Format_ARGB32);
    // Taken before the loop, which clears this very pixel along with the others of its colour. The
    // match is exact, alpha included.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    // A 32-pixel-wide image gives two pictures of 16; with an odd width the last column is
    // dropped.
    const int half = image.width() / 2;
    m_enabledGlyph = QPixmap::fromImage(image.copy(0, 0, half, image.height()));
    m_disabledGlyph = QPixmap::fromImage(image.copy(half, 0, half, image.height()));
    update();
}

void TBitBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the bevel; glyph and caption follow by hand, so neither is left in the
    // option.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int glyphWidth = HasGlyph() ? m_enabledGlyph.width() : 0;
    const int gap = HasGlyph() && !text().isEmpty() ? Spacing : 0;
    const int total = glyphWidth + gap + textWidth;
    // Glyph, gap and caption are centred as one block: in a button 100 wide, a glyph of 16, a gap
    // of 4 and a text of 40 make 60, so the glyph starts at 20 and the text at 40.
    int x = (width() - total) / 2;
    if (isDown()) {
        // The content moves with the pressed bevel.
        painter.translate(1, 1);
    }
    if (HasGlyph()) {
        const QPixmap &glyph = isEnabled() ? m_enabledGlyph : m_disabledGlyph;
        painter.drawPixmap(x, (height() - glyph.height()) / 2, glyph);
        x += glyphWidth + gap;
    }
    const QRect textRect(x, 0, textWidth + 1, height());
    style()->drawItemText(&painter, textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
                          palette(), isEnabled(), text(), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

TSpeedButton::TSpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// Only stores the index. SetAllowAllUp reaches the members it finds when called, so form the group
// first.
void TSpeedButton::SetGroupIndex(int index)
{
    m_groupIndex = index;
}

QVector<TSpeedButton *> TSpeedButton::GroupMembers() const
{
    QVector<TSpeedButton *> members;
    // Index 0 means no group, so such buttons never affect one another.
    if (m_groupIndex == 0 || !parentWidget())
        return members;
    for (QObject *child : parentWidget()->children()) {
        auto *button = qobject_cast<TSpeedButton *>(child);
        if (button && button != this && button->m_groupIndex == m_groupIndex)
            members.push_back(button);
    }
    return members;
}

void TSpeedButton::SetAllowAllUp(bool allow)
{
    m_allowAllUp = allow;
    for (TSpeedButton *other : GroupMembers())
        other->m_allowAllUp = allow;
}

void TSpeedButton::SetDown(bool down)
{
    if (down == isChecked())
        return;
    if (!down && m_groupIndex != 0 && !m_allowAllUp)
        return; // the group keeps its down button down
    setChecked(down);
    if (down) {
        // The others are released with setChecked, since SetDown(false) would refuse in a group
        // without AllowAllUp.
        for (TSpeedButton *other : GroupMembers())
            other->setChecked(false);
    }
}

void TSpeedButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    // Read after the base handler, which is what sets isDown() for a press that hit the button.
    m_pressed = event->button() == Qt::LeftButton && isDown();
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The release comes to the button that had the press, wherever the
    // pointer is by then; off the button, the toolkit would drop the click.
    const bool pressed = m_pressed && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    const bool off = !hitButton(event->position().toPoint());
    QToolButton::mouseReleaseEvent(event);
    // A release on the button was already turned into a click by the base handler, so only one off
    // it is added here; otherwise it would click twice. click() runs nextCheckState as an ordinary
    // click does.
    if (pressed && off && ClickWhereverReleased && isEnabled())
        click();
}

// Qt calls this on a click to choose the new state. Outside a group the button toggles; in one, a
// button that is up goes down through SetDown, which releases the others.
void TSpeedButton::nextCheckState()
{
    if (m_groupIndex == 0) {
        setChecked(!isChecked());
        return;
    }
    if (isChecked()) {
        if (m_allowAllUp)
            setChecked(false);
        return;
    }
    SetDown(true);
}

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent)
{
    // The height must be fixed before FollowParent, which works out the position from it.
    setFixedHeight(22);
    setAutoFillBackground(true);
    if (parent)
        parent->installEventFilter(this);
    FollowParent();
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    // The button that is down stands out in a light tint of the selection colour.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (isChecked()) {
        // The tinted palette is made once per palette of the button: the style
        // keys its cached bevels by the palette's identity, and a palette
        // changed in every paint would be a new key each time.
        if (m_tintedFrom != palette().cacheKey()) {
            m_tinted = palette();
            // Only the hue comes from the selection colour; the fixed low saturation and high
            // value keep the tint pale.
            m_tinted.setColor(QPalette::Button,
                              QColor::fromHsv(palette().color(QPalette::Highlight).hsvHue(), 60, 235));
            m_tintedFrom = palette().cacheKey();
        }
        option.palette = m_tinted;
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void TStatusBar::SetPanels(const QVector<Panel> &panels)
{
    m_panels = panels;
    update();
}

void TStatusBar::SetPanelText(int index, const QString &text)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index].Text = text;
    update();
}

// The left edge is the sum of the widths before it. With widths 50, 80 and 50 in a bar 300 wide,
// panel 1 covers 50 to 130 and panel 2, being last, takes the remaining 170. A bar too narrow
// gives width 0, not a negative one.
QRect TStatusBar::PanelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index && i < m_panels.size(); ++i)
        left += m_panels[i].Width;
    const bool last = index == m_panels.size() - 1;
    const int w = last ? width() - left : m_panels.value(index).Width;
    return QRect(left, 0, qMax(0, w), height());
}

bool TStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event is still passed on, so the parent handles its resize as usual.
    if (watched == parent() && event->type() == QEvent::Resize)
        FollowParent();
    return QWidget::eventFilter(watched, event);
}

void TStatusBar::FollowParent()
{
    if (QWidget *p = parentWidget())
        setGeometry(0, p->height() - height(), p->width(), height());
}

void TStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (int i = 0; i < m_panels.size(); ++i) {
        // Leaves two pixels free above each panel and two to its right, which separates
        // neighbours.
        const QRect r = PanelRect(i).adjusted(0, 2, -2, 0);
        qDrawShadePanel(&painter, r, palette(), true, 1);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        // The 4 pixels taken off match the 2 on each side of the text rectangle below, so the
        // shortened text fits it.
        const QString shown = painter.fontMetrics().elidedText(m_panels[i].Text, Qt::ElideRight, r.width() - 4);
        painter.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

TRxLabel::TRxLabel(QWidget *parent)
    : QLabel(parent)
{
}

void TRxLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    // The shadow goes first so that the text proper covers it; an unset ShadowColor falls back to
    // the palette's light colour.
    painter.setPen(ShadowColor.isValid() ? ShadowColor : palette().color(QPalette::Light));
    painter.drawText(rect().translated(1, 1), flags, text());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), flags, text());
}

TBevel::TBevel(QWidget *parent)
    : QFrame(parent)
{
}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A dark line directly above a light one reads as a groove. The frame settings of QFrame play
    // no part, as its own painting is not called.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}
