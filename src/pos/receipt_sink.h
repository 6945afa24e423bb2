#pragma once

#include "data/outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where receipt bytes go, by the printer setting:
//   "tcp://host[:port]"  a network printer (port 9100 when none is given);
//   "/dev/..."           a character device, opened write-only, never created;
//   anything else        a CUPS queue, sent raw.
namespace pos {

inline const QString ReceiptJobName = QStringLiteral("Quill POS Printer");
constexpr int DefaultPrinterPort = 9100;
constexpr int PrinterTimeoutMs = 3000;

QString cannotConnectMessage(const QString& printer);

// Sends the bytes as one job; a printer that cannot be reached or does not
// take the bytes within the time-out gives cannotConnectMessage plus the cause.
Outcome sendToPrinter(const QString& printer, const QByteArray& bytes, int timeoutMs = PrinterTimeoutMs);

// The queue names the CUPS server lists (empty when it does not answer).
QStringList installedPrinters();

} // namespace pos
