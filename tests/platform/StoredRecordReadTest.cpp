/*
 * Runs records through a real folder: a store saves them to disk, ReadBack hands the bytes and
 * bare file name to the reader, and the fields are compared with what went in. One store and one
 * BeginExamination serve both saves, so the second must leave a single record file. The last part
 * classifies the folder's entries by name alone.
 */
#include "platform/RecordStore.h"

#include "records/RecordReader.h"

#include "tests/support/ReportFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ReportFixtures;

namespace {

TRecordReadResult ReadBack(const QString &path)
{
    QFile file(path);
    // A non-fatal check, because gtest's fatal ones need a void function; if the open fails, the
    // reader is given empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    // The view borrows from bytes, which dies on return, so the result must not point into it.
    return ReadRecord(QFileInfo(path).fileName().toStdString(), std::string_view(bytes.constData(), bytes.size()));
}

// Gives scores from 1 to 9 that vary with both indexes, so swapped cells show up: (1, 2) gives 6,
// (2, 1) gives 5.
int Scores(int i, int j)
{
    return (i + 2 * j) % 9 + 1;
}

} // namespace

// The examiner's reader takes back what the store wrote after each part, with
// the registration's moment from the file name, and passes over the other
// files of the folder.
TEST(StoredRecordRead, ReadsTheStoresOwnFilesAfterEachPart)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.path() + "/records";
    // Slash, backslash and dots are unfit for a file name, yet the code must come back unchanged,
    // as must the outer spaces of the name.
    const std::string code = "A/17 ..\\x";
    const std::string name = " Сидоров С.С. ";

    TRecordStore store(folder);
    // The time is a fraction of a day; its 15.4 seconds come back as 15.
    store.BeginExamination({2026, 12, 22}, (9 * 3600 + 30 * 60 + 15.4) / 86400.0, QString::fromStdString(code));
    for (const bool complete : {false, true}) {
        const TResultsRecord record =
            DrivenResults(code, name, Scores, complete ? std::optional<TScoreOf>(Scores) : std::nullopt);
        ASSERT_TRUE(store.Save(record)) << store.LastError().toStdString();

        const TRecordReadResult result = ReadBack(store.CurrentFile());
        ASSERT_TRUE(result.Ok()) << result.Refusal.Message();
        EXPECT_EQ(result.Examination->SubjectCode, code);
        EXPECT_EQ(result.Examination->SubjectName, name);
        EXPECT_EQ(result.Examination->Complete(), complete);
        EXPECT_EQ(result.Examination->PartOne.Matrix.Cells, Matrix(Scores).Cells);
        ASSERT_TRUE(result.Examination->Stamp.has_value());
        EXPECT_EQ(result.Examination->Stamp->SortableText(), "2026-12-22 09:30:15");
    }

    // A crash's leftover temporary file and the answer journal stand beside the record.
    QFile(folder + "/." + QFileInfo(store.CurrentFile()).fileName() + ".tmp-99-1").open(QIODevice::WriteOnly);
    QFile(QString::fromStdString(JournalFileNameFor(store.CurrentFile().toStdString()))).open(QIODevice::WriteOnly);
    int records = 0;
    // Names starting with a dot are hidden on Unix, so without the Hidden filter the temporary
    // file would go unchecked there.
    for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const TFolderFileKind kind = ClassifyFolderFile(entry.toStdString());
        EXPECT_NE(kind, fkOther) << entry.toStdString();
        records += kind == fkRecord ? 1 : 0;
    }
    EXPECT_EQ(records, 1);
}
