#pragma once
// Each placed object becomes rich text through the renderer registered for
// its draw command's class or, failing that, its nearest ancestor's. The
// registry is program-wide (a later registration for the same command class
// replaces the earlier one); each document keeps one renderer of each kind.
// Texts are paragraph runs or text boxes; lines, shapes and pictures are
// page-anchored shapes of the word processors' drawing-object syntax; any
// other command is a picture.

#include "platform/core/System.h"
#include "platform/graphics/Canvas.h"
#include "report/foundation/ppRendererManager.h"
#include "report/foundation/ppTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class TStream;
class TppColorTable;
class TppDrawCommand;
class TppDrawText;
class TppFontTable;
class TppRTFObject;
class TppRTFSettings;

struct TppRTFShapeBox {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

class TppRTFRenderer {
public:
    TppRTFRenderer() = default;
    virtual ~TppRTFRenderer() = default;
    TppRTFRenderer(const TppRTFRenderer&) = delete;
    TppRTFRenderer& operator=(const TppRTFRenderer&) = delete;

    virtual void SetRTFObject(TppRTFObject* aValue) { FRTFObject = aValue; }
    virtual void SetDocStream(TStream* aValue) { FDocStream = aValue; }
    virtual void RenderToRTF() = 0;

    TppRTFObject* GetRTFObject() const { return FRTFObject; }
    TStream* GetDocStream() const { return FDocStream; }
    TppColorTable* GetColorTable() const { return FColorTable; }
    void SetColorTable(TppColorTable* aValue) { FColorTable = aValue; }
    TppFontTable* GetFontTable() const { return FFontTable; }
    void SetFontTable(TppFontTable* aValue) { FFontTable = aValue; }
    TppRTFSettings* GetRTFSettings() const { return FRTFSettings; }
    void SetRTFSettings(TppRTFSettings* aValue) { FRTFSettings = aValue; }
    int32_t GetID() const { return FID; }
    void SetID(int32_t aValue) { FID = aValue; }
    // Everything a renderer writes with, from another renderer.
    void TakeReferences(const TppRTFRenderer& aRenderer);

    // Single-byte text; WriteLine ends the line with CR LF.
    void Write(const QString& aText);
    void WriteLine(const QString& aText);
    void WriteBytes(const QByteArray& aBytes);

    // The escapes a text needs in rich text: "\", "{" and "}" escaped,
    // characters past ASCII as signed UTF-16 "\u" escapes (a lone surrogate
    // as U+FFFD), tabs as "\tab", a line feed as "\par " when asked, and
    // other control characters dropped.
    static QString EscapeText(const QString& aText, bool aLineFeedAsPar);
    // A link as text inside a field or a shape property: escaped, with its
    // double quotes as "%22" so that the quoted instruction stays closed.
    static QString EscapeHyperlink(const QString& aHyperlink);
    // The colour as its RGB value, system colours resolved.
    static int32_t RGBValue(TColor aColor);
    // "\fs" takes half points; a font without a size still gets one.
    static int32_t HalfPoints(const TFont& aFont);
    // The dashing number of a pen style.
    static int32_t Dashing(TPenStyle aStyle);

protected:
    // The twips of the command's box on the paper.
    TppRTFShapeBox CommandBox() const;
    // "{\shp{\*\shpinst..." up to the "behind the text" property.
    void WriteShapeOpening(const TppRTFShapeBox& aBox);
    void WriteProperty(const QString& aName, const QString& aValue);
    void WriteProperty(const QString& aName, int64_t aValue);
    bool Exports(TppExportComponentType aComponentType) const;

private:
    TppRTFObject* FRTFObject = nullptr;
    TStream* FDocStream = nullptr;
    TppColorTable* FColorTable = nullptr;
    TppFontTable* FFontTable = nullptr;
    TppRTFSettings* FRTFSettings = nullptr;
    int32_t FID = -1;
};

class TppRTFRendererManager : public TppRendererManager<TppRTFRenderer> {};
using TppRTFRendererClass = TppRTFRendererManager::TRendererClass;

class TppRTFRendererText : public TppRTFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToRTF() override;

    int32_t FontColorIndex = -1;
    int32_t ColorIndex = -1;
    int32_t FontIndex = -1;

private:
    TppDrawText& Text() const;
    bool TextBoxes() const;
    void RenderFlowText();
    void RenderTextBox();
    void TakeIndexes(TColor aColor, TFont* aFont);
    void WriteCharacterFormat(TFont* aFont);
    void WriteHyperlinkOpening();
    void WriteHyperlinkClosing();
    // The text cut to the object's width unless the text sizes itself, is
    // rotated or shows a wrapped line, then escaped.
    QString ShortenedAndEscaped(const QString& aText);
};

class TppRTFRendererLine : public TppRTFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToRTF() override;
};

class TppRTFRendererShape : public TppRTFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToRTF() override;
};

class TppRTFRendererImage : public TppRTFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToRTF() override;

    // Writes the picture whatever the export switches say.
    bool ForceRender = false;
};

class TppRTFRendererGeneric : public TppRTFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToRTF() override;
};

// Registers the renderers of the rich-text writer; safe to call again.
void ppRegisterRTFRenderers();
