#pragma once

class QLineEdit;

namespace kit {

// A money or quantity field takes the text exactly as typed or pasted; the
// window's confirm step reads it and refuses what it cannot take with the
// field's own message. Such a field has no validator and no input mask:
// they drop the keys they do not like, so "12.5" became 125 and "-2" became
// 2 without a word.
void numberField(QLineEdit* edit);

} // namespace kit
