#pragma once
// A folder nobody may write into while the guard lives. Permission bits do
// not stop root, so for root (as in CI) the folder is made immutable too,
// where the file system allows it: a write there then fails with
// "Operation not permitted".

#include <QString>

class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& folder);
    ~TReadOnlyFolder();
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    // False where this machine cannot lock the folder for this user; the
    // test then skips.
    bool Holds() const { return !Writable(); }

private:
    // Whether a file can really be made in the folder.
    bool Writable() const;

    QString FFolder;
    bool FImmutable = false;
};
