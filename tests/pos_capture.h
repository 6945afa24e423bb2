#pragma once

// A receipt printer on a loopback port: it listens, and after the sender
// has finished, takes one connection's bytes. The kernel queues a small
// receipt, so no second thread is needed.
#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackPrinter {
public:
    LoopbackPrinter()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackPrinter() { ::close(fd_); }
    int port() const { return port_; }

    // Bytes of the next connection up to its end; empty when none came.
    QByteArray take()
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return {};
        const int c = ::accept(fd_, nullptr, nullptr);
        QByteArray out;
        char buf[4096];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 2000) <= 0)
                break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        ::close(c);
        return out;
    }

    // A loopback port where nothing listens: an offline printer.
    static int closedPort()
    {
        LoopbackPrinter p;
        return p.port();
    }

private:
    int fd_ = -1;
    int port_ = 0;
};
