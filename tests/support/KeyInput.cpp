/*
 * Sends synthetic key and mouse events to Qt widgets synchronously, in the calling thread.
 * PressKey picks its receiver through FocusTarget, once for the press and again for the release,
 * while TypeText and Click use the widget they are given, whatever has the focus.
 */
#include "tests/support/KeyInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

QWidget *FocusTarget(QWidget *dialog, QWidget *window)
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (dialog && dialog->isVisible())
        return dialog;
    return window;
}

void PressKey(QWidget *dialog, QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers,
              bool autoRepeat)
{
    QWidget *target = FocusTarget(dialog, window);
    QString text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        text = QStringLiteral("\r");
    else if (key == Qt::Key_Escape)
        text = QString(QChar(27));
    else if (key == Qt::Key_Tab)
        text = QStringLiteral("\t");
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(target, &press);
    // Looked up again because handling the press may close the dialog or move the focus; with no
    // target left, the release is dropped.
    if (QWidget *now = FocusTarget(dialog, window)) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(now, &release);
    }
}

void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Qt numbers letter keys by their capitals, so 'a' goes out as key 65 with the text "a".
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void Click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}
