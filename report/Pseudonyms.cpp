/*
 * Replaces subjects' codes with pseudonyms derived from a secret key kept in a file. FromKeyFile
 * makes or reads the key and is where a TPseudonyms comes from; Of then computes a keyed hash of a
 * code, so the same key and code give the same pseudonym in every run, with no table to store.
 * Apply rewrites one examination in place, and ApplyAll does so for a set and reports clashes.
 */
#include "report/Pseudonyms.h"

#include "records/RecordReader.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>
#include <cctype>
#include <map>

namespace {

constexpr qsizetype KeyBytes = 32;
// A pseudonym's characters are picked by position, so changing the order here would change every
// pseudonym already given out.
constexpr char Base32[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"; // Crockford's: no I, L, O, U

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The key from its file's text: 64 hexadecimal digits, blanks and line ends around them.
std::optional<QByteArray> KeyOfText(const QByteArray &text)
{
    const QByteArray digits = text.trimmed();
    if (digits.size() != 2 * KeyBytes)
        return std::nullopt;
    // Checked digit by digit because fromHex skips characters it does not know and would return a
    // shorter key instead of failing.
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(digits);
}

} // namespace

TPseudonyms::TPseudonyms(const QByteArray &key)
    : m_key(key)
{
}

std::optional<TPseudonyms> TPseudonyms::FromKeyFile(const QString &path, QString &error)
{
    QFile file(path);
    // Made on first use, owner-only from its creation; an existing file is never replaced.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        std::array<quint32, KeyBytes / 4> words{};
        QRandomGenerator::system()->generate(words.begin(), words.end());
        const QByteArray key(reinterpret_cast<const char *>(words.data()), KeyBytes);
        const QByteArray text = key.toHex() + '\n';
        // A key not fully written is removed, or the next run would find a broken file and refuse
        // it.
        if (file.write(text) != text.size() || !file.flush()) {
            file.close();
            file.remove();
            error = QStringLiteral("файл ключа «%1» не записан: %2").arg(Shown(path), file.errorString());
            return std::nullopt;
        }
        return TPseudonyms(key);
    }
    // The open failed and there is still no file, so it could not be created; if there is one, it
    // is read below.
    if (!file.exists()) {
        error = QStringLiteral("файл ключа «%1» не создан: %2").arg(Shown(path), file.errorString());
        return std::nullopt;
    }
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("файл ключа «%1» не прочитан: %2").arg(Shown(path), existing.errorString());
        return std::nullopt;
    }
    // At most 128 bytes are read: the 64 digits and room for blanks around them.
    const std::optional<QByteArray> key = KeyOfText(existing.read(4 * KeyBytes));
    if (!key) {
        error = QStringLiteral("«%1» - не файл ключа обезличивания (в нём должны быть 64 шестнадцатеричные цифры)")
                    .arg(Shown(path));
        return std::nullopt;
    }
    return TPseudonyms(*key);
}

std::string TPseudonyms::Of(std::string_view storedCode) const
{
    const QByteArray mac =
        QMessageAuthenticationCode::hash(QByteArray(storedCode.data(), static_cast<qsizetype>(storedCode.size())),
                                         m_key, QCryptographicHash::Sha256);
    // The first 40 bits, 5 at a time.
    quint64 bits = 0;
    // The first byte ends up highest, so the shifts below run from 35 down to 0. If the first byte
    // is 0x08, its top five bits are 00001 and the first character is "1"; the result has the form
    // S-XXXX-XXXX.
    for (int i = 0; i < 5; ++i)
        bits = (bits << 8) | static_cast<unsigned char>(mac[i]);
    std::string pseudonym = "S-";
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            pseudonym += '-';
        pseudonym += Base32[(bits >> (35 - 5 * i)) & 31];
    }
    return pseudonym;
}

// An empty code stays empty rather than getting a pseudonym that would look like a real subject's.
// A second call would hash the pseudonym itself, so it must run once per examination.
void TPseudonyms::Apply(TExamination &examination) const
{
    if (!examination.SubjectCode.empty())
        examination.SubjectCode = Of(examination.SubjectCode);
    examination.SubjectName.clear();
    examination.FileName.clear();
}

std::vector<QString> TPseudonyms::ApplyAll(std::vector<TExamination> &examinations) const
{
    std::map<std::string, std::string> codeOf; // pseudonym -> the first code that got it
    std::vector<QString> warnings;
    for (TExamination &exam : examinations) {
        // Copied before Apply overwrites it, as the comparison below needs the code as stored.
        const std::string code = exam.SubjectCode;
        Apply(exam);
        const auto [at, added] = codeOf.emplace(exam.SubjectCode, code);
        // Repeated examinations of one code share a pseudonym without a warning; only a different
        // code behind the same 40 bits is reported, and both keep that pseudonym.
        if (!added && at->second != code)
            warnings.push_back(QStringLiteral("псевдоним %1 получили два разных кода; обследования с ним не различить по коду")
                                   .arg(QString::fromStdString(exam.SubjectCode)));
    }
    return warnings;
}
