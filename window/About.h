#pragma once

#include "platform/toolkit/Controls.h"

#include <QDialog>

#include <functional>

// The About box: opens modeless from the system menu; its OK tells OnConfirmed.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QPushButton *OKButton;
    TPanel *Panel2;
    QLabel *AppIcon;
    TRxLabel *WebLabel;
    QLabel *Label3;
    QLabel *Label1;
    QLabel *Label2;
    TBevel *Bevel1;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;

    // Called when OK has hidden the box; set at start by whoever owns the
    // registration (the main window).
    std::function<void()> OnConfirmed;

    void OKButtonClick(QObject *sender);
    // Shows the box centred on the screen, without a modal loop.
    void ShowModeless();
    void CentreOnScreen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
};

extern TAboutBox *AboutBox;
