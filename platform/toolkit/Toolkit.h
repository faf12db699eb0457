#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdint>

// The few behaviours of the Windows window toolkit that the window code relies
// on, built on Qt: the application object with key preview, forms with a Tag,
// and the virtual-key view of key presses.

using WORD = std::uint16_t;

inline constexpr WORD VK_TAB = 9;
inline constexpr WORD VK_RETURN = 13;
inline constexpr WORD VK_ESCAPE = 27;
inline constexpr WORD VK_SPACE = 32;

enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

class QKeyEvent;

// The virtual-key code of a key press (0 when it has none); the keypad Enter
// has the same code as the main Enter key.
WORD VirtualKeyOf(const QKeyEvent *event);
TShiftState ShiftStateOf(const QKeyEvent *event);

// A top-level window as the toolkit has it.
class TForm : public QWidget
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

    int Tag = 0;
    // When on, KeyDown sees every key-down of the form's controls first.
    bool KeyPreview = false;

    // Runs the key preview; returns nothing: the key always goes on to the
    // focused control afterwards.
    void PreviewKeyDown(WORD &key, TShiftState shift) { KeyDown(key, shift); }

    // Asks the form to close, as a close box or Alt+F4 would.
    void Close() { close(); }
    bool IsClosed() const { return m_closed; }

protected:
    virtual void KeyDown(WORD &key, TShiftState shift);
    // Runs once, on the first close of the form.
    virtual void FormClose() {}
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_closed = false;
};

// The application object: the title, the message loop, and key preview.
// Key presses pass here before any control sees them.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    void SetTitle(const QString &title);
    QString Title() const { return m_title; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Installs our font substitutes for the Windows faces and the style
    // details (password character "*"); called by the constructor, and by
    // tests that make a plain QApplication.
    static void InstallLookAndFeel();

private:
    QString m_title;
};

// Gives the focus to a control only when it can take it: shown and enabled.
bool TrySetFocus(QWidget *control);
