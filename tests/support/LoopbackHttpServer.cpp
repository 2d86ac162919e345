/*
 * Listens on a loopback socket and serves one connection at a time on a thread of its own. Run
 * accepts clients until the request count, the lifetime or FStop ends it, and Serve reads one
 * request, records its target, asks the handler and writes the answer. The handler therefore runs
 * on the server's thread, not the test's. FTargets is shared with the test under FLock, and FStop
 * is how the destructor ends the waits.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

TLoopbackHttpServer::TLoopbackHttpServer(THandler aHandler, int aMaxRequests, int aLifeSeconds)
    : FHandler(std::move(aHandler))
{
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(FListener, 8);
    // Port 0 let the system choose, so the real port has to be read back from the socket.
    socklen_t length = sizeof(address);
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    // Started last, since Run uses the listener at once.
    FThread = std::thread([this, aMaxRequests, aLifeSeconds] { Run(aMaxRequests, aLifeSeconds); });
}

TLoopbackHttpServer::~TLoopbackHttpServer()
{
    // The thread must be joined before the listener closes, as Run may still be polling it.
    FStop = true;
    FThread.join();
    ::close(FListener);
}

QString TLoopbackHttpServer::Origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

std::vector<QByteArray> TLoopbackHttpServer::Targets() const
{
    const std::lock_guard guard(FLock);
    return FTargets;
}

void TLoopbackHttpServer::Run(int aMaxRequests, int aLifeSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(aLifeSeconds);
    // An accepted connection counts as served even if it sends no full request; a poll that runs
    // out does not.
    for (int served = 0; served < aMaxRequests && !FStop && std::chrono::steady_clock::now() < end;) {
        pollfd wait{FListener, POLLIN, 0};
        // Wakes every 100 ms to look at FStop and the end time.
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        const int client = ::accept(FListener, nullptr, nullptr);
        if (client < 0)
            continue;
        Serve(client);
        ::close(client);
        ++served;
    }
}

void TLoopbackHttpServer::Serve(int aClient)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n") && request.size() < 65536) {
        pollfd wait{aClient, POLLIN, 0};
        if (::poll(&wait, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv(aClient, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        request.append(buffer, n);
    }
    // "GET /a.png?x=1 HTTP/1.1" gives "/a.png?x=1"; a line without a space gives an empty target.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray target = words.size() > 1 ? words[1] : QByteArray();
    {
        const std::lock_guard guard(FLock);
        FTargets.push_back(target);
    }
    const TLoopbackAnswer answer = FHandler(target);
    // Sleeps in steps of 50 ms so that FStop cuts a long delay short; a delay of 120 ms takes
    // three steps, 150 ms.
    for (int waited = 0; waited < answer.DelayMs && !FStop; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.Status) + " X\r\nContent-Type: " +
                      answer.ContentType + "\r\nConnection: close\r\n";
    if (!answer.Location.isEmpty())
        head += "Location: " + answer.Location + "\r\n";
    if (!answer.Endless)
        head += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n";
    head += "\r\n";
    // MSG_NOSIGNAL turns a client that has left into a failed send instead of a SIGPIPE that would
    // end the test program.
    const auto send = [aClient](const QByteArray& aBytes) {
        return ::send(aClient, aBytes.constData(), size_t(aBytes.size()), MSG_NOSIGNAL) == aBytes.size();
    };
    if (!send(head))
        return;
    if (!answer.Endless) {
        send(answer.Body);
        return;
    }
    const QByteArray chunk(65536, 'x');
    while (!FStop && send(chunk)) {
    }
}
