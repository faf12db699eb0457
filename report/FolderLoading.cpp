#include "report/FolderLoading.h"

#include "records/RecordNames.h"
#include "report/FolderWatch.h"

#include <QDirIterator>
#include <QHash>
#include <QMetaObject>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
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
constexpr std::size_t FirstBatch = 16;
constexpr std::size_t LaterBatch = 1024;
// The files a loading thread takes at a time: the first chunk small, for the first rows.
constexpr std::size_t FirstChunk = 16;
constexpr std::size_t LaterChunk = 128;
constexpr auto BatchTime = std::chrono::milliseconds(40);

// The loading threads give way to the window's thread, so that a core
// the window needs is its own even while every other is reading.
void YieldToTheWindow()
{
#if defined(__linux__)
    // On Linux a nice value is a thread's own.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(nice + 10, 19));
#endif
}

} // namespace

// What one load shares between its thread and the window's: the rows read
// and not yet taken, under the lock.
struct TFolderLoading::TRun
{
    std::atomic<bool> Stopped{false};
    std::atomic<bool> Done{false}; // its thread has nothing left to do
    std::mutex Lock;
    // Batches not yet taken, each at most LaterBatch rows: one a call on the
    // window's thread, so that paints and input come between them.
    struct TBatch
    {
        std::vector<TLoadedRecord> Records;
        std::vector<TJudged> Judged;
        bool Preview = false; // read before the listing: OnPreview's
    };
    std::deque<TBatch> Batches;
    int Read = 0;  // handed over by the loading thread
    int Shown = 0; // taken by the window's thread
    int Total = -1;
    bool Finished = false;
    bool DeliveryPosted = false;
    std::vector<TLoadedRecord> FinalRecords;
    std::vector<TJudged> FinalJudged;
    TWidestRows Widest;
    bool RowsAreTheList = false; // nothing merged: the rows handed over, with these shared codes
    std::vector<std::pair<int, QStringList>> SharedCodes;
    QStringList Watched;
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
        // A few records at once, before the whole listing (of a large folder,
        // a while): rows to look at from the start. They are shown until the
        // first batch, which holds them again in the listing's order.
        {
            std::vector<TLoadedRecord> preview;
            std::vector<TJudged> previewJudged;
            for (const QString &folder : folders) {
                QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
                while (preview.size() < FirstChunk && it.hasNext() && !run->Stopped) {
                    const QString path = it.next();
                    if (ClassifyFolderFile(it.fileName().toStdString()) != fkRecord)
                        continue;
                    preview.push_back(LoadRecordFile(path));
                    previewJudged.push_back(TExaminationList::JudgeRecord(preview.back(), thresholds));
                }
            }
            if (!preview.empty()) {
                const std::lock_guard<std::mutex> lock(run->Lock);
                run->Batches.push_back({std::move(preview), std::move(previewJudged), true});
                post();
            }
        }
        const QStringList files = FindRecordFiles(folders, &missing, &unnamed);
        const int total = static_cast<int>(missing.size() + files.size() + unnamed.size());
        {
            const std::lock_guard<std::mutex> lock(run->Lock);
            run->Total = total;
            post();
        }
        // The files are read and judged by a pool of threads, in chunks taken
        // in turn; this thread hands the chunks over in the listing's order.
        const auto count = static_cast<std::size_t>(total);
        std::vector<TLoadedRecord> all(count);
        std::vector<TJudged> judged(count);
        std::vector<std::size_t> bounds{0};
        while (bounds.back() < count)
            bounds.push_back(std::min(count, bounds.back() + (bounds.size() == 1 ? FirstChunk : LaterChunk)));
        const std::size_t chunks = bounds.size() - 1;
        struct TWidest
        {
            qsizetype Length[TExaminationList::ColumnCount] = {};
            std::size_t Row[TExaminationList::ColumnCount] = {};
        };
        std::vector<TWidest> chunkWidest(chunks);
        std::vector<char> chunkDone(chunks, 0);
        std::atomic<std::size_t> nextChunk{0};
        std::mutex doneLock;
        std::condition_variable doneChanged;
        const auto readAt = [&](std::size_t i) {
            if (i < static_cast<std::size_t>(missing.size()))
                return LoadRecordFile(missing[static_cast<qsizetype>(i)]);
            i -= static_cast<std::size_t>(missing.size());
            if (i < static_cast<std::size_t>(files.size()))
                return LoadRecordFile(files[static_cast<qsizetype>(i)]);
            return std::move(unnamed[i - static_cast<std::size_t>(files.size())]); // each slot is one thread's
        };
        const auto readChunk = [&](std::size_t chunk) {
                TWidest widest;
                for (std::size_t i = bounds[chunk]; i < bounds[chunk + 1] && !run->Stopped; ++i) {
                    all[i] = readAt(i);
                    judged[i] = TExaminationList::JudgeRecord(all[i], thresholds);
                    for (const int column : WidthColumns) {
                        const qsizetype length = TExaminationList::CellText(all[i], &judged[i], column, roots).size();
                        if (length > widest.Length[column]) {
                            widest.Length[column] = length;
                            widest.Row[column] = i;
                        }
                    }
                }
                chunkWidest[chunk] = widest;
                const std::lock_guard<std::mutex> lock(doneLock);
                chunkDone[chunk] = 1;
                doneChanged.notify_all();
        };
        const auto work = [&] {
            YieldToTheWindow();
            for (std::size_t chunk = nextChunk++; chunk < chunks && !run->Stopped; chunk = nextChunk++)
                readChunk(chunk);
            const std::lock_guard<std::mutex> lock(doneLock);
            doneChanged.notify_all();
        };
        // The first chunk by this thread alone, before the pool starts: its
        // rows are seen the sooner.
        if (chunks > 0)
            readChunk(nextChunk++);
        // As many as the cores, but one, which the window's thread keeps.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        std::vector<std::thread> pool;
        for (unsigned i = 0; i + 1 < cores && i < chunks; ++i)
            pool.emplace_back(work);
        TWidest widest;
        bool watchTold = false;
        std::size_t handed = 0; // of `all`, the rows handed over so far
        auto batchStart = std::chrono::steady_clock::now();
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            {
                std::unique_lock<std::mutex> lock(doneLock);
                doneChanged.wait(lock, [&] { return chunkDone[chunk] || run->Stopped; });
            }
            if (run->Stopped)
                break;
            // The first of equally long texts, as one thread reading in order finds it.
            for (const int column : WidthColumns) {
                if (chunkWidest[chunk].Length[column] > widest.Length[column]) {
                    widest.Length[column] = chunkWidest[chunk].Length[column];
                    widest.Row[column] = chunkWidest[chunk].Row[column];
                }
            }
            const std::size_t end = bounds[chunk + 1];
            if (end < count && end - handed < (handed == 0 ? FirstBatch : LaterBatch)
                && std::chrono::steady_clock::now() - batchStart < BatchTime)
                continue;
            {
                const std::lock_guard<std::mutex> lock(run->Lock);
                run->Batches.push_back({std::vector<TLoadedRecord>(all.begin() + static_cast<std::ptrdiff_t>(handed),
                                                                   all.begin() + static_cast<std::ptrdiff_t>(end)),
                                        std::vector<TJudged>(judged.begin() + static_cast<std::ptrdiff_t>(handed),
                                                             judged.begin() + static_cast<std::ptrdiff_t>(end)),
                                        false});
                run->Read = static_cast<int>(end);
                post();
            }
            handed = end;
            batchStart = std::chrono::steady_clock::now();
            CallBatchHook(static_cast<int>(handed), total);
            // The folders to watch, once the first rows are on their way: a
            // file saved from now on is seen.
            if (!watchTold) {
                watchTold = true;
                QStringList watched = TFolderWatch::FoldersToWatch(folders);
                const std::lock_guard<std::mutex> lock(run->Lock);
                run->Watched = std::move(watched);
                post();
            }
        }
        for (std::thread &thread : pool)
            thread.join();
        if (run->Stopped)
            return;
        // The whole list as SetRecords makes it of LoadRecords', with the
        // judgements kept: a merged row keeps its first file's path.
        QHash<QString, std::size_t> judgedOf;
        judgedOf.reserve(static_cast<qsizetype>(all.size()));
        QStringList pathOf;
        pathOf.reserve(static_cast<qsizetype>(all.size()));
        for (std::size_t i = 0; i < all.size(); ++i) {
            judgedOf.insert(all[i].Path, i);
            pathOf << all[i].Path;
        }
        DropJournalsOfReadTemporaries(all);
        MergeCopies(all);
        FlagSharedCodes(all);
        // Nothing dropped or merged: the rows handed over are the list, and
        // only the shared codes' marks are told (the rows stay, and are freed here).
        if (all.size() == count) {
            std::vector<std::pair<int, QStringList>> sharedCodes;
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (!all[i].SameCode.isEmpty())
                    sharedCodes.emplace_back(static_cast<int>(i), all[i].SameCode);
            }
            TWidestRows rows;
            for (const int column : WidthColumns) {
                if (widest.Length[column] > 0)
                    rows << all[widest.Row[column]].Path;
            }
            QStringList watched = watchTold ? QStringList() : TFolderWatch::FoldersToWatch(folders);
            const std::lock_guard<std::mutex> lock(run->Lock);
            if (!watchTold)
                run->Watched = std::move(watched);
            run->SharedCodes = std::move(sharedCodes);
            run->Widest = std::move(rows);
            run->Finished = true;
            run->RowsAreTheList = true;
            post();
            return;
        }
        std::vector<TJudged> finalJudged;
        finalJudged.reserve(all.size());
        for (const TLoadedRecord &record : all)
            finalJudged.push_back(std::move(judged[judgedOf.value(record.Path)]));
        TWidestRows rows;
        for (const int column : WidthColumns) {
            if (widest.Length[column] > 0)
                rows << pathOf[widest.Row[column]];
        }
        QStringList watched = watchTold ? QStringList() : TFolderWatch::FoldersToWatch(folders);
        const std::lock_guard<std::mutex> lock(run->Lock);
        if (!watchTold)
            run->Watched = std::move(watched);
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
    QStringList watched;
    bool rowsAreTheList = false;
    std::vector<std::pair<int, QStringList>> sharedCodes;
    int read = 0, total = -1, shownRows = 0;
    bool more = false, preview = false;
    bool finished = false;
    {
        const std::lock_guard<std::mutex> lock(run->Lock);
        run->DeliveryPosted = false;
        if (!run->Batches.empty()) {
            records = std::move(run->Batches.front().Records);
            judged = std::move(run->Batches.front().Judged);
            preview = run->Batches.front().Preview;
            run->Batches.pop_front();
        }
        // The rows of the batches taken so far.
        if (!preview)
            run->Shown += static_cast<int>(records.size());
        shownRows = run->Shown;
        read = run->Read;
        total = run->Total;
        more = !run->Batches.empty();
        finished = run->Finished && !more;
        if (more) {
            run->DeliveryPosted = true;
            QMetaObject::invokeMethod(
                this, [this, run] { Deliver(run); }, Qt::QueuedConnection);
        }
        watched.swap(run->Watched);
        if (finished) {
            finalRecords.swap(run->FinalRecords);
            finalJudged.swap(run->FinalJudged);
            widest.swap(run->Widest);
            rowsAreTheList = run->RowsAreTheList;
            sharedCodes.swap(run->SharedCodes);
        }
    }
    if (preview && OnPreview)
        OnPreview(std::move(records), std::move(judged));
    else if (!records.empty() && OnRows)
        OnRows(std::move(records), std::move(judged));
    (void)read;
    if (OnProgress)
        OnProgress(shownRows, total);
    if (!watched.isEmpty() && OnWatch)
        OnWatch(watched);
    if (!finished)
        return;
    run->Thread.join();
    m_run.reset();
    if (rowsAreTheList) {
        if (OnSharedCodes)
            OnSharedCodes(std::move(sharedCodes), std::move(widest));
        return;
    }
    if (OnFinished)
        OnFinished(std::move(finalRecords), std::move(finalJudged), std::move(widest));
}
