#pragma once
// Where tests write the files they produce. With VELMIRA_TEST_OUTPUT set the
// files stay there under stable names, for checking with outside tools;
// otherwise they go to a temporary folder removed when the test program ends.

#include <QByteArray>
#include <QString>

#include "tests/support/ScopedEnv.h"

namespace TestOutput {

// The folder for this test program's output files (created on first use).
QString Folder();
// A stable path for one output file: "<folder>/<suite>.<test>.<name>" for the
// running test, so reruns overwrite rather than accumulate.
QString FilePath(const QString& name);
// A file or folder of the sources, relative to their root.
QString SourcePath(const QString& relative);
// The folder of the test data committed with the sources.
QString DataPath(const QString& relative);

// While it stands, the system's temporary folder (TMPDIR) is a fresh folder
// of the running test's own, and the desktop gives no runtime folder, so
// that the program's own temporary files lie there too: what the code
// under test leaves there is its own, not that of tests running beside it.
class TOwnTempFolder {
public:
    TOwnTempFolder();
    TOwnTempFolder(const TOwnTempFolder&) = delete;
    TOwnTempFolder& operator=(const TOwnTempFolder&) = delete;

    const QString& Path() const { return FPath; }

private:
    QString FPath;
    ScopedEnv FTempFolder;
    ScopedEnv FRuntimeFolder{"XDG_RUNTIME_DIR", QByteArray()};
};

}  // namespace TestOutput
