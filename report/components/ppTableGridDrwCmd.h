#pragma once
// What a printed table cell puts on the page: a shape command carrying the
// cell's rectangle, fill, gradient and border with its row, column and
// spans, and its renderers for screen and printer, PDF and rich text. The
// border is the cell's only frame: the shape's pen outlines nothing.

#include "report/export/ppRTFRenderer.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppGraphicsRenderer.h"
#include "report/pdf/ppPDFRendererShape.h"

class TppDrawTableGridCell : public TppDrawShape {
    VELMIRA_CLASS(TppDrawTableGridCell, TppDrawShape)

public:
    // Spans 1 and 1.
    explicit TppDrawTableGridCell(TComponent* aOwner);
    ~TppDrawTableGridCell() override;

    void Assign(TPersistent* aSource) override;
    bool EqualTo(TppDrawCommand* aDrawCommand) override;

    int32_t GetColIndex() const { return FColIndex; }
    void SetColIndex(int32_t aValue) { FColIndex = aValue; }
    int32_t GetRowIndex() const { return FRowIndex; }
    void SetRowIndex(int32_t aValue) { FRowIndex = aValue; }
    int32_t GetColSpan() const { return FColSpan; }
    void SetColSpan(int32_t aValue) { FColSpan = aValue; }
    int32_t GetRowSpan() const { return FRowSpan; }
    void SetRowSpan(int32_t aValue) { FRowSpan = aValue; }
    // Selected in the designer: drawn flat in the inactive-caption colour.
    bool GetSelected() const { return FSelected; }
    void SetSelected(bool aValue) { FSelected = aValue; }
    bool GetCellTransparent() const { return FTransparent; }
    void SetCellTransparent(bool aValue) { FTransparent = aValue; }

private:
    int32_t FColIndex = 0;
    int32_t FRowIndex = 0;
    int32_t FColSpan = 1;
    int32_t FRowSpan = 1;
    bool FSelected = false;
    bool FTransparent = false;
};

class TppGraphcsRendererTableGridCell : public TppGraphicsRendererShape {
    VELMIRA_CLASS(TppGraphcsRendererTableGridCell, TppGraphicsRendererShape)

public:
    TppGraphcsRendererTableGridCell() = default;

    TClass DrawCommandClass() const override;

protected:
    // Nothing for a covered cell; the fill (flat when selected), then the
    // border along the border rectangle.
    void RenderToCanvas() override;
    void CreateDrawInfo() override;

private:
    TppDrawTableGridCell* FDrawCell = nullptr;
};

class TppPDFRendererTableCell : public TppPDFRendererShape {
public:
    static TClass DrawCommandClass();
    void SetDrawCommand(TppDrawCommand* aDrawCommand) override;
    // Nothing at all for a clear pen and a clear brush; else the fill and
    // the border's sides.
    void RenderToPDF() override;

private:
    TppDrawTableGridCell* FDrawGridCell = nullptr;
};

class TppRTFRendererTableCell : public TppRTFRenderer {
public:
    static TClass DrawCommandClass();
    // With tables among the exported components: the background as a shape
    // and each border side as a line, inset by the border's weight.
    void RenderToRTF() override;
};

// The command's streaming class and its three renderers; safe to call again.
void ppRegisterTableGridDrawCommand();
