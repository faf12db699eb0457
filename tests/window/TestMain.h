#pragma once

#include "platform/toolkit/FontConfiguration.h"
#include "platform/toolkit/Toolkit.h"

#include <QApplication>
#include <QFont>
#include <QTest>

// Like QTEST_MAIN, with the program's own font configuration and application
// object, so that the fonts, key preview and the toolkit's look are the program's.
// The offscreen platform cannot raise windows and says so each time.
inline QtMessageHandler PreviousMessageHandler = nullptr;
inline void QuietOffscreenMessages(QtMsgType type, const QMessageLogContext &context, const QString &message);
// Chains the filter in front of the handler in force (Qt Test's, once a test runs).
inline void InstallQuietOffscreenMessages()
{
    if (!PreviousMessageHandler)
        PreviousMessageHandler = qInstallMessageHandler(QuietOffscreenMessages);
}
inline void QuietOffscreenMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support raise()")))
        return;
    if (PreviousMessageHandler)
        PreviousMessageHandler(type, context, message);
}

// Glyphs hinted as the reference pictures have them: vertically only, which
// Debian's fontconfig rules ask for. On Windows the offscreen platform reads
// the fonts folder itself, without those rules, and would hint fully.
inline void UseTheReferenceHinting()
{
#if defined(_WIN32)
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
#endif
}

#define TORVEL_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        UseOwnFontConfiguration();                                                                 \
        TApplication application(argc, argv);                                                      \
        UseTheReferenceHinting();                                                                  \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
