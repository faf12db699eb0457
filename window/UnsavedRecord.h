#pragma once

class QWidget;
class TRecordStore;
class TResultsRecord;

// When the examiner is asked about what is not on disk.
enum TUnsavedMoment : int {
    umClosing,         // the window is closing
    umNextExamination, // a new examination is about to begin
};

// While the latest state of the record, or answers the journal could not take,
// are not on disk: tells the examiner what, where and why, and does not
// return until they are saved (again in their folder, or anywhere through a
// file dialog: the record and its journal beside it) or the examiner has
// twice said to go on without them (then the store lets them go). The
// record's and the journal's texts are offered to copy as well. Called again
// while it asks (the window closing while it asks before a new examination),
// the new question takes over from the open one.
void KeepUnsavedRecord(TRecordStore &store, const TResultsRecord &record, QWidget *parent,
                       TUnsavedMoment moment = umClosing);

// The object names of the dialogs' buttons, for whoever drives them.
namespace UnsavedRecordButton {
inline constexpr const char *Retry = "RetryButton";
inline constexpr const char *SaveAs = "SaveAsButton";
inline constexpr const char *Discard = "DiscardButton";
inline constexpr const char *ConfirmDiscard = "ConfirmDiscardButton";
inline constexpr const char *KeepRecord = "KeepRecordButton";
} // namespace UnsavedRecordButton
