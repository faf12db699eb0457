#pragma once

#include "profile/Verdict.h"
#include "report/ExaminationList.h"
#include "report/RecordFolder.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Reads the records of folders on a thread of its own, as LoadRecords reads
// them, and judges each (TExaminationList::JudgeRecord): the window stays
// responsive on a folder of a hundred thousand files. The rows read are
// handed to the window's thread in batches, the first ones small so that
// they are seen at once; once every file is read, the whole list comes,
// with the journals of read temporaries dropped, the copies merged and the
// shared codes flagged: the list SetRecords would make of LoadRecords. (A few
// records are read before the listing, to be seen at once: OnPreview.) A
// new Start or Cancel stops a load under way: nothing of it is delivered
// after that. The handlers run on the thread that made this object.
class TFolderLoading : public QObject
{
    Q_OBJECT
public:
    using TJudged = TExaminationList::TJudged;
    // Of every text column, the path of the row whose text is the longest:
    // with the first rows, the sample the list's columns are sized by.
    using TWidestRows = QStringList;

    explicit TFolderLoading(QObject *parent = nullptr);
    ~TFolderLoading() override; // stops a load under way and waits for its thread

    void Start(const QStringList &folders, const QStringList &roots, const TVerdictThresholds &thresholds);
    void Cancel();
    bool Running() const { return m_run != nullptr; }

    // How many of the files are read: total is -1 while the folders are listed.
    std::function<void(int read, int total)> OnProgress;
    // Before the listing of the folders, a few of their records, read as
    // quickly as their folder lists them: shown until the first OnRows, which
    // has them again in their places.
    std::function<void(std::vector<TLoadedRecord> records, std::vector<TJudged> judged)> OnPreview;
    // Rows read since the last call, in LoadRecords' order, not merged yet.
    std::function<void(std::vector<TLoadedRecord> records, std::vector<TJudged> judged)> OnRows;
    // The folders to watch (TFolderWatch::FoldersToWatch), walked on the
    // loading thread too, once the first rows are handed over.
    std::function<void(const QStringList &paths)> OnWatch;
    // The end of a load where nothing was merged or dropped: the rows handed
    // over are the list; of those rows, the ones whose code others share,
    // with those others' paths (FlagSharedCodes); and the widest texts' rows.
    std::function<void(std::vector<std::pair<int, QStringList>> sharedCodes, TWidestRows widest)> OnSharedCodes;
    // Otherwise the whole list, merged and flagged, and the widest texts' rows.
    std::function<void(std::vector<TLoadedRecord> records, std::vector<TJudged> judged, TWidestRows widest)>
        OnFinished;

    // For the tests: called on the loading thread each time a batch has been
    // handed over, with the files read and their total; a hook that waits
    // holds the load there.
    static void SetBatchHook(std::function<void(int read, int total)> hook);

private:
    struct TRun;
    void Deliver(const std::shared_ptr<TRun> &run);

    std::shared_ptr<TRun> m_run;
    // Threads of stopped loads, still finishing their current file (or the
    // listing); joined when this object goes.
    std::vector<std::shared_ptr<TRun>> m_stopped;
};
