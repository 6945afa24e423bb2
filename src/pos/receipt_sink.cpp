/*
 * Delivers receipt bytes to a printer chosen by the setting's text: sendToPrinter trims it and
 * dispatches to a TCP connection, a character device or a CUPS queue, each of which returns an
 * empty string on success or the text of the cause. The TCP and device paths share writeAll, which
 * drives a non-blocking descriptor with poll against one clock started before the connect or
 * write, so the time-out bounds the whole send rather than each step. Fd closes descriptors on
 * scope exit, so every early return releases the socket or device. installedPrinters lists the
 * CUPS destinations.
 */
#include "pos/receipt_sink.h"

#include "data/app_log.h"


#include <QElapsedTimer>
#include <QFile>

#include <cups/cups.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pos {

namespace {

// Owns one descriptor (-1 when empty) and closes it on destruction; copying is deleted so no two
// Fd objects close the same descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes any descriptor already held before taking the new one.
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Writes everything to a non-blocking descriptor before the deadline.
QString writeAll(int fd, const QByteArray& bytes, const QElapsedTimer& clock, int timeoutMs)
{
    // done counts the bytes accepted so far, so a partial write resumes from there.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // EAGAIN, EWOULDBLOCK, EINTR and a zero-byte write all fall through to waiting for
        // writability; any other error ends the send with its text.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return errnoText(errno);
        // Time left is measured on the caller's clock, which may have started before the connect:
        // with 3000 ms and a connect that took 1200 ms, 1800 ms remain for writing.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return QStringLiteral("写入超时");
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r == 0)
            return QStringLiteral("写入超时");
        // A poll interrupted by a signal loops back and retries the write.
        if (r < 0 && errno != EINTR)
            return errnoText(errno);
        // An error or hang-up reported without writability means the other end is gone.
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT))
            return QStringLiteral("连接已断开");
    }
    return {};
}

QString sendTcp(const QString& target, const QByteArray& bytes, int timeoutMs)
{
    QString rest = target.mid(6); // after "tcp://"
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    QString host = rest;
    int port = DefaultPrinterPort;
    // A bracketed IPv6 literal such as "[::1]:9101" gives host "::1" and port 9101; with nothing
    // after the bracket the default port stays.
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QStringLiteral("地址不正确");
        host = rest.mid(1, close - 1);
        const QString tail = rest.mid(close + 1);
        if (tail.startsWith(QLatin1Char(':'))) {
            bool ok = false;
            port = tail.mid(1).toInt(&ok);
            if (!ok)
                return QStringLiteral("端口不正确");
        }
    } else if (const qsizetype colon = rest.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        // Splits at the last colon: "printer:9101" gives host "printer" and port 9101, and a text
        // that is not a number fails.
        bool ok = false;
        host = rest.left(colon);
        port = rest.mid(colon + 1).toInt(&ok);
        if (!ok)
            return QStringLiteral("端口不正确");
    }
    // Rejects input such as ":9100" (empty host) or a port of 0 or above 65535.
    if (host.isEmpty() || port <= 0 || port > 65535)
        return QStringLiteral("地址不正确");

    // AF_UNSPEC lets the lookup return both IPv4 and IPv6 addresses, tried in the order returned.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray portText = QByteArray::number(port);
    if (const int rc = ::getaddrinfo(host.toUtf8().constData(), portText.constData(), &hints, &found); rc != 0)
        return QString::fromLocal8Bit(gai_strerror(rc));
    // The clock starts after name resolution, so the lookup does not use up the time-out.
    QElapsedTimer clock;
    clock.start();
    // why keeps the failure of the last address tried and is returned only if none connects.
    QString why = QStringLiteral("无法连接");
    for (addrinfo* a = found; a; a = a->ai_next) {
        // Non-blocking so that the connect can be bounded by poll, and the same descriptor then
        // suits writeAll.
        Fd s(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (s.get() < 0) {
            why = errnoText(errno);
            continue;
        }
        // EINPROGRESS is the normal start of a non-blocking connect; the result is known once the
        // socket is writable and SO_ERROR has been read.
        if (::connect(s.get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                why = errnoText(errno);
                continue;
            }
            pollfd p{s.get(), POLLOUT, 0};
            const qint64 left = timeoutMs - clock.elapsed();
            // Once the deadline has passed, the remaining addresses are marked as timed out
            // without polling.
            const int r = left > 0 ? ::poll(&p, 1, int(left)) : 0;
            if (r <= 0) {
                why = QStringLiteral("连接超时");
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                why = errnoText(err);
                continue;
            }
        }
        ::freeaddrinfo(found);
        // The address list is freed above once a connection exists; s still owns the socket until
        // this function returns.
        const QString w = writeAll(s.get(), bytes, clock, timeoutMs);
        // After a full write, shutting down the sending side marks the end of the data before Fd
        // closes the socket.
        if (w.isEmpty())
            ::shutdown(s.get(), SHUT_WR);
        return w;
    }
    ::freeaddrinfo(found);
    return why;
}

QString sendDevice(const QString& path, const QByteArray& bytes, int timeoutMs)
{
    // Never O_CREAT or O_TRUNC: a mistyped path must not make or empty a file.
    Fd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // open fails for a missing path instead of creating one; O_NONBLOCK lets writeAll enforce the
    // time-out.
    if (fd.get() < 0)
        return errnoText(errno);
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0)
        return errnoText(errno);
    // Anything other than a character device, such as a regular file or a directory, is refused
    // even though it opened.
    if (!S_ISCHR(st.st_mode))
        return QStringLiteral("不是打印设备");
    QElapsedTimer clock;
    clock.start();
    return writeAll(fd.get(), bytes, clock, timeoutMs);
}

// Sends through CUPS as one raw document: create the job, start the document, write, finish; the
// time-out is not applied on this path.
QString sendCups(const QString& queue, const QByteArray& bytes)
{
    const QByteArray name = queue.toUtf8();
    const QByteArray title = ReceiptJobName.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (job <= 0)
        return QString::fromUtf8(cupsLastErrorString());
    // Once the job exists, a failure cancels it, so no empty job stays queued.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        const QString why = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return why;
    }
    // On a write failure the document is finished before the job is cancelled.
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
        const QString why = QString::fromUtf8(cupsLastErrorString());
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return why;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        return QString::fromUtf8(cupsLastErrorString());
    return {};
}

} // namespace

// The message shown to the user; sendToPrinter appends the cause in parentheses.
QString cannotConnectMessage(const QString& printer)
{
    return QStringLiteral("无法连接打印机\"%1\", 请检查打印机是否正常工作!").arg(printer);
}

Outcome sendToPrinter(const QString& printer, const QByteArray& bytes, int timeoutMs)
{
    const QString target = printer.trimmed();
    QString why;
    if (target.startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive))
        why = sendTcp(target, bytes, timeoutMs);
    else if (target.startsWith(QLatin1Char('/')))
        why = sendDevice(target, bytes, timeoutMs);
    else
        why = sendCups(target, bytes);
    if (why.isEmpty())
        return Outcome::success();
    // The log names the trimmed target, while the message repeats the setting as the user typed
    // it.
    applog::error(QStringLiteral("打印机 %1：%2").arg(target, why));
    return Outcome::failure(cannotConnectMessage(printer) + QStringLiteral("\n(") + why + QLatin1Char(')'));
}

// Instances (named variants of a queue) are skipped so each queue appears once, and the names are
// sorted.
QStringList installedPrinters()
{
    QStringList names;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    names.sort();
    return names;
}

} // namespace pos
