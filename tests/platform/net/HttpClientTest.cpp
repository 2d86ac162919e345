// HttpGet against our loopback server: answers of any status come back
// whole; a slow answer, an endless one, a redirect loop and an address of
// another scheme are failures with a reason, never a hang.

#include "platform/net/HttpClient.h"

#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace {

// Fetches from a loopback server whose handler decides each answer, and checks what HttpGet
// reports. A finished exchange sets Completed even for a 404, so callers must look at Status as
// well. A failed one leaves Completed false and the body empty. The failure cases pair an answer
// with the limits it has to run into.
TEST(HttpGet, AnswersComeBackWhateverTheirStatus)
{
    TLoopbackHttpServer server([](const QByteArray& aTarget) {
        TLoopbackAnswer answer;
        answer.Status = aTarget.startsWith("/missing") ? 404 : 200;
        answer.Body = "corpo " + aTarget;
        return answer;
    });
    const THttpResult ok = HttpGet(server.Origin() + QStringLiteral("/a?b=1"), QStringLiteral("Teste/1.0"));
    EXPECT_TRUE(ok.Completed);
    EXPECT_EQ(ok.Status, 200);
    EXPECT_EQ(ok.Body, QByteArray("corpo /a?b=1"));
    const THttpResult missing = HttpGet(server.Origin() + QStringLiteral("/missing"), QString());
    EXPECT_TRUE(missing.Completed);
    EXPECT_EQ(missing.Status, 404);
}

struct TFailureCase {
    const char* Name;
    TLoopbackAnswer Answer;
    // Empty braces in the table leave the default limits in force.
    THttpLimits Limits;
};

TEST(HttpGet, SlowEndlessOversizedAndLoopingAnswersFailInsteadOfHanging)
{
    THttpLimits quick;
    // One second in total against an answer held back for 3000 ms.
    quick.TotalSeconds = 1;
    THttpLimits small;
    // The body of 5000 bytes below is five times this limit.
    small.MaxBodyBytes = 1000;
    TLoopbackAnswer slow;
    slow.DelayMs = 3000;
    TLoopbackAnswer endless;
    endless.Endless = true;
    TLoopbackAnswer big;
    big.Body = QByteArray(5000, 'y');
    TLoopbackAnswer loop;
    // The handler ignores the target, so /again is answered with the same redirect.
    loop.Status = 302;
    loop.Location = "/again";
    const TFailureCase cases[] = {
        {"slow", slow, quick}, {"endless", endless, {}}, {"too large", big, small}, {"redirect loop", loop, {}}};
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLoopbackHttpServer server([&c](const QByteArray&) { return c.Answer; }, 16, 40);
        const THttpResult result = HttpGet(server.Origin() + QStringLiteral("/x"), QString(), c.Limits);
        EXPECT_FALSE(result.Completed);
        EXPECT_FALSE(result.Error.isEmpty());
        // What arrived before the failure is not handed out as a partial body.
        EXPECT_TRUE(result.Body.isEmpty());
    }
}

TEST(HttpGet, OnlyWebAddressesAreFetched)
{
    const THttpResult result = HttpGet(QStringLiteral("file:///etc/passwd"), QString());
    EXPECT_FALSE(result.Completed);
    EXPECT_TRUE(result.Body.isEmpty());
}

} // namespace
