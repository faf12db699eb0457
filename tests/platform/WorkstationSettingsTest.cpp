/*
 * Checks how workstation settings are read from a conf file and judged. The tests that go through
 * ReadWorkstationSettings write real files into a temporary folder, while the tables of names and
 * bad values call CheckWorkstationSettings directly with a share, a name and a host. Both give a
 * TWorkstationSettings, whose Problems and Delivers() tell whether records go to the share or stay
 * local. A missing setting is silent; a bad one leaves one problem and stops delivery.
 */
#include "platform/WorkstationSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns void because the ASSERT macros need it. The file is closed when QFile goes out of scope,
// so the bytes are on hand for a reader opened after the call.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(WorkstationSettings, NoFileOrNoShareKeepsTheRecordsLocalWithoutAWord)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const TWorkstationSettings none = ReadWorkstationSettings(tmp.path() + "/absent.conf");
    EXPECT_TRUE(none.Share.isEmpty());
    EXPECT_TRUE(none.Problems.isEmpty());
    EXPECT_FALSE(none.Delivers());
    // The file as the package ships it: every setting commented out.
    Write(tmp.path() + "/shipped.conf", "; ResultsShare=/mnt/results/torvel12\n[General]\n; Workstation=R101\n");
    const TWorkstationSettings shipped = ReadWorkstationSettings(tmp.path() + "/shipped.conf");
    EXPECT_TRUE(shipped.Share.isEmpty());
    EXPECT_TRUE(shipped.Problems.isEmpty());
}

TEST(WorkstationSettings, AShareAndANameAreReadAndTheNameNeverLeadsOutOfTheShare)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString share = tmp.path() + "/results";
    ASSERT_TRUE(QDir().mkdir(share));
    const QString file = tmp.path() + "/torvel12.conf";
    // The slash after the share is deliberate: Share must come back without it, so that the
    // workstation's folder is share/R101 with a single separator.
    Write(file, "[General]\nResultsShare=" + QFile::encodeName(share) + "/\nWorkstation=R101\n");
    const TWorkstationSettings read = ReadWorkstationSettings(file);
    EXPECT_TRUE(read.Problems.isEmpty()) << read.Problems.join('\n').toStdString();
    EXPECT_TRUE(read.Delivers());
    EXPECT_EQ(read.Share, share);
    EXPECT_EQ(read.WorkstationFolder(), share + "/R101");

    // Names as the code part of file names: letters, digits, '-' and '_'.
    const std::vector<std::pair<QString, QString>> names{
        {"R101", "R101"},        {" Зал-2 место 7 ", "Зал-2_место_7"}, {"../../etc", "etc"},
        {"C:\\Windows", "C_Windows"}, {"a/b", "a_b"},                 {"pc.example.org", "pc_example_org"},
        {"COM10", "COM10"},
    };
    for (const auto &[name, folder] : names) {
        // Runs of other characters become one '_' and none is left at the ends: "C:\Windows" gives
        // C_Windows, "../../etc" gives etc. COM10 passes, unlike LPT1 in the bad cases below.
        const TWorkstationSettings checked = CheckWorkstationSettings(share, name, "host");
        EXPECT_EQ(checked.Workstation, folder) << name.toStdString();
        EXPECT_TRUE(checked.Delivers()) << name.toStdString();
    }
    // No name set: the host name.
    EXPECT_EQ(CheckWorkstationSettings(share, "", "ws-07.example.org").Workstation, "ws-07_example_org");
}

TEST(WorkstationSettings, EachBadSettingIsNamedInRussianAndKeepsTheRecordsLocal)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString share = tmp.path() + "/results";
    ASSERT_TRUE(QDir().mkdir(share));
    Write(tmp.path() + "/file", "not a folder");
    struct TCase
    {
        QString Share, Workstation, Host;
        const char *Problem;
    };
    // Each row has just one bad setting. "/__/" fails because underscores alone are no name, and
    // an empty name falls back to the host, so that message speaks of the computer's name.
    const std::vector<TCase> cases{
        {"results", "R1", "h", "задана не полным путём"},
        {tmp.path() + "/absent", "R1", "h", "не найдена"},
        {tmp.path() + "/file", "R1", "h", "не папка"},
        {share, "..", "h", "имя рабочего места «..» не содержит ни букв, ни цифр"},
        {share, "/__/", "h", "не содержит ни букв, ни цифр"},
        {share, "", "", "имя компьютера «» не годится"},
        {share, "con", "h", "имя рабочего места «con» занято системой Windows"},
        {share, "LPT1", "h", "занято системой Windows"},
    };
    for (const TCase &c : cases) {
        const TWorkstationSettings checked = CheckWorkstationSettings(c.Share, c.Workstation, c.Host);
        // Fatal, since front() below needs a non-empty list.
        ASSERT_EQ(checked.Problems.size(), 1) << c.Share.toStdString() << ' ' << c.Workstation.toStdString();
        EXPECT_TRUE(checked.Problems.front().contains(QString::fromUtf8(c.Problem)))
            << checked.Problems.front().toStdString();
        EXPECT_FALSE(checked.Delivers());
    }
}

} // namespace
