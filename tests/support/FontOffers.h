#pragma once
// Tests of the faces standing in for characters a face lacks run under a
// fontconfig of their own, which offers only the font folders a case names:
// a child test program per offer (see TestAlone.h), as fontconfig reads its
// configuration once per process.

#include <QString>
#include <QStringList>

#include <vector>

// Font folders offered together, under a name for the child program.
struct TFontOffer {
    QString Name;
    QStringList Folders;
};

// Arial's installed twin (Liberation Sans) with the faces standing in for
// what it lacks: TrueType faces that also have the replacement character,
// CFF faces with neither that nor any other face having it, or nothing.
std::vector<TFontOffer> FallbackFontOffers();

// A fontconfig file offering only the fonts of the folders, with a cache of
// its own among the running test's output.
QString FontconfigFile(const QString& aName, const QStringList& aFolders);

// Runs aTest alone once for each offer whose folders are installed, under a
// fontconfig offering only those, with aVariable naming the offer; each run
// must pass. An offer whose fonts are not installed is left out, and said so.
void ExpectPassedUnderEachOffer(const QString& aTest, const char* aVariable, const std::vector<TFontOffer>& aOffers);
