#pragma once

class QCoreApplication;

// Installs Qt's own Russian texts (standard buttons, file dialogs, the
// "already exists, replace?" question) into the application, whatever the
// session's language, from Qt's translations folder (Debian:
// qt6-translations-l10n). False when they are not installed there.
bool InstallRussianQtTranslations(QCoreApplication &application);
