#pragma once
// The document's fonts in the order they were made, found by their PDF name
// without subset tag. The document owns them; the manager only lists them.

#include <QString>

#include <cstdint>
#include <vector>

class TppPDFFont;

class TppPDFFontManager {
public:
    TppPDFFontManager() : FListNumber(NewListNumber()) {}
    void AddFont(TppPDFFont* aPDFFont) { FPDFFontList.push_back(aPDFFont); }
    void Clear()
    {
        FPDFFontList.clear();
        FListNumber = NewListNumber();
    }
    // Fonts are only added until the list is cleared: while this number,
    // unique to one list of any manager, stays, a name found keeps its font.
    uint64_t GetListNumber() const { return FListNumber; }
    // The first font of the raw name, -1 when none.
    int32_t IndexOf(const QString& aFontName) const;
    bool FontExists(const QString& aFontName) const { return IndexOf(aFontName) >= 0; }
    // The name with its subset tag of the font of the raw name.
    QString GetSubNameForFontName(const QString& aFontName) const;
    // The last font of the raw name, none when there is none.
    TppPDFFont* GetFontForName(const QString& aFontName) const;
    int32_t GetPDFFontCount() const { return static_cast<int32_t>(FPDFFontList.size()); }
    TppPDFFont& GetPDFFontForIndex(int32_t aIndex) const { return *FPDFFontList[aIndex]; }

private:
    static uint64_t NewListNumber();

    std::vector<TppPDFFont*> FPDFFontList;
    uint64_t FListNumber;
};
