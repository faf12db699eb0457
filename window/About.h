#pragma once

#include "platform/toolkit/Controls.h"

#include <QDialog>

#include <functional>

// The About box: opens modeless from the system menu; its OK tells OnConfirmed.
// Made hidden at start; what it holds is made once the main window's first
// frame is out, or when it is first shown.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Makes the box's elements now if they are not made yet.
    void EnsureContents();

    QPushButton *OKButton = nullptr;
    TPanel *Panel2 = nullptr;
    QLabel *AppIcon = nullptr;
    TRxLabel *WebLabel = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    TBevel *Bevel1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    // Below OK, only while a shared results folder is set: what waits.
    QLabel *DeliveryLabel = nullptr;

    // Called when OK has hidden the box; set at start by whoever owns the
    // registration (the main window).
    std::function<void()> OnConfirmed;

    void OKButtonClick(QObject *sender);
    // Shows the box centred on the screen, without a modal loop.
    void ShowModeless();
    void CentreOnScreen();
    // Shows the platform's line on the shared folder under OK, the box
    // grown to hold it, or no line and the box at its own size.
    void ShowDeliveryLine();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
};

extern TAboutBox *AboutBox;
