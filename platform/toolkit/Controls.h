#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStaticText>
#include <QStringList>
#include <QTextEdit>
#include <QToolButton>
#include <QVector>

// Controls as the window toolkit has them, on Qt widgets.

// A panel; with AlignClient it fills its form's client area.
class TPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent);
    bool AlignClient = false;
    void BringToFront() { raise(); }
    void SendToBack() { lower(); }
};

class TGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TGroupBox(QWidget *parent);
    void SetCaption(const QString &caption) { setTitle(caption); }
    QString Caption() const { return title(); }

protected:
    // Focus given to the box stays on the box (no tab stop, but focusable),
    // and shows no focus frame: nothing in the box is being edited.
    // Skips QGroupBox's own handler on purpose: it would pass the focus on to a child.
    void focusInEvent(QFocusEvent *event) override { QWidget::focusInEvent(event); } // NOLINT(bugprone-parent-virtual-call)
    void paintEvent(QPaintEvent *event) override;

private:
    QStaticText m_caption;
    QFont m_captionFont;
};

// Single-line edit with an optional password character.
class TEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent);
    // '\0' shows the text as typed; any other character masks it ("*").
    void SetPasswordChar(QChar c);
    QChar PasswordChar() const { return m_passwordChar; }

private:
    QChar m_passwordChar;
};

// An edit box with a side button; ButtonWidth 0 shows no button.
class TComboEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TComboEdit(QWidget *parent);
    int ButtonWidth = 0;
};

// Multi-line memo: lines, read-only, word wrap, Tab kept, scroll bars, alignment.
class TMemo : public QTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);

    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void AddLine(const QString &line);
    void ClearLines();
    // With WantTabs, Tab stays in the memo (typed into it when it is editable).
    void SetWantTabs(bool keep);
    void SetWordWrap(bool wrap);
    void SetVerticalScrollBar(bool on);
    // Applies to every line, present and future.
    void SetAlignment(Qt::Alignment alignment);
    // Lines made ahead into a document of this memo (its child), in the given
    // font and alignment, laid out at the memo's width: ShowDocument then puts
    // them on screen as SetLines would, without building or shaping them anew.
    QTextDocument *PrepareLines(const QStringList &lines, const QFont &font, Qt::Alignment alignment);
    void ShowDocument(QTextDocument *prepared);
    Qt::Alignment TextAlignment() const { return m_alignment; }

protected:
    bool event(QEvent *event) override;

private:
    void ApplyAlignment();
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wantTabs = false;
};

// Push button with an optional two-state glyph (enabled picture left,
// disabled picture right, side by side) drawn left of the caption.
class TBitBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit TBitBtn(QWidget *parent);
    int Tag = 0;
    int Spacing = 4; // pixels between glyph and caption

    // A bitmap holding the two images side by side; its bottom-left pixel's
    // colour is drawn transparent.
    void SetGlyph(const QImage &twoStateGlyph);
    bool HasGlyph() const { return !m_enabledGlyph.isNull(); }
    const QPixmap &EnabledGlyph() const { return m_enabledGlyph; }
    const QPixmap &DisabledGlyph() const { return m_disabledGlyph; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_enabledGlyph;
    QPixmap m_disabledGlyph;
};

// Speed button: takes no focus; buttons with the same parent and GroupIndex
// form an exclusive group in which a click puts the clicked one down and the
// others up. Without AllowAllUp the down button stays down when clicked again
// and refuses to be put up.
class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent);
    int Tag = 0;
    // A press on the button counts as a click on it wherever the left
    // button is released (on a neighbour, between buttons): a release off
    // the button does not take the press back.
    bool ClickWhereverReleased = false;

    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    bool AllowAllUp() const { return m_allowAllUp; }
    // Applies to every member of the group.
    void SetAllowAllUp(bool allow);
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    // The others in the group, in creation order.
    QVector<TSpeedButton *> GroupMembers() const;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false; // by the left button, not yet released
    QPalette m_tinted;
    qint64 m_tintedFrom = -1;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
};

// Status bar along the bottom of its parent, full width: panels of fixed width,
// the last running to the right end, texts drawn centred.
class TStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent);

    struct Panel
    {
        int Width = 50;
        QString Text;
    };
    void SetPanels(const QVector<Panel> &panels);
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    QString PanelText(int index) const { return m_panels.value(index).Text; }
    void SetPanelText(int index, const QString &text);
    QRect PanelRect(int index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FollowParent();
    QVector<Panel> m_panels;
};

// A label drawn with a one-pixel shadow to the right and below.
class TRxLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TRxLabel(QWidget *parent);
    QColor ShadowColor;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A separator: an etched line along the top edge.
class TBevel : public QFrame
{
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A font given as the character height in pixels, as the layout states it.
QFont PixelFont(const QString &family, int pixels, bool bold = false);
