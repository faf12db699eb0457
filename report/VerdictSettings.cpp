/*
 * Keeps the four verdict thresholds in the user's settings and lets the examiner edit them in a
 * dialog. LoadThresholds and SaveThresholds share ReportSettings and the key names, so what one
 * writes the other finds. The dialog itself neither loads nor saves: it is given thresholds and
 * hands the edited ones back through Thresholds().
 */
#include "report/VerdictSettings.h"

#include "platform/QtText.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The system's place for a user's settings (the registry on Windows), unless
// the application chose another format (the tests keep theirs in a folder).
QSettings ReportSettings()
{
    // QSettings cannot be copied; returning it by value works because the object is built directly
    // in the caller's variable.
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("TORVEL.12Viri"),
                     QStringLiteral("torvel12-report"));
}

// A stored value is found by its key alone: after a renaming the saved value is no longer seen and
// the default silently takes its place.
const QString MaxPKey = QStringLiteral("verdict/maxP");
const QString MaxCrKey = QStringLiteral("verdict/maxCR");
const QString MinSecondsKey = QStringLiteral("verdict/minSecondsPerPair");
const QString SameButtonKey = QStringLiteral("verdict/maxSameButtonPairs");

QDoubleSpinBox *RealBox(QWidget *parent, const char *name, double low, double high, int decimals, double step)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    return box;
}

} // namespace

// All or nothing: one unreadable or out-of-range value discards the other stored ones too. If maxP
// holds «abc» and maxCR a good number, both come back as defaults and problem says why. An absent
// key is no error and keeps its default.
TVerdictThresholds LoadThresholds(QString *problem)
{
    const QSettings settings = ReportSettings();
    TVerdictThresholds thresholds;
    bool readable = true;
    const auto real = [&](const QString &key, double &value) {
        if (!settings.contains(key))
            return;
        bool ok = false;
        const double read = settings.value(key).toDouble(&ok);
        // Once false, readable stays false, so a good value read later cannot hide an earlier bad
        // one.
        readable = readable && ok;
        if (ok)
            value = read;
    };
    real(MaxPKey, thresholds.MaxPValue);
    real(MaxCrKey, thresholds.MaxConsistencyRatio);
    real(MinSecondsKey, thresholds.MinSecondsPerPair);
    if (settings.contains(SameButtonKey)) {
        bool ok = false;
        const int read = settings.value(SameButtonKey).toInt(&ok);
        readable = readable && ok;
        if (ok)
            thresholds.MaxSameButtonPairs = read;
    }
    // Checks the merged set, stored values together with the defaults of absent keys.
    const std::string range = ThresholdsProblem(thresholds);
    if (readable && range.empty())
        return thresholds;
    // A caller that does not want the text passes null. A range problem is named in preference to
    // an unreadable number.
    if (problem)
        *problem = QStringLiteral("Запомненные пороги оценки не годятся (%1), взяты пороги по умолчанию.")
                       .arg(range.empty() ? QStringLiteral("не число") : Q(range));
    return {};
}

// Stores the values as given, with no check here; LoadThresholds checks them when they are next
// read.
void SaveThresholds(const TVerdictThresholds &thresholds)
{
    QSettings settings = ReportSettings();
    settings.setValue(MaxPKey, thresholds.MaxPValue);
    settings.setValue(MaxCrKey, thresholds.MaxConsistencyRatio);
    settings.setValue(MinSecondsKey, thresholds.MinSecondsPerPair);
    settings.setValue(SameButtonKey, thresholds.MaxSameButtonPairs);
}

TThresholdsDialog::TThresholdsDialog(const TVerdictThresholds &thresholds, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ThresholdsDialog"));
    setWindowTitle(QStringLiteral("Пороги оценки пригодности"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_maxP = RealBox(this, "MaxPBox", MinPValueLine, MaxPValueLine, 4, 0.01);
    m_maxCr = RealBox(this, "MaxCrBox", MinConsistencyLine, MaxConsistencyLine, 2, 0.01);
    m_minSeconds = RealBox(this, "MinSecondsBox", 0, MaxSecondsPerPairLine, 1, 0.5);
    m_minSeconds->setSuffix(QStringLiteral(" с"));
    m_sameButton = new QSpinBox(this);
    m_sameButton->setObjectName(QStringLiteral("SameButtonBox"));
    m_sameButton->setRange(MinSameButtonLine, MaxSameButtonLine);
    form->addRow(QStringLiteral("Не интерпретировать, если p не ниже:"), m_maxP);
    form->addRow(QStringLiteral("С осторожностью, если CR выше:"), m_maxCr);
    form->addRow(QStringLiteral("Не интерпретировать, если на пару в среднем меньше:"), m_minSeconds);
    form->addRow(QStringLiteral("С осторожностью, если одна кнопка в парах (из 66) больше чем:"), m_sameButton);
    auto *note = new QLabel(
        QStringLiteral("p - вероятность столь малого d у случайных ответов с теми же равенствами (ответами 5). "
                       "CR считается по RI этой девятикнопочной шкалы. 0 с - время не проверять. "
                       "Все ответы одинаковы или по одну сторону шкалы - не интерпретировать всегда."),
        this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The reset role neither accepts nor closes the dialog: the button just refills the boxes, and
    // Cancel can still drop the change.
    QPushButton *defaults = buttons->addButton(QStringLiteral("По умолчанию"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("DefaultsButton"));
    connect(defaults, &QPushButton::clicked, this, [this] { Set({}); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // Comes last, because Set writes into the four boxes and they have to exist with their ranges.
    Set(thresholds);
}

// The boxes clamp a value to their range and round it to their decimals, so a CR of 0.137, if in
// range, becomes 0.14, and Thresholds() returns the rounded number.
void TThresholdsDialog::Set(const TVerdictThresholds &thresholds)
{
    m_maxP->setValue(thresholds.MaxPValue);
    m_maxCr->setValue(thresholds.MaxConsistencyRatio);
    m_minSeconds->setValue(thresholds.MinSecondsPerPair);
    m_sameButton->setValue(thresholds.MaxSameButtonPairs);
}

TVerdictThresholds TThresholdsDialog::Thresholds() const
{
    TVerdictThresholds thresholds;
    thresholds.MaxPValue = m_maxP->value();
    thresholds.MaxConsistencyRatio = m_maxCr->value();
    thresholds.MinSecondsPerPair = m_minSeconds->value();
    thresholds.MaxSameButtonPairs = m_sameButton->value();
    return thresholds;
}
