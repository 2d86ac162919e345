/*
 * Looks fonts up by raw name in the order they were added; a name may occur more than once, and
 * the lookups differ in taking the first or the last match.
 */
#include "report/pdf/ppPDFFontManager.h"

#include "report/pdf/ppPDFFont.h"

#include <atomic>

// The counter is shared by all managers and atomic, so concurrent calls get different numbers,
// starting at 1.
uint64_t TppPDFFontManager::NewListNumber()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

int32_t TppPDFFontManager::IndexOf(const QString& aFontName) const
{
    for (size_t i = 0; i < FPDFFontList.size(); ++i)
        if (FPDFFontList[i]->GetRawFontName() == aFontName)
            return static_cast<int32_t>(i);
    return -1;
}

QString TppPDFFontManager::GetSubNameForFontName(const QString& aFontName) const
{
    const int32_t index = IndexOf(aFontName);
    return index < 0 ? QString() : FPDFFontList[index]->GetResourceName();
}

TppPDFFont* TppPDFFontManager::GetFontForName(const QString& aFontName) const
{
    for (auto font = FPDFFontList.rbegin(); font != FPDFFontList.rend(); ++font)
        if ((*font)->GetRawFontName() == aFontName)
            return *font;
    return nullptr;
}
