// The program's own font configuration: every face the screens ask for
// resolves to the same font file as with the system's configuration, the own
// configuration is really in force, and a missing face falls back to the
// system's configuration.
//
// Font configurations are chosen once a process, before the application
// object, so each configuration is looked at in a child run of this test
// (TORVEL_FONTS_CHILD=system|own|missing), which drives a whole examination
// and prints what every font of every control resolves to.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include <QFontDatabase>
#include <QProcess>
#include <QRawFont>

#include <fontconfig/fontconfig.h>

#include <cstdio>

namespace {

const char *const ChildVariable = "TORVEL_FONTS_CHILD";

// The file of the face Qt has chosen for a font, for Russian text.
QString FileOf(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Cyrillic);
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(raw.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(raw.styleName().toUtf8().constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *found = FcFontList(nullptr, pattern, objects);
    QStringList files;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files << QString::fromUtf8(reinterpret_cast<const char *>(file));
    }
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    files.sort();
    return raw.familyName() + QLatin1Char('/') + raw.styleName() + QLatin1Char(' ') + files.join(QLatin1Char(','));
}

// Every font of the windows' controls at this moment, as "font: face file".
void CollectFonts(QWidget *window, QMap<QString, QString> &faces)
{
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets << window;
    for (const QWidget *widget : widgets)
        faces.insert(widget->font().key(), FileOf(widget->font()));
}

// Whether the configuration in force is the system's: it was read from fonts.conf.
bool SystemConfigurationInForce()
{
    bool system = false;
    FcStrList *files = FcConfigGetConfigFiles(nullptr);
    while (const FcChar8 *file = FcStrListNext(files))
        system = system || QString::fromUtf8(reinterpret_cast<const char *>(file)).endsWith(QLatin1String("/fonts.conf"));
    FcStrListDone(files);
    return system;
}

// The child: one whole examination, the fonts seen on every screen.
int RunChild(int argc, char **argv, const QByteArray &mode)
{
    bool own = false;
    if (mode == "own")
        own = UseOwnFontConfiguration();
    else if (mode == "missing")
        own = UseOwnFontConfiguration({ProgramFontRequest().Folders, {"Liberation Sans", "No Such Face Anywhere"}});
    TApplication application(argc, argv);
    QMap<QString, QString> faces;
    faces.insert(QStringLiteral("default"), FileOf(QApplication::font()));
    {
        TProgramRun run;
        run.ChooseAbout();
        CollectFonts(run.About, faces);
        run.Register(QStringLiteral("K-17"), QStringLiteral("Иванова А.Б."));
        CollectFonts(run.Form, faces);
        for (int k = 1; k <= 132; ++k)
            run.Answer((k - 1) % 9 + 1, true);
        CollectFonts(run.Form, faces);
    }
    std::printf("own %d\n", own ? 1 : 0);
    std::printf("system configuration %d\n", SystemConfigurationInForce() ? 1 : 0);
    for (auto it = faces.cbegin(); it != faces.cend(); ++it)
        std::printf("font %s: %s\n", qPrintable(it.key()), qPrintable(it.value()));
    return 0;
}

QStringList ChildLines(const char *mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QString::fromLatin1(mode));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {QStringLiteral("child failed: ") + QString::fromLocal8Bit(child.readAllStandardError())};
    return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FontLines(const QStringList &lines)
{
    return lines.filter(QRegularExpression(QStringLiteral("^font ")));
}

} // namespace

class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFaceResolvesToTheSameFile();
    void aMissingFaceFallsBackToTheSystemConfiguration();

private:
    QStringList m_system;
};

void TestFonts::initTestCase()
{
#ifndef TORVEL_HAVE_FONTCONFIG
    QSKIP("built without fontconfig");
#endif
    m_system = ChildLines("system");
    QVERIFY2(m_system.contains(QStringLiteral("own 0")), qPrintable(m_system.join(QLatin1Char('\n'))));
    QVERIFY(m_system.contains(QStringLiteral("system configuration 1")));
}

void TestFonts::everyFaceResolvesToTheSameFile()
{
    const QStringList own = ChildLines("own");
    QVERIFY2(own.contains(QStringLiteral("own 1")), qPrintable(own.join(QLatin1Char('\n'))));
    QVERIFY(own.contains(QStringLiteral("system configuration 0")));
    const QStringList fonts = FontLines(own);
    // Sans, serif and mono faces, regular and bold, the end screen's, the default one.
    QVERIFY2(fonts.size() >= 8, qPrintable(fonts.join(QLatin1Char('\n'))));
    QCOMPARE(fonts, FontLines(m_system));
    for (const QString &line : fonts)
        QVERIFY2(line.contains(QLatin1String(".ttf")), qPrintable(line));
}

void TestFonts::aMissingFaceFallsBackToTheSystemConfiguration()
{
    const QStringList missing = ChildLines("missing");
    QVERIFY2(missing.contains(QStringLiteral("own 0")), qPrintable(missing.join(QLatin1Char('\n'))));
    QVERIFY(missing.contains(QStringLiteral("system configuration 1")));
    QCOMPARE(FontLines(missing), FontLines(m_system));
}

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv(ChildVariable);
    if (!mode.isEmpty())
        return RunChild(argc, argv, mode);
    TApplication application(argc, argv);
    TestFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fonts.moc"
