/*
 * Shows a date field as masked text, turns what the user typed back into a date, and offers a
 * shared pop-up month calendar to pick one. Typed text goes through Normaliza to a fixed layout
 * that Le, Vazia, Valida and Completa read by position, and leaving the edit makes the data link
 * write the result to the field through UpdateData. Field values come the other way through
 * DataChange, which raises FMostrando so that Change does not report them as typing. The calendar
 * keeps its state in FDataAtiva, and Confirma hands that date to the edit that opened it.
 */
#include "app/YDBDate.h"

#include "app/uDMBPL.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Grids.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// Two digits per month: the days of January to December.
const QString DiasDosMeses = QStringLiteral("312831303130313130313031");

// A month outside 1..12 gives 0, so no day passes as valid there. Month 4 reads two characters
// from position 6, "30"; February of a leap year is answered before the table is read.
int32_t DiasNoMes(int32_t ano, int32_t mes)
{
    if (mes < 1 || mes > 12)
        return 0;
    if (mes == 2 && IsLeapYear(ano))
        return 29;
    return DiasDosMeses.mid((mes - 1) * 2, 2).toInt();
}

// Read again on each call, but a mask already set keeps the old separator until DataChange builds
// it anew.
QChar Separador()
{
    return FormatSettings().DateSeparator;
}

// The one calendar shared by the edits. Instancia fills it, the form's destructor clears it, and
// an edit being destroyed looks here to see whether the calendar still points at it.
TFrmDBDateEdCal* Calendario = nullptr;

} // namespace

// Returns the stored function by reference, so assigning to it replaces "today" for later calls. A
// caller therefore needs two pairs of parentheses to get the date itself.
std::function<TDateTime()>& DataDeHoje()
{
    static std::function<TDateTime()> hoje = [] { return Date(); };
    return hoje;
}

// ---------------------------------------------------------------------------
// TYdBtnDBDateEdit

VELMIRA_CLASS_INFO(TYdBtnDBDateEdit, table) {}

TYdBtnDBDateEdit::TYdBtnDBDateEdit(TComponent* owner) : TSpeedButton(owner)
{
    SetFlat(true);
}

void TYdBtnDBDateEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Set before the inherited call and the repaint, because Paint picks the raised or sunken look
    // from this flag.
    FPressionado = button == mbLeft;
    TSpeedButton::MouseDown(button, shift, x, y);
    Invalidate();
}

void TYdBtnDBDateEdit::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    FPressionado = false;
    TSpeedButton::MouseUp(button, shift, x, y);
    Invalidate();
}

void TYdBtnDBDateEdit::Paint()
{
    TCanvas& canvas = *GetCanvas();
    canvas.GetBrush()->SetColor(clBtnFace);
    canvas.FillRect(GetClientRect());
    TSpeedButton::Paint();
    TRect rect = GetClientRect();
    // The first frame shrinks the rectangle, so the highlight and shadow fall inside it. They are
    // left out while the button is held down, which makes it look pressed.
    Frame3D(canvas, rect, clBtnFace, clWindowFrame, 1);
    if (!FPressionado)
        Frame3D(canvas, rect, clBtnHighlight, clBtnShadow, 1);
}

// ---------------------------------------------------------------------------
// TYdDBDateEdit

VELMIRA_CLASS_INFO(TYdDBDateEdit, table)
{
    // The defaults given here repeat the starting values of the members. A property equal to its
    // default is not stored, so changing one without the other would alter forms already saved.
    table.Property("AssumeDefault", &TYdDBDateEdit::GetAssumeDefault, &TYdDBDateEdit::SetAssumeDefault)
        .Default(true);
    table.Property("AutoHideCalendar", &TYdDBDateEdit::GetAutoHideCalendar, &TYdDBDateEdit::SetAutoHideCalendar)
        .Default(true);
    table.Property("BaseChar", &TYdDBDateEdit::GetBaseChar, &TYdDBDateEdit::SetBaseChar).Default(QChar(u'_'));
    table.Property("Century", &TYdDBDateEdit::GetCentury, &TYdDBDateEdit::SetCentury).Default(true);
    // The calendar picture is the edit's own: only another glyph is written.
    table.Property("Glyph", &TYdDBDateEdit::GetGlyph, &TYdDBDateEdit::SetGlyph).Stored([](TYdDBDateEdit& edit) {
        return edit.FGlyphProprio;
    });
    table.Property("HintBtn", &TYdDBDateEdit::GetHintBtn, &TYdDBDateEdit::SetHintBtn);
    table.Property("ShowButton", &TYdDBDateEdit::GetShowButton, &TYdDBDateEdit::SetShowButton).Default(false);
    table.Property("OverCentury", &TYdDBDateEdit::GetOverCentury, &TYdDBDateEdit::SetOverCentury).Default(0);
    table.Property("EnabledBtn", &TYdDBDateEdit::GetEnabledBtn, &TYdDBDateEdit::SetEnabledBtn).Default(true);
    table.Property("ReadOnly", &TYdDBDateEdit::GetReadOnly, &TYdDBDateEdit::SetReadOnly).Default(false);
    table.Property("DataSource", &TYdDBDateEdit::GetDataSource, &TYdDBDateEdit::SetDataSource);
    table.Property("DataField", &TYdDBDateEdit::GetDataField, &TYdDBDateEdit::SetDataField);
    table.Property("AutoSize", &TYdDBDateEdit::GetAutoSize, &TYdDBDateEdit::SetAutoSize).Default(true);
    table.Property("HideSelection", &TYdDBDateEdit::GetHideSelection, &TYdDBDateEdit::SetHideSelection)
        .Default(true);
    table.Property("OnBtnClick", &TYdDBDateEdit::OnBtnClick, &TYdDBDateEdit::OnBtnClick);
    table.Property("OnDateError", &TYdDBDateEdit::OnDateError, &TYdDBDateEdit::OnDateError);
}

TYdDBDateEdit::TYdDBDateEdit(TComponent* owner)
    : TCustomMaskEdit(owner), FDataLink(std::make_unique<TFieldDataLink>())
{
    SetAutoSelect(true);
    SetBorderStyle(bsSingle);
    SetColor(clWindow);
    auto* back = new TPanel(this);
    back->SetBevelOuter(bvNone);
    back->SetCaption(QString());
    back->SetVisible(false);
    back->SetParent(this);
    FWinBack = back;
    FButton = new TYdBtnDBDateEdit(this);
    FButton->SetParent(FWinBack);
    // A handler in OnBtnClick replaces the calendar; it does not run in addition to it.
    FButton->OnClick = [this](TObject*) {
        if (OnBtnClick)
            OnBtnClick(this);
        else
            ShowCalendar();
    };
    // Needs FButton to exist already, since the picture and its glyph count are set on the button.
    SetGlyph(nullptr);
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
    FDataLink->OnEditingChange = [this](TObject*) { EditingChange(); };
    // Opening or closing the data set changes both the value to show and whether it may be edited,
    // so both handlers run.
    FDataLink->OnActiveChange = [this](TObject*) {
        DataChange();
        EditingChange();
    };
    FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
    PosicionaBotao();
}

TYdDBDateEdit::~TYdDBDateEdit()
{
    // The calendar outlives the edits, so its pointer to this one has to be dropped; Confirma and
    // Deactivate test it for null.
    if (Calendario && Calendario->FEdit == this)
        Calendario->FEdit = nullptr;
    // The link's handlers capture this edit, so it is detached while the members they use still
    // exist.
    FDataLink->SetDataSource(nullptr);
}

// --- Properties

void TYdDBDateEdit::SetBaseChar(QChar value)
{
    if (value.isNull())
        return;
    FBaseChar = value;
    // The blank character is part of the mask, and DataChange is what rebuilds the mask and shows
    // the value again.
    DataChange();
}

void TYdDBDateEdit::SetCentury(bool value)
{
    FCentury = value;
    DataChange();
}

TBitmap* TYdDBDateEdit::GetGlyph() const
{
    return FButton->GetGlyph();
}

void TYdDBDateEdit::SetGlyph(TBitmap* value)
{
    // Also tells the property table whether the glyph is to be stored. Null and an empty bitmap
    // both count as no glyph of its own.
    FGlyphProprio = value && !value->GetEmpty();
    if (FGlyphProprio) {
        FButton->SetGlyph(value);
    } else {
        TBitmap calendario;
        CarregaFigura(calendario, QStringLiteral("DBDATEED_CALEN"));
        FButton->SetGlyph(&calendario);
    }
    const TBitmap* glyph = FButton->GetGlyph();
    const int32_t width = glyph->GetWidth();
    const int32_t height = glyph->GetHeight();
    // A width that is a whole multiple of the height, up to four, is taken as a row of square
    // pictures: 64 x 16 gives 4 glyphs, while 80 x 16 counts as one wide picture. The height test
    // also guards the division.
    const bool strip = height > 0 && width % height == 0 && width / height <= 4;
    FButton->SetNumGlyphs(strip ? std::max(width / height, 1) : 1);
}

void TYdDBDateEdit::SetHintBtn(const QString& value)
{
    FHintBtn = value;
    FButton->SetHint(value);
}

void TYdDBDateEdit::SetShowButton(bool value)
{
    FShowButton = value;
    FWinBack->SetVisible(value);
    PosicionaBotao();
}

void TYdDBDateEdit::SetOverCentury(int32_t value)
{
    FOverCentury = std::clamp(value, 0, 99);
}

bool TYdDBDateEdit::GetEnabledBtn() const
{
    return FButton->GetEnabled();
}

void TYdDBDateEdit::SetEnabledBtn(bool value)
{
    FButton->SetEnabled(value);
}

bool TYdDBDateEdit::GetReadOnly() const
{
    return FDataLink->GetReadOnly();
}

void TYdDBDateEdit::SetReadOnly(bool value)
{
    FDataLink->SetReadOnly(value);
    // The link holds the setting; EditingChange then passes the combined result on to the text
    // control.
    EditingChange();
}

void TYdDBDateEdit::SetDataSource(TDataSource* value)
{
    FDataLink->SetDataSource(value);
    DataChange();
}

void TYdDBDateEdit::SetDataField(const QString& value)
{
    FDataLink->SetFieldName(value);
    DataChange();
}

// --- Texts

QString TYdDBDateEdit::EditMaskFor() const
{
    // With "/" and Century on this gives "!99/99/9999;1;_". The 9s are optional digits, which lets
    // a partial date through, and the 1 keeps the separators in the text, where Normaliza needs
    // them to tell the parts apart.
    const QString sep(Separador());
    return QStringLiteral("!99") + sep + QStringLiteral("99") + sep + QStringLiteral("99") +
           (FCentury ? QStringLiteral("99") : QString()) + QStringLiteral(";1;") + FBaseChar;
}

QString TYdDBDateEdit::DisplayFormat() const
{
    const QString sep(Separador());
    return QStringLiteral("dd") + sep + QStringLiteral("mm") + sep + QStringLiteral("yy") +
           (FCentury ? QStringLiteral("yy") : QString());
}

QString TYdDBDateEdit::FormataData(TDateTime value) const
{
    // The empty date is written by hand as zeros, "00/00/0000" with Century on, and does not go
    // through FormatDateTime.
    if (value == DataVazia) {
        const QString sep(Separador());
        return QStringLiteral("00") + sep + QStringLiteral("00") + sep + QStringLiteral("00") +
               (FCentury ? QStringLiteral("00") : QString());
    }
    return FormatDateTime(DisplayFormat(), value);
}

// Drops the mask's blanks, splits at the separator and pads the parts, so "5_/3_/____" becomes
// "05/03/0000". The result has a day and month of two digits at fixed places, which Le depends on.
QString TYdDBDateEdit::Normaliza(const QString& text) const
{
    const QChar sep = Separador();
    QString kept;
    for (QChar ch : text)
        if (ch.isDigit() || ch == sep)
            kept += ch;
    // Two extra separators guarantee at least three parts, so parts[1] and parts[2] exist even for
    // an empty text.
    kept += sep;
    kept += sep;
    const QStringList parts = kept.split(sep);
    const QString dia = (QStringLiteral("00") + parts[0]).right(2);
    const QString mes = (QStringLiteral("00") + parts[1]).right(2);
    QString ano = parts[2].isEmpty() ? QStringLiteral("0000") : parts[2];
    // A missing year is already "0000" and skips this step, leaving Completa to fill it in.
    // Shorter years borrow their leading digits from today's: in 2025, "24" becomes 2024 and "5"
    // becomes 2025.
    if (ano.size() <= 2) {
        uint16_t y = 0, m = 0, d = 0;
        DecodeDate(DataDeHoje()(), y, m, d);
        int32_t seculo = y;
        // With OverCentury at 30 and today in 2025, "85" takes its first digits from 1925 and
        // becomes 1985, while "30" stays at 2030.
        if (FOverCentury != 0 && ano.toInt() > FOverCentury)
            seculo -= 100;
        ano = QStringLiteral("%1").arg(seculo, 4, 10, QLatin1Char('0')).left(4 - ano.size()) + ano;
    }
    return dia + sep + mes + sep + ano;
}

// Reads by position, not by separator: day at 0, month at 3, year at 6. Pass it text from
// Normaliza, never the raw edit text.
TYdDBDateEdit::TPartes TYdDBDateEdit::Le(const QString& normalizado) const
{
    auto numero = [&](int32_t start, int32_t length) { return normalizado.mid(start, length).trimmed().toInt(); };
    return {numero(0, 2), numero(3, 2), numero(6, 4)};
}

// Empty means that no digit from 1 to 9 occurs, so "00/00/0000" counts as empty just as a blank
// mask does.
bool TYdDBDateEdit::Vazia(const QString& normalizado)
{
    return std::none_of(normalizado.begin(), normalizado.end(), [](QChar ch) { return ch >= u'1' && ch <= u'9'; });
}

// Checks the day against the real length of the month: 29/02/2024 passes and 29/02/2023 does not.
// A part still at zero makes the date invalid here, even though Completa could fill it.
bool TYdDBDateEdit::Valida(const QString& normalizado) const
{
    const TPartes p = Le(normalizado);
    return p.Dia != 0 && p.Ano != 0 && p.Mes >= 1 && p.Mes <= 12 && p.Dia <= DiasNoMes(p.Ano, p.Mes);
}

// Turns any parts into a real date. With today at 15 June 2025, "00/02/0000" gives 15/02/2025, and
// "31/13/2024" gives 31/12/2024. A valid date comes out with the same day, month and year.
QString TYdDBDateEdit::Completa(const QString& normalizado) const
{
    TPartes p = Le(normalizado);
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(DataDeHoje()(), y, m, d);
    if (p.Ano == 0)
        p.Ano = y;
    if (p.Mes == 0)
        p.Mes = m;
    p.Mes = std::min(p.Mes, 12);
    // The day comes last because its limit depends on the final year and month: 31/02/2025 is cut
    // to 28.
    p.Dia = std::min(p.Dia != 0 ? p.Dia : static_cast<int32_t>(d), DiasNoMes(p.Ano, p.Mes));
    return FormataData(EncodeDate(p.Ano, p.Mes, p.Dia));
}

// Does not complete partial text as leaving the edit does: a date without its year gives DataVazia
// here.
TDateTime TYdDBDateEdit::GetDateValue() const
{
    const QString normalizado = Normaliza(GetEditText());
    if (Vazia(normalizado) || !Valida(normalizado))
        return DataVazia;
    const TPartes p = Le(normalizado);
    return EncodeDate(p.Ano, p.Mes, p.Dia);
}

// --- The field

void TYdDBDateEdit::ShowText(const QString& text)
{
    SetText(text);
    SetModified(false);
}

void TYdDBDateEdit::DataChange()
{
    // The field's value shown is no change of the user's (a new mask
    // included).
    FMostrando = true;
    // The guard lowers the flag on every way out, including the early return and an exception.
    // Left raised, it would keep later typing from being reported to the link.
    const auto shown = qScopeGuard([this] { FMostrando = false; });
    TField* field = FDataLink->GetField();
    if (!field) {
        SetEditMask(QString());
        ShowText(GetComponentState().Contains(csDesigning) ? GetName() : QString());
        return;
    }
    if (field->GetAlignment() != FAlignment) {
        FAlignment = field->GetAlignment();
        SetAlignment(FAlignment);
    }
    SetEditMask(EditMaskFor());
    // A field without text shows the blank mask, not the zeros that FormataData gives for
    // DataVazia.
    ShowText(field->GetText().isEmpty() ? QString() : FormataData(field->GetAsDateTime()));
    // While the record is being edited the selection is left alone, so a refresh does not select
    // what the user is typing.
    if (Focused() && !FDataLink->GetEditing())
        SelectAll();
}

void TYdDBDateEdit::EditingChange()
{
    // Calls the base setter on purpose: this class's own SetReadOnly changes the link and calls
    // back here.
    TCustomMaskEdit::SetReadOnly(!FDataLink->GetField() || !FDataLink->CanModify());
}

// Run by the data link when it wants the text written. Empty text clears the field; anything else
// is written as a complete date.
void TYdDBDateEdit::UpdateData()
{
    TField* field = FDataLink->GetField();
    if (!field)
        return;
    ValidateEdit();
    const QString normalizado = Normaliza(GetEditText());
    if (Vazia(normalizado)) {
        field->Clear();
        return;
    }
    if (!Valida(normalizado) && !FAssumeDefault) {
        // Abort leaves by an exception, so the write stops and DoExit can take the focus back.
        DateError();
        Abort();
    }
    field->SetText(Completa(normalizado));
}

void TYdDBDateEdit::DateError()
{
    if (OnDateError)
        OnDateError(this);
    else
        MessageBeep(0);
    SelectAll();
    if (CanFocus() && !Focused())
        SetFocus();
}

void TYdDBDateEdit::Edita()
{
    if (FDataLink->GetField())
        FDataLink->Edit();
}

void TYdDBDateEdit::Change()
{
    // This is how the link learns that there is something to write, so text set while FMostrando
    // is up must not reach it.
    if (!FMostrando)
        FDataLink->Modified();
    TCustomMaskEdit::Change();
}

// --- Focus, keys and mouse

void TYdDBDateEdit::DoEnter()
{
    FFocused = true;
    TCustomMaskEdit::DoEnter();
    SelectAll();
    Invalidate();
}

// Completes the text on screen first, then has the link write it through UpdateData. FFocused
// falls and the inherited exit runs only once both have succeeded.
void TYdDBDateEdit::DoExit()
{
    const QString normalizado = Normaliza(GetEditText());
    if (!Vazia(normalizado)) {
        if (Valida(normalizado) || FAssumeDefault) {
            const QString completo = Completa(normalizado);
            if (completo != GetEditText()) {
                // Setting the text can disturb the modified flag, so it is put back: filling in
                // missing parts says nothing about whether the user typed.
                const bool modified = GetModified();
                SetText(completo);
                SetModified(modified);
            }
        } else {
            // The edit counts as still focused: FFocused stays set and neither the record update
            // nor the inherited exit runs.
            DateError();
            return;
        }
    }
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        // The field refused the value, so the user is brought back to the text before the error
        // goes on to the caller.
        SelectAll();
        if (CanFocus())
            SetFocus();
        throw;
    }
    FFocused = false;
    Invalidate();
    TCustomMaskEdit::DoExit();
}

void TYdDBDateEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    // These keys change the text inside the inherited handler, so the record has to be in edit
    // mode before it.
    if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift)))
        Edita();
    if (key == VK_RETURN || key == VK_ESCAPE) {
        // The form's own keys: its default and cancel buttons, its handlers.
        if (TForm* form = GetParentForm(this))
            form->Perform(WM_KEYDOWN, key, 0);
    }
    // The inherited handler may change the key, so the tests after it use this copy.
    const uint16_t pressed = key;
    TCustomMaskEdit::KeyDown(key, shift);
    if (pressed == VK_BACK || (shift.Contains(ssCtrl) && (pressed == 'V' || pressed == 'X')) ||
        (pressed >= '0' && pressed <= '9'))
        Edita();
    if (pressed == VK_ESCAPE) {
        // Resetting the link brings the field's value back through DataChange and drops what was
        // typed.
        FDataLink->Reset();
        SelectAll();
        key = 0;
    }
}

void TYdDBDateEdit::KeyPress(QChar& key)
{
    // The letter C is a shortcut for the calendar and never reaches the text. It works with the
    // button hidden too, as long as the button is enabled.
    if (key == u'c' || key == u'C') {
        if (GetEnabledBtn())
            ShowCalendar();
        key = QChar();
        return;
    }
    if (key == u'.')
        key = Separador();
    // Two digits step over the separator by themselves: the separator typed
    // next belongs there, not at the one after the month.
    if (key == Separador() && GetSelLength() == 0 && GetSelStart() > 0 &&
        GetEditText().at(GetSelStart() - 1) == Separador()) {
        key = QChar();
        return;
    }
    if (key.isDigit() || key == Separador() || key == QChar(u'\b')) {
        // If the record cannot enter edit mode the key is swallowed, so the text does not drift
        // from the field.
        if (FDataLink->GetField() && !FDataLink->Edit()) {
            key = QChar();
            return;
        }
    }
    TCustomMaskEdit::KeyPress(key);
}

void TYdDBDateEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Taken before the inherited call, which can give the edit the focus and so set FFocused. That
    // click also places the caret, so the whole text is selected again afterwards.
    const bool unfocused = !FFocused;
    TCustomMaskEdit::MouseDown(button, shift, x, y);
    if (unfocused)
        SelectAll();
}

void TYdDBDateEdit::PasteText(const QString& text)
{
    Edita();
    // Text is refused when there is a field but its record did not enter edit mode; an edit
    // without a field still accepts it.
    if (FDataLink->GetField() && !FDataLink->GetEditing())
        return;
    TCustomMaskEdit::PasteText(text);
}

void TYdDBDateEdit::Dispatch(TMessage& message)
{
    // Escape over a date typed and not yet written is the edit's own: it
    // restores the field's date (KeyDown) instead of reaching the form's
    // cancel button, which would close the form over the typed date.
    if (message.Msg == CM_WANTSPECIALKEY && message.WParam == VK_ESCAPE && GetModified()) {
        message.Result = 1;
        return;
    }
    if (message.Msg == WM_CUT)
        Edita();
    TCustomMaskEdit::Dispatch(message);
}

// --- Layout and painting

void TYdDBDateEdit::PosicionaBotao()
{
    // The button is a square as high as the client area, at its right edge. In a client area of
    // 100 x 20 it starts at 80 and the text area runs from 3 to 76; with the button hidden the
    // text runs to 96.
    const int32_t height = GetClientHeight();
    const int32_t width = FShowButton ? height : 0;
    FWinBack->SetBounds(GetClientWidth() - height, 0, height, height + 1);
    FButton->SetBounds(0, 0, height, height);
    // The text stops before the button.
    TRect area = GetClientRect();
    InflateRect(area, -2, -2);
    area.Left += 1;
    area.Right -= width + 2;
    Perform(EM_SETRECTNP, 0, PointerToParam(&area));
}

void TYdDBDateEdit::Resize()
{
    TCustomMaskEdit::Resize();
    PosicionaBotao();
}

void TYdDBDateEdit::Paint()
{
    // With the focus the base class draws the live text. Without it everything is drawn below, and
    // text that is empty or no valid date leaves the box blank.
    if (FFocused) {
        TCustomMaskEdit::Paint();
        return;
    }
    TCanvas& canvas = *GetCanvas();
    TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    DrawEdge(canvas, client, EDGE_SUNKEN, BF_RECT);
    const QString normalizado = Normaliza(GetEditText());
    if (Vazia(normalizado) || !Valida(normalizado))
        return;
    const QString text = GetEditText();
    canvas.SetFont(GetFont());
    canvas.GetFont()->SetColor(GetEnabled() ? GetFont()->GetColor() : clGrayText);
    canvas.GetBrush()->SetStyle(bsClear);
    const int32_t margin = 3;
    const int32_t button = FShowButton ? GetClientHeight() : 0;
    const int32_t width = canvas.TextWidth(text);
    int32_t left = margin;
    if (FAlignment == taRightJustify)
        left = GetClientWidth() - margin - button - 2 - width;
    else if (FAlignment == taCenter)
        left = (GetClientWidth() - button - width) / 2;
    canvas.TextOut(left, margin - 1, text);
    // The brush is made solid again because the canvas keeps it for later fills.
    canvas.GetBrush()->SetStyle(bsSolid);
}

// --- The calendar

void TYdDBDateEdit::ShowCalendar()
{
    TDataSource* source = GetDataSource();
    // Without AutoEdit the source does not start editing by itself, so the calendar opens only if
    // the record is already being edited or inserted; otherwise the picked date could not be
    // written.
    if (source && !source->GetAutoEdit()) {
        const TDataSet* dataSet = source->GetDataSet();
        if (!dataSet || (dataSet->GetState() != dsEdit && dataSet->GetState() != dsInsert))
            return;
    }
    TFrmDBDateEdCal* calendario = TFrmDBDateEdCal::Instancia();
    const TPoint corner = ClientToScreen(TPoint(0, 0));
    const TRect desktop = Screen()->GetDesktopRect();
    // 179 and 131 are the calendar's own size. Near the right edge it lines up with the edit's
    // right side instead: on a desktop ending at 1920, an edit at 1800 that is 100 wide puts the
    // calendar at 1800 + 100 - 179 - 2 = 1719.
    const int32_t left = corner.X + 179 > desktop.Right ? corner.X + GetWidth() - calendario->GetWidth() - 2
                                                        : corner.X - 2;
    const int32_t top = corner.Y + 131 > desktop.Bottom ? corner.Y - calendario->GetHeight() - 2
                                                        : corner.Y + GetHeight() - 3;
    calendario->SetBounds(left, top, calendario->GetWidth(), calendario->GetHeight());
    const TDateTime value = GetDateValue();
    calendario->Abre(this, value == DataVazia ? DataDeHoje()() : value);
}

// ---------------------------------------------------------------------------
// TFrmDBDateEdCal

VELMIRA_CLASS_INFO(TFrmDBDateEdCal, table) {}

TFrmDBDateEdCal::TFrmDBDateEdCal(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetClientWidth(179);
    SetClientHeight(131);
    // Lets the form see Enter and Escape in Teclas before the grid handles them.
    SetKeyPreview(true);

    PanelMes = new TPanel(this);
    PanelMes->SetName(QStringLiteral("PanelMes"));
    PanelMes->SetParent(this);
    PanelMes->SetAlign(alTop);
    PanelMes->SetHeight(19);
    PanelMes->SetCaption(QStringLiteral("Janeiro/2000"));

    UpDownMonth = new TUpDown(this);
    UpDownMonth->SetName(QStringLiteral("UpDownMonth"));
    UpDownMonth->SetParent(PanelMes);
    UpDownMonth->SetBounds(2, 1, 30, 17);
    UpDownMonth->SetMin(-1000);
    UpDownMonth->SetMax(1000);
    UpDownMonth->SetOrientation(udHorizontal);
    // The direction of the click is what counts; the up-down's own position is not read.
    UpDownMonth->OnClick = [this](TObject*, TUDBtnType button) { Passo(button == btNext, GetShiftState()); };

    BtnFechar = new TSpeedButton(this);
    BtnFechar->SetName(QStringLiteral("BtnFechar"));
    BtnFechar->SetParent(PanelMes);
    BtnFechar->SetBounds(179 - 19, 1, 17, 17);
    BtnFechar->SetCaption(QStringLiteral("x"));
    BtnFechar->SetFlat(true);
    BtnFechar->OnClick = [this](TObject*) { Close(); };

    GridDias = new TStringGrid(this);
    GridDias->SetName(QStringLiteral("GridDias"));
    GridDias->SetParent(this);
    GridDias->SetAlign(alClient);
    GridDias->SetBorderStyle(bsNone);
    GridDias->SetScrollBars(ssNone);
    GridDias->SetColCount(7);
    GridDias->SetRowCount(7);
    GridDias->SetFixedCols(0);
    GridDias->SetFixedRows(1);
    GridDias->SetDefaultColWidth(25);
    GridDias->SetDefaultRowHeight(15);
    // Seven 25-pixel columns fill the form only without lines between them;
    // with lines the grid would scroll Sunday out of sight.
    GridDias->SetGridLineWidth(0);
    GridDias->SetLeftCol(0);
    // Column 0 is Sunday, matching the way Preenche lays out the weeks.
    for (int32_t col = 0; col < 7; ++col)
        GridDias->SetCells(col, 0, FormatSettings().ShortDayNames[static_cast<size_t>(col)]);
    GridDias->OnDrawCell = [this](TObject*, int32_t col, int32_t row, const TRect& rect, TGridDrawState) {
        DesenhaCelula(col, row, rect);
    };
    // Selections made by Preenche are let through untouched; any other is judged by Clique, whose
    // answer decides whether the grid moves.
    GridDias->OnSelectCell = [this](TObject*, int32_t col, int32_t row, bool& canSelect) {
        if (!FSelecionando)
            canSelect = Clique(col, row);
    };
    // The first click of the pair has already made the day active through Clique, so no cell is
    // needed here.
    GridDias->OnDblClick = [this](TObject*) { Confirma(); };
    for (TControl* control : {static_cast<TControl*>(PanelMes), static_cast<TControl*>(GridDias)}) {
        control->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
            FUltimoMouse = TPoint(x, y);
        };
        control->OnMouseMove = [this](TObject*, TShiftState shift, int32_t x, int32_t y) { Arrasta(shift, x, y); };
    }
    OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { Teclas(key); };
}

TFrmDBDateEdCal::~TFrmDBDateEdCal()
{
    if (Calendario == this)
        Calendario = nullptr;
}

TFrmDBDateEdCal* TFrmDBDateEdCal::Instancia()
{
    if (!Calendario)
        Calendario = new TFrmDBDateEdCal(Application());
    return Calendario;
}

// Rebinds the shared calendar to this edit, replacing the one that used it before.
void TFrmDBDateEdCal::Abre(TYdDBDateEdit* edit, TDateTime date)
{
    FEdit = edit;
    // The time of day is dropped because the cells hold whole dates and are compared with this one
    // for equality; with a time left in, no cell would match.
    FDataAtiva = DateOf(date);
    Preenche();
    Show();
}

// Row 0 holds the day names, so it gives DataVazia, as does a cell outside the grid. Row 2, column
// 3 is entry 10 of FDatas.
TDateTime TFrmDBDateEdCal::DataDaCelula(int32_t col, int32_t row) const
{
    if (col < 0 || col > 6 || row < 1 || row > 6)
        return DataVazia;
    return FDatas[static_cast<size_t>((row - 1) * 7 + col)];
}

void TFrmDBDateEdCal::Preenche()
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(FDataAtiva, y, m, d);
    const TDateTime primeiro = EncodeDate(y, m, 1);
    // Goes back to the Sunday on or before the first. 1 March 2024 is a Friday, day 6, so the page
    // starts five days earlier on 25 February. At most 6 days precede a month of 31, so 42 cells
    // hold any month.
    const TDateTime inicio = primeiro - (DayOfWeek(primeiro) - 1);
    int32_t ativa = 0;
    for (int32_t i = 0; i < 42; ++i) {
        const TDateTime date = inicio + i;
        FDatas[static_cast<size_t>(i)] = date;
        uint16_t cy = 0, cm = 0, cd = 0;
        DecodeDate(date, cy, cm, cd);
        GridDias->SetCells(i % 7, i / 7 + 1, QString::number(cd));
        if (date == FDataAtiva)
            ativa = i;
    }
    QString caption = FormatDateTime(QStringLiteral("mmmm/yyyy"), FDataAtiva);
    // Some locales write month names in small letters; a first letter from a to z is raised for
    // the title.
    if (!caption.isEmpty() && caption[0] >= u'a' && caption[0] <= u'z')
        caption[0] = caption[0].toUpper();
    PanelMes->SetCaption(caption);
    // Moving the column and then the row selects an in-between cell on the way. Without the flag
    // Clique would take that as the user's choice and change FDataAtiva.
    FSelecionando = true;
    const auto selected = qScopeGuard([this] { FSelecionando = false; });
    GridDias->SetCol(ativa % 7);
    GridDias->SetRow(ativa / 7 + 1);
    GridDias->Invalidate();
}

void TFrmDBDateEdCal::DesenhaCelula(int32_t col, int32_t row, const TRect& rect)
{
    TCanvas& canvas = *GridDias->GetCanvas();
    if (row == 0) {
        FCorTexto = clActiveCaption;
        FCorFundo = clBtnFace;
    } else if (DataDaCelula(col, row) == FDataAtiva) {
        FCorTexto = clCaptionText;
        FCorFundo = clActiveCaption;
    } else {
        uint16_t y = 0, m = 0, d = 0, cy = 0, cm = 0, cd = 0;
        DecodeDate(FDataAtiva, y, m, d);
        DecodeDate(DataDaCelula(col, row), cy, cm, cd);
        // Comparing the month is enough: a page of 42 days cannot reach the same month of another
        // year.
        FCorTexto = cm == m ? clWindowText : clGrayText;
        FCorFundo = clWindow;
    }
    canvas.GetBrush()->SetColor(FCorFundo);
    canvas.FillRect(rect);
    canvas.GetFont()->SetColor(FCorTexto);
    const QString text = GridDias->GetCells(col, row);
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.TextOut(rect.Left + (rect.Width() - canvas.TextWidth(text)) / 2,
                   rect.Top + (rect.Height() - canvas.TextHeight(text)) / 2, text);
    canvas.GetBrush()->SetStyle(bsSolid);
}

// The result tells the grid whether to move its selection to the clicked cell. Headings refuse it.
bool TFrmDBDateEdCal::Clique(int32_t col, int32_t row)
{
    const TDateTime date = DataDaCelula(col, row);
    if (date == DataVazia)
        return false;
    uint16_t y = 0, m = 0, d = 0, cy = 0, cm = 0, cd = 0;
    DecodeDate(FDataAtiva, y, m, d);
    DecodeDate(date, cy, cm, cd);
    FDataAtiva = date;
    // The highlight follows FDataAtiva, not the grid's selection, so the old and the new day both
    // need painting again.
    if (cm == m && cy == y) {
        GridDias->Invalidate();
        return true;
    }
    // The new page selects the day in its own place.
    Preenche();
    // The clicked cell now shows another date. On the page of March 2024, 28 February is in row 1;
    // on its own page it is in row 5, where Preenche has already put the selection.
    return false;
}

void TFrmDBDateEdCal::Passo(bool avanca, TShiftState shift)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(FDataAtiva, y, m, d);
    int32_t ano = y;
    int32_t mes = m;
    const int32_t sentido = avanca ? 1 : -1;
    // Shift wins when both keys are held.
    if (shift.Contains(ssShift)) {
        ano += sentido;
    } else if (shift.Contains(ssCtrl)) {
        ano += 10 * sentido;
    } else {
        mes += sentido;
        if (mes > 12) {
            mes = 1;
            ++ano;
        } else if (mes < 1) {
            mes = 12;
            --ano;
        }
    }
    ano = std::clamp(ano, 1, 9999);
    // The day is cut to the new month, after the year is final: 31 January 2024 steps to 29
    // February, and 29 February 2024 plus a year gives 28 February 2025.
    FDataAtiva = EncodeDate(ano, mes, std::min<int32_t>(d, DiasNoMes(ano, mes)));
    Preenche();
}

void TFrmDBDateEdCal::Arrasta(TShiftState shift, int32_t x, int32_t y)
{
    if (!shift.Contains(ssLeft))
        return;
    // The coordinates are relative to a control that moves along with the form, so the pressed
    // point stays the reference: pressed at (10, 5) and moved to (14, 8), the form shifts by 4 and
    // 3, which puts the mouse over (10, 5) again.
    SetBounds(GetLeft() + x - FUltimoMouse.X, GetTop() + y - FUltimoMouse.Y, GetWidth(), GetHeight());
}

void TFrmDBDateEdCal::Teclas(uint16_t& key)
{
    if (key == VK_RETURN) {
        // The key is cleared before acting, so the grid does not handle it as well.
        key = 0;
        Confirma();
    } else if (key == VK_ESCAPE) {
        key = 0;
        Close();
    }
}

// Puts the date into the edit as if it had been typed; the field receives it when the link next
// updates the record. With no edit left it just closes.
void TFrmDBDateEdCal::Confirma()
{
    if (FEdit) {
        // Comes before the text is set, because entering edit mode can make the link show the
        // field's old value again.
        FEdit->Edita();
        if (FEdit->CanFocus())
            FEdit->SetFocus();
        // FMostrando is down here, so Change reports the new text to the link as a change by the
        // user.
        FEdit->SetText(FEdit->FormataData(FDataAtiva));
        FEdit->SetModified(true);
        FEdit->SelectAll();
    }
    Close();
}

// The month panel stands in for the title bar that the borderless form lacks, so its colours show
// whether the form is active.
void TFrmDBDateEdCal::Activate()
{
    TForm::Activate();
    PanelMes->SetColor(5456939);
    PanelMes->GetFont()->SetColor(clWhite);
}

void TFrmDBDateEdCal::Deactivate()
{
    TForm::Deactivate();
    PanelMes->SetColor(clInactiveCaption);
    PanelMes->GetFont()->SetColor(clInactiveCaptionText);
    // Close can itself deactivate the form, so a form that is already hidden is not closed again.
    if (FEdit && FEdit->GetAutoHideCalendar() && GetVisible())
        Close();
}
