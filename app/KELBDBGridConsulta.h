#pragma once
// The items grid: alternating row colours, the current row highlighted,
// sorting by a click on a column title (ascending, then descending, with an
// arrow in the title), raised cell edges, and an optional check or radio
// column bound to a one-character "S"/"N" field.
//
// Sorting builds a pair of indexes on the client dataset, "idx" + field +
// "Asc" and "idx" + field + "Dec", and switches between them; a title of a
// blob, memo or calculated field does not sort. The pictures come from the
// one TdmBPL module the grids share.

#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

class TClientDataSet;
class TdmBPL;

class TKELBDBGridConsulta : public TDBGrid {
    VELMIRA_CLASS(TKELBDBGridConsulta, TDBGrid)

public:
    explicit TKELBDBGridConsulta(TComponent* owner);
    ~TKELBDBGridConsulta() override;

    TStringField* GetCampoCK() const { return FCampoCK; }
    void SetCampoCK(TStringField* value);
    bool GetCheckBox() const { return FCheckBox; }
    void SetCheckBox(bool value);
    bool GetRadioButton() const { return FRadioButton; }
    void SetRadioButton(bool value);
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool value) { FAutoCheck = value; }
    TColor GetCorPar() const { return FCorPar; }
    void SetCorPar(TColor value);
    TColor GetCorImpar() const { return FCorImpar; }
    void SetCorImpar(TColor value);
    TColor GetCorFoco() const { return FCorFoco; }
    void SetCorFoco(TColor value);
    TColor GetCorLinha() const { return FCorLinha; }
    void SetCorLinha(TColor value);
    bool GetCampoCKEditar() const { return FEditarCK; }
    void SetCampoCKEditar(bool value) { FEditarCK = value; }

    // The last click was on a title; a cell click clears it.
    bool CliqueNoTitulo = false;

    // The colour the title of the sort column is filled with.
    static constexpr TColor CorTituloOrdem = 12639424;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void DrawCell(int32_t col, int32_t row, const TRect& rect, TGridDrawState state) override;
    void DrawColumnCell(const TRect& rect, int32_t dataCol, TColumn* column, TGridDrawState state) override;
    void TitleClick(TColumn* column) override;
    void CellClick(TColumn* column) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;

private:
    // The grid's dataset when it is an open client dataset, else null.
    TClientDataSet* ClientDataSet() const;
    // The shared pictures, made again when the grid that made them is gone.
    TdmBPL* Imagens();
    // The column shown in a grid column, null for none.
    TColumn* ColunaDaGrade(int32_t col) const;
    void DrawTitleCell(const TRect& rect, TColumn* column);
    // Whether the column is the sort column, and whether it sorts descending.
    bool ColunaOrdenada(TColumn* column, bool& descendente) const;
    void CriaIndices(const QString& field);
    void MarcaCheck();
    void MarcaRadio();

    // Taken when sorting or drawing titles.
    TClientDataSet* cds = nullptr;
    TStringField* FCampoCK = nullptr;
    bool FCheckBox = false;
    bool FRadioButton = false;
    bool FAutoCheck = false;
    TColor FCorPar = 15134703;
    TColor FCorImpar = 15726583;
    TColor FCorFoco = 10280695;
    TColor FCorLinha = 10280695;
    bool FEditarCK = false;
};
