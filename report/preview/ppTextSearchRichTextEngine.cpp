#include "report/preview/ppTextSearchRichTextEngine.h"

#include "platform/core/TypInfo.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppTextSearchHighlighter.h"
#include "report/preview/ppTextSearchPreview.h"
#include "report/preview/ppTextSearchToolbox.h"

#include <mutex>

VELMIRA_CLASS_INFO(TppTextSearchRichTextEngine, table) {}

TppTextSearchRichTextEngine::TppTextSearchRichTextEngine(TComponent* aOwner) : TppTextSearchEngine(aOwner) {}

TppTextSearchRichTextEngine::~TppTextSearchRichTextEngine() = default;

TppRichEdit& TppTextSearchRichTextEngine::GetRichEdit()
{
    if (!FRichEdit)
        FRichEdit.reset(ppCreateOffscreenRichEdit(nullptr));
    else
        FRichEdit->Clear();
    return *FRichEdit;
}

void TppTextSearchRichTextEngine::BuildSearchOccurrenceList(TppDrawCommand* aDrawCommand, int32_t aIndex,
                                                            TppTextSearchOccurrenceList& aList,
                                                            const QString& aSearchText)
{
    if (dynamic_cast<TppDrawText*>(aDrawCommand))
        inherited::BuildSearchOccurrenceList(aDrawCommand, aIndex, aList, aSearchText);
    else if (auto* richText = dynamic_cast<TppDrawRichText*>(aDrawCommand))
        BuildRichTextSearchOccurrenceList(*richText, aIndex, aList, aSearchText);
}

void TppTextSearchRichTextEngine::BuildRichTextSearchOccurrenceList(TppDrawRichText& aDrawCommand, int32_t aIndex,
                                                                    TppTextSearchOccurrenceList& aList,
                                                                    const QString& aSearchText)
{
    const int32_t start = aDrawCommand.GetStartCharPos();
    const int32_t end = aDrawCommand.GetEndCharPos();
    if (end - start <= 1 || aSearchText.isEmpty())
        return;
    TppRichEdit& richEdit = GetRichEdit();
    try {
        TMemoryStream* stream = aDrawCommand.GetRichTextStream();
        stream->SetPosition(0);
        richEdit.GetLines()->LoadFromStream(*stream);
        stream->SetPosition(0);
    } catch (const Exception& error) {
        throw ESearchEngineError(
            QStringLiteral("TppTextSearchRichTextEngine.BuildRichTextSearchOccurrenceList \r\n") + error.Message());
    }
    TSearchTypes options;
    if (WholeWord())
        options.Include(stWholeWord);
    if (CaseSensitive())
        options.Include(stMatchCase);
    const TppTextSearchToolbox& toolbox = TppTextSearchToolboxRegistry::GetToolboxPlugin();
    int32_t found = toolbox.SearchRichText(richEdit, aSearchText, start, end - start, options);
    for (int32_t occurrenceIndex = 0; found != -1 && !GetCancelled(); ++occurrenceIndex) {
        auto occurrence = std::make_unique<TppTextSearchOccurrence>();
        occurrence->SetLineNumber(0);
        occurrence->SetOccurrenceIndex(occurrenceIndex);
        occurrence->SetStartCharPosition(found);
        occurrence->SetDrawCommandIndex(aIndex);
        occurrence->SetTop(aDrawCommand.GetTop());
        occurrence->SetLeft(aDrawCommand.GetLeft() + occurrenceIndex + 1);
        aList.push_back(std::move(occurrence));
        const int32_t next = found + int32_t(aSearchText.size());
        found = next < end ? toolbox.SearchRichText(richEdit, aSearchText, next, end - next, options) : -1;
        SendSearchPageAdded();
    }
    SendSearchPageAdded();
    if (!GetCancelled())
        DistributeOccurrenceTops(aList, aDrawCommand.GetTop(), aDrawCommand.GetHeight());
}

void TppTextSearchRichTextEngine::DistributeOccurrenceTops(TppTextSearchOccurrenceList& aList, int32_t aTop,
                                                           int32_t aHeight)
{
    const int32_t count = static_cast<int32_t>(aList.size());
    if (count < 2)
        return;
    for (int32_t index = 0; index < count; ++index)
        aList[size_t(index)]->SetTop(aTop + index * (aHeight / count));
}

void ppRegisterTextSearchEngines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterTextSearchToolbox();
        ppRegisterTextSearchHighlighters();
        TppTextSearchEngineRegistry::Register(TppTextSearchRichTextEngine::ClassInfo(),
                                              TppTextSearchRichTextEngine::Description());
        TppPreviewPlugIn::RegisterSearchClass(TppTextSearchPreview::ClassInfo());
    });
}
