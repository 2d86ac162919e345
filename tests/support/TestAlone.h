#pragma once
// A test that needs a program of its own (the first toolbar of a program,
// programs writing one file at once) starts this test program again for
// itself alone, with an environment variable that tells the new program to
// run the test's own part.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// This program again, running aTest alone, with aVariable set to aValue
// and the variables of aMore; started, not waited for. aProgram, when given,
// is this program's file under another name (a link in another folder).
std::unique_ptr<QProcess> StartTestAlone(const QString& aTest, const char* aVariable, const QString& aValue,
                                         const QProcessEnvironment& aMore = {}, const QString& aProgram = {});
// Waits for the program StartTestAlone made: a success when it ran its test
// and the test passed, else what it wrote.
::testing::AssertionResult PassedAlone(QProcess& aProgram);
