/*
 * Reads a tab-separated file into memory and turns it into a printable report within a single
 * constructor call. The records fill a client dataset, a data source and a pipeline carry them to
 * the report, then the page is set up, the detail band is laid out in one of two ways and the
 * summary is added. The page setup has to come before the layout because both layouts derive their
 * column widths from the printable width. Components are created with FOwner as their owner, and
 * the raw pointers in the class only refer to them.
 */
#include "TableGridReport.h"

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Exceptions.h"
#include "report/components/ppPageBreak.h"
#include "report/components/ppPaintBox.h"
#include "report/components/ppTableGrid.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTI.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppMemo.h"

#include <QFile>

#include <array>

TTableGridData ReadTableGridData(const QString& aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EConvertError(QStringLiteral("%1: cannot be read").arg(aFileName));
    // Blank lines vanish here, so the newline at the end of a file does not turn into an empty
    // record.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    TTableGridData data;
    if (!lines.isEmpty())
        data.Columns = lines.front().trimmed().split(u'\t');
    // An empty file leaves Columns empty and is refused here too, which keeps the builders'
    // division by the column count from meeting zero for data read by this function.
    if (data.Columns.size() < 2 || data.Columns.size() > 6)
        throw EConvertError(QStringLiteral("%1: 2 to 6 columns expected").arg(aFileName));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList record = lines[i].trimmed().split(u'\t');
        // Gives the record as many entries as there are columns, since the constructor uses an
        // entry's position as its field index. With three columns, a line of two values gains an
        // empty third, and a line of five loses its last two.
        record.resize(data.Columns.size());
        data.Records.push_back(record);
    }
    return data;
}

namespace {

// Fields are named by position, index 0 giving C1, so column titles may hold any text or repeat.
// The dataset and the data-aware components both take their names from here and have to agree.
QString FieldName(int32_t aIndex)
{
    return QStringLiteral("C%1").arg(aIndex + 1);
}

template <class T> T* Place(TComponent* aOwner, TppBand* aBand, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto* component = new T(aOwner);
    component->SetBand(aBand);
    component->mmSetBounds(aLeft, aTop, aWidth, aHeight);
    return component;
}

} // namespace

TTableGridReport::TTableGridReport(const TTableGridData& aData, bool aPlainTexts)
{
    FDataSet = new TClientDataSet(&FOwner);
    // The last column becomes a memo field to match the TppDBMemo that both layouts bind to it.
    for (qsizetype i = 0; i < aData.Columns.size(); ++i)
        FDataSet->GetFieldDefs()->Add(FieldName(int32_t(i)), i + 1 == aData.Columns.size() ? ftMemo : ftString, 200);
    FDataSet->CreateDataSet();
    // Without the change log the appended rows are not also kept as pending changes.
    FDataSet->SetLogChanges(false);
    for (const QStringList& record : aData.Records) {
        FDataSet->Append();
        for (qsizetype i = 0; i < record.size(); ++i)
            FDataSet->GetFields(int32_t(i))->SetAsString(record[i]);
        FDataSet->Post();
    }
    // Appending leaves the cursor on the last record.
    FDataSet->First();
    auto* source = new TDataSource(&FOwner);
    source->SetDataSet(FDataSet);
    FPipeline = new TppDBPipeline(&FOwner);
    FPipeline->SetName(QStringLiteral("ppItens"));
    FPipeline->SetDataSource(source);

    FReport = new TppReport(&FOwner);
    FReport->SetShowPrintDialog(false);
    FReport->SetShowCancelDialog(false);
    FReport->SetEnableProcessMessages(false);
    FReport->SetUnits(utMMThousandths);
    TppPrinterSetup* setup = FReport->GetPrinterSetup();
    setup->SetPaperName(QStringLiteral("A4"));
    setup->SetOrientation(poPortrait);
    for (auto margin : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginTop,
                        &TppPrinterSetup::SetMarginRight, &TppPrinterSetup::SetMarginBottom})
        (setup->*margin)(10000);
    FReport->SetDataPipeline(FPipeline);
    if (aPlainTexts)
        BuildPlainTexts(aData);
    else
        BuildGrid(aData);
    BuildSummary(int32_t(aData.Records.size()));
}

TTableGridReport::~TTableGridReport() = default;

void TTableGridReport::BuildGrid(const TTableGridData& aData)
{
    TppDetailBand* detail = FReport->GetDetailBand();
    detail->SetPrintHeight(phDynamic);
    const auto columns = int32_t(aData.Columns.size());
    const int32_t width = FReport->GetPrintableWidth();
    FGrid = new TppTableGrid(&FOwner);
    FGrid->SetUserName(QStringLiteral("Tabela"));
    FGrid->SetBand(detail);
    // Integer division can leave a remainder: 190000 over 6 columns gives 31666 each, 189996
    // together. Setting the full width at the end of the method covers the missing 4.
    FGrid->SetmmDefaultColWidth(width / columns);
    FGrid->SetmmDefaultRowHeight(6000);
    FGrid->SetColCount(columns);
    FGrid->SetRowCount(3);
    TppTableRows& rows = *FGrid->GetRows();
    rows.GetItems(0)->SetRowType(rtHeader);
    rows.GetItems(2)->SetRowType(rtFooter);
    detail->SetmmHeight(FGrid->GetmmHeight());
    for (int32_t c = 0; c < columns; ++c) {
        auto* label = new TppLabel(&FOwner);
        label->SetCaption(aData.Columns[c]);
        label->GetFont()->SetStyle(TFontStyles{fsBold});
        FGrid->GetCells(0, c)->AddObject(label);
        const bool last = c + 1 == columns;
        TppCustomText* text = nullptr;
        TppComponent* field = nullptr;
        if (last) {
            auto* memo = new TppDBMemo(&FOwner);
            memo->SetDataPipeline(FPipeline);
            memo->SetDataField(FieldName(c));
            memo->SetStretch(true);
            field = memo;
        } else {
            text = new TppDBText(&FOwner);
            text->SetDataPipeline(FPipeline);
            text->SetDataField(FieldName(c));
            field = text;
        }
        FGrid->GetCells(1, c)->AddObject(field);
    }
    // Goes with the memo's own stretching and the band's dynamic height: the three together let a
    // long text lengthen its record's row.
    rows.GetItems(1)->SetStretch(true);
    // Cell 0 takes over the whole row, so the footer label goes into it alone.
    FGrid->GetCells(2, 0)->SetColSpan(columns);
    auto* footer = new TppLabel(&FOwner);
    footer->SetCaption(QStringLiteral("Fim da página"));
    FGrid->GetCells(2, 0)->AddObject(footer);
    FGrid->SetmmWidth(width);
}

// Binds the same fields directly in the band. FGrid stays null on this path, so Grid() returns
// null. Each object starts 1 mm down and is 4 mm high in a 6 mm band, and the memo may stretch
// beyond that.
void TTableGridReport::BuildPlainTexts(const TTableGridData& aData)
{
    TppDetailBand* detail = FReport->GetDetailBand();
    detail->SetPrintHeight(phDynamic);
    detail->SetmmHeight(6000);
    const auto columns = int32_t(aData.Columns.size());
    const int32_t width = FReport->GetPrintableWidth() / columns;
    for (int32_t c = 0; c < columns; ++c) {
        if (c + 1 == columns) {
            auto* memo = Place<TppDBMemo>(&FOwner, detail, c * width, 1000, width, 4000);
            memo->SetDataPipeline(FPipeline);
            memo->SetDataField(FieldName(c));
            memo->SetStretch(true);
        } else {
            auto* text = Place<TppDBText>(&FOwner, detail, c * width, 1000, width, 4000);
            text->SetDataPipeline(FPipeline);
            text->SetDataField(FieldName(c));
        }
    }
}

// Positions run down the 40 mm band: the total at 2 mm, the box from 9 to 21, the page break at 24
// and the closing label at 26, so only that label lies below the break.
void TTableGridReport::BuildSummary(int32_t aRecords)
{
    auto* summary = new TppSummaryBand(&FOwner);
    summary->SetReport(FReport);
    summary->SetPrintHeight(phDynamic);
    summary->SetmmHeight(40000);
    auto* total = Place<TppLabel>(&FOwner, summary, 0, 2000, 80000, 5000);
    total->SetCaption(QStringLiteral("Total de linhas: %1").arg(aRecords));
    auto* box = Place<TppPaintBox>(&FOwner, summary, 0, 9000, 60000, 12000);
    // Runs during printing, after this method has returned, so the box pointer and the count are
    // captured by value.
    box->OnPrint = [box, aRecords](TObject*) {
        const TraRTTI* boxes = TraRTTIClassRegistry::GetRTTIClass(box->ClassType());
        TObject* canvas = nullptr;
        boxes->GetPropValue(box, QStringLiteral("Canvas"), &canvas);
        // The property yields a plain TObject, so the class to call methods on is looked up from
        // the object itself.
        const TraRTTI* canvases = TraRTTIClassRegistry::GetRTTIClass(canvas->ClassType());
        auto rectangle = canvases->GetParams(QStringLiteral("Rectangle"));
        // Arguments are handed over as addresses, so this array and the locals below have to live
        // until CallMethod has run. The order is left, top, right, bottom.
        std::array<int32_t, 4> corners{0, 0, box->GetspWidth(), box->GetspHeight()};
        for (int32_t i = 0; i < 4; ++i)
            rectangle->CreateValuePointer(i, &corners[std::size_t(i)]);
        canvases->CallMethod(canvas, QStringLiteral("Rectangle"), false, rectangle.get());
        auto textOut = canvases->GetParams(QStringLiteral("TextOut"));
        int32_t x = 8, y = 8;
        QString text = QStringLiteral("Linhas %1").arg(aRecords);
        textOut->CreateValuePointer(0, &x);
        textOut->CreateValuePointer(1, &y);
        textOut->CreateValuePointer(2, &text);
        canvases->CallMethod(canvas, QStringLiteral("TextOut"), false, textOut.get());
    };
    Place<TppPageBreak>(&FOwner, summary, 0, 24000, 0, 0);
    auto* end = Place<TppLabel>(&FOwner, summary, 0, 26000, 80000, 5000);
    end->SetCaption(QStringLiteral("Fim do relatório"));
}
