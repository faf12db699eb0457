#include "report/FolderLoading.h"

#include <QHash>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

std::mutex g_hookLock;
std::function<void(int, int)> g_batchHook;

void CallBatchHook(int read, int total)
{
    std::function<void(int, int)> hook;
    {
        const std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_batchHook;
    }
    if (hook)
        hook(read, total);
}

// The columns whose texts differ in width from row to row.
constexpr int WidthColumns[] = {TExaminationList::colCode,        TExaminationList::colVerdict,
                                TExaminationList::colName,        TExaminationList::colWorkstation,
                                TExaminationList::colState,       TExaminationList::colFile};

// The first batch soon, so that the first rows are seen at once; later ones
// larger, so that the window's thread is called less often.
constexpr std::size_t FirstBatch = 64;
constexpr std::size_t LaterBatch = 2048;
constexpr auto BatchTime = std::chrono::milliseconds(40);

} // namespace

// What one load shares between its thread and the window's: the rows read
// and not yet taken, under the lock.
struct TFolderLoading::TRun
{
    std::atomic<bool> Stopped{false};
    std::atomic<bool> Done{false}; // its thread has nothing left to do
    std::mutex Lock;
    std::vector<TLoadedRecord> Records;
    std::vector<TJudged> Judged;
    int Read = 0;
    int Total = -1;
    bool Finished = false;
    bool DeliveryPosted = false;
    std::vector<TLoadedRecord> FinalRecords;
    std::vector<TJudged> FinalJudged;
    TWidestRows Widest;
    std::thread Thread;
};

TFolderLoading::TFolderLoading(QObject *parent)
    : QObject(parent)
{
}

TFolderLoading::~TFolderLoading()
{
    Cancel();
    for (const std::shared_ptr<TRun> &run : m_stopped)
        run->Thread.join();
}

void TFolderLoading::SetBatchHook(std::function<void(int read, int total)> hook)
{
    const std::lock_guard<std::mutex> lock(g_hookLock);
    g_batchHook = std::move(hook);
}

void TFolderLoading::Cancel()
{
    if (!m_run)
        return;
    m_run->Stopped = true;
    // Not waited for here: a listing under way goes on to its end, which a
    // folder change need not wait for.
    m_stopped.push_back(std::move(m_run));
    // Those that have ended are joined at once.
    std::erase_if(m_stopped, [](const std::shared_ptr<TRun> &run) {
        if (!run->Done)
            return false;
        run->Thread.join();
        return true;
    });
}

void TFolderLoading::Start(const QStringList &folders, const QStringList &roots, const TVerdictThresholds &thresholds)
{
    Cancel();
    auto run = std::make_shared<TRun>();
    m_run = run;
    // The loading thread keeps the run alive; it tells this object through
    // queued calls. This object outlives it: its end waits for the thread.
    run->Thread = std::thread([run, folders, roots, thresholds, this] {
        struct TDone
        {
            TRun &Run;
            ~TDone() { Run.Done = true; }
        } done{*run};
        // Hands the rows read so far to the window's thread, once per call pending there.
        const auto post = [&] {
            if (run->DeliveryPosted)
                return;
            run->DeliveryPosted = true;
            QMetaObject::invokeMethod(
                this, [this, run] { Deliver(run); }, Qt::QueuedConnection);
        };
        QStringList missing;
        std::vector<TLoadedRecord> unnamed;
        const QStringList files = FindRecordFiles(folders, &missing, &unnamed);
        const int total = static_cast<int>(missing.size() + files.size() + unnamed.size());
        {
            const std::lock_guard<std::mutex> lock(run->Lock);
            run->Total = total;
            post();
        }
        std::vector<TLoadedRecord> all;
        std::vector<TJudged> judged;
        all.reserve(static_cast<std::size_t>(total));
        judged.reserve(static_cast<std::size_t>(total));
        QString widest[TExaminationList::ColumnCount];
        qsizetype widestLength[TExaminationList::ColumnCount] = {};
        std::size_t handed = 0; // of `all`, the rows handed over so far
        auto batchStart = std::chrono::steady_clock::now();
        const auto take = [&](TLoadedRecord record) {
            judged.push_back(TExaminationList::JudgeRecord(record, thresholds));
            for (const int column : WidthColumns) {
                const qsizetype length = TExaminationList::CellText(record, &judged.back(), column, roots).size();
                if (length > widestLength[column]) {
                    widestLength[column] = length;
                    widest[column] = record.Path;
                }
            }
            all.push_back(std::move(record));
            const std::size_t pending = all.size() - handed;
            const bool last = all.size() == static_cast<std::size_t>(total);
            if (!last && pending < (handed == 0 ? FirstBatch : LaterBatch)
                && std::chrono::steady_clock::now() - batchStart < BatchTime)
                return;
            {
                const std::lock_guard<std::mutex> lock(run->Lock);
                run->Records.insert(run->Records.end(), all.begin() + static_cast<std::ptrdiff_t>(handed), all.end());
                run->Judged.insert(run->Judged.end(), judged.begin() + static_cast<std::ptrdiff_t>(handed), judged.end());
                run->Read = static_cast<int>(all.size());
                post();
            }
            handed = all.size();
            batchStart = std::chrono::steady_clock::now();
            CallBatchHook(static_cast<int>(handed), total);
        };
        for (const QString &path : missing) {
            if (run->Stopped)
                return;
            take(LoadRecordFile(path));
        }
        for (const QString &path : files) {
            if (run->Stopped)
                return;
            take(LoadRecordFile(path));
        }
        for (TLoadedRecord &record : unnamed) {
            if (run->Stopped)
                return;
            take(std::move(record));
        }
        // The whole list as SetRecords makes it of LoadRecords', with the
        // judgements kept: a merged row keeps its first file's path.
        QHash<QString, std::size_t> judgedOf;
        judgedOf.reserve(static_cast<qsizetype>(all.size()));
        for (std::size_t i = 0; i < all.size(); ++i)
            judgedOf.insert(all[i].Path, i);
        DropJournalsOfReadTemporaries(all);
        MergeCopies(all);
        FlagSharedCodes(all);
        std::vector<TJudged> finalJudged;
        finalJudged.reserve(all.size());
        for (const TLoadedRecord &record : all)
            finalJudged.push_back(std::move(judged[judgedOf.value(record.Path)]));
        TWidestRows rows;
        for (const int column : WidthColumns) {
            if (!widest[column].isEmpty())
                rows << widest[column];
        }
        const std::lock_guard<std::mutex> lock(run->Lock);
        run->FinalRecords = std::move(all);
        run->FinalJudged = std::move(finalJudged);
        run->Widest = std::move(rows);
        run->Finished = true;
        post();
    });
}

void TFolderLoading::Deliver(const std::shared_ptr<TRun> &run)
{
    if (run != m_run)
        return; // a stopped load's
    std::vector<TLoadedRecord> records;
    std::vector<TJudged> judged;
    std::vector<TLoadedRecord> finalRecords;
    std::vector<TJudged> finalJudged;
    TWidestRows widest;
    int read = 0, total = -1;
    bool finished = false;
    {
        const std::lock_guard<std::mutex> lock(run->Lock);
        run->DeliveryPosted = false;
        records.swap(run->Records);
        judged.swap(run->Judged);
        read = run->Read;
        total = run->Total;
        finished = run->Finished;
        if (finished) {
            finalRecords.swap(run->FinalRecords);
            finalJudged.swap(run->FinalJudged);
            widest.swap(run->Widest);
        }
    }
    if (!records.empty() && OnRows)
        OnRows(std::move(records), std::move(judged));
    if (OnProgress)
        OnProgress(read, total);
    if (!finished)
        return;
    run->Thread.join();
    m_run.reset();
    if (OnFinished)
        OnFinished(std::move(finalRecords), std::move(finalJudged), std::move(widest));
}
