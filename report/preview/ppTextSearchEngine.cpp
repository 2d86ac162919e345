#include "report/preview/ppTextSearchEngine.h"

#include "platform/core/TypInfo.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppTypes.h"
#include "report/preview/ppTextSearchHighlighter.h"
#include "report/preview/ppTextSearchToolbox.h"
#include "report/preview/ppViewr.h"

VELMIRA_CLASS_INFO(TppTextSearchEngine, table) {}

TppTextSearchEngine::TppTextSearchEngine(TComponent* aOwner) : TppTextSearchCustomEngine(aOwner) {}

TppTextSearchEngine::~TppTextSearchEngine() = default;

bool TppTextSearchEngine::Search(const QString& aSearchText, bool aReset)
{
    PrepareSearch();
    SetSearchText(aSearchText);
    if (aReset) {
        FPageSearchList.Reset();
        FSearchOccurrence = nullptr;
        inherited::Reset();
    }
    const bool found = SearchAvailablePages();
    TppViewer* viewer = GetViewer();
    if (found && viewer && viewer->GetAbsolutePageNo() != GetFirstPageFound())
        viewer->GotoPage(GetFirstPageFound());
    return found;
}

bool TppTextSearchEngine::SearchPage(TppPage* aPage, const QString& aSearchText)
{
    if (aSearchText != GetSearchText())
        ForgetPagesWithoutHits();
    SetSearchText(aSearchText);
    if (!aPage)
        throw ESearchEngineError(
            QStringLiteral("TppSearchEngine.Search: Must pass a non-nil page object from page cache."));
    inherited::SearchPage(aPage, aSearchText);
    const int32_t pageNo = aPage->GetAbsolutePageNo();
    if (FPageSearchList.IndexOfPageNumber(pageNo) >= 0)
        return true;
    SetAllPagesSearched(aPage->GetLastPage());
    if (KnownWithoutHits(pageNo))
        return false;
    std::unique_ptr<TppTextSearchPage> searchPage = BuildTextSearchPage(*aPage, aSearchText);
    if (!searchPage) {
        if (!GetCancelled())
            RememberWithoutHits(pageNo);
        return false;
    }
    FPageSearchList.AddPage(std::move(searchPage));
    SendSearchPageAdded();
    return true;
}

void TppTextSearchEngine::SendSearchPageAdded()
{
    SendEventNotify(this, ppevSearchPageAdded, nullptr);
}

std::unique_ptr<TppTextSearchPage> TppTextSearchEngine::BuildTextSearchPage(TppPage& aPage,
                                                                            const QString& aSearchText)
{
    std::unique_ptr<TppTextSearchPage> searchPage;
    try {
        for (int32_t index = 0; index < aPage.GetDrawCommandCount() && !GetCancelled(); ++index) {
            TppDrawCommand* command = aPage.GetDrawCommandForIndex(index);
            if (!TppTextSearchDrawCommandHighlightRegistry::IsRegistered(command->ClassType()))
                continue;
            TppTextSearchOccurrenceList found;
            BuildSearchOccurrenceList(command, index, found, aSearchText);
            for (auto& occurrence : found) {
                if (!searchPage) {
                    searchPage = std::make_unique<TppTextSearchPage>();
                    SendSearchPageAdded();
                }
                searchPage->AddOccurrence(std::move(occurrence));
                SendSearchPageAdded();
            }
        }
    } catch (const ESearchEngineError&) {
        // A page this engine cannot read counts as a page without hits.
        return nullptr;
    }
    if (GetCancelled() || !searchPage)
        return nullptr;
    searchPage->SetPageNo(aPage.GetAbsolutePageNo());
    searchPage->Sort();
    return searchPage;
}

void TppTextSearchEngine::BuildSearchOccurrenceList(TppDrawCommand* aDrawCommand, int32_t aIndex,
                                                    TppTextSearchOccurrenceList& aList, const QString& aSearchText)
{
    auto* drawText = dynamic_cast<TppDrawText*>(aDrawCommand);
    if (!drawText)
        throw ESearchEngineError(
            QStringLiteral("TppDrawTextSearchEngine.BuildSearchOccurrenceList: The draw command is a %1 not a "
                           "TppDrawText.")
                .arg(aDrawCommand->ClassName()));
    FLineHeight =
        TppTextSearchToolboxRegistry::GetToolboxPlugin().CalculateLineHeight(*drawText, GetCanvas(), GetScaleY());
    if (!drawText->GetIsMultiLine()) {
        BuildLineOccurrenceList(*drawText, aIndex, aList, drawText->GetText(), 1, aSearchText);
        return;
    }
    TStrings* lines = drawText->GetWrappedText();
    for (int32_t line = 0; line < lines->GetCount() && !GetCancelled(); ++line)
        BuildLineOccurrenceList(*drawText, aIndex, aList, lines->GetStrings(line), line + 1, aSearchText);
}

void TppTextSearchEngine::BuildLineOccurrenceList(TppDrawText& aDrawText, int32_t aIndex,
                                                  TppTextSearchOccurrenceList& aList, const QString& aLine,
                                                  int32_t aLineNumber, const QString& aSearchText)
{
    const TppTextSearchToolbox& toolbox = TppTextSearchToolboxRegistry::GetToolboxPlugin();
    QString rest = aLine;
    int32_t position = 0;
    // The rest of the line goes on after each occurrence, so occurrences of
    // one line never overlap; the highlighter finds them the same way.
    for (int32_t occurrenceIndex = 1;
         toolbox.SearchLine(rest, aSearchText, CaseSensitive(), WholeWord(), position) > 0 && !GetCancelled();
         ++occurrenceIndex) {
        auto occurrence = std::make_unique<TppTextSearchOccurrence>();
        occurrence->SetDrawCommandIndex(aIndex);
        occurrence->SetOccurrenceIndex(occurrenceIndex);
        occurrence->SetLineNumber(aLineNumber);
        occurrence->SetTop(aDrawText.GetTop() + (aLineNumber - 1) * FLineHeight);
        occurrence->SetLeft(aDrawText.GetLeft() + occurrenceIndex);
        aList.push_back(std::move(occurrence));
        rest.remove(0, position - 1 + aSearchText.size());
    }
}

void TppTextSearchEngine::Reset()
{
    inherited::Reset();
    FPageSearchList.Reset();
    SetAllPagesSearched(false);
    SetSearchText(QString());
    FSearchOccurrence = nullptr;
    SetGotoPageNo(-1);
    FLineHeight = 0;
}

bool TppTextSearchEngine::Moved(TppTextSearchOccurrence* aOccurrence)
{
    FSearchOccurrence = aOccurrence;
    return aOccurrence != nullptr;
}

bool TppTextSearchEngine::FirstDrawCommand()
{
    return Moved(FPageSearchList.FirstOccurrence());
}

bool TppTextSearchEngine::LastDrawCommand()
{
    return Moved(FPageSearchList.TextSearchPageCount() > 0 ? FPageSearchList.LastOccurrence() : nullptr);
}

bool TppTextSearchEngine::NextDrawCommand()
{
    return Moved(FPageSearchList.NextOccurrence());
}

bool TppTextSearchEngine::PriorDrawCommand()
{
    return Moved(FPageSearchList.PriorOccurrence());
}

void TppTextSearchEngine::GoToPage(int32_t aPageNo)
{
    FPageSearchList.GotoPage(aPageNo);
    Moved(FPageSearchList.GetCurrentTextSearchPage() ? FPageSearchList.CurrentOccurrence() : nullptr);
}

void TppTextSearchEngine::ResetSearchIndex(int32_t aIndex)
{
    FPageSearchList.ResetSearchIndex(aIndex);
}
