#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TExamination;

// Anonymised exports: the subject's code replaced by a pseudonym that only
// the examiner's key ties to it, the name and the record's path left out.
//
// The pseudonym is HMAC-SHA-256 of the stored code (its UTF-8 bytes, as the
// record holds them whatever its code page) under a random 32-byte key, its
// first 40 bits written as eight characters of Crockford's base 32 after
// "S-", in two groups: "S-7K3M-Q9XD". The same key gives the same pseudonym
// in every export and every run; another key another. Two different codes
// share a pseudonym with a chance below n(n-1)/2 / 2^40 for n codes (10 000
// codes: below 5e-5); ApplyAll says when it happens.
class TPseudonyms
{
public:
    // The key kept in `path`: read when the file exists (64 hexadecimal
    // digits on a line), else made from the system's random source and
    // written there, readable by its owner alone. Empty with the reason (in
    // Russian, naming the file, never the key) when it cannot be read or made.
    static std::optional<TPseudonyms> FromKeyFile(const QString &path, QString &error);
    // Over a key given directly (32 bytes), for the tests.
    explicit TPseudonyms(const QByteArray &key);

    std::string Of(std::string_view storedCode) const;

    // The examination as an anonymised export writes it: the code replaced by
    // its pseudonym (an empty code stays empty), the name and the file's path
    // emptied. Everything that an export writes about the subject's identity
    // comes from these fields, so each export is anonymised by writing from
    // the examination this leaves.
    void Apply(TExamination &examination) const;
    // Apply to each; the warnings (in Russian) when two different codes got
    // one pseudonym, each naming the pseudonym only.
    std::vector<QString> ApplyAll(std::vector<TExamination> &examinations) const;

private:
    QByteArray m_key;
};
