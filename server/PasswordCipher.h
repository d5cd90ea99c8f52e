#pragma once

#include <QString>

namespace server {

// The password cipher shared with the other programs that write PASSWORD..tbPasswordMain (the
// demo hospital writes its users with it; db::PasswordCipher gives it to the station).
//
// `direction` "E" enciphers `input` with the 13-letter `key` and the chain's starting `seed`
// (0..254); both come from the station's settings and must equal those of the other programs.
// The result is the seed in upper-case hexadecimal without a leading zero, then one two-character,
// right-aligned upper-case hexadecimal byte per input character. Characters count by their Windows
// code page 1252 codes; a character that code page cannot hold counts as '?'.
//
// Throws std::invalid_argument for another direction, a key shorter than 13 characters or a seed
// outside 0..254.
QString PasswordCipher(const QString &direction, const QString &key, int seed, const QString &input);

// The Windows code page 1252 code of one UTF-16 code unit, or '?' (63) when the code page lacks it.
int windows1252Code(QChar c);

} // namespace server


