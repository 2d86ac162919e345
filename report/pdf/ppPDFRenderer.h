#pragma once
// Each draw command becomes content operators through the renderer
// registered for its class or, failing that, for its nearest ancestor. The
// registry is program-wide and filled at start-up (a later registration for
// the same command class replaces the earlier one); each device keeps one
// renderer of each kind, made on first use. Commands no renderer serves are
// drawn as pictures by the generic renderer.

#include "platform/core/System.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppRendererManager.h"
#include "report/pdf/ppPDFCanvas.h"

#include <QString>

#include <memory>

class TStream;
class TppDrawCommand;
class TppPDFActionForm;
class TppPDFXref;

class TppPDFRenderer {
public:
    TppPDFRenderer();
    virtual ~TppPDFRenderer();
    TppPDFRenderer(const TppPDFRenderer&) = delete;
    TppPDFRenderer& operator=(const TppPDFRenderer&) = delete;

    virtual void SetDrawCommand(TppDrawCommand* aDrawCommand) { FDrawCommand = aDrawCommand; }
    virtual void RenderToPDF() = 0;

    TppDrawCommand* GetDrawCommand() const { return FDrawCommand; }
    // The renderer's own copy.
    TppPDFSettings* GetPDFSettings() const { return FPDFSettings.get(); }
    void SetPDFSettings(TppPDFSettings* aValue);
    TppPDFXref* GetPDFXRef() const { return FPDFXRef; }
    void SetPDFXRef(TppPDFXref* aValue);
    TStream* GetMemoryStream() const { return FMemoryStream; }
    void SetMemoryStream(TStream* aValue);
    double GetPageHeight() const { return FPageHeight; }
    // Pushed onto the canvas's height stack.
    void SetPageHeight(double aValue);
    TppPDFCanvas& GetPDFCanvas() const { return *FPDFCanvas; }
    // Before each command: the canvas cleared, the page's content, the
    // settings (copied), the document and the page height.
    void SetReferences(TStream* aMemoryStream, TppPDFSettings* aPDFSettings, TppPDFXref* aPDFXRef,
                       double aPageHeight);
    // The references of another renderer, for a renderer it works through;
    // its settings are copied again only after they changed.
    void TakeReferences(const TppPDFRenderer& aRenderer);

protected:
    // Writes one content line.
    void WriteLine(const QByteArray& aLine);
    // The link or form field of the command, when it has one, added to the
    // document.
    void AddAction();

private:
    void AddFormField(TppPDFActionForm& aField);

    TppDrawCommand* FDrawCommand = nullptr;
    std::unique_ptr<TppPDFSettings> FPDFSettings;
    // Counts the copies into FPDFSettings; with the renderer last taken from
    // and its count then, a renderer working for another copies its settings
    // once a job, not once a command.
    uint64_t FSettingsCopies = 0;
    const TppPDFRenderer* FTakenFrom = nullptr;
    uint64_t FTakenCopies = 0;
    TppPDFXref* FPDFXRef = nullptr;
    TStream* FMemoryStream = nullptr;
    double FPageHeight = 0;
    std::unique_ptr<TppPDFCanvas> FPDFCanvas;
};

class TppPDFRendererManager : public TppRendererManager<TppPDFRenderer> {};
using TppPDFRendererClass = TppPDFRendererManager::TRendererClass;

// Draws a command as a picture named "ppGeneric" and a number counted over
// the whole document.
class TppPDFRendererGeneric : public TppPDFRenderer {
public:
    static TClass DrawCommandClass();
    void RenderToPDF() override;

private:
    int32_t FGenericCount = 0;
};

// Registers the renderers of the PDF writer; safe to call again.
void ppRegisterPDFRenderers();
