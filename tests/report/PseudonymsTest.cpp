// The anonymised exports' pseudonyms against an independent HMAC-SHA-256
// (Python's hmac module over the same key and code), and the key file.
#include "report/Pseudonyms.h"

#include "records/RecordReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray CountingKey()
{
    QByteArray key;
    for (int i = 0; i < 32; ++i)
        key.append(static_cast<char>(i));
    return key;
}

} // namespace

// Expected values: hmac.new(bytes(range(32)), code.encode(), sha256), its
// first 40 bits in Crockford's base 32. A code is taken as its stored UTF-8
// bytes, Cyrillic included.
TEST(Pseudonyms, AreTheKeyedDigestOfTheStoredCode)
{
    const TPseudonyms pseudonyms(CountingKey());
    EXPECT_EQ(pseudonyms.Of("K-17"), "S-WYB9-CC08");
    EXPECT_EQ(pseudonyms.Of("Ёлкин-17"), "S-GFCG-89AX");
    QByteArray other = CountingKey();
    other[31] = 0;
    EXPECT_NE(TPseudonyms(other).Of("K-17"), "S-WYB9-CC08");

    TExamination exam;
    exam.FileName = "/home/psy/results/2026-12-22_093015_K-17.txt";
    exam.SubjectCode = "K-17";
    exam.SubjectName = "Иванов И.И.";
    exam.DateText = "22.12.2026";
    std::vector<TExamination> exams{exam, exam};
    exams[1].SubjectCode.clear();
    EXPECT_TRUE(pseudonyms.ApplyAll(exams).empty());
    EXPECT_EQ(exams[0].SubjectCode, "S-WYB9-CC08");
    EXPECT_EQ(exams[0].SubjectName, "");
    EXPECT_EQ(exams[0].FileName, "");
    EXPECT_EQ(exams[0].DateText, "22.12.2026");
    EXPECT_EQ(exams[1].SubjectCode, ""); // no code: nothing to stand for
}

// Made on first use, owner-only, 64 hexadecimal digits; read back the same;
// a file that is no key refused by name, its content never shown.
TEST(Pseudonyms, KeyFileIsMadeOnceAndReadAfter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ключ.key"));
    QString error;
    const std::optional<TPseudonyms> made = TPseudonyms::FromKeyFile(path, error);
    ASSERT_TRUE(made) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_EQ(text.size(), 65);
    EXPECT_EQ(TPseudonyms(QByteArray::fromHex(text.trimmed())).Of("K-17"), made->Of("K-17"));
#if !defined(_WIN32)
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                               | QFileDevice::WriteOther | QFileDevice::ExeOwner),
              QFileDevice::Permissions());
#endif
    const std::optional<TPseudonyms> again = TPseudonyms::FromKeyFile(path, error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Of("K-17"), made->Of("K-17"));

    for (const QByteArray &bad : {QByteArray("abc\n"), text.left(63) + "g\n", text + text}) {
        const QString badPath = dir.filePath(QStringLiteral("bad.key"));
        QFile badFile(badPath);
        ASSERT_TRUE(badFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        badFile.write(bad);
        badFile.close();
        error.clear();
        EXPECT_FALSE(TPseudonyms::FromKeyFile(badPath, error)) << bad.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("bad.key"))) << error.toStdString();
        EXPECT_FALSE(error.toUtf8().contains(text.left(16)));
    }
    error.clear();
    EXPECT_FALSE(TPseudonyms::FromKeyFile(dir.filePath(QStringLiteral("нет/такой/папки.key")), error));
    EXPECT_TRUE(error.contains(QStringLiteral("не создан"))) << error.toStdString();
}
