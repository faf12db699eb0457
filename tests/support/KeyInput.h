#pragma once

#include <Qt>

class QString;
class QWidget;

// Real input events, sent where the system sends them.

// Where keys go: the focused control; without one, the dialog when it is
// shown, else the window.
QWidget *FocusTarget(QWidget *dialog, QWidget *window);
// A key press to the focus target and its release to the focus target after
// it (the press may have moved the focus). Return, Esc and Tab carry their text.
void PressKey(QWidget *dialog, QWidget *window, Qt::Key key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
// Any script, one press and release per character, to the widget given.
void TypeText(QWidget *widget, const QString &text);
// A left click in the middle of the widget.
void Click(QWidget *widget);
