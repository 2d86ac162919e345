/*
 * Keeps search hits grouped by page and walks a cursor over them. Hits are added to a page, sorted
 * by position, and the page is handed to the list, which owns it from then on. The cursor is a
 * non-owning page pointer, a page index and an occurrence index; the navigation methods move these
 * and then read the hit through CursorOccurrence. Conversions to and from one index running across
 * all pages add up the pages' hit counts. Navigation expects each listed page to hold at least one
 * occurrence, since the cursor lands on a page's first or last hit.
 */
#include "report/preview/ppTextSearchPage.h"

#include "report/foundation/ppTypes.h"

#include <algorithm>
#include <numeric>

void TppTextSearchOccurrence::SetOriginalBackgroundColor(TColor aValue)
{
    // Put back later as a colour of its own, the window colour would follow
    // the desktop instead of the white the text was drawn on.
    FOriginalBackgroundColor = aValue == clWindow ? TColor(0xFFFFFF) : aValue;
}

void TppTextSearchPage::AddOccurrence(std::unique_ptr<TppTextSearchOccurrence> aOccurrence)
{
    FOccurrences.push_back(std::move(aOccurrence));
}

std::unique_ptr<TppTextSearchOccurrence> TppTextSearchPage::RemoveOccurrence(TppTextSearchOccurrence* aOccurrence)
{
    auto found = std::find_if(FOccurrences.begin(), FOccurrences.end(),
                              [aOccurrence](const auto& occurrence) { return occurrence.get() == aOccurrence; });
    if (found == FOccurrences.end())
        return nullptr;
    // Ownership is moved out before the erase, so erasing destroys only an empty pointer and the
    // occurrence survives for the caller.
    std::unique_ptr<TppTextSearchOccurrence> removed = std::move(*found);
    FOccurrences.erase(found);
    return removed;
}

TppTextSearchOccurrence* TppTextSearchPage::GetOccurrenceForIndex(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= OccurrenceCount())
        throw ESearchError(QStringLiteral("TppTextSearchPage.GetDrawCommandForIndex: Must reference an index in "
                                          "range of DrawCommmandCount"));
    return FOccurrences[size_t(aIndex)].get();
}

QString TppTextSearchPage::PositionToText(int32_t aTop, int32_t aLeft)
{
    // Zero padding makes text order agree with numeric order; unpadded, "9" would sort after "10".
    // Top 12700 and Left 3 give "0001270000000003", so Left decides only between equal tops.
    const auto lastEight = [](int32_t aValue) { return (QStringLiteral("0000000000") + QString::number(aValue)).right(8); };
    return lastEight(aTop) + lastEight(aLeft);
}

void TppTextSearchPage::Sort()
{
    std::vector<std::pair<QString, std::unique_ptr<TppTextSearchOccurrence>>> keyed;
    keyed.reserve(FOccurrences.size());
    // Each key is computed from the occurrence before emplace_back takes it over; std::move by
    // itself is only a cast. The occurrences stay at their addresses, so pointers to them remain
    // valid after sorting.
    for (auto& occurrence : FOccurrences)
        keyed.emplace_back(PositionToText(occurrence->GetTop(), occurrence->GetLeft()), std::move(occurrence));
    // Stable, so hits with equal keys keep the order in which they were added.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    // Only emptied pointers are left here after the moves; they must go before the sorted ones are
    // put back.
    FOccurrences.clear();
    for (auto& [key, occurrence] : keyed)
        FOccurrences.push_back(std::move(occurrence));
}

void TppTextSearchPageList::Reset()
{
    FList.clear();
    FCurrentTextSearchPage = nullptr;
    FCurrentTextSearchPageIndex = -1;
    FCurrentOccurrenceIndex = -1;
}

void TppTextSearchPageList::AddPage(std::unique_ptr<TppTextSearchPage> aTextSearchPage)
{
    FList.push_back(std::move(aTextSearchPage));
}

std::unique_ptr<TppTextSearchPage> TppTextSearchPageList::RemovePage(TppTextSearchPage* aTextSearchPage)
{
    auto found = std::find_if(FList.begin(), FList.end(),
                              [aTextSearchPage](const auto& page) { return page.get() == aTextSearchPage; });
    if (found == FList.end())
        return nullptr;
    std::unique_ptr<TppTextSearchPage> removed = std::move(*found);
    FList.erase(found);
    // The caller now decides how long the page lives, so a kept pointer could dangle.
    if (FCurrentTextSearchPage == aTextSearchPage)
        FCurrentTextSearchPage = nullptr;
    return removed;
}

TppTextSearchPage* TppTextSearchPageList::GetTextSearchPageForIndex(int32_t aIndex) const
{
    // Returning none instead of throwing lets the -1 of a reset cursor simply mean no page.
    if (aIndex < 0 || aIndex >= TextSearchPageCount())
        return nullptr;
    return FList[size_t(aIndex)].get();
}

int32_t TppTextSearchPageList::IndexOfPageNumber(int32_t aPageNo)
{
    for (int32_t index = 0; index < TextSearchPageCount(); ++index)
        if (FList[size_t(index)]->GetPageNo() == aPageNo) {
            FCurrentTextSearchPageIndex = index;
            return index;
        }
    return -1;
}

TppTextSearchPage* TppTextSearchPageList::GotoPage(int32_t aPageNo)
{
    // The result is not needed: a match reaches the next line through FCurrentTextSearchPageIndex,
    // and without one that index keeps its value.
    IndexOfPageNumber(aPageNo);
    FCurrentTextSearchPage = GetTextSearchPageForIndex(FCurrentTextSearchPageIndex);
    FCurrentOccurrenceIndex = 0;
    return FCurrentTextSearchPage;
}

TppTextSearchPage* TppTextSearchPageList::FirstTextSearchPage()
{
    FCurrentTextSearchPageIndex = 0;
    return GetTextSearchPageForIndex(0);
}

TppTextSearchPage* TppTextSearchPageList::LastTextSearchPage()
{
    if (FList.empty())
        throw ESearchError(
            QStringLiteral("TppTextSearchPageList.LastTextSearchPage: Current page search object list is empty."));
    FCurrentTextSearchPageIndex = TextSearchPageCount() - 1;
    return FList.back().get();
}

TppTextSearchPage* TppTextSearchPageList::NextTextSearchPage()
{
    // At the end the index stays on the last page, or becomes -1 for an empty list.
    if (FCurrentTextSearchPageIndex + 1 >= TextSearchPageCount()) {
        FCurrentTextSearchPageIndex = TextSearchPageCount() - 1;
        return nullptr;
    }
    return GetTextSearchPageForIndex(++FCurrentTextSearchPageIndex);
}

TppTextSearchPage* TppTextSearchPageList::PriorTextSearchPage()
{
    if (FCurrentTextSearchPageIndex - 1 < 0) {
        FCurrentTextSearchPageIndex = TextSearchPageCount() - 1;
        return nullptr;
    }
    return GetTextSearchPageForIndex(--FCurrentTextSearchPageIndex);
}

TppTextSearchOccurrence* TppTextSearchPageList::CursorOccurrence() const
{
    // GotoOccurrence stores its index unchecked, so the range check happens here: with a cursor
    // page, an index outside that page raises ESearchError.
    return FCurrentTextSearchPage ? FCurrentTextSearchPage->GetOccurrenceForIndex(FCurrentOccurrenceIndex) : nullptr;
}

TppTextSearchOccurrence* TppTextSearchPageList::FirstOccurrence()
{
    // On an empty list the page comes back as none and so does the result, whereas LastOccurrence
    // raises ESearchError there.
    FCurrentOccurrenceIndex = 0;
    FCurrentTextSearchPage = FirstTextSearchPage();
    return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::LastOccurrence()
{
    FCurrentTextSearchPage = LastTextSearchPage();
    FCurrentOccurrenceIndex = FCurrentTextSearchPage->OccurrenceCount() - 1;
    return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::NextOccurrence()
{
    // After a reset both indexes are -1 and there is no page, so this step gives occurrence 0 and
    // the page lookup below gives page 0: the first hit.
    ++FCurrentOccurrenceIndex;
    if (!FCurrentTextSearchPage)
        FCurrentTextSearchPage = NextTextSearchPage();
    // Stepping past a page's last hit continues at the first hit of the next page; after the last
    // page there is no cursor page and the result is none.
    if (FCurrentTextSearchPage && FCurrentOccurrenceIndex >= FCurrentTextSearchPage->OccurrenceCount()) {
        FCurrentTextSearchPage = NextTextSearchPage();
        FCurrentOccurrenceIndex = 0;
    }
    return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::PriorOccurrence()
{
    --FCurrentOccurrenceIndex;
    if (FCurrentOccurrenceIndex < 0) {
        FCurrentTextSearchPage = PriorTextSearchPage();
        // Going backwards enters the earlier page at its last hit, index 2 for a page of three.
        FCurrentOccurrenceIndex = FCurrentTextSearchPage ? FCurrentTextSearchPage->OccurrenceCount() - 1 : 0;
    }
    return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::CurrentOccurrence()
{
    return FCurrentTextSearchPage ? CursorOccurrence() : FirstOccurrence();
}

void TppTextSearchPageList::ResetSearchIndex(int32_t aIndex)
{
    // This is the same state Reset leaves, but with the pages kept, so the next NextOccurrence
    // returns the first hit.
    if (aIndex < 0) {
        FCurrentTextSearchPage = nullptr;
        FCurrentTextSearchPageIndex = -1;
        FCurrentOccurrenceIndex = -1;
        return;
    }
    int32_t before = 0;
    for (int32_t index = 0; index < TextSearchPageCount(); ++index) {
        const int32_t count = FList[size_t(index)]->OccurrenceCount();
        // With pages of 3 and 2 hits, index 4 fails 0 + 3 > 4, then passes 3 + 2 > 4, giving page
        // index 1 and occurrence 4 - 3 = 1. A page without hits can't be chosen.
        if (before + count > aIndex) {
            FCurrentTextSearchPage = FList[size_t(index)].get();
            FCurrentTextSearchPageIndex = index;
            FCurrentOccurrenceIndex = aIndex - before;
            return;
        }
        before += count;
    }
    // The cursor is unchanged when this is thrown, as it is set only on a match.
    throw ESearchError(
        QStringLiteral("TppTextSearchPageList.ResetSearchIndex: Cannot find the search index in the page range: ") +
        QString::number(aIndex));
}

int32_t TppTextSearchPageList::TotalFoundCount() const
{
    return std::accumulate(FList.begin(), FList.end(), 0,
                           [](int32_t sum, const auto& page) { return sum + page->OccurrenceCount(); });
}

int32_t TppTextSearchPageList::CurrentSearchIndex() const
{
    // Reverses ResetSearchIndex: page index 1 and occurrence 1 after a page of 3 hits give 4. The
    // result is 0-based, and -1 after a reset.
    int32_t before = 0;
    for (int32_t index = 0; index < FCurrentTextSearchPageIndex && index < TextSearchPageCount(); ++index)
        before += FList[size_t(index)]->OccurrenceCount();
    return before + FCurrentOccurrenceIndex;
}

int32_t TppTextSearchPageList::CurrentPageNo() const
{
    return FCurrentTextSearchPage ? FCurrentTextSearchPage->GetPageNo() : -1;
}

int32_t TppTextSearchPageList::CurrentDrawCommandIndex() const
{
    const TppTextSearchOccurrence* occurrence = CursorOccurrence();
    return occurrence ? occurrence->GetDrawCommandIndex() : -1;
}
