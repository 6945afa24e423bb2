#pragma once

#include <QString>

// Login passwords are stored as Argon2id hashes and verified here, never
// compared in SQL. Older databases keep plain text; such a password still
// matches once and is then replaced by its hash.
namespace passwords {

QString hash(const QString& password);
bool isHashed(const QString& stored);
// Whether the typed password matches what is stored (hash or old plain text).
bool matches(const QString& stored, const QString& typed);

} // namespace passwords
