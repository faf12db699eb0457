#pragma once

// Qt's notes about the desktop session, such as a missing runtime folder on
// a bare console or a session without one, say nothing the examiner or the
// subject can act on: they are left out of standard error. Every other
// message of Qt's is passed on as before. Called first thing in main.
void QuietSessionNotes();
