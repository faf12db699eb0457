/*
 * Lets the examiner narrow the list, turn rows into group A or B, report on the groups, and load
 * or save norms. A group is stored in m_groups as file paths, not as records; GroupMembers looks
 * the paths up in the list at each call, so a record that no longer qualifies drops out.
 * ShowGroups passes the members to the group view and the counts to the status bar, and has to
 * follow a change of m_groups, just as ShowNorms has to follow a change of m_norms. Group files
 * pass MayWriteGroupFile first and are written by WriteGroupFile last.
 */
#include "report/ReportWindow.h"

#include "platform/QtText.h"
#include "report/ExaminationFilter.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/GroupReport.h"
#include "report/GroupView.h"
#include "report/OutputFile.h"
#include "report/VerdictLook.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The window's groups: the list's rows chosen by the filter bar or by hand
// become group A or B; the group view shows them; the norms are loaded and
// saved from the «Группа» menu.

namespace {

// Indexed by the same group number as m_groups: 0 is A and 1 is B.
const QString GroupNames[2] = {QStringLiteral("Группа A"), QStringLiteral("Группа B")};

} // namespace

// Builds the buttons and the folding panel, which starts hidden. The panel's input fields are not
// kept as members: ApplyCriteria finds them by object name, so a name changed here has to be
// changed there as well.
QWidget *TReportWindow::BuildFilterBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *toggle = new QToolButton(bar);
    toggle->setObjectName(QStringLiteral("GroupFilterButton"));
    toggle->setText(QStringLiteral("Отбор группы"));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setToolTip(QStringLiteral("Даты, состояние, оценка, код или фамилия: отобранные строки становятся группой"));
    auto *groupA = new QPushButton(QStringLiteral("Группа A"), bar);
    groupA->setObjectName(QStringLiteral("GroupAButton"));
    auto *groupB = new QPushButton(QStringLiteral("Группа B"), bar);
    groupB->setObjectName(QStringLiteral("GroupBButton"));
    for (QPushButton *button : {groupA, groupB})
        button->setToolTip(QStringLiteral("Выделено несколько строк - они, иначе все строки списка, как он отобран"));
    connect(groupA, &QPushButton::clicked, this, [this] { MakeGroup(0); });
    connect(groupB, &QPushButton::clicked, this, [this] { MakeGroup(1); });
    row->addWidget(toggle);
    row->addStretch(1);
    row->addWidget(groupA);
    row->addWidget(groupB);
    layout->addLayout(row);

    m_filterPanel = new QWidget(bar);
    m_filterPanel->setObjectName(QStringLiteral("FilterPanel"));
    auto *form = new QFormLayout(m_filterPanel);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *dates = new QHBoxLayout;
    auto *dateRange = new QCheckBox(QStringLiteral("с"), m_filterPanel);
    dateRange->setObjectName(QStringLiteral("DateRangeCheck"));
    // The range starts as the last month up to today: built on the 15th of March, it reads 15.02
    // to 15.03. It plays no part until the box is ticked.
    auto *from = new QDateEdit(QDate::currentDate().addMonths(-1), m_filterPanel);
    from->setObjectName(QStringLiteral("DateFromEdit"));
    auto *to = new QDateEdit(QDate::currentDate(), m_filterPanel);
    to->setObjectName(QStringLiteral("DateToEdit"));
    for (QDateEdit *edit : {from, to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setEnabled(false);
    }
    connect(dateRange, &QCheckBox::toggled, from, &QWidget::setEnabled);
    connect(dateRange, &QCheckBox::toggled, to, &QWidget::setEnabled);
    dates->addWidget(dateRange);
    dates->addWidget(from, 1);
    dates->addWidget(new QLabel(QStringLiteral("по"), m_filterPanel));
    dates->addWidget(to, 1);
    form->addRow(QStringLiteral("Даты:"), dates);
    auto *state = new QComboBox(m_filterPanel);
    state->setObjectName(QStringLiteral("StateCombo"));
    // The order is a contract: ApplyCriteria casts the index straight to
    // TExaminationCriteria::TState, so an entry moved or inserted here would choose another state.
    state->addItems({QStringLiteral("любое"), QStringLiteral("полные"), QStringLiteral("только часть 1")});
    form->addRow(QStringLiteral("Состояние:"), state);
    auto *verdict = new QComboBox(m_filterPanel);
    verdict->setObjectName(QStringLiteral("VerdictCombo"));
    // The order has to match the switch in ApplyCriteria, where indexes 1 to 4 pick the levels and
    // 0 leaves them unset.
    verdict->addItems({QStringLiteral("любая"), VerdictText(vlInterpret),
                       VerdictText(vlInterpret) + QStringLiteral(" или ") + VerdictText(vlCaution), VerdictText(vlCaution),
                       VerdictText(vlReject)});
    form->addRow(QStringLiteral("Оценка:"), verdict);
    auto *pattern = new QLineEdit(m_filterPanel);
    pattern->setObjectName(QStringLiteral("PatternEdit"));
    pattern->setPlaceholderText(QStringLiteral("например, ОТД2-*"));
    pattern->setToolTip(QStringLiteral("Код или фамилия целиком: * - любой текст, ? - один знак; регистр не важен"));
    pattern->setClearButtonEnabled(true);
    form->addRow(QStringLiteral("Код, фамилия:"), pattern);
    // ApplyCriteria writes the count here; as the label sits in the panel, it is hidden together
    // with the fields.
    m_filterCount = new QLabel(m_filterPanel);
    m_filterCount->setObjectName(QStringLiteral("FilterCountLabel"));
    form->addRow(m_filterCount);
    m_filterPanel->setVisible(false);
    layout->addWidget(m_filterPanel);

    // The visibility is set before ApplyCriteria, which reads it. Closing the panel therefore
    // lifts the criteria, and opening it again brings them back, since the fields keep their
    // values.
    connect(toggle, &QToolButton::toggled, this, [this, toggle](bool shown) {
        toggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        m_filterPanel->setVisible(shown);
        ApplyCriteria();
    });
    // It takes no arguments, so one lambda serves signals that carry a bool, a date, an index or a
    // text; Qt drops the extra arguments. The connections come last, so that filling the fields
    // above does not call ApplyCriteria while m_filterCount is still missing.
    const auto apply = [this] { ApplyCriteria(); };
    connect(dateRange, &QCheckBox::toggled, this, apply);
    connect(from, &QDateEdit::dateChanged, this, apply);
    connect(to, &QDateEdit::dateChanged, this, apply);
    connect(state, &QComboBox::currentIndexChanged, this, apply);
    connect(verdict, &QComboBox::currentIndexChanged, this, apply);
    connect(pattern, &QLineEdit::textChanged, this, apply);
    return bar;
}

// The panel's criteria to the list; a hidden panel filters nothing.
void TReportWindow::ApplyCriteria()
{
    // Starts from the default criteria, so whatever the panel does not set stays at its default;
    // with the date box off, for instance, neither From nor To is touched.
    TExaminationCriteria criteria;
    // isVisibleTo asks whether the panel would show once the window does, so the criteria also
    // hold while the window itself is not on screen, where isVisible would say no.
    if (m_filterPanel->isVisibleTo(this)) {
        const auto *dateRange = m_filterPanel->findChild<QCheckBox *>(QStringLiteral("DateRangeCheck"));
        if (dateRange->isChecked()) {
            criteria.From = m_filterPanel->findChild<QDateEdit *>(QStringLiteral("DateFromEdit"))->date();
            criteria.To = m_filterPanel->findChild<QDateEdit *>(QStringLiteral("DateToEdit"))->date();
        }
        criteria.State = static_cast<TExaminationCriteria::TState>(
            m_filterPanel->findChild<QComboBox *>(QStringLiteral("StateCombo"))->currentIndex());
        // Index 2 stands for either of two verdicts and so gives two levels; index 0 falls to the
        // default branch and sets none.
        switch (m_filterPanel->findChild<QComboBox *>(QStringLiteral("VerdictCombo"))->currentIndex()) {
        case 1:
            criteria.Levels = std::vector<TVerdictLevel>{vlInterpret};
            break;
        case 2:
            criteria.Levels = std::vector<TVerdictLevel>{vlInterpret, vlCaution};
            break;
        case 3:
            criteria.Levels = std::vector<TVerdictLevel>{vlCaution};
            break;
        case 4:
            criteria.Levels = std::vector<TVerdictLevel>{vlReject};
            break;
        default:
            break;
        }
        // By the field's tooltip a pattern stands for the whole code or surname, so a stray space
        // at either end would otherwise count as part of it.
        criteria.Pattern = m_filterPanel->findChild<QLineEdit *>(QStringLiteral("PatternEdit"))->text().trimmed();
    }
    m_criteriaFilter->SetCriteria(criteria);
    // Counted after SetCriteria, so that the figure belongs to the new criteria: 12 rows left of
    // 40 read as 12 and 40. The total is taken from the unfiltered list.
    m_filterCount->setText(QStringLiteral("В списке: %1 из %2").arg(m_filter->rowCount()).arg(m_list->rowCount()));
}

// The group actions call the same MakeGroup as the buttons of the filter bar, so both ways follow
// the same rules. It also sets AskOpenPath, which AskAndLoadNorms calls, so the menu has to be
// built before norms are asked for.
void TReportWindow::BuildGroupMenu()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Группа"));
    // Returns the action so that the caller can set it up further, as is done for the tooltip of
    // group A.
    const auto add = [&](const QString &text, const char *name, auto slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    add(QStringLiteral("Сделать группой &A"), "GroupAAction", [this] { MakeGroup(0); })
        ->setToolTip(QStringLiteral("Выделено несколько строк - они, иначе все строки списка, как он отобран"));
    add(QStringLiteral("Сделать группой &B (для сравнения)"), "GroupBAction", [this] { MakeGroup(1); });
    add(QStringLiteral("Убрать группу B"), "ClearGroupBAction", [this] { ClearGroup(1); });
    menu->addSeparator();
    add(QStringLiteral("Отчёт группы &PDF..."), "GroupReportAction", [this] { AskAndWriteGroupPdf(); });
    menu->addSeparator();
    add(QStringLiteral("&Загрузить нормы..."), "LoadNormsAction", [this] { AskAndLoadNorms(); });
    add(QStringLiteral("&Сохранить группу как нормы..."), "SaveNormsAction", [this] { AskAndSaveNorms(); });
    add(QStringLiteral("Убрать нормы"), "ClearNormsAction", [this] { ClearNorms(); });
    // Held as a replaceable function, so a path can also come from something other than a file
    // dialog. Cancelling gives an empty string, which AskAndLoadNorms takes as nothing to do.
    AskOpenPath = [this](const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileName(this, title, Folder(), filter);
    };
}

// Accepts any number: one other than 0 or 1 gives an empty list instead of reading past m_groups.
QStringList TReportWindow::GroupPaths(int group) const
{
    return group == 0 || group == 1 ? m_groups[group] : QStringList();
}

// group has to be 0 or 1, since it indexes m_groups directly. Two or more selected rows become the
// group; with one or none, all the rows the filter lets through are tried, so 1 selected of 12
// visible means 12. If no row qualifies, the group made earlier stays as it was.
void TReportWindow::MakeGroup(int group)
{
    QStringList paths;
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.size() <= 1) {
        rows.clear();
        for (int row = 0; row < m_filter->rowCount(); ++row)
            rows << m_filter->index(row, 0);
    }
    // The selection comes in no promised order; sorting by the view's row numbers puts the members
    // in the order seen in the list. This has to happen before the rows are mapped to the source,
    // whose numbering differs.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    // Counts the rows that were not read or lack a whole part 1. Of 5 rows with 1 such, the
    // message gives 4 taken and 1 left out.
    int left = 0;
    for (const QModelIndex &index : rows) {
        const TLoadedRecord *record = m_list->RecordAt(m_filter->mapToSource(index).row());
        // Only an examination with figures counts in a group.
        if (record && record->Ok() && record->Examination->PartOneWhole())
            paths << record->Path;
        else
            ++left;
    }
    if (paths.isEmpty()) {
        Tell(QStringLiteral("В группе нет ни одного прочитанного обследования: отберите или выделите строки списка."));
        return;
    }
    // Replaces the former group rather than adding to it. ShowGroups reads m_groups, so the
    // assignment comes first.
    m_groups[group] = paths;
    ShowGroups();
    m_mainTabs->setCurrentWidget(m_groupView);
    QString message = QStringLiteral("%1: обследований %2").arg(GroupNames[group]).arg(paths.size());
    if (left > 0)
        message += QStringLiteral(" (без показателей не взято: %1)").arg(left);
    statusBar()->showMessage(message, 10000);
}

void TReportWindow::ClearGroup(int group)
{
    m_groups[group].clear();
    ShowGroups();
}

// Looks the paths up in the list as it is now and repeats MakeGroup's test, because a record may
// have changed since the group was made; the result can be shorter than m_groups[group]. Paths
// that lead to the same record count it once. The pointers go into the list, so they have to be
// fetched anew after it changes.
std::vector<const TLoadedRecord *> TReportWindow::GroupMembers(int group) const
{
    std::vector<const TLoadedRecord *> members;
    for (const QString &path : m_groups[group]) {
        const TLoadedRecord *record = m_list->RecordAt(m_list->RowOfPath(path));
        if (record && record->Ok() && record->Examination->PartOneWhole()
            && std::find(members.begin(), members.end(), record) == members.end())
            members.push_back(record);
    }
    return members;
}

// Leaves an empty group out, so with B alone the first entry handed to the view is B: tell the
// groups apart by name, not by position.
void TReportWindow::ShowGroups()
{
    std::vector<TShownGroup> groups;
    for (int group = 0; group < 2; ++group) {
        std::vector<const TLoadedRecord *> members = GroupMembers(group);
        if (!members.empty())
            groups.push_back({GroupNames[group], std::move(members)});
    }
    m_groupView->SetGroups(groups);
    // The groups' n per part stay in view on every tab, at the status line's right.
    QStringList counts;
    // Read after SetGroups, so that the counts are those of the groups just set. A part without
    // figures counts as 0: an N of 14 in part 1 and no figures for part 2 read as «n 14 / 0».
    for (const TComputedGroup &group : m_groupView->Groups()) {
        counts << QStringLiteral("%1: n %2 / %3")
                      .arg(group.Name)
                      .arg(group.Figures.PartOne ? group.Figures.PartOne->N : 0)
                      .arg(group.Figures.PartTwo ? group.Figures.PartTwo->N : 0);
    }
    // Created at the first call and reused afterwards; when no group is left the label is emptied
    // and hidden, not deleted.
    if (!m_groupCount) {
        m_groupCount = new QLabel(this);
        m_groupCount->setObjectName(QStringLiteral("GroupCountLabel"));
        m_groupCount->setToolTip(QStringLiteral("n группы в части 1 / в части 2"));
        statusBar()->addPermanentWidget(m_groupCount);
    }
    m_groupCount->setText(counts.join(QStringLiteral("; ")));
    m_groupCount->setVisible(!counts.isEmpty());
}

namespace {

const QString NoGroup = QStringLiteral("Группы нет: отберите или выделите строки списка и нажмите «Группа A».");

QString NormsFilter()
{
    return QStringLiteral("Нормы TORVEL.12Viri (*.txt);;Все файлы (*)");
}

} // namespace

// Called before a group report or norms are written. It tells the reason itself, so a caller just
// returns on false. A missing group is refused before the path is looked at. The copies of a
// record count as inputs too, so the target may not be one of them either.
bool TReportWindow::MayWriteGroupFile(bool noGroup, const QString &path)
{
    if (noGroup) {
        Tell(NoGroup);
        return false;
    }
    QStringList inputs;
    for (const TLoadedRecord &record : m_list->Records())
        inputs << record.Path << record.Copies << record.EarlierCopies;
    if (!NamesAnInput(path, inputs))
        return true;
    Tell(KeptRecordText(path));
    return false;
}

// Tells the error of WriteOutput here, so callers need no message of their own for a failed write.
bool TReportWindow::WriteGroupFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (WriteOutput(path, bytes, error))
        return true;
    Tell(error);
    return false;
}

// Collects copies of the examinations, A before B, and computes the figures from them. Groups
// already made take precedence over the selection; the fallback runs only when both are empty, and
// its rows are reported under the name of group A.
bool TReportWindow::WriteGroupPdf(const QString &path)
{
    // The groups made; with none, the rows the other group exports take (selected, else all read).
    std::vector<std::pair<QString, std::vector<TExamination>>> made;
    for (int group = 0; group < 2; ++group) {
        std::vector<TExamination> examinations;
        for (const TLoadedRecord *record : GroupMembers(group))
            examinations.push_back(*record->Examination);
        if (!examinations.empty())
            made.emplace_back(GroupNames[group], std::move(examinations));
    }
    if (made.empty()) {
        std::vector<TExamination> examinations;
        for (const TLoadedRecord *record : ChosenRecords()) {
            // ChosenRecords lets an unfinished part 1 through, so the test GroupMembers makes is
            // repeated here.
            if (record->Examination->PartOneWhole())
                examinations.push_back(*record->Examination);
        }
        if (!examinations.empty())
            made.emplace_back(GroupNames[0], std::move(examinations));
    }
    // Comes before anonymising and computing, so a refused path costs no work and raises no
    // warnings about pseudonyms.
    if (!MayWriteGroupFile(made.empty(), path))
        return false;
    std::vector<TComputedGroup> groups;
    groups.reserve(made.size());
    // Each group is anonymised before its figures are computed, so the report is made from the
    // changed copies. Anonymise runs once per group, so warnings for A and B come as separate
    // messages.
    for (auto &[name, examinations] : made) {
        Anonymise(examinations);
        groups.push_back(ComputeExaminationGroup(name, examinations));
    }
    // The pointers are taken once groups is complete, since growing it could move its elements.
    std::vector<const TComputedGroup *> shown;
    shown.reserve(groups.size());
    for (const TComputedGroup &group : groups)
        shown.push_back(&group);
    return WriteGroupFile(path, GroupReportPdf(shown));
}

// Looks for something to report before asking for a path. This test is looser than the one in
// WriteGroupPdf: chosen records that all lack a whole part 1 pass here and are turned away there.
void TReportWindow::AskAndWriteGroupPdf()
{
    if (m_groupView->Groups().empty() && ChosenRecords().empty()) {
        Tell(NoGroup);
        return;
    }
    const QString proposed = QDir(QFileInfo(Folder()).path()).filePath(QStringLiteral("группа.pdf"));
    const QString path = AskSavePath(QStringLiteral("Отчёт группы PDF"), proposed, QStringLiteral("PDF (*.pdf)"), nullptr);
    if (!path.isEmpty() && WriteGroupPdf(path))
        statusBar()->showMessage(QStringLiteral("Записано: %1").arg(QDir::toNativeSeparators(path)), 10000);
}

// Sets m_norms and m_normsFile together, and only after the file has been accepted, so a failed
// load leaves the former norms in use. It returns false after telling the reason.
bool TReportWindow::LoadNorms(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        Tell(QStringLiteral("Нормы не загружены: файл «%1» не открывается.").arg(shown));
        return false;
    }
    // No more than the format allows is read: a wrong file of any size is refused, not loaded whole.
    const QByteArray bytes = file.read(static_cast<qint64>(NormFileSizeLimit) + 1);
    const TNormsReadResult read = ReadNormFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!read.Ok()) {
        Tell(QStringLiteral("Нормы не загружены: «%1» - не файл норм TORVEL.12Viri или он испорчен (%2).")
                 .arg(shown, Q(read.Refusal)));
        return false;
    }
    m_norms = read.Norms;
    m_normsFile = path;
    ShowNorms();
    statusBar()->showMessage(QStringLiteral("Нормы загружены: %1").arg(shown), 10000);
    return true;
}

void TReportWindow::AskAndLoadNorms()
{
    const QString path = AskOpenPath(QStringLiteral("Загрузить нормы"), NormsFilter());
    if (!path.isEmpty())
        LoadNorms(path);
}

// Builds the norms from group A alone. The norms in use in the window are not touched: to score
// against the saved ones, they have to be loaded from the file.
bool TReportWindow::SaveNorms(const QString &path)
{
    const std::vector<const TLoadedRecord *> members = GroupMembers(0);
    if (!MayWriteGroupFile(members.empty(), path))
        return false;
    std::vector<TExamination> examinations;
    examinations.reserve(members.size());
    for (const TLoadedRecord *record : members)
        examinations.push_back(*record->Examination);
    const TNorms norms = BuildNorms(examinations, QDate::currentDate().toString(Qt::ISODate).toStdString());
    const std::string text = NormFileText(norms);
    if (!WriteGroupFile(path, QByteArray(text.data(), static_cast<qsizetype>(text.size()))))
        return false;
    QString message = QStringLiteral("Нормы группы A записаны: %1 (часть 1 n = %2, часть 2 n = %3)")
                          .arg(QDir::toNativeSeparators(path))
                          .arg(norms.Parts[0].N)
                          .arg(norms.Parts[1].N);
    // Too small a group is saved all the same and just adds advice to the message; the number of
    // part 1 alone decides this.
    if (norms.Parts[0].N < NormAdvisedMinimum)
        message += QStringLiteral("; для норм советуем не меньше %1 человек").arg(NormAdvisedMinimum);
    statusBar()->showMessage(message, 15000);
    return true;
}

void TReportWindow::AskAndSaveNorms()
{
    // Spares the examiner a file dialog that could lead nowhere; SaveNorms looks the members up
    // again for itself.
    if (GroupMembers(0).empty()) {
        Tell(NoGroup);
        return;
    }
    const QString proposed = QDir(QFileInfo(Folder()).path()).filePath(QStringLiteral("нормы.txt"));
    const QString path = AskSavePath(QStringLiteral("Сохранить группу A как нормы"), proposed, NormsFilter(), nullptr);
    if (!path.isEmpty())
        SaveNorms(path);
}

// The norms and their file name are cleared together, because ShowNorms relies on the name
// whenever norms are set.
void TReportWindow::ClearNorms()
{
    m_norms.reset();
    m_normsFile.clear();
    ShowNorms();
}

// Chooses between three states: no norms, norms without a usable examination, and scores. The
// first two pass null and a message, the last a text and an empty message. It reads m_shown and
// m_profile, so the view is right only for the examination shown at the time of the call.
void TReportWindow::ShowNorms()
{
    if (!m_norms) {
        m_normsView->Show(nullptr, QStringLiteral("Нормы не загружены: «Группа» - «Загрузить нормы...». Нормы с программой "
                                                  "не поставляются; их составляют из своей выборки («Сохранить группу как нормы...»)."));
        return;
    }
    if (!(m_shown && m_shown->Ok() && m_profile)) {
        m_normsView->Show(nullptr, QStringLiteral("Нормы: %1. Выберите обследование в списке.")
                                       .arg(QDir::toNativeSeparators(m_normsFile)));
        return;
    }
    // Scored anew at each call. text is a local, so the pointer given to Show is good only during
    // that call.
    const TNormScoresText text = BuildNormScoresText(ScoreAgainstNorms(*m_shown->Examination, *m_norms), *m_norms);
    m_normsView->Show(&text, {});
}
