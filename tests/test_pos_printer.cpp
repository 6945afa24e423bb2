// Where receipt bytes go: a network printer on a loopback port, a
// character device, and a raw CUPS queue on a throw-away server.
#include "pos/receipt_sink.h"
#include "pos_capture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pos;

class PosPrinterTest : public QObject {
    Q_OBJECT
private slots:
    // Sends Receipt twice to the same loopback printer, with different spellings of one address,
    // and expects each delivery to match Receipt byte for byte.
    void tcpDeliversTheBytes();
    void offlineAndBadAddresses_data();
    void offlineAndBadAddresses();
    void characterDeviceOnly();
    void cupsRawQueue();
};

namespace {
// The payload has four leading bytes, a 3000-byte body and CRLF plus LF at the end, so a delivery
// that stops partway or changes line endings fails the comparison.
const QByteArray Receipt = QByteArray("\xb1\xca\r\n", 4) + QByteArray(3000, 'x') + "\r\n\n";
}

void PosPrinterTest::tcpDeliversTheBytes()
{
    LoopbackPrinter printer;
    QVERIFY(sendToPrinter(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()), Receipt).ok());
    QCOMPARE(printer.take(), Receipt);
    // The scheme is matched case-insensitively, a host name is accepted in place of an IP, and a
    // trailing slash after the port is tolerated.
    QVERIFY(sendToPrinter(QStringLiteral("TCP://localhost:%1/").arg(printer.port()), Receipt).ok());
    QCOMPARE(printer.take(), Receipt);
}

void PosPrinterTest::offlineAndBadAddresses_data()
{
    QTest::addColumn<QString>("target");
    // Each row is a target that sendToPrinter has to refuse; the closed port stands for a printer
    // that is switched off, and the others are addresses that cannot be parsed or opened.
    QTest::newRow("closed port") << QStringLiteral("tcp://127.0.0.1:%1").arg(LoopbackPrinter::closedPort());
    QTest::newRow("port not a number") << QStringLiteral("tcp://127.0.0.1:abc");
    QTest::newRow("port out of range") << QStringLiteral("tcp://127.0.0.1:70000");
    QTest::newRow("no host") << QStringLiteral("tcp://:9100");
    QTest::newRow("missing device") << QStringLiteral("/dev/no-such-receipt-printer");
}

void PosPrinterTest::offlineAndBadAddresses()
{
    QFETCH(QString, target);
    // The third argument bounds the wait, so the closed-port row cannot hang the run.
    const Outcome o = sendToPrinter(target, Receipt, 2000);
    QVERIFY(!o.ok());
    // Every refusal has to begin with the same connection-failure sentence naming the target
    // exactly as given, whatever the cause; the full message is shown if the check fails.
    QVERIFY2(o.message().startsWith(QStringLiteral("无法连接打印机\"%1\", 请检查打印机是否正常工作!").arg(target)),
             qPrintable(o.message()));
    // A missing device path must not be created as an ordinary file by the attempt.
    if (target.startsWith(QLatin1Char('/')))
        QVERIFY(!QFile::exists(target));
}

void PosPrinterTest::characterDeviceOnly()
{
    // A character device is accepted; the regular file written next must be rejected before it is
    // opened for writing, or its four bytes would be truncated.
    QVERIFY(sendToPrinter(QStringLiteral("/dev/null"), Receipt).ok());
    // A regular file is not a printer: refused, neither emptied nor written.
    QTemporaryDir dir;
    const QString path = dir.filePath("receipt.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    QVERIFY(!sendToPrinter(path, Receipt).ok());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
    // Nor is a path that does not exist created.
    QVERIFY(!sendToPrinter(dir.filePath("new"), Receipt).ok());
    QVERIFY(!QFile::exists(dir.filePath("new")));
}

void PosPrinterTest::cupsRawQueue()
{
    // scripts/test.sh starts a throw-away cupsd and names it here.
    const QString queue = qEnvironmentVariable("CHENGYAN_TEST_CUPS_QUEUE");
    const QString output = qEnvironmentVariable("CHENGYAN_TEST_CUPS_OUTPUT");
    // Without the queue and output set, the test is skipped on a developer machine but fails when
    // CI is set, so the CUPS path is never silently skipped there.
    if (queue.isEmpty() || output.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("no CUPS test server on CI");
        QSKIP("no CUPS test server (CHENGYAN_TEST_CUPS_QUEUE)");
    }
    // Guards against sending a job to the machine's real CUPS server instead of the throw-away
    // one.
    QVERIFY(qEnvironmentVariableIsSet("CUPS_SERVER"));
    // Removing the output first stops a file left by an earlier run from satisfying the wait
    // below.
    QFile::remove(output);
    const Outcome o = sendToPrinter(queue, Receipt);
    QVERIFY2(o.ok(), qPrintable(o.message()));
    QByteArray got;
    // Delivery through CUPS is asynchronous, so the output file is read again and again for up to
    // 15000 ms until it holds exactly Receipt.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile f(output);
            if (f.open(QIODevice::ReadOnly))
                got = f.readAll();
            return got == Receipt;
        }(),
        15000);
    QVERIFY(installedPrinters().contains(queue));

    // An unknown queue name gives the same connection-failure message as a bad network address.
    const Outcome missing = sendToPrinter(QStringLiteral("no-such-queue"), Receipt);
    QVERIFY(!missing.ok());
    QVERIFY(missing.message().startsWith(QStringLiteral("无法连接打印机\"no-such-queue\"")));
}

QTEST_GUILESS_MAIN(PosPrinterTest)
#include "test_pos_printer.moc"
