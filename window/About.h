#pragma once

#include "Controls.h"

#include <QDialog>

// The About box: opens modeless from the system menu; its OK starts registration.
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

    void OKButtonClick(QObject *sender);
    // Shows the box centred on the screen, without a modal loop.
    void ShowModeless();
    void CentreOnScreen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
};

extern TAboutBox *AboutBox;
