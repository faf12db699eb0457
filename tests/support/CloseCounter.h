#pragma once

#include <QCloseEvent>
#include <QWidget>

// A window that counts the close events it gets.
class TCloseCounter : public QWidget
{
public:
    int Closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++Closes;
        QWidget::closeEvent(event);
    }
};
