#pragma once

class QCoreApplication;

// Qt's own dialogs and boxes (print preview, print dialog, page set-up, file
// dialogs, standard buttons) in Chinese whatever the machine's locale: the
// shop's staff read Chinese even where LANG says otherwise.
namespace kit {

// Installs Qt's Chinese catalogue and makes zh_CN the default locale.
// Returns false when the catalogue is not installed (qt6-translations-l10n);
// the program then runs with Qt's English texts in its own dialogs.
bool installChineseTranslations(QCoreApplication& app);

} // namespace kit
