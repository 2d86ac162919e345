#pragma once
// The results of a text search: one TppTextSearchPage per searched page
// with hits, its occurrences in reading order, and a TppTextSearchPageList
// of those pages in the order they were searched, with the cursor (page,
// occurrence) that first / next / prior / last move and the search panel
// counts ("Encontrado 3 de 12").
//
// The list owns its pages and a page its occurrences outright: nothing
// outside can free them, and whoever removes one takes it over.

#include "platform/graphics/Colors.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TppTextSearchOccurrence {
public:
    TppTextSearchOccurrence() = default;

    // Plain text: 1-based within its line; rich text: 0-based within the text.
    int32_t GetOccurrenceIndex() const { return FOccurrenceIndex; }
    void SetOccurrenceIndex(int32_t aValue) { FOccurrenceIndex = aValue; }
    int32_t GetDrawCommandIndex() const { return FDrawCommandIndex; }
    void SetDrawCommandIndex(int32_t aValue) { FDrawCommandIndex = aValue; }
    // Sort positions: Left orders the hits of one line, Top (thousandths of
    // a millimetre) the lines.
    int32_t GetLeft() const { return FLeft; }
    void SetLeft(int32_t aValue) { FLeft = aValue; }
    int32_t GetTop() const { return FTop; }
    void SetTop(int32_t aValue) { FTop = aValue; }
    // Rich text: the 0-based character position in the text.
    int32_t GetStartCharPosition() const { return FStartCharPosition; }
    void SetStartCharPosition(int32_t aValue) { FStartCharPosition = aValue; }
    // 1-based line of a wrapped text, 1 for a single line, 0 for rich text.
    int32_t GetLineNumber() const { return FLineNumber; }
    void SetLineNumber(int32_t aValue) { FLineNumber = aValue; }
    // The colours a highlight made in place replaced; -1 while none was.
    // The window colour is kept as the white it stands for.
    TColor GetOriginalBackgroundColor() const { return FOriginalBackgroundColor; }
    void SetOriginalBackgroundColor(TColor aValue);
    TColor GetOriginalTextColor() const { return FOriginalTextColor; }
    void SetOriginalTextColor(TColor aValue) { FOriginalTextColor = aValue; }

private:
    int32_t FOccurrenceIndex = 0;
    int32_t FDrawCommandIndex = 0;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FStartCharPosition = 0;
    int32_t FLineNumber = 1;
    TColor FOriginalBackgroundColor = -1;
    TColor FOriginalTextColor = -1;
};

class TppTextSearchPage {
public:
    TppTextSearchPage() = default;

    int32_t GetPageNo() const { return FPageNo; }
    void SetPageNo(int32_t aValue) { FPageNo = aValue; }

    void AddOccurrence(std::unique_ptr<TppTextSearchOccurrence> aOccurrence);
    // Hands the occurrence back to the caller; none when it is not listed.
    std::unique_ptr<TppTextSearchOccurrence> RemoveOccurrence(TppTextSearchOccurrence* aOccurrence);
    void Clear() { FOccurrences.clear(); }
    // ESearchError outside 0 .. count - 1.
    TppTextSearchOccurrence* GetOccurrenceForIndex(int32_t aIndex) const;
    int32_t OccurrenceCount() const { return static_cast<int32_t>(FOccurrences.size()); }
    // Top to bottom, then left to right, by the eight-digit key of each.
    void Sort();

    // Top and Left as sort key: each the last eight digits of its decimal.
    static QString PositionToText(int32_t aTop, int32_t aLeft);

private:
    int32_t FPageNo = 0;
    std::vector<std::unique_ptr<TppTextSearchOccurrence>> FOccurrences;
};

class TppTextSearchPageList {
public:
    TppTextSearchPageList() = default;

    // Frees every page; no cursor.
    void Reset();
    void AddPage(std::unique_ptr<TppTextSearchPage> aTextSearchPage);
    // Hands the page back to the caller; the cursor leaves it.
    std::unique_ptr<TppTextSearchPage> RemovePage(TppTextSearchPage* aTextSearchPage);
    int32_t TextSearchPageCount() const { return static_cast<int32_t>(FList.size()); }
    // None outside the list.
    TppTextSearchPage* GetTextSearchPageForIndex(int32_t aIndex) const;
    // The position of the first page of that number, -1 for none; a found
    // position becomes the cursor's page index (its page stays).
    int32_t IndexOfPageNumber(int32_t aPageNo);
    // The page of that number, or the one at the page index, at occurrence 0.
    TppTextSearchPage* GotoPage(int32_t aPageNo);

    TppTextSearchOccurrence* FirstOccurrence();
    TppTextSearchOccurrence* LastOccurrence();
    TppTextSearchOccurrence* NextOccurrence();
    TppTextSearchOccurrence* PriorOccurrence();
    // Without a cursor page, the first occurrence.
    TppTextSearchOccurrence* CurrentOccurrence();
    void GotoOccurrence(int32_t aIndex) { FCurrentOccurrenceIndex = aIndex; }
    // The cursor onto the global occurrence index; a negative one puts it
    // before the first occurrence. ESearchError from the total up.
    void ResetSearchIndex(int32_t aIndex);

    int32_t TotalFoundCount() const;
    int32_t CurrentSearchIndex() const;
    // -1 without a cursor page.
    int32_t CurrentPageNo() const;
    int32_t CurrentDrawCommandIndex() const;
    int32_t GetCurrentOccurrenceIndex() const { return FCurrentOccurrenceIndex; }
    int32_t GetCurrentTextSearchPageIndex() const { return FCurrentTextSearchPageIndex; }
    TppTextSearchPage* GetCurrentTextSearchPage() const { return FCurrentTextSearchPage; }

private:
    TppTextSearchPage* FirstTextSearchPage();
    TppTextSearchPage* LastTextSearchPage();
    TppTextSearchPage* NextTextSearchPage();
    TppTextSearchPage* PriorTextSearchPage();
    TppTextSearchOccurrence* CursorOccurrence() const;

    TppTextSearchPage* FCurrentTextSearchPage = nullptr;
    int32_t FCurrentOccurrenceIndex = -1;
    int32_t FCurrentTextSearchPageIndex = -1;
    std::vector<std::unique_ptr<TppTextSearchPage>> FList;
};
