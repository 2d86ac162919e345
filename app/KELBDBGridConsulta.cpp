/*
 * Paints a data grid with striped rows, a highlighted current row, sort arrows in the titles and
 * an S/N mark column, and turns clicks and keys into sorting or marking. Titles and sorting work
 * through cds, taken again from the data link on a title click and when a title cell is drawn,
 * while the row colours need just an open dataset. TitleClick changes the index of the client
 * dataset, and ColunaOrdenada later reads the order back from there, so the grid keeps no sort
 * state of its own. CellClick, reached by mouse or through KeyDown, hands over to MarcaCheck or
 * MarcaRadio, which write the mark field and post. The pictures come from one module shared
 * through dmBPL.
 */
#include "app/KELBDBGridConsulta.h"

#include "app/uDMBPL.h"
#include "platform/data/DBClient.h"
#include "platform/ui/ExtCtrls.h"

namespace {

// One module for every grid, made by the first grid that needs it.
TdmBPL* dmBPL = nullptr;

// For the field VALOR the pair is idxVALORAsc and idxVALORDec. ColunaOrdenada and TitleClick
// recognise the descending index by its last three letters, so the suffixes here and the tests
// there must change together.
QString NomeIndice(const QString& field, bool descendente)
{
    return QStringLiteral("idx") + field + (descendente ? QStringLiteral("Dec") : QStringLiteral("Asc"));
}

} // namespace

VELMIRA_CLASS_INFO(TKELBDBGridConsulta, table)
{
    table.Property("CampoCK", &TKELBDBGridConsulta::GetCampoCK, &TKELBDBGridConsulta::SetCampoCK);
    table.Property("CheckBox", &TKELBDBGridConsulta::GetCheckBox, &TKELBDBGridConsulta::SetCheckBox);
    table.Property("RadioButton", &TKELBDBGridConsulta::GetRadioButton, &TKELBDBGridConsulta::SetRadioButton);
    table.Property("AutoCheck", &TKELBDBGridConsulta::GetAutoCheck, &TKELBDBGridConsulta::SetAutoCheck);
    // The Default of each colour repeats the initialiser of its member in the class; keep the two
    // equal when changing one.
    table.Property("CorPar", &TKELBDBGridConsulta::GetCorPar, &TKELBDBGridConsulta::SetCorPar)
        .Default(15134703)
        .TypeName("TColor");
    table.Property("CorImpar", &TKELBDBGridConsulta::GetCorImpar, &TKELBDBGridConsulta::SetCorImpar)
        .Default(15726583)
        .TypeName("TColor");
    table.Property("CorFoco", &TKELBDBGridConsulta::GetCorFoco, &TKELBDBGridConsulta::SetCorFoco)
        .Default(10280695)
        .TypeName("TColor");
    table.Property("CorLinha", &TKELBDBGridConsulta::GetCorLinha, &TKELBDBGridConsulta::SetCorLinha)
        .Default(10280695)
        .TypeName("TColor");
    table.Property("CampoCKEditar", &TKELBDBGridConsulta::GetCampoCKEditar, &TKELBDBGridConsulta::SetCampoCKEditar);
}

TKELBDBGridConsulta::TKELBDBGridConsulta(TComponent* owner) : TDBGrid(owner)
{
    SetDrawingStyle(gdsGradient);
    SetFixedColor(10197760);
    SetGradientStartColor(8421440);
    SetGradientEndColor(10987091);
    SetCtl3D(true);
    SetBorderStyle(bsSingle);
    SetOptions({dgTitles, dgIndicator, dgColumnResize, dgTabs, dgAlwaysShowSelection, dgTitleClick});
    // Read-only stops typing in the cells. The marks still change, because MarcaCheck and
    // MarcaRadio write through the field and its dataset and not through the cell editor.
    SetReadOnly(true);
    GetFont()->SetName(QStringLiteral("Tahoma"));
    GetTitleFont()->SetColor(clWhite);
    Imagens();
}

TKELBDBGridConsulta::~TKELBDBGridConsulta()
{
    // The module goes with the grid that owns it.
    if (dmBPL && dmBPL->GetOwner() == this)
        dmBPL = nullptr;
}

// The grid that finds no module becomes its owner. When that grid is destroyed the pointer is
// cleared, and the next call from a surviving grid makes a new module, so fetch it here at each
// use and do not keep the pointer.
TdmBPL* TKELBDBGridConsulta::Imagens()
{
    if (!dmBPL)
        dmBPL = new TdmBPL(this);
    return dmBPL;
}

void TKELBDBGridConsulta::SetCampoCK(TStringField* value)
{
    // The old field is released before the new one is watched. The free notification is what lets
    // Notification clear the pointer when the field is destroyed before the grid.
    if (FCampoCK)
        FCampoCK->RemoveFreeNotification(this);
    FCampoCK = value;
    if (FCampoCK)
        FCampoCK->FreeNotification(this);
    Invalidate();
}

void TKELBDBGridConsulta::SetCheckBox(bool value)
{
    // The two flags are kept opposite: setting one to false sets the other to true, and the last
    // setter called decides. Both are false only until the first call, and in that state CellClick
    // marks nothing.
    FCheckBox = value;
    FRadioButton = !value;
    Invalidate();
}

void TKELBDBGridConsulta::SetRadioButton(bool value)
{
    FRadioButton = value;
    FCheckBox = !value;
    Invalidate();
}

void TKELBDBGridConsulta::SetCorPar(TColor value)
{
    FCorPar = value;
    Invalidate();
}

void TKELBDBGridConsulta::SetCorImpar(TColor value)
{
    FCorImpar = value;
    Invalidate();
}

void TKELBDBGridConsulta::SetCorFoco(TColor value)
{
    FCorFoco = value;
    Invalidate();
}

void TKELBDBGridConsulta::SetCorLinha(TColor value)
{
    FCorLinha = value;
    Invalidate();
}

void TKELBDBGridConsulta::Notification(TComponent* component, TOperation operation)
{
    TDBGrid::Notification(component, operation);
    if (operation == opRemove && component == FCampoCK)
        FCampoCK = nullptr;
}

TClientDataSet* TKELBDBGridConsulta::ClientDataSet() const
{
    // A dataset of another class or a closed one gives null, which turns off sorting and the
    // custom titles but not the row colours.
    auto* dataSet = dynamic_cast<TClientDataSet*>(GetDataLink()->GetDataSet());
    return dataSet && dataSet->GetActive() ? dataSet : nullptr;
}

TColumn* TKELBDBGridConsulta::ColunaDaGrade(int32_t col) const
{
    // The raw column counts the indicator at the left, the data column does not; a negative index
    // means the cell belongs to no data column.
    const int32_t index = RawToDataColumn(col);
    return index >= 0 ? GetColumns()->GetItems(index) : nullptr;
}

// ---------------------------------------------------------------------------
// Painting

void TKELBDBGridConsulta::DrawColumnCell(const TRect& rect, int32_t dataCol, TColumn* column, TGridDrawState state)
{
    TDataSet* dataSet = GetDataLink()->GetDataSet();
    if (!dataSet || !dataSet->GetActive()) {
        TDBGrid::DrawColumnCell(rect, dataCol, column, state);
        return;
    }
    TCanvas* canvas = GetCanvas();
    // While a cell is painted the data link stands on the record of that row, so this comparison
    // finds the grid's current row, and GetRecNo below gives the number of the painted row. Record
    // 3 gets CorImpar and record 4 CorPar. The stripe replaces just the grid's own background, so
    // a cell whose brush already has another colour keeps it.
    if (GetDataLink()->GetActiveRecord() == GetRow() - TitleOffset())
        canvas->GetBrush()->SetColor(FCorLinha);
    else if (canvas->GetBrush()->GetColor() == GetColor())
        canvas->GetBrush()->SetColor(dataSet->GetRecNo() % 2 != 0 ? FCorImpar : FCorPar);
    // Tested after the row colours so that the focused cell stands out from the rest of its row.
    if ((state.Contains(gdSelected) || state.Contains(gdFocused)) && !state.Contains(gdFixed)) {
        canvas->GetBrush()->SetColor(FCorFoco);
        canvas->GetFont()->SetColor(clBlack);
    }
    TDBGrid::DrawColumnCell(rect, dataCol, column, state);
    if (!FCampoCK || !column || column->GetField() != FCampoCK)
        return;
    // The base class has just written the letter of the field; it is wiped before the picture goes
    // in its place.
    canvas->FillRect(rect);
    const bool marcado = FCampoCK->GetText() == QStringLiteral("S");
    // Any text but "S", an empty one included, shows as unmarked.
    const int32_t imagem = FRadioButton ? (marcado ? fbRadioSet : fbRadio) : (marcado ? fbChecked : fbCheck);
    // Half the picture's 16 pixels is taken from the middle of the column: a width of 60 gives an
    // offset of 22, and a width of 41 gives 12.5, rounded to 13.
    const int32_t x = rect.Left + static_cast<int32_t>(std::lround(column->GetWidth() / 2.0 - 8));
    Imagens()->ImageListBPL->Draw(*canvas, x, rect.Top + 1, imagem);
}

bool TKELBDBGridConsulta::ColunaOrdenada(TColumn* column, bool& descendente) const
{
    descendente = false;
    const QString field = column->GetFieldName();
    if (!cds || field.isEmpty())
        return false;
    // With index definitions present, the active index decides, and it must be on exactly this
    // field. Without them the order can come just from IndexFieldNames, which sorts ascending, so
    // descendente stays false.
    if (cds->GetIndexDefs()->GetCount() > 0) {
        const TIndexDef* def = cds->GetIndexName().isEmpty() ? nullptr : cds->GetIndexDefs()->Find(cds->GetIndexName());
        if (!def || def->GetFields() != field)
            return false;
        // Only a name ending in "Dec" is the descending one of a pair
        // ("idxDecisaoAsc" holds "Dec" and sorts ascending).
        descendente = cds->GetIndexName().endsWith(QStringLiteral("Dec"));
        return true;
    }
    return cds->GetIndexFieldNames() == field;
}

void TKELBDBGridConsulta::DrawTitleCell(const TRect& rect, TColumn* column)
{
    TCanvas* canvas = GetCanvas();
    bool descendente = false;
    const bool ordenada = ColunaOrdenada(column, descendente);
    // The title's font goes in first because it brings its own colour, which the choice below then
    // replaces.
    canvas->SetFont(column->GetTitle()->GetFont());
    canvas->GetBrush()->SetColor(ordenada ? CorTituloOrdem : GetFixedColor());
    canvas->GetFont()->SetColor(ordenada ? clBlack : clWhite);
    TRect inner = rect;
    inner.Left += 1;
    inner.Top += 1;
    inner.Right -= 1;
    inner.Bottom -= 1;
    canvas->FillRect(inner);
    const QString caption = column->GetTitle()->GetCaption();
    const int32_t textWidth = canvas->TextWidth(caption);
    const TAlignment alignment = column->GetTitle()->GetAlignment();
    const int32_t textLeft = alignment == taRightJustify ? rect.Right - textWidth - 2
                             : alignment == taCenter     ? rect.Left + (rect.Width() - textWidth) / 2
                                                         : rect.Left + 2;
    canvas->TextRect(inner, textLeft, rect.Top + 2, caption);
    if (!ordenada)
        return;
    const int32_t width = column->GetWidth();
    // Makes room for the 16-pixel arrow. Text of 50 in a column of 60 passes the limit of 44 and
    // widens it to 76; at the next painting the limit is 60 and the column stays as it is. A
    // longer text may take several paintings to settle.
    if (textWidth >= width - 16)
        column->SetWidth(width + 16);
    if (alignment == taCenter)
        return;
    // The arrow goes on the free side of the text: before it when the title is right-aligned,
    // after it when left-aligned. A centred title has already returned and shows its order by
    // colour alone.
    const int32_t arrowLeft = alignment == taRightJustify ? width - textWidth - 16 : textWidth + 5;
    const int32_t arrowTop = rect.Top + (rect.Height() - 16) / 2;
    Imagens()->ImageListBPL->Draw(*canvas, rect.Left + arrowLeft, arrowTop, descendente ? fbSetaDec : fbSetaAsc);
}

void TKELBDBGridConsulta::DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state)
{
    TDBGrid::DrawCell(col, row, rect, state);
    TCanvas* canvas = GetCanvas();
    if (col == 0 || row < TitleOffset()) {
        TRect frame = rect;
        Frame3D(*canvas, frame, clBtnHighlight, clBtnShadow, 1);
    }
    TColumn* column = ColunaDaGrade(col);
    if (row < TitleOffset()) {
        // Taken again for each title cell, since the dataset may have been closed or exchanged
        // since the last painting. DrawTitleCell and ColunaOrdenada rely on it.
        cds = ClientDataSet();
        if (column && cds)
            DrawTitleCell(rect, column);
        return;
    }
    if (!column)
        return;
    TRect edge = rect;
    edge.Top -= 1;
    edge.Bottom += 1;
    DrawEdge(*canvas, edge, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
}

// ---------------------------------------------------------------------------
// Sorting and clicks

void TKELBDBGridConsulta::CriaIndices(const QString& field)
{
    // Expects cds to be set and to have no index definitions, which both callers in TitleClick see
    // to. Leaves the ascending index active.
    cds->GetIndexDefs()->Add(NomeIndice(field, false), field, {});
    cds->GetIndexDefs()->Add(NomeIndice(field, true), field, {ixDescending});
    cds->SetIndexName(NomeIndice(field, false));
}

void TKELBDBGridConsulta::TitleClick(TColumn* column)
{
    TDBGrid::TitleClick(column);
    CliqueNoTitulo = true;
    cds = ClientDataSet();
    const TField* field = column ? column->GetField() : nullptr;
    if (!cds || !field || field->GetFieldKind() != fkData || field->IsBlob())
        return;
    const QString name = field->GetFieldName();
    if (cds->GetIndexDefs()->GetCount() == 0) {
        // Read before CriaIndices, because choosing an index by name replaces the order by field
        // names. A table already ordered by ITEMORC through IndexFieldNames goes straight to
        // descending on the first click on that title, instead of appearing to do nothing.
        const bool mesmoCampo = cds->GetIndexFieldNames() == name;
        CriaIndices(name);
        if (mesmoCampo)
            cds->SetIndexName(NomeIndice(name, true));
    } else {
        const TIndexDef* def = cds->GetIndexDefs()->Find(cds->GetIndexName());
        if (!def || def->GetFields() != name) {
            // The pair of the former sort field is dropped first, so the dataset holds the indexes
            // of one field at a time.
            cds->GetIndexDefs()->Clear();
            CriaIndices(name);
        } else {
            const bool descendente = cds->GetIndexName().endsWith(QStringLiteral("Dec"));
            cds->SetIndexName(NomeIndice(name, !descendente));
        }
    }
    Invalidate();
}

void TKELBDBGridConsulta::CellClick(TColumn* column)
{
    TDBGrid::CellClick(column);
    CliqueNoTitulo = false;
    TDataSet* dataSet = GetDataLink()->GetDataSet();
    if (!FCampoCK || !FEditarCK || !dataSet || !dataSet->GetActive() || dataSet->IsEmpty())
        return;
    const bool naColuna = column && column->GetField() == FCampoCK;
    // With AutoCheck a click in any column marks the row; without it the click must fall in the
    // mark column.
    if (!(naColuna && !FAutoCheck) && !FAutoCheck)
        return;
    if (FRadioButton)
        MarcaRadio();
    else if (FCheckBox)
        MarcaCheck();
}

void TKELBDBGridConsulta::MarcaCheck()
{
    TDataSet* dataSet = FCampoCK->GetDataSet();
    dataSet->Edit();
    // An empty or null mark counts as unmarked and becomes "S".
    FCampoCK->SetAsString(FCampoCK->GetAsString() == QStringLiteral("S") ? QStringLiteral("N")
                                                                         : QStringLiteral("S"));
    dataSet->Post();
}

void TKELBDBGridConsulta::MarcaRadio()
{
    // Only the marks change: cancelling every pending update instead would
    // throw away whatever else was typed in the table (prices included).
    TDataSet* dataSet = FCampoCK->GetDataSet();
    // Settles an edit in progress before the bookmark is taken and the loop starts to move through
    // the records.
    dataSet->CheckBrowseMode();
    const TBookmark escolhido = dataSet->GetBookmark();
    dataSet->DisableControls();
    try {
        dataSet->First();
        while (!dataSet->GetEOF()) {
            // The chosen row is passed over here and marked after the loop, and rows without an
            // "S" are not edited, so they gain no needless change.
            if (FCampoCK->GetAsString() == QStringLiteral("S") && dataSet->GetBookmark() != escolhido) {
                dataSet->Edit();
                FCampoCK->SetAsString(QStringLiteral("N"));
                dataSet->Post();
            }
            dataSet->Next();
        }
        dataSet->GotoBookmark(escolhido);
    } catch (...) {
        // DisableControls is counted, so this path must undo it as well, or the grid would stay
        // frozen after a failed Post.
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
    dataSet->Edit();
    FCampoCK->SetAsString(QStringLiteral("S"));
    dataSet->Post();
}

void TKELBDBGridConsulta::KeyDown(uint16_t& key, TShiftState shift)
{
    // Kept because the base class receives the key by reference and may change it while handling
    // it.
    const uint16_t pressed = key;
    TDBGrid::KeyDown(key, shift);
    switch (pressed) {
    case VK_TAB:
    case VK_RETURN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    // The base class has already moved the cursor, so the mark falls on the row arrived at.
    // Without AutoCheck this has an effect only while the cursor is in the mark column.
    case VK_DOWN: CellClick(ColunaDaGrade(GetCol())); break;
    default: break;
    }
}

void TKELBDBGridConsulta::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // The second click of a double click on a title would otherwise act on
    // the cell under it once the rows have moved.
    if (button == mbLeft && shift.Contains(ssDouble) && CliqueNoTitulo)
        return;
    TDBGrid::MouseDown(button, shift, x, y);
}
