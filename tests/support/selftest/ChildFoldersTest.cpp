// A program the tests run again (a death test's child, a program a test
// starts and kills) ends without removing what it made: it must make it
// inside the folder its parent removes, or every run leaves it in /tmp.

#include "tests/support/TestAlone.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

qsizetype FoldersIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

}  // namespace

TEST(ChildFolders, WhatAChildLeavesIsInsideTheFolderItsParentRemoves)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* killed = "VELMIRA_KILLED_CHILD_FOLDERS";
    if (qEnvironmentVariableIsSet(killed)) {
        const QTemporaryDir made;
        std::raise(SIGKILL);
    }
    const QString children = qEnvironmentVariable("VELMIRA_TEST_CHILD_TMP");
    ASSERT_FALSE(children.isEmpty());
    const qsizetype before = FoldersIn(children);
    EXPECT_EXIT(
        {
            const QTemporaryDir made;
            std::_Exit(made.isValid() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(FoldersIn(children), before + 1) << "the death test's child";
    const auto program =
        StartTestAlone(QStringLiteral("ChildFolders.WhatAChildLeavesIsInsideTheFolderItsParentRemoves"), killed,
                       QStringLiteral("1"));
    ASSERT_TRUE(program->waitForFinished(120000));
    EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
    EXPECT_GT(FoldersIn(children), before + 1) << "the killed program";
}

// The same, for a test program started with a TMPDIR of its own, as a
// machine or CI may give it: its killed program's files still go into the
// folder it removes, not into that TMPDIR.
TEST(ChildFolders, WhatAChildLeavesIsInsideTheFolderItsParentRemovesWhateverTMPDIRItInherited)
{
    const QTemporaryDir inherited;
    ASSERT_TRUE(inherited.isValid());
    QProcessEnvironment more;
    more.insert(QStringLiteral("TMPDIR"), inherited.path());
    const auto program = StartTestAlone(QStringLiteral("ChildFolders.WhatAChildLeavesIsInsideTheFolderItsParentRemoves"),
                                        "VELMIRA_CHILD_FOLDERS_INHERITED_TMPDIR", QStringLiteral("1"), more);
    EXPECT_TRUE(PassedAlone(*program));
}
