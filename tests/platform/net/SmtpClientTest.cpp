// SmtpSend against servers that never finish talking: one that accepts and
// stays silent, one that greets with continuation lines forever. Each ends
// as a network failure within the time-out instead of hanging the sender.

#include "platform/net/SmtpClient.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// A server on the loopback that takes one connection and then says only
// what the talker writes, until the test ends.
class TStubbornServer {
public:
    enum TTalk { Silent, EndlessGreeting };

    explicit TStubbornServer(TTalk aTalk) : FTalk(aTalk)
    {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(FListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(FListener, 1) != 0 ||
            getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        Port = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }

    ~TStubbornServer()
    {
        FStop = true;
        shutdown(FListener, SHUT_RDWR);
        if (FThread.joinable())
            FThread.join();
        close(FListener);
    }

    int Port = 0;

private:
    void Serve()
    {
        const int connection = accept(FListener, nullptr, nullptr);
        if (connection < 0)
            return;
        static const char line[] = "220-still greeting, more to come\r\n";
        while (!FStop) {
            if (FTalk == EndlessGreeting && send(connection, line, std::strlen(line), MSG_NOSIGNAL) < 0)
                break;
            usleep(FTalk == EndlessGreeting ? 1000 : 20000);
        }
        close(connection);
    }

    TTalk FTalk;
    int FListener = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

TEST(SmtpSend, AServerThatNeverFinishesIsTimedOut)
{
    for (TStubbornServer::TTalk talk : {TStubbornServer::Silent, TStubbornServer::EndlessGreeting}) {
        SCOPED_TRACE(talk);
        TStubbornServer server(talk);
        ASSERT_GT(server.Port, 0);
        TSmtpRequest request;
        request.Host = QStringLiteral("127.0.0.1");
        request.Port = server.Port;
        request.Sender = QStringLiteral("vendas@fornecedora.example");
        request.Recipients = {QStringLiteral("compras@prefeitura.example")};
        request.Message = "Subject: teste\r\n\r\ncorpo\r\n";
        request.ConnectSeconds = 2;
        request.TotalSeconds = 2;
        QElapsedTimer clock;
        clock.start();
        const TSmtpResult result = SmtpSend(request);
        EXPECT_EQ(result.Outcome, TSmtpOutcome::NetworkFailed);
        EXPECT_FALSE(result.Error.isEmpty());
        EXPECT_LT(clock.elapsed(), 30000) << "the time-out bounds the talk";
    }
}

} // namespace
