#include "kit/number_field.h"

#include <QLineEdit>

namespace kit {

void numberField(QLineEdit* edit)
{
    edit->setValidator(nullptr);
    edit->setInputMask({});
    // Only a hint for on-screen keyboards; it filters nothing.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

} // namespace kit
