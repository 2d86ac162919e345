// The helpers the other tests lean on, where a fault of theirs would show
// as a test that hangs or passes for the wrong reason.

#include "tests/support/ErrorOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Which file the error output is, to see it put back.
std::pair<dev_t, ino_t> ErrorOutputFile()
{
    struct stat info {};
    fstat(STDERR_FILENO, &info);
    return {info.st_dev, info.st_ino};
}

// A pipe holds 64 KiB: an action writing more goes on only while the
// output is read, so it is read as the action runs, and all of it is kept.
TEST(ErrorOutput, AnActionWritingAMegabyteCompletesAndIsCapturedWhole)
{
    const std::string line = std::string(1023, 'e') + '\n';
    const QString told = ErrorOutputOf([&line] {
        for (int i = 0; i < 1024; ++i)
            std::fputs(line.c_str(), stderr);
    });
    EXPECT_EQ(told.size(), 1 << 20);
    EXPECT_EQ(told, QString::fromStdString(line).repeated(1024));
}

// An action that throws passes its exception on, and the error output is
// the one it was before.
TEST(ErrorOutput, AnActionThatThrowsLeavesTheErrorOutputAsItWas)
{
    const auto before = ErrorOutputFile();
    EXPECT_THROW(ErrorOutputOf([] {
                     std::fputs("about to fail\n", stderr);
                     throw std::runtime_error("failed");
                 }),
                 std::runtime_error);
    EXPECT_EQ(ErrorOutputFile(), before);
}

// A child the action starts inherits the error output and may outlive the
// action: what came before the action ended is kept, and the capture ends
// with the action instead of waiting for the child. A capture that waits
// for the child is found out in seconds: the child is killed then, which
// lets such a capture end, and the test fails instead of hanging.
TEST(ErrorOutput, AChildLeftRunningDoesNotHoldTheCaptureOpen)
{
    std::atomic<pid_t> child = 0;
    auto capture = std::async(std::launch::async, [&child] {
        return ErrorOutputOf([&child] {
            std::fputs("before the child\n", stderr);
            char sleep[] = "sleep";
            char forLong[] = "600";
            char* arguments[] = {sleep, forLong, nullptr};
            pid_t started = 0;
            if (posix_spawnp(&started, "sleep", nullptr, nullptr, arguments, environ) == 0)
                child = started;
        });
    });
    // Far more than a capture needs to end on a loaded machine, far less
    // than the child lives.
    const bool ended = capture.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    ASSERT_GT(child.load(), 0) << "the child did not start";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const QString told = capture.get();
    EXPECT_TRUE(ended) << "the capture waited for the child";
    EXPECT_EQ(told, QStringLiteral("before the child\n"));
}

} // namespace
