// The profile's figures and stored texts as the engine writes them, beside
// what Qt's Russian locale and Qt's character classes give: the window and
// the PDF show the engine's texts, so these must agree with what Qt wrote.
#include "profile/ProfileText.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

QString QtFigure(double value, int decimals)
{
    return QLocale(QLocale::Russian).toString(value, 'f', decimals);
}

} // namespace

// Values as the profile has them (shares, weights in percent, ratios, times
// in seconds, small negatives) and exact binary halves, at 0 to 4 places.
TEST(FigureText, AgreesWithQtsRussianLocale)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<double> wide(-2000.0, 2000.0);
    std::uniform_int_distribution<int> eighths(-16000, 16000);
    std::vector<double> values{0.0, -0.0, 1e-9, -1e-9, 8.0 / 3, 100.0 / 12, 75.125, 20.625, 1234567.5, -0.0049};
    for (int i = 0; i < 4000; ++i) {
        values.push_back(wide(random));
        values.push_back(eighths(random) / 8.0);       // exact binary values, many of them halves
        values.push_back(eighths(random) / 1000.0);    // times in seconds from milliseconds
        values.push_back(std::ldexp(wide(random), -20)); // small numbers
    }
    for (const double value : values) {
        for (int decimals = 0; decimals <= 4; ++decimals) {
            const QString engine = QString::fromStdString(FigureText({value, decimals, fsPlain, {}}));
            ASSERT_EQ(engine, QtFigure(value, decimals)) << value << " at " << decimals;
        }
    }
}

// Every code point below U+0800 and a few above: what Qt's own test calls a
// control character (the category Other_Control), and the marks that turn a
// line around, are shown byte by byte.
TEST(StoredText, EscapesWhatQtCallsAControlCharacter)
{
    QString text;
    for (char32_t c = 1; c < 0x800; ++c)
        text += QChar(static_cast<char16_t>(c));
    text += QStringLiteral("Ё€\u2028\u2029\uFEFF\u200E\u200F\u202A\u202E\u2066\u2069");
    // Besides the controls, the marks and embeddings that turn a line around
    // and the line and paragraph separators are shown, never sent raw.
    const auto turnsOrBreaks = [](char16_t c) {
        return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
               || c == 0x2028 || c == 0x2029;
    };
    QString expected;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || turnsOrBreaks(c.unicode())) {
            for (const char byte : QString(c).toUtf8())
                expected += QStringLiteral("\\x")
                            + QString::number(static_cast<unsigned char>(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            expected += c;
        }
    }
    EXPECT_EQ(QString::fromStdString(StoredText(text.toStdString())), expected);
}
