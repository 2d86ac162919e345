#pragma once
// The report spreadsheet export's renderers: per draw-command class, which
// commands of a page are exported under which sort key, and whether each
// becomes a cell of the row's column grid or a drawing shape anchored to
// rows and columns. A registry maps draw-command classes to renderer
// classes; a manager hands out one renderer object per class.

#include "report/export/ppXLSWorkbook.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TppDrawCommand;
class TppDrawLine;
class TppDrawShape;
class TppDrawText;
class TppPage;
class TppXLSSettings;
class TStringList;

VELMIRA_ENUM(TppXLSRendererType, uint8_t, erCell, erDrawing)

class TppXLSRenderer : public TObject {
    VELMIRA_CLASS(TppXLSRenderer, TObject)
public:
    TppXLSRenderer() = default;

    virtual TppXLSRendererType GetRendererType(const TppXLSSettings& aXLSSettings) const = 0;
    virtual TClass DrawCommandClass() const = 0;
    // Adds every command of the page of the served class (or a descendant)
    // with its sort key.
    virtual void GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                          TStringList& aDrawCommands);
    virtual void RenderToXLS(TppDrawCommand* aDrawCommand) = 0;

    // "A" (cells) or "B" (shapes) and the command's position, then its top
    // and left, each as "%8d".
    QString SortKey(const TppDrawCommand& aDrawCommand, int32_t aIndex, const TppXLSSettings& aXLSSettings) const;

    TppXLSPage* XLSPage = nullptr;
    TppXLSWorkbookInfo* WorkBookInfo = nullptr;
    TppXLSWorksheetInfo* WorkSheetInfo = nullptr;
    TppXLSSettings* XLSSettings = nullptr;

protected:
    // The grid's column width in column units.
    int32_t ColumnWidth() const { return WorkSheetInfo->GetDefaultColWidth() * 256; }
};

class TppXLSRendererCell : public TppXLSRenderer {
    VELMIRA_CLASS(TppXLSRendererCell, TppXLSRenderer)
public:
    TppXLSRendererType GetRendererType(const TppXLSSettings&) const override { return erCell; }
    // The cell of a text on XLSRow, placed in the column grid; none for an
    // empty text without border or a Null number without border.
    virtual TppXLSCell* CreateCell(TppDrawText* aDrawText);

    TppXLSRow* XLSRow = nullptr;

private:
    void FitAutoSize(TppDrawText* aDrawText) const;
    void FitRotatedAutoSize(TppDrawText* aDrawText) const;
};

class TppXLSRendererText : public TppXLSRendererCell {
    VELMIRA_CLASS(TppXLSRendererText, TppXLSRendererCell)
public:
    TClass DrawCommandClass() const override;
    // A text with wrapped lines is exported as one text per line, owned by it.
    void GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                  TStringList& aDrawCommands) override;
    void RenderToXLS(TppDrawCommand* aDrawCommand) override;
};

// Rich texts: as a picture (ExportRTFAsBitmap), else line by line, each
// line a cell of runs in their fonts.
class TppXLSRendererRichText : public TppXLSRendererCell {
    VELMIRA_CLASS(TppXLSRendererRichText, TppXLSRendererCell)
public:
    TppXLSRendererType GetRendererType(const TppXLSSettings& aXLSSettings) const override;
    TClass DrawCommandClass() const override;
    // The rich text itself when drawn as a picture, else its lines.
    void GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                  TStringList& aDrawCommands) override;
    void RenderToXLS(TppDrawCommand* aDrawCommand) override;
};

class TppXLSRendererRichTextLine : public TppXLSRendererRichText {
    VELMIRA_CLASS(TppXLSRendererRichTextLine, TppXLSRendererRichText)
public:
    TClass DrawCommandClass() const override;
    // The lines come with their rich text.
    void GetDrawCommandsForExport(TppPage*, const TppXLSSettings&, TStringList&) override {}
    // One cell of the line's text; each later run's font starts a format
    // run of the shared string.
    void RenderToXLS(TppDrawCommand* aDrawCommand) override;
};

class TppXLSRendererDrawing : public TppXLSRenderer {
    VELMIRA_CLASS(TppXLSRendererDrawing, TppXLSRenderer)
public:
    TppXLSRendererType GetRendererType(const TppXLSSettings&) const override { return erDrawing; }
    // The rows of the page the rectangle's top and bottom fall in and the
    // offsets into them (twips), the columns and the offsets into them
    // (column units); a shape below the page's last row is anchored to that
    // row, never to none.
    virtual void AssignAnchor(const TppDrawCommand& aDrawCommand, TppXLSDrawingShape& aShape) const;
};

class TppXLSRendererLine : public TppXLSRendererDrawing {
    VELMIRA_CLASS(TppXLSRendererLine, TppXLSRendererDrawing)
public:
    TClass DrawCommandClass() const override;
    // One line shape, two for a double line.
    void RenderToXLS(TppDrawCommand* aDrawCommand) override;

private:
    void AddLine(TppDrawLine& aLine, TRect aRect) const;
};

class TppXLSRendererShape : public TppXLSRendererDrawing {
    VELMIRA_CLASS(TppXLSRendererShape, TppXLSRendererDrawing)
public:
    TClass DrawCommandClass() const override;
    void RenderToXLS(TppDrawCommand* aDrawCommand) override;
};

class TppXLSRendererImage : public TppXLSRendererDrawing {
    VELMIRA_CLASS(TppXLSRendererImage, TppXLSRendererDrawing)
public:
    TClass DrawCommandClass() const override;
    // A picture shape; a picture neither stretched nor free in its aspect
    // is drawn as the page shows it.
    void RenderToXLS(TppDrawCommand* aDrawCommand) override;
};

// Every other command (barcodes among them) as a picture of itself.
class TppXLSRendererGeneric : public TppXLSRendererDrawing {
    VELMIRA_CLASS(TppXLSRendererGeneric, TppXLSRendererDrawing)
public:
    TClass DrawCommandClass() const override;
    // The commands no other renderer serves; outline commands are no output.
    void GetDrawCommandsForExport(TppPage* aPage, const TppXLSSettings& aXLSSettings,
                                  TStringList& aDrawCommands) override;
    void RenderToXLS(TppDrawCommand* aDrawCommand) override;
};

using TppXLSRendererFactory = std::function<std::unique_ptr<TppXLSRenderer>()>;

// A renderer class: the class, the draw-command class it serves and how to
// make one.
struct TppXLSRendererClass {
    TClass RendererClass = nullptr;
    TClass DrawCommandClass = nullptr;
    TppXLSRendererFactory Create;
};

class TppXLSRendererManager : public TObject {
    VELMIRA_CLASS(TppXLSRendererManager, TObject)
public:
    TppXLSRendererManager() = default;
    ~TppXLSRendererManager() override;

    // Replaces any class serving the same draw-command class.
    static void RegisterRenderer(const TppXLSRendererClass& aRendererClass);
    static void UnregisterRenderer(TClass aRendererClass);
    static std::vector<TppXLSRendererClass> GetRendererClasses();
    // The class serving the command class exactly, else its parent's, up to
    // TppDrawCommand; none when nothing serves it.
    static std::optional<TppXLSRendererClass> GetRendererClass(TClass aDrawCommandClass);

    // One renderer object per class, made on first use; null without one.
    TppXLSRenderer* GetRendererForDrawCommand(const TppDrawCommand& aDrawCommand);

private:
    TppXLSRenderer* FindRenderer(TClass aDrawCommandClass);

    std::vector<std::unique_ptr<TppXLSRenderer>> FRenderers;
    // The renderer found for each command class met, as long as the
    // registry stays as it was then: a page asks for every command.
    std::vector<std::pair<TClass, TppXLSRenderer*>> FFound;
    uint64_t FFoundForRegistry = 0;
};

// Registers the text, rich-text, rich-text line, image, line, shape and
// generic renderers, in that order.
void RegisterXLSRenderers();
