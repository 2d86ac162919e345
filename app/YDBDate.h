#pragma once
// TYdDBDateEdit: a data-aware masked edit for a date field, with a small
// button that opens a month calendar (TFrmDBDateEdCal).
//
// Partial input is completed when the edit is left: a missing day, month or
// year comes from today, a two-digit year is put in the current century (or
// the one before, above OverCentury), a day past the month's end is cut to
// it. An entry that is no date is completed as well with AssumeDefault;
// otherwise OnDateError (or a beep) runs and the edit keeps the focus. The
// separator is the locale's date separator; "." types it too. The empty date
// is the day before 1 January of year 1, shown as zeros.

#include "platform/data/DB.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"

#include <array>
#include <functional>
#include <memory>

class TFrmDBDateEdCal;
class TPanel;
class TStringGrid;
class TUpDown;

// The date that stands for "no date".
constexpr TDateTime DataVazia = -693594;

// Today, as the date edit and its calendar see it (tests fix it).
std::function<TDateTime()>& DataDeHoje();

class TYdBtnDBDateEdit : public TSpeedButton {
    VELMIRA_CLASS(TYdBtnDBDateEdit, TSpeedButton)

public:
    explicit TYdBtnDBDateEdit(TComponent* owner);

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    bool FPressionado = false;
};

class TYdDBDateEdit : public TCustomMaskEdit {
    VELMIRA_CLASS(TYdDBDateEdit, TCustomMaskEdit)

public:
    explicit TYdDBDateEdit(TComponent* owner);
    ~TYdDBDateEdit() override;

    bool GetAssumeDefault() const { return FAssumeDefault; }
    void SetAssumeDefault(bool value) { FAssumeDefault = value; }
    bool GetAutoHideCalendar() const { return FAutoHideCalendar; }
    void SetAutoHideCalendar(bool value) { FAutoHideCalendar = value; }
    QChar GetBaseChar() const { return FBaseChar; }
    // A null character is ignored.
    void SetBaseChar(QChar value);
    bool GetCentury() const { return FCentury; }
    void SetCentury(bool value);
    TBitmap* GetGlyph() const;
    // An empty bitmap puts the calendar picture back.
    void SetGlyph(TBitmap* value);
    const QString& GetHintBtn() const { return FHintBtn; }
    void SetHintBtn(const QString& value);
    bool GetShowButton() const { return FShowButton; }
    void SetShowButton(bool value);
    int32_t GetOverCentury() const { return FOverCentury; }
    // Kept within 0..99; 0 turns it off.
    void SetOverCentury(int32_t value);
    bool GetEnabledBtn() const;
    void SetEnabledBtn(bool value);
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const QString& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const QString& value);
    TField* GetField() const { return FDataLink->GetField(); }

    // The date the text denotes when it is a valid, non-empty date, else DataVazia.
    TDateTime GetDateValue() const;
    bool GetDateEmpty() const { return GetDateValue() == DataVazia; }
    // A date written with the display format (zeros for DataVazia).
    QString FormataData(TDateTime value) const;
    // "dd/mm/yyyy" (or "dd/mm/yy") with the locale's separator.
    QString DisplayFormat() const;
    // Opens the calendar under the edit.
    void ShowCalendar();
    TYdBtnDBDateEdit* GetButton() const { return FButton; }

    std::function<void(TObject*)> OnBtnClick;
    std::function<void(TObject*)> OnDateError;

protected:
    void Change() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void PasteText(const QString& text) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void Resize() override;

private:
    friend class TFrmDBDateEdCal;

    // What a typed text means once its parts are padded: "dd" sep "mm" sep
    // "yyyy", missing parts as zeros, short years in a century.
    QString Normaliza(const QString& text) const;
    struct TPartes {
        int32_t Dia = 0;
        int32_t Mes = 0;
        int32_t Ano = 0;
    };
    TPartes Le(const QString& normalizado) const;
    static bool Vazia(const QString& normalizado);
    bool Valida(const QString& normalizado) const;
    // The date the parts give, the missing ones from today.
    QString Completa(const QString& normalizado) const;
    QString EditMaskFor() const;
    void DataChange();
    void EditingChange();
    void UpdateData();
    void DateError();
    // Puts the record into edit mode (for a change by the user).
    void Edita();
    void ShowText(const QString& text);
    void PosicionaBotao();

    TAlignment FAlignment = taLeftJustify;
    bool FAssumeDefault = true;
    bool FAutoHideCalendar = true;
    QChar FBaseChar = u'_';
    TWinControl* FWinBack = nullptr;
    TYdBtnDBDateEdit* FButton = nullptr;
    bool FCentury = true;
    std::unique_ptr<TFieldDataLink> FDataLink;
    bool FFocused = false;
    QString FHintBtn;
    bool FShowButton = false;
    // A glyph given in place of the calendar picture.
    bool FGlyphProprio = false;
    int32_t FOverCentury = 0;
    // While the field's value is being shown (not the user's change).
    bool FMostrando = false;
};

// The month calendar of the date edits: one for the program's life,
// borderless and above the other windows, 179 x 131.
class TFrmDBDateEdCal : public TForm {
    VELMIRA_CLASS(TFrmDBDateEdCal, TForm)

public:
    explicit TFrmDBDateEdCal(TComponent* owner);
    ~TFrmDBDateEdCal() override;

    // The calendar, made on first use.
    static TFrmDBDateEdCal* Instancia();

    // Shows the month of the date for the edit, without a modal loop.
    void Abre(TYdDBDateEdit* edit, TDateTime date);
    TDateTime GetDataAtiva() const { return FDataAtiva; }
    // The date in a cell of the days (row 1..6, col 0..6).
    TDateTime DataDaCelula(int32_t col, int32_t row) const;
    // Writes the active date into the edit and closes.
    void Confirma();
    // The up-down's step, with Shift a year, with Ctrl ten.
    void Passo(bool avanca, TShiftState shift);

    TPanel* PanelMes;
    TUpDown* UpDownMonth;
    TSpeedButton* BtnFechar;
    TStringGrid* GridDias;

protected:
    void Activate() override;
    void Deactivate() override;

private:
    friend class TYdDBDateEdit;
    void Preenche();
    void DesenhaCelula(int32_t col, int32_t row, const TRect& rect);
    // A click on a day; false when the page turned (and selected it itself).
    bool Clique(int32_t col, int32_t row);
    void Arrasta(TShiftState shift, int32_t x, int32_t y);
    void Teclas(uint16_t& key);

    TYdDBDateEdit* FEdit = nullptr;
    TDateTime FDataAtiva = 0;
    std::array<TDateTime, 42> FDatas{};
    // Set while the selection is moved by code, not by a click.
    bool FSelecionando = false;
    TColor FCorTexto = clWindowText;
    TColor FCorFundo = clWindow;
    TPoint FUltimoMouse;
};
