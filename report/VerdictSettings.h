#pragma once

#include "profile/Verdict.h"

#include <QDialog>
#include <QString>

class QDoubleSpinBox;
class QSpinBox;

// The verdicts' lines the examiner chose, remembered between runs (Qt's
// settings of the examiner's tool, group "verdict").
// Remembered values that cannot be read or lie outside their ranges give the
// defaults, and `problem` says so.
TVerdictThresholds LoadThresholds(QString *problem = nullptr);
void SaveThresholds(const TVerdictThresholds &thresholds);

// The lines, to be changed by the examiner: one box per threshold, with its
// range, and «По умолчанию» to bring the defaults back. Its boxes are found
// by their object names: MaxPBox, MaxCrBox, MinSecondsBox, SameButtonBox,
// DefaultsButton.
class TThresholdsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TThresholdsDialog(const TVerdictThresholds &thresholds, QWidget *parent = nullptr);

    void Set(const TVerdictThresholds &thresholds);
    TVerdictThresholds Thresholds() const;

private:
    QDoubleSpinBox *m_maxP = nullptr;
    QDoubleSpinBox *m_maxCr = nullptr;
    QDoubleSpinBox *m_minSeconds = nullptr;
    QSpinBox *m_sameButton = nullptr;
};
