#pragma once
// A moment inside a save: while the guard lives, every rename the program's
// own code asks for first goes to the guard's callback, which may change
// the folder (a folder made at a name, a sweep by another writer) and then
// let the rename go on or make it fail with EIO. A test program that uses
// the guard takes the support library's rename in place of the C
// library's (shared libraries keep theirs); renames the callback itself
// asks for go straight through.

#include <QString>

#include <functional>

class TRenameHook {
public:
    // aBefore answers whether the rename goes on.
    explicit TRenameHook(std::function<bool(const QString& aFrom, const QString& aTo)> aBefore);
    ~TRenameHook();
    TRenameHook(const TRenameHook&) = delete;
    TRenameHook& operator=(const TRenameHook&) = delete;
};
