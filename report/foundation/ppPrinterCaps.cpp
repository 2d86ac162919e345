/*
 * Reads the papers and bins of a printer as text lists and evens them out for the printer setup.
 * ppReadRawCapabilities collects what the platform reports, and Load passes a copy through a chain
 * of helpers before filling the public string lists. An entry is known by its position alone, so a
 * step that adds, removes or moves a paper has to treat the four paper lists alike. LoadScreen
 * fills the same lists from fixed codes and skips the chain.
 */
#include "report/foundation/ppPrinterCaps.h"

#include "platform/printing/Printers.h"
#include "report/foundation/ppPaperSizes.h"

#include <algorithm>

namespace {

using TList = std::vector<QString>;

// Once MarkCustomPaper has run, the later steps recognise the custom paper by this exact name,
// whatever its code is.
const QString kCustom = QStringLiteral("Custom");
const QString kCustomCode = QStringLiteral("256");

int32_t Count(const TList& aList)
{
    return static_cast<int32_t>(aList.size());
}

// The value at the position, or empty past the end.
QString At(const TList& aList, int32_t aIndex)
{
    // Only the upper end is checked, so the position must not be negative.
    return aIndex < Count(aList) ? aList[static_cast<std::size_t>(aIndex)] : QString();
}

// An appended value lands at aIndex only if the list is exactly that long, so callers must fill
// positions in rising order.
void Put(TList& aList, int32_t aIndex, const QString& aValue)
{
    if (aIndex < Count(aList))
        aList[static_cast<std::size_t>(aIndex)] = aValue;
    else
        aList.push_back(aValue);
}

void EraseAt(TList& aList, int32_t aIndex)
{
    if (aIndex < Count(aList))
        aList.erase(aList.begin() + aIndex);
}

void MoveToEnd(TList& aList, int32_t aIndex)
{
    if (aIndex < Count(aList))
        std::rotate(aList.begin() + aIndex, aList.begin() + aIndex + 1, aList.end());
}

// Afterwards there are as many names as codes. Ten names for eight codes lose the last two; three
// names for five codes are all discarded and derived from the codes, since nothing tells which
// ones are missing.
void MatchNamesToCodes(TppRawCapabilities& aRaw)
{
    if (Count(aRaw.PaperNames) > Count(aRaw.PaperCodes)) {
        aRaw.PaperNames.resize(aRaw.PaperCodes.size());
        return;
    }
    if (Count(aRaw.PaperNames) == Count(aRaw.PaperCodes))
        return;
    aRaw.PaperNames.clear();
    for (int32_t i = 0; i < Count(aRaw.PaperCodes); ++i) {
        const QString code = aRaw.PaperCodes[static_cast<std::size_t>(i)];
        QString name = ppPaperNameForCode(code.toInt());
        if (name == QLatin1String("Unknown")) {
            // The size lists may still be shorter than the codes here, hence the guarded read. A
            // paper without a known size is named by its code, such as "Unknown: 300".
            const QString width = At(aRaw.PaperWidths, i);
            const QString height = At(aRaw.PaperHeights, i);
            name = !width.isEmpty() && !height.isEmpty() ? ppPaperSizeText(width.toInt(), height.toInt())
                                                         : QStringLiteral("Unknown: ") + code;
        }
        aRaw.PaperNames.push_back(name);
    }
}

// Looks for the custom paper by code first and by name second, and adds one when both fail. A
// paper "User defined" with code 300 is renamed to "Custom" and keeps 300, except on the XPS
// writer, where the code becomes 256. Sizes are not touched here; FillMissingSizes supplies those
// of an added paper.
void MarkCustomPaper(TppRawCapabilities& aRaw, const QString& aPrinterName)
{
    auto found = std::find(aRaw.PaperCodes.begin(), aRaw.PaperCodes.end(), kCustomCode);
    int32_t position =
        found == aRaw.PaperCodes.end() ? -1 : static_cast<int32_t>(found - aRaw.PaperCodes.begin());
    if (position < 0) {
        const auto named =
            std::find_if(aRaw.PaperNames.begin(), aRaw.PaperNames.end(), [](const QString& aName) {
                const QString upper = aName.toUpper();
                return upper.contains(QLatin1String("CUSTOM")) || upper.contains(QLatin1String("USER"));
            });
        if (named != aRaw.PaperNames.end())
            position = static_cast<int32_t>(named - aRaw.PaperNames.begin());
    }
    if (position < 0 || position >= Count(aRaw.PaperNames)) {
        aRaw.PaperNames.push_back(kCustom);
        aRaw.PaperCodes.push_back(kCustomCode);
        return;
    }
    aRaw.PaperNames[static_cast<std::size_t>(position)] = kCustom;
    if (position == Count(aRaw.PaperCodes))
        aRaw.PaperCodes.push_back(kCustomCode);
    else if (aPrinterName == QLatin1String("Microsoft XPS Document Writer"))
        aRaw.PaperCodes[static_cast<std::size_t>(position)] = kCustomCode;
}

// A width and a height are kept only as a pair. With three codes, three widths and one height, the
// second and third papers get both values from the code table, replacing their reported widths. A
// size left at 0 marks the paper for DropPapersWithoutSize.
void FillMissingSizes(TppRawCapabilities& aRaw)
{
    for (int32_t i = 0; i < Count(aRaw.PaperCodes); ++i) {
        if (i < Count(aRaw.PaperWidths) && i < Count(aRaw.PaperHeights))
            continue;
        int32_t width = 0;
        int32_t height = 0;
        ppPaperSizeForCode(aRaw.PaperCodes[static_cast<std::size_t>(i)].toInt(), width, height);
        Put(aRaw.PaperWidths, i, QString::number(width));
        Put(aRaw.PaperHeights, i, QString::number(height));
    }
}

void DropPapersWithoutSize(TppRawCapabilities& aRaw)
{
    // Runs backwards so that an erased entry does not shift the positions still to be visited.
    for (int32_t i = Count(aRaw.PaperCodes) - 1; i >= 0; --i) {
        const bool sizeless =
            At(aRaw.PaperWidths, i) == QLatin1String("0") || At(aRaw.PaperHeights, i) == QLatin1String("0");
        // The custom paper stays even without a size, because the lists must end up containing it.
        if (!sizeless || At(aRaw.PaperNames, i) == kCustom)
            continue;
        for (TList* list : {&aRaw.PaperCodes, &aRaw.PaperWidths, &aRaw.PaperHeights, &aRaw.PaperNames})
            EraseAt(*list, i);
    }
}

void MoveCustomLast(TppRawCapabilities& aRaw)
{
    const auto found = std::find(aRaw.PaperNames.begin(), aRaw.PaperNames.end(), kCustom);
    if (found == aRaw.PaperNames.end())
        return;
    const auto position = static_cast<int32_t>(found - aRaw.PaperNames.begin());
    // The same rotation in each list keeps the entries aligned: Custom, A4, Letter becomes A4,
    // Letter, Custom.
    for (TList* list : {&aRaw.PaperNames, &aRaw.PaperCodes, &aRaw.PaperWidths, &aRaw.PaperHeights})
        MoveToEnd(*list, position);
}

void NormaliseBins(TppRawCapabilities& aRaw)
{
    // Three names with two codes leave two bins; a name or code without its partner is dropped.
    const std::size_t count = std::min(aRaw.BinNames.size(), aRaw.BinCodes.size());
    aRaw.BinNames.resize(count);
    aRaw.BinCodes.resize(count);
    if (std::find(aRaw.BinNames.begin(), aRaw.BinNames.end(), QLatin1String("Default")) !=
        aRaw.BinNames.end())
        return;
    aRaw.BinNames.insert(aRaw.BinNames.begin(), QStringLiteral("Default"));
    aRaw.BinCodes.insert(aRaw.BinCodes.begin(), QStringLiteral("7"));
}

// Refills the list in place, so pointers handed out by the getters remain valid.
void Fill(TStringList& aTarget, const TList& aValues)
{
    aTarget.Clear();
    for (const QString& value : aValues)
        aTarget.Add(value);
}

} // namespace

// Numbers become plain decimal text, which the comparisons with "0" and "256" in the later steps
// rely on.
TppRawCapabilities ppReadRawCapabilities(const QString& aDevice)
{
    TppRawCapabilities raw;
    const std::optional<TPrinterCapabilities> caps = PrinterCapabilities(aDevice);
    if (!caps)
        return raw;
    for (const TPrinterPaper& paper : caps->Papers) {
        raw.PaperNames.push_back(paper.Name.left(64));
        raw.PaperCodes.push_back(QString::number(paper.Code));
        raw.PaperWidths.push_back(QString::number(paper.Width));
        raw.PaperHeights.push_back(QString::number(paper.Height));
    }
    for (const TPrinterBin& bin : caps->Bins) {
        raw.BinNames.push_back(bin.Name.left(24));
        raw.BinCodes.push_back(QString::number(bin.Code));
    }
    return raw;
}

VELMIRA_CLASS_INFO(TppPrinterCapabilities, table) {}

TppPrinterCapabilities::TppPrinterCapabilities(const QString& aPrinterName)
    : FBins(std::make_unique<TStringList>()), FBinNames(std::make_unique<TStringList>()),
      FPaperHeights(std::make_unique<TStringList>()), FPaperNames(std::make_unique<TStringList>()),
      FPaperSizes(std::make_unique<TStringList>()), FPaperWidths(std::make_unique<TStringList>()),
      FPrinterName(aPrinterName)
{
}

// The order matters: names must match codes before the custom paper is sought, an added custom
// paper needs its size filled in, and papers can be dropped only once sizes are known. Empty raw
// lists end as one "Custom" paper and one "Default" bin.
void TppPrinterCapabilities::Load(const TppRawCapabilities& aRaw)
{
    TppRawCapabilities raw = aRaw;
    MatchNamesToCodes(raw);
    MarkCustomPaper(raw, FPrinterName);
    FillMissingSizes(raw);
    DropPapersWithoutSize(raw);
    MoveCustomLast(raw);
    NormaliseBins(raw);
    Fill(*FPaperNames, raw.PaperNames);
    Fill(*FPaperSizes, raw.PaperCodes);
    Fill(*FPaperWidths, raw.PaperWidths);
    Fill(*FPaperHeights, raw.PaperHeights);
    Fill(*FBinNames, raw.BinNames);
    Fill(*FBins, raw.BinCodes);
}

void TppPrinterCapabilities::LoadScreen()
{
    Clear();
    // Each code adds one entry to all four paper lists, which keeps the positions common.
    for (int32_t code : {256, 1, 5, 8, 9, 17, 39, 40, 19, 20, 21, 22, 23}) {
        int32_t width = 0;
        int32_t height = 0;
        ppPaperSizeForCode(code, width, height);
        FPaperNames->Add(ppPaperNameForCode(code));
        FPaperSizes->Add(QString::number(code));
        FPaperWidths->Add(QString::number(width));
        FPaperHeights->Add(QString::number(height));
    }
    FBinNames->Add(QStringLiteral("Default"));
    FBins->Add(QStringLiteral("7"));
}

void TppPrinterCapabilities::Clear()
{
    for (TStringList* list : {FBins.get(), FBinNames.get(), FPaperHeights.get(), FPaperNames.get(),
                              FPaperSizes.get(), FPaperWidths.get()})
        list->Clear();
}
