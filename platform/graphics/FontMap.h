#pragma once
// Where the fonts a report names live on this machine. Reports name Windows
// faces (Arial, Tahoma ...); one table of ours maps them to installed fonts
// with the same metrics, and fontconfig finds the file for a family, weight and
// slant. Wine's fonts folder is searched too, as it holds the twins of Tahoma,
// Marlett and Symbol but is not a fontconfig folder. Only outline faces
// (TrueType or CFF) are ever chosen: bitmap faces cannot print at any size.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One face inside a font file (the index counts faces of a collection).
struct TFontFileFace {
    QString FileName;
    int32_t FaceIndex = 0;
};

// The installed family that stands in for a Windows face name (case-insensitive),
// or an empty string when the table has no entry for it.
QString MappedFontFamily(const QString& faceName);

// The TrueType/OpenType faces that can serve a face name at a weight (1..1000)
// and slant, best first: fontconfig's matches for the mapped family, then the
// last resort DejaVu Sans. The caller takes the first one that loads. Empty
// only when no usable outline font is installed at all.
std::vector<TFontFileFace> FontFileCandidates(const QString& faceName, int32_t weight, bool italic);

// Whether the face is installed: fontconfig's match for it (for a Windows
// name, for the family the table maps it to) is of that family.
// fontconfig answers a missing family with some other face, which does not
// count.
bool IsFontInstalled(const QString& faceName);

// fontconfig's installed family, closest to the face name, among those that
// have the most of the characters (every one when a family has them all);
// empty when no installed family has any.
QString FamilyCoveringCharacters(const QString& faceName, const std::vector<char32_t>& characters);

// The families offered for choosing (the screen's font list): every installed
// outline family plus the Windows names whose stand-in is installed, sorted
// case-insensitively.
QStringList InstalledFontFamilies();
