#pragma once
// A small HTTP server on 127.0.0.1 at a port the system picks, answering
// GET requests from its own thread with what the test's handler says. It
// serves a bounded number of requests for a bounded time and stops itself,
// so a test that forgets it never hangs.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TLoopbackAnswer {
    int Status = 200;
    QByteArray ContentType = "image/png";
    QByteArray Body;
    // Waits this long before answering.
    int DelayMs = 0;
    // Sends headers and then bytes without end until the client leaves.
    bool Endless = false;
    // A Location header (for redirects).
    QByteArray Location;
};

class TLoopbackHttpServer {
public:
    using THandler = std::function<TLoopbackAnswer(const QByteArray& aTarget)>;

    explicit TLoopbackHttpServer(THandler aHandler, int aMaxRequests = 64, int aLifeSeconds = 60);
    ~TLoopbackHttpServer();
    TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
    TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString Origin() const;
    // The request targets (path and query) received so far.
    std::vector<QByteArray> Targets() const;

private:
    void Run(int aMaxRequests, int aLifeSeconds);
    void Serve(int aClient);

    THandler FHandler;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::vector<QByteArray> FTargets;
    std::thread FThread;
};
