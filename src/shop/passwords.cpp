/*
 * Hashes and verifies login passwords with libsodium's Argon2id string format, using interactive
 * limits. A stored value without the Argon2id prefix is compared as plain text.
 */
#include "shop/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace passwords {

namespace {

void ensureSodium()
{
    // The static makes sodium_init run once per process. If it fails, every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

const QString HashPrefix = QStringLiteral("$argon2id$");

} // namespace

QString hash(const QString& password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The salt and parameters are written into the output string, so verification needs only that
    // string.
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The hash string is ASCII, so the Latin-1 conversion keeps it unchanged, and matches turns it
    // back with toLatin1.
    return QString::fromLatin1(out);
}

bool isHashed(const QString& stored)
{
    return stored.startsWith(HashPrefix);
}

bool matches(const QString& stored, const QString& typed)
{
    // Any value without the prefix, including an empty one, is compared exactly, so an empty
    // stored password matches only an empty typed one.
    if (!isHashed(stored))
        return stored == typed;
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

} // namespace passwords
