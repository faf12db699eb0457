#pragma once

class QWidget;
class TRecordStore;
class TResultsRecord;

// At close, while the latest state of the record is not on disk: tells the
// examiner where and why, and does not return until the record is saved
// (again in its folder, or anywhere through a file dialog) or the examiner
// has twice said to close without saving. The record's text is offered to
// copy as well.
void KeepUnsavedRecord(TRecordStore &store, const TResultsRecord &record, QWidget *parent);

// The object names of the dialogs' buttons, for whoever drives them.
namespace UnsavedRecordButton {
inline constexpr const char *Retry = "RetryButton";
inline constexpr const char *SaveAs = "SaveAsButton";
inline constexpr const char *Discard = "DiscardButton";
inline constexpr const char *ConfirmDiscard = "ConfirmDiscardButton";
inline constexpr const char *KeepRecord = "KeepRecordButton";
} // namespace UnsavedRecordButton
