#pragma once
// The rich-text draw command: the whole document as RTF with the character
// range that falls on the page, drawn as an enhanced metafile. Its metafile
// is measured on the printer (the shared one only on the main thread; on any
// other thread its own, at the page's printer settings), so the page shows
// what will print.

#include "platform/graphics/Metafile.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"

#include <cstdint>
#include <memory>

class TCanvas;

// One line of a rich text: its text pieces in order; the line's Left, Top,
// Width and Height give its box.
class TppDrawRichTextLine : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawRichTextLine, TppDrawCommand)

public:
    explicit TppDrawRichTextLine(TComponent* aOwner);
    ~TppDrawRichTextLine() override;

    TppDrawTextCollection* GetItems() const { return FItems.get(); }

private:
    std::unique_ptr<TppDrawTextOwnedCollection> FItems;
};

// The lines of a rich text; owns them.
class TppDrawRichTextLines : public TppCollectionBase {
    VELMIRA_CLASS(TppDrawRichTextLines, TppCollectionBase)

public:
    TppDrawRichTextLines() { FInnerList.SetOwnsObjects(true); }

    // A new line at the end.
    TppDrawRichTextLine* Add();
    int32_t Add(TppDrawRichTextLine* aLine) { return FInnerList.Add(aLine); }
    TppDrawRichTextLine* GetItems(int32_t aIndex) const;
};

class TppDrawRichText : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawRichText, TppDrawCommand)

public:
    explicit TppDrawRichText(TComponent* aOwner);
    ~TppDrawRichText() override;

    void Assign(TPersistent* aSource) override;
    // "RTFStream": a 32-bit little-endian count and the bytes; reading
    // appends them to the RTF data.
    void DefineProperties(TFiler* aFiler) override;
    std::unique_ptr<TMetafile> AsMetaFile() override;
    bool EqualTo(TppDrawCommand* aDrawCommand) override;

    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue) { FColor = aValue; }
    int32_t GetEndCharPos() const { return FEndCharPos; }
    void SetEndCharPos(int32_t aValue) { FEndCharPos = aValue; }
    bool GetExportRTFAsBitmap() const { return FExportRTFAsBitmap; }
    void SetExportRTFAsBitmap(bool aValue) { FExportRTFAsBitmap = aValue; }
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* aValue) { FFont->Assign(aValue); }
    int32_t GetLeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int32_t aValue) { FLeftMargin = aValue; }
    bool GetRemoveEmptyLines() const { return FRemoveEmptyLines; }
    void SetRemoveEmptyLines(bool aValue) { FRemoveEmptyLines = aValue; }
    TMemoryStream* GetRichTextStream() const { return FRichTextStream.get(); }
    int32_t GetStartCharPos() const { return FStartCharPos; }
    void SetStartCharPos(int32_t aValue) { FStartCharPos = aValue; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool aValue) { FTransparent = aValue; }

    // The RTF data as bytes.
    QByteArray RichTextData() const;

    // The text of the metafile in lines of pieces, and its other drawing
    // (shapes), placed on the page; both made on first use.
    TppDrawRichTextLines* GetLines();
    TppDrawCommandCollection* GetGraphics();
    // A plain text with the same lines, wrapped, in the command's font;
    // the caller frees it (or aOwner does).
    TppDrawText* CreateCompatibleDrawText(TComponent* aOwner);

private:
    std::vector<std::unique_ptr<TppDrawCommand>> ConvertedMetaFile();
    void MoveToPage(TppDrawCommand& aCommand) const;
    static void JoinPieces(TppDrawRichTextLine& aLine);

    void ReadRTFStream(TStream& aStream);
    void WriteRTFStream(TStream& aStream);

    TColor FColor = clNone;
    int32_t FEndCharPos = -1;
    std::unique_ptr<TFont> FFont;
    int32_t FLeftMargin = 794;
    std::unique_ptr<TMemoryStream> FRichTextStream;
    int32_t FStartCharPos = -1;
    bool FTransparent = false;
    bool FRemoveEmptyLines = false;
    bool FExportRTFAsBitmap = false;
    std::unique_ptr<TppDrawRichTextLines> FLines;
    std::unique_ptr<TppDrawCommandOwnedCollection> FGraphics;
};

// Drops the empty opaque text records a rich edit paints as background, so
// the page shows through rich text; the metafile is replaced by the result.
class TppRichTextMetaFileValidator {
public:
    static void Execute(TMetafile& aMetaFile, TCanvas& aDC);
};

// Registers the command; safe to call again.
void ppRegisterDrawRichTextClasses();
