#pragma once
// The generated page and the base of everything drawn on it.
//
// A page is a relative whose children are draw commands, plus its numbers,
// flags, paper (its own printer setup) and e-mail settings. A draw command is
// one positioned element: a rectangle in thousandths of a millimetre from the
// paper's top-left corner, a border, and a value with its data type and
// display format. Pages and draw commands travel through page caches and
// archives as component streams of their published properties; ppReadPage
// takes such a stream back only when it holds a page of registered draw
// commands and nothing else.

#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TMetafile;
class TStream;
class TppBorder;
class TppDevice;
class TppEmailSettings;
class TppOutlineNode;
class TppPage;
class TppPageDef;
class TppPrinterSetup;

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TppDrawCommand : public TppRelative {
    VELMIRA_CLASS(TppDrawCommand, TppRelative)

public:
    explicit TppDrawCommand(TComponent* aOwner);
    // Leaves its page while still whole, so the page's lists forget it.
    ~TppDrawCommand() override;

    // From another draw command: position, size, border, value and the
    // save numbers; the clip rectangle, RedrawPage and the page stay.
    void Assign(TPersistent* aSource) override;
    // "ComponentName" and "OnClick" of older streams are read and dropped;
    // a click handler never enters a stream.
    void DefineProperties(TFiler* aFiler) override;

    virtual Variant GetValue() const;
    void SetValue(const Variant& aValue) { FValue = aValue; }
    virtual void DoOnClick();
    // The command as a picture for outputs that place it so; none here.
    virtual std::unique_ptr<TMetafile> AsMetaFile();
    // Lets a command draw itself; false leaves the drawing to the device.
    virtual bool Draw(TppDevice* aDevice);
    // Whether the other command (of the same class) shows the same thing.
    virtual bool EqualTo(TppDrawCommand* aDrawCommand);
    // The value may change after the page was made (page-count texts).
    virtual bool IsUpdateable() const;
    // Recomputes such a value; true when it changed and must be redrawn.
    virtual bool Update();
    virtual bool HyperlinkPresent() const;

    // The parent when it is a page; setting it moves the command there.
    TppPage* GetPage() const;
    void SetPage(TppPage* aPage);
    // The report text file's sort key: the five save numbers right-aligned
    // in 13 + 4 x 10 characters.
    QString Order() const;

    TComponent* GetBand() const { return FBand; }
    void SetBand(TComponent* aValue) { FBand = aValue; }
    TppBorder* GetBorder() const { return FBorder.get(); }
    void SetBorder(TppBorder* aValue);
    bool GetClickable() const { return FClickable; }
    void SetClickable(bool aValue) { FClickable = aValue; }
    const TppRect& GetClipRect() const { return FClipRect; }
    void SetClipRect(const TppRect& aValue) { FClipRect = aValue; }
    TppDataType GetDataType() const { return FDataType; }
    void SetDataType(TppDataType aValue) { FDataType = aValue; }
    const QString& GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& aValue) { FDisplayFormat = aValue; }
    int32_t GetDrawLeft() const { return FDrawLeft; }
    void SetDrawLeft(int32_t aValue) { FDrawLeft = aValue; }
    int32_t GetDrawRight() const { return FDrawRight; }
    void SetDrawRight(int32_t aValue) { FDrawRight = aValue; }
    int32_t GetDrawTop() const { return FDrawTop; }
    void SetDrawTop(int32_t aValue) { FDrawTop = aValue; }
    int32_t GetDrawBottom() const { return FDrawBottom; }
    void SetDrawBottom(int32_t aValue) { FDrawBottom = aValue; }
    TppRect GetDrawRect() const { return {FDrawLeft, FDrawTop, FDrawRight, FDrawBottom}; }
    int32_t GetDrawWidth() const { return FDrawRight - FDrawLeft; }
    int32_t GetDrawHeight() const { return FDrawBottom - FDrawTop; }
    const QString& GetExpansionKey() const { return FExpansionKey; }
    void SetExpansionKey(const QString& aValue) { FExpansionKey = aValue; }
    int32_t GetLeft() const { return FLeft; }
    void SetLeft(int32_t aValue) { FLeft = aValue; }
    int32_t GetHeight() const { return FHeight; }
    void SetHeight(int32_t aValue) { FHeight = aValue; }
    int32_t GetTop() const { return FTop; }
    void SetTop(int32_t aValue) { FTop = aValue; }
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t aValue) { FWidth = aValue; }
    bool GetRedrawPage() const { return FRedrawPage; }
    void SetRedrawPage(bool aValue) { FRedrawPage = aValue; }
    bool GetBandSave() const { return FBandSave; }
    void SetBandSave(bool aValue) { FBandSave = aValue; }
    int32_t GetBandSaveNo() const { return FBandSaveNo; }
    void SetBandSaveNo(int32_t aValue) { FBandSaveNo = aValue; }
    TppBandType GetBandType() const { return FBandType; }
    void SetBandType(TppBandType aValue) { FBandType = aValue; }
    int64_t GetReportSaveNo() const { return FReportSaveNo; }
    void SetReportSaveNo(int64_t aValue) { FReportSaveNo = aValue; }
    int32_t GetRowSaveNo() const { return FRowSaveNo; }
    void SetRowSaveNo(int32_t aValue) { FRowSaveNo = aValue; }
    int32_t GetColumnSaveNo() const { return FColumnSaveNo; }
    void SetColumnSaveNo(int32_t aValue) { FColumnSaveNo = aValue; }
    TComponent* GetComponent() const { return FComponent; }
    void SetComponent(TComponent* aValue) { FComponent = aValue; }
    bool GetComponentSave() const { return FComponentSave; }
    void SetComponentSave(bool aValue) { FComponentSave = aValue; }
    int32_t GetComponentSaveNo() const { return FComponentSaveNo; }
    void SetComponentSaveNo(int32_t aValue) { FComponentSaveNo = aValue; }
    int32_t GetSaveLength() const { return FSaveLength; }
    void SetSaveLength(int32_t aValue) { FSaveLength = aValue; }

    // Only clickable commands are handed the click; never streamed.
    TNotifyEvent OnClick;

protected:
    // The stored value as it stands.
    const Variant& StoredValue() const { return FValue; }
    // The command is being written to a stream.
    bool Writing() const { return GetComponentState().Contains(csWriting); }

private:
    bool IsBorderStored() const;

    TComponent* FBand = nullptr;
    std::unique_ptr<TppBorder> FBorder;
    bool FClickable = false;
    TppRect FClipRect;
    TppDataType FDataType = dtString;
    QString FDisplayFormat;
    int32_t FDrawLeft = 0;
    int32_t FDrawRight = 0;
    int32_t FDrawTop = 0;
    int32_t FDrawBottom = 0;
    QString FExpansionKey;
    int32_t FLeft = 0;
    int32_t FHeight = 0;
    bool FRedrawPage = false;
    int32_t FTop = 0;
    Variant FValue;
    int32_t FWidth = 0;
    bool FBandSave = false;
    int32_t FBandSaveNo = 0;
    TppBandType FBandType = btNotKnown;
    int64_t FReportSaveNo = 0;
    int32_t FRowSaveNo = 0;
    int32_t FColumnSaveNo = 0;
    TComponent* FComponent = nullptr;
    bool FComponentSave = false;
    int32_t FComponentSaveNo = 0;
    int32_t FSaveLength = 0;
};

using TppDrawCommandClass = TClass;

// The command that carries a page's outline entries; devices never draw it
// and a page holds at most one.
class TppOutlineDrawCommand : public TppDrawCommand {
    VELMIRA_CLASS(TppOutlineDrawCommand, TppDrawCommand)

public:
    explicit TppOutlineDrawCommand(TComponent* aOwner);

    // A page that holds an outline command already refuses a second one.
    void SetParent(TppRelative* aValue) override;
    // Completed, and a copy of the source's shown outline.
    void Assign(TPersistent* aSource) override;
    bool EqualTo(TppDrawCommand* aDrawCommand) override;

    bool GetCompleted() const { return FCompleted; }
    void SetCompleted(bool aValue) { FCompleted = aValue; }
    // The outline's root is the command's child node, so it streams (and
    // is freed) with the command: a node read under the command is its root.
    TppOutlineNode* GetRootNode() const;
    // Takes the node, freeing the root it replaces.
    void SetRootNode(std::unique_ptr<TppOutlineNode> aValue);
    // The tree read under the command is its own, as a copied one is.
    bool FreesReadChildren() const override;

private:
    bool FCompleted = false;
};

class TppPage : public TppRelative {
    VELMIRA_CLASS(TppPage, TppRelative)

public:
    explicit TppPage(TComponent* aOwner);
    ~TppPage() override;

    // Lists the command. A command of another page is only borrowed: listed
    // here too, while it stays that page's. A second outline command raises
    // EOutlineError and leaves the page as it was.
    void AddDrawCommand(TppDrawCommand* aDrawCommand);
    // EOutlineError when the command is a second outline command here.
    void CheckOutline(TppDrawCommand* aDrawCommand) const;
    // Unlists the command (a borrowed one from the child list too).
    void RemoveDrawCommand(TppDrawCommand* aDrawCommand);
    void AddChild(TppRelative* aChild) override;
    int32_t RemoveChild(TppRelative* aChild) override;
    // Frees the page's own commands, the last first; borrowed ones are
    // only unlisted, their page frees them.
    void FreeDrawCommands();

    int32_t GetDrawCommandCount() const { return GetChildCount(); }
    // EListError for an index outside the list.
    TppDrawCommand* GetDrawCommandForIndex(int32_t aIndex) const;
    int32_t IndexOfDrawCommand(TppDrawCommand* aDrawCommand) const;
    int32_t GetClickableCount() const;
    // None when the page has no clickables.
    TppDrawCommand* GetClickable(int32_t aIndex) const;
    bool HasClickables() const { return FClickables != nullptr; }
    bool HasUpdateables() const { return FUpdateables != nullptr; }
    // The first command of the class or a subclass, or none.
    TppDrawCommand* GetDrawCommandForClass(TClass aClass) const;
    // Keys compared with blanks trimmed at both ends, case-sensitively.
    TppDrawCommand* GetDrawCommandForExpansionKey(const QString& aKey) const;
    TppDrawCommand* GetOutlineDrawCommand() const;

    // Updates every updateable command and has the device (when given)
    // redraw those whose value changed.
    void Update(TppDevice* aDevice);
    // Frees the commands and resets the numbers and flags of a generation;
    // FirstPage, Color, CopyNo, PassSetting, PrintDateTime, the printer
    // setup and the e-mail settings stay.
    void Clear();
    // From another page: its fields, settings and a copy of each command of
    // the command's own class; CopyNo stays.
    void Assign(TPersistent* aSource) override;
    void Loaded() override;
    // Pairwise by index; aMessage names the first difference
    // ("Error: TppDrawText(3)"). Page fields are not compared.
    bool EqualTo(TppPage* aPage);
    bool EqualTo(TppPage* aPage, QString& aMessage);

    // "Página 3 de 12" with the language's words.
    QString GetDescription() const { return GetPageSetDescription(); }
    QString GetPageSetDescription() const;
    QString GetPageNoDescription() const;
    // The paper width (height) in the unit, scaled by the percentage.
    int32_t GetScaledWidth(int32_t aScalePercentage, TppUnitType aUnits) const;
    int32_t GetScaledHeight(int32_t aScalePercentage, TppUnitType aUnits) const;

    int32_t GetAbsolutePageNo() const { return FAbsolutePageNo; }
    void SetAbsolutePageNo(int32_t aValue) { FAbsolutePageNo = aValue; }
    int32_t GetAbsolutePageCount() const { return FAbsolutePageCount; }
    void SetAbsolutePageCount(int32_t aValue) { FAbsolutePageCount = aValue; }
    bool GetCalculation() const { return FCalculation; }
    void SetCalculation(bool aValue) { FCalculation = aValue; }
    int32_t GetColor() const { return FColor; }
    void SetColor(int32_t aValue) { FColor = aValue; }
    int32_t GetControlGroupBreakNo() const { return FControlGroupBreakNo; }
    void SetControlGroupBreakNo(int32_t aValue) { FControlGroupBreakNo = aValue; }
    int32_t GetCopyNo() const { return FCopyNo; }
    void SetCopyNo(int32_t aValue) { FCopyNo = aValue; }
    const QString& GetDocumentName() const { return FDocumentName; }
    void SetDocumentName(const QString& aValue) { FDocumentName = aValue; }
    bool GetEmailFile() const { return FEmailFile; }
    void SetEmailFile(bool aValue) { FEmailFile = aValue; }
    TppEmailSettings* GetEmailSettings() const { return FEmailSettings.get(); }
    void SetEmailSettings(TppEmailSettings* aValue);
    const QString& GetFileSuffix() const { return FFileSuffix; }
    void SetFileSuffix(const QString& aValue) { FFileSuffix = aValue; }
    const QString& GetFirstFileSuffix() const { return FFirstFileSuffix; }
    void SetFirstFileSuffix(const QString& aValue) { FFirstFileSuffix = aValue; }
    bool GetFinal() const { return FFinal; }
    void SetFinal(bool aValue) { FFinal = aValue; }
    bool GetFirstPage() const { return FFirstPage; }
    void SetFirstPage(bool aValue) { FFirstPage = aValue; }
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int32_t aValue) { FLanguageIndex = aValue; }
    bool GetLastPage() const { return FLastPage; }
    void SetLastPage(bool aValue) { FLastPage = aValue; }
    bool GetNewJob() const { return FNewJob; }
    void SetNewJob(bool aValue) { FNewJob = aValue; }
    int32_t GetPageNo() const { return FPageNo; }
    void SetPageNo(int32_t aValue) { FPageNo = aValue; }
    int32_t GetPageCount() const { return FPageCount; }
    void SetPageCount(int32_t aValue) { FPageCount = aValue; }
    TppPassSettingType GetPassSetting() const { return FPassSetting; }
    void SetPassSetting(TppPassSettingType aValue) { FPassSetting = aValue; }
    TDateTime GetPrintDateTime() const { return FPrintDateTime; }
    void SetPrintDateTime(TDateTime aValue) { FPrintDateTime = aValue; }
    TppPrinterSetup* GetPrinterSetup() const { return FPrinterSetup.get(); }
    // Copies the setup; none is ignored.
    void SetPrinterSetup(TppPrinterSetup* aValue);
    TppPageDef* GetPageDef() const;
    TComponent* GetProducer() const { return FProducer; }
    void SetProducer(TComponent* aValue) { FProducer = aValue; }

    // A borrowed command that is freed leaves this page's lists.
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

private:
    using TCommandList = std::unique_ptr<std::vector<TppDrawCommand*>>;
    static void ListIn(TCommandList& aList, TppDrawCommand* aDrawCommand);
    static void ListOut(TCommandList& aList, const TppRelative* aDrawCommand);
    bool IsBorrowed(TppDrawCommand* aDrawCommand) const { return aDrawCommand->GetPage() != this; }
    bool IsEmailSettingsStored() const;

    int32_t FAbsolutePageNo = 0;
    int32_t FAbsolutePageCount = 0;
    bool FCalculation = false;
    TCommandList FClickables;
    int32_t FColor = 0xFFFFFF;
    int32_t FControlGroupBreakNo = 0;
    int32_t FCopyNo = 0;
    QString FDocumentName;
    bool FEmailFile = false;
    std::unique_ptr<TppEmailSettings> FEmailSettings;
    QString FFileSuffix;
    QString FFirstFileSuffix;
    bool FFinal = false;
    bool FFirstPage = false;
    int32_t FLanguageIndex = 0;
    bool FLastPage = false;
    bool FNewJob = false;
    int32_t FPageNo = 0;
    int32_t FPageCount = 0;
    TppPassSettingType FPassSetting = psOnePass;
    TDateTime FPrintDateTime = 0;
    std::unique_ptr<TppPrinterSetup> FPrinterSetup;
    TCommandList FUpdateables;
    TComponent* FProducer = nullptr;
};

// Lists of draw commands; the owned one frees its commands with it.
class TppDrawCommandCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppDrawCommandCollection, TppCollectionBase)

public:
    TppDrawCommandCollection() = default;

    int32_t Add(TppDrawCommand* aDrawCommand) { return FInnerList.Add(aDrawCommand); }
    TppDrawCommand* GetItems(int32_t aIndex) const;
    int32_t Remove(TppDrawCommand* aDrawCommand) { return FInnerList.Remove(aDrawCommand); }
};

class TppDrawCommandOwnedCollection : public TppDrawCommandCollection {
    VELMIRA_CLASS(TppDrawCommandOwnedCollection, TppDrawCommandCollection)

public:
    TppDrawCommandOwnedCollection() { FInnerList.SetOwnsObjects(true); }
};

// ---------------------------------------------------------------------------
// Pages in streams

// While true on this thread, clickable commands also stream their click
// handler ("OnClick"): a key into this process's table of handlers, so only
// this process reads it back (the preview's page files, which keep the
// pages' clicks working). It is per thread: another thread's archives and
// exports never carry such keys.
extern thread_local bool ppStreamClickEvents;

// Writes the page with its commands as a component stream.
void ppWritePage(TStream& aStream, TppPage* aPage);
// While one lives, pages read on its thread come with their outline command
// but without its tree: for readers of a page's text (the preview's search),
// which need not build the outline every page of a long report carries.
class TppPageOutlineLeftOut {
public:
    TppPageOutlineLeftOut();
    ~TppPageOutlineLeftOut();
    TppPageOutlineLeftOut(const TppPageOutlineLeftOut&) = delete;
    TppPageOutlineLeftOut& operator=(const TppPageOutlineLeftOut&) = delete;

    static bool Active();

private:
    bool FOuter;
};
// Reads a page written by ppWritePage. The stream must hold a page whose
// children are all registered draw commands (without children of their
// own, but for the outline command's tree of outline nodes); anything else, a truncated stream or a bad value raises EReadError
// (or the streaming's own error) and leaves nothing behind.
std::unique_ptr<TppPage> ppReadPage(TStream& aStream);

// ---------------------------------------------------------------------------
// Scripting adapters

class TraTppDrawCommandRTTI : public TraTppRelativeRTTI {
    VELMIRA_CLASS(TraTppDrawCommandRTTI, TraTppRelativeRTTI)

public:
    TraTppDrawCommandRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

class TraTppPageRTTI : public TraTComponentRTTI {
    VELMIRA_CLASS(TraTppPageRTTI, TraTComponentRTTI)

public:
    TraTppPageRTTI() = default;

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                    TraParamList* aParams) const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const override;
};

// Registers the page, the outline command and the adapters for streaming
// and scripts; safe to call again.
void ppRegisterPageClasses();
