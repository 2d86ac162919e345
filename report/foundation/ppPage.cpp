/*
 * Holds a finished report page as a set of draw commands, and reads, writes, copies and compares
 * such pages. A command joins through SetPage, which leads to the page's AddChild and on to
 * AddDrawCommand; there it is also entered in the lists of clickable and updateable commands.
 * Leaving runs the same way back, and a page frees its own commands but only lets go of borrowed
 * ones. ppReadPage walks the whole stream and checks its classes before it builds a page from it.
 * Scripting adapters offer part of both classes to scripts, and ppRegisterPageClasses must run
 * before streams can be read.
 */
#include "report/foundation/ppPage.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppOutlineNode.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// TppDrawCommand

VELMIRA_CLASS_INFO(TppDrawCommand, table)
{
    using C = TppDrawCommand;
    table.Property("BandType", &C::GetBandType, &C::SetBandType).Default(btNotKnown);
    // A border is written only while it is visible, see IsBorderStored.
    table.Property("Border", &C::GetBorder, &C::SetBorder).Stored(&C::IsBorderStored);
    table.Property("Clickable", &C::GetClickable, &C::SetClickable).Default(false);
    table.Property("DataType", &C::GetDataType, &C::SetDataType).Default(dtString);
    table.Property("DisplayFormat", &C::GetDisplayFormat, &C::SetDisplayFormat);
    table.Property("ExpansionKey", &C::GetExpansionKey, &C::SetExpansionKey);
    table.Property("Left", &C::GetLeft, &C::SetLeft);
    table.Property("Height", &C::GetHeight, &C::SetHeight);
    table.Property("Top", &C::GetTop, &C::SetTop);
    table.Property("Value", &C::GetValue, &C::SetValue);
    table.Property("Width", &C::GetWidth, &C::SetWidth);
}

TppDrawCommand::TppDrawCommand(TComponent* aOwner)
    : TppRelative(aOwner), FBorder(std::make_unique<TppBorder>(this))
{
}

TppDrawCommand::~TppDrawCommand()
{
    // Marks the command as being destroyed before it leaves the page. RemoveDrawCommand tests that
    // mark and then skips RemoveComponent.
    Destroying();
    // The command leaves its page here and not in a base destructor, because TppPage::RemoveChild
    // casts it to TppDrawCommand to clean its lists, and that cast gives null once this class's
    // part is gone.
    SetPage(nullptr);
}

void TppDrawCommand::SetBorder(TppBorder* aValue)
{
    FBorder->Assign(aValue);
}

bool TppDrawCommand::IsBorderStored() const
{
    return FBorder->GetVisible();
}

// Copies the contents but not the place: the page is left alone. TppPage::Assign relies on this
// and calls SetPage afterwards, when the copied Clickable is already there for the page to sort
// by.
void TppDrawCommand::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppDrawCommand*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FBand = source->FBand;
    FClickable = source->FClickable;
    FDataType = source->FDataType;
    FDrawLeft = source->FDrawLeft;
    FDrawRight = source->FDrawRight;
    FDrawTop = source->FDrawTop;
    FDrawBottom = source->FDrawBottom;
    FExpansionKey = source->FExpansionKey;
    FHeight = source->FHeight;
    FLeft = source->FLeft;
    OnClick = source->OnClick;
    SetTag(source->GetTag());
    FTop = source->FTop;
    FWidth = source->FWidth;
    // Copies into the command's own border, which was made for this command and stays with it.
    FBorder->Assign(source->FBorder.get());
    FDisplayFormat = source->FDisplayFormat;
    FValue = source->FValue;
    FBandType = source->FBandType;
    FBandSave = source->FBandSave;
    FBandSaveNo = source->FBandSaveNo;
    FReportSaveNo = source->FReportSaveNo;
    FComponent = source->FComponent;
    FComponentSave = source->FComponentSave;
    FComponentSaveNo = source->FComponentSaveNo;
    FSaveLength = source->FSaveLength;
    FRowSaveNo = source->FRowSaveNo;
    FColumnSaveNo = source->FColumnSaveNo;
}

// Switches the streaming of click handlers on for the current thread only; pages written or read
// on other threads are not affected.
thread_local bool ppStreamClickEvents = false;

namespace {

// The click handlers streamed by this process, by key.
class TClickHandlers {
public:
    // Keys count up from 1, so 0 is never given out and can stand for no handler.
    uint64_t Add(const TNotifyEvent& aHandler)
    {
        std::lock_guard<std::mutex> guard(FLock);
        FHandlers.emplace(++FLastKey, aHandler);
        return FLastKey;
    }

    TNotifyEvent Find(uint64_t aKey)
    {
        // Commands can be written on one thread and read on another, so each access to the map
        // holds the lock.
        std::lock_guard<std::mutex> guard(FLock);
        const auto it = FHandlers.find(aKey);
        // Returns a copy, which stays usable after the lock is released. The entry remains in the
        // map, so the same bytes can be read more than once; an unknown key gives an empty
        // handler.
        return it != FHandlers.end() ? it->second : TNotifyEvent();
    }

private:
    std::mutex FLock;
    std::map<uint64_t, TNotifyEvent> FHandlers;
    uint64_t FLastKey = 0;
};

TClickHandlers& ClickHandlers()
{
    // Built on first use, which also spares callers any worry about the order in which statics are
    // initialised.
    static TClickHandlers handlers;
    return handlers;
}

} // namespace

void TppDrawCommand::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // The string is read and thrown away so that the reader moves on to the next property. There
    // is no writer, so the name is not put into new streams.
    aFiler->DefineProperty(
        QStringLiteral("ComponentName"), [](TReader* aReader) { aReader->ReadString(); }, nullptr, false);
    // Older caches kept the handler's raw address here; an address from
    // another run means nothing, so the bytes are dropped unless this thread
    // reads its own process's keys.
    aFiler->DefineBinaryProperty(
        QStringLiteral("OnClick"),
        [this](TStream& aStream) {
            // Only the preview's threaded page cache streams these bytes, and
            // it reads them into commands it has just made, which have no
            // handler yet: no handler here is ever overwritten by them.
            uint64_t key = 0;
            // Fewer than 8 bytes leave OnClick as it is.
            if (ppStreamClickEvents && aStream.Read(&key, 8) == 8)
                OnClick = ClickHandlers().Find(key);
        },
        [this](TStream& aStream) {
            // The key goes out in the machine's own byte order, which is enough because only the
            // same process can make use of it. The condition below keeps commands without a
            // handler, or not clickable, from taking up a key.
            const uint64_t key = ClickHandlers().Add(OnClick);
            aStream.WriteBuffer(&key, 8);
        },
        ppStreamClickEvents && FClickable && OnClick != nullptr);
}

Variant TppDrawCommand::GetValue() const
{
    return FValue;
}

void TppDrawCommand::DoOnClick()
{
    if (OnClick)
        OnClick(this);
}

// The base command has no picture of its own, so callers must be ready for null.
std::unique_ptr<TMetafile> TppDrawCommand::AsMetaFile()
{
    return nullptr;
}

// False tells that nothing was drawn; commands with visible content override this.
bool TppDrawCommand::Draw(TppDevice*)
{
    return false;
}

bool TppDrawCommand::EqualTo(TppDrawCommand* aDrawCommand)
{
    // Equality covers position, size, format, data type, value, saved length and band type.
    // Border, tag, click handler and the save numbers used by Order are not compared.
    if (!aDrawCommand)
        return false;
    // The variant types must match first, so the integer 5 and the string "5" differ. Two empty
    // values count as equal without being compared.
    const bool valuesEqual = VarType(FValue) == VarType(aDrawCommand->FValue) &&
                             (VarIsEmpty(FValue) || VarCompareValue(FValue, aDrawCommand->FValue) == vrEqual);
    return FLeft == aDrawCommand->FLeft && FHeight == aDrawCommand->FHeight && FTop == aDrawCommand->FTop &&
           FWidth == aDrawCommand->FWidth && FDisplayFormat == aDrawCommand->FDisplayFormat &&
           FDataType == aDrawCommand->FDataType && valuesEqual && FSaveLength == aDrawCommand->FSaveLength &&
           FBandType == aDrawCommand->FBandType;
}

// False keeps the command out of the page's list of updateables, so TppPage::Update does not visit
// it.
bool TppDrawCommand::IsUpdateable() const
{
    return false;
}

bool TppDrawCommand::Update()
{
    return false;
}

bool TppDrawCommand::HyperlinkPresent() const
{
    return false;
}

TppPage* TppDrawCommand::GetPage() const
{
    // Null when the command has no parent or its parent is not a page.
    return dynamic_cast<TppPage*>(GetParent());
}

void TppDrawCommand::SetPage(TppPage* aPage)
{
    SetParent(aPage);
}

// Built in one buffer: every command of an exported page asks for its key.
QString TppDrawCommand::Order() const
{
    // Large enough for the worst case: a 64-bit number takes at most 20 characters with its sign,
    // so five fields need at most 100.
    char key[128];
    char* end = key;
    // Writes the number right-aligned, filled up with blanks on the left. A blank sorts before any
    // digit, so comparing the texts orders 7 before 12, which unpadded text would not. A number
    // wider than its field is written in full, not cut.
    const auto field = [&end](int64_t aValue, int aWidth) {
        char digits[24];
        const auto count = std::to_chars(digits, digits + sizeof digits, aValue).ptr - digits;
        for (auto blanks = aWidth - count; blanks > 0; --blanks)
            *end++ = ' ';
        end = std::copy_n(digits, count, end);
    };
    // The fields run from the coarsest to the finest: report, band, row, column, component.
    // Ordinary numbers give 13 + 4 * 10 = 53 characters.
    field(FReportSaveNo, 13);
    field(FBandSaveNo, 10);
    field(FRowSaveNo, 10);
    field(FColumnSaveNo, 10);
    field(FComponentSaveNo, 10);
    return QString::fromLatin1(key, end - key);
}

// ---------------------------------------------------------------------------
// TppOutlineDrawCommand

VELMIRA_CLASS_INFO(TppOutlineDrawCommand, table)
{
    table.Property("Completed", &TppOutlineDrawCommand::GetCompleted, &TppOutlineDrawCommand::SetCompleted)
        .Default(false);
}

TppOutlineDrawCommand::TppOutlineDrawCommand(TComponent* aOwner) : TppDrawCommand(aOwner) {}

// CheckOutline throws if the page already has another outline command. Setting the same parent
// again, or a parent that is not a page, skips the check.
void TppOutlineDrawCommand::SetParent(TppRelative* aValue)
{
    // Refused before the command leaves its old place.
    if (auto* page = dynamic_cast<TppPage*>(aValue); page && aValue != GetParent())
        page->CheckOutline(this);
    inherited::SetParent(aValue);
}

// The root is not kept in a field: it is the first child that is an outline node. Null means the
// command has no tree.
TppOutlineNode* TppOutlineDrawCommand::GetRootNode() const
{
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (auto* node = dynamic_cast<TppOutlineNode*>(GetChildForIndex(i)))
            return node;
    return nullptr;
}

void TppOutlineDrawCommand::SetRootNode(std::unique_ptr<TppOutlineNode> aValue)
{
    // The old root goes first, so the command has at most one. Deleting null does nothing, and
    // passing null simply leaves the command without a tree.
    delete GetRootNode();
    if (aValue)
        aValue.release()->SetParent(this);
}

bool TppOutlineDrawCommand::FreesReadChildren() const
{
    return true;
}

void TppOutlineDrawCommand::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    if (auto* source = dynamic_cast<TppOutlineDrawCommand*>(aSource)) {
        FCompleted = source->FCompleted;
        // The tree is cloned, so source and copy each have their own nodes and can be freed in any
        // order.
        SetRootNode(TppOutlineNode::CloneActiveRootNode(source->GetRootNode()));
    }
}

bool TppOutlineDrawCommand::EqualTo(TppDrawCommand* aDrawCommand)
{
    auto* other = dynamic_cast<TppOutlineDrawCommand*>(aDrawCommand);
    // Null and commands of another kind fail the cast and count as different.
    if (!other || !inherited::EqualTo(aDrawCommand) || other->FCompleted != FCompleted)
        return false;
    TppOutlineNode* root = GetRootNode();
    TppOutlineNode* otherRoot = other->GetRootNode();
    // With no tree here, the two are equal only if the other has none either.
    return root ? root->EqualTo(otherRoot) : !otherRoot;
}

// ---------------------------------------------------------------------------
// TppPage

VELMIRA_CLASS_INFO(TppPage, table)
{
    using P = TppPage;
    table.Property("AbsolutePageNo", &P::GetAbsolutePageNo, &P::SetAbsolutePageNo).Default(0);
    table.Property("AbsolutePageCount", &P::GetAbsolutePageCount, &P::SetAbsolutePageCount).Default(0);
    table.Property("Calculation", &P::GetCalculation, &P::SetCalculation).Default(false);
    table.Property("Color", &P::GetColor, &P::SetColor).TypeName("TColor");
    table.Property("ControlGroupBreakNo", &P::GetControlGroupBreakNo, &P::SetControlGroupBreakNo).Default(0);
    table.Property("DocumentName", &P::GetDocumentName, &P::SetDocumentName);
    table.Property("EmailSettings", &P::GetEmailSettings, &P::SetEmailSettings).Stored(&P::IsEmailSettingsStored);
    table.Property("EmailFile", &P::GetEmailFile, &P::SetEmailFile).Default(false);
    table.Property("FirstPage", &P::GetFirstPage, &P::SetFirstPage).Default(false);
    table.Property("FileSuffix", &P::GetFileSuffix, &P::SetFileSuffix);
    table.Property("FirstFileSuffix", &P::GetFirstFileSuffix, &P::SetFirstFileSuffix);
    table.Property("Final", &P::GetFinal, &P::SetFinal).Default(false);
    table.Property("LanguageIndex", &P::GetLanguageIndex, &P::SetLanguageIndex).Default(0);
    table.Property("LastPage", &P::GetLastPage, &P::SetLastPage).Default(false);
    // Has no setter because the definition belongs to PrinterSetup; it changes along with that.
    table.Property("PageDef", &P::GetPageDef);
    table.Property("PageNo", &P::GetPageNo, &P::SetPageNo).Default(0);
    table.Property("PageCount", &P::GetPageCount, &P::SetPageCount).Default(0);
    table.Property("PassSetting", &P::GetPassSetting, &P::SetPassSetting).Default(psOnePass);
    table.Property("PrintDateTime", &P::GetPrintDateTime, &P::SetPrintDateTime).Default(0);
    table.Property("PrinterSetup", &P::GetPrinterSetup, &P::SetPrinterSetup);
}

TppPage::TppPage(TComponent* aOwner)
    : TppRelative(aOwner), FEmailSettings(std::make_unique<TppEmailSettings>()),
      FPrinterSetup(std::make_unique<TppPrinterSetup>(this))
{
}

TppPage::~TppPage()
{
    // The state is set first so that commands leaving below skip RemoveComponent. They must go
    // here, while the page's lists and its RemoveChild override still exist.
    Destroying();
    FreeDrawCommands();
}

// The list is made for its first entry, so null means there is none. Duplicates are not looked
// for; whoever adds a command again must call ListOut first, as Loaded does.
void TppPage::ListIn(TCommandList& aList, TppDrawCommand* aDrawCommand)
{
    if (!aList)
        aList = std::make_unique<std::vector<TppDrawCommand*>>();
    aList->push_back(aDrawCommand);
}

// Compares addresses and does not look into the command, so it can be called for one that is
// already being destroyed. The list is dropped with its last entry, which keeps null and empty the
// same thing.
void TppPage::ListOut(TCommandList& aList, const TppRelative* aDrawCommand)
{
    if (!aList)
        return;
    const auto found = std::find_if(aList->begin(), aList->end(),
                                    [aDrawCommand](const TppRelative* aItem) { return aItem == aDrawCommand; });
    if (found != aList->end())
        aList->erase(found);
    if (aList->empty())
        aList.reset();
}

// Reached from AddChild for the page's own commands, and called directly for a command that is
// lent by another page.
void TppPage::AddDrawCommand(TppDrawCommand* aDrawCommand)
{
    if (!aDrawCommand)
        return;
    CheckOutline(aDrawCommand);
    const bool borrowed = IsBorrowed(aDrawCommand);
    if (borrowed) {
        // The base version is called on purpose: this class's AddChild calls AddDrawCommand again
        // and the two would recurse without end.
        inherited::AddChild(aDrawCommand);
        // Told when the lending page frees it, so no stale entry remains here.
        AddNotify(aDrawCommand);
    }
    if (aDrawCommand->IsUpdateable())
        ListIn(FUpdateables, aDrawCommand);
    if (aDrawCommand->GetClickable())
        ListIn(FClickables, aDrawCommand);
    // A command the page takes as its own is released from any other owner, so that the old owner
    // does not free it while the page still holds it. A borrowed command stays with its owner.
    TComponent* owner = aDrawCommand->GetOwner();
    if (!borrowed && owner && owner != this)
        owner->RemoveComponent(aDrawCommand);
}

void TppPage::CheckOutline(TppDrawCommand* aDrawCommand) const
{
    if (!aDrawCommand->InheritsFrom(TppOutlineDrawCommand::ClassInfo()))
        return;
    // The command itself may already be the page's outline: AddDrawCommand checks again after
    // AddChild has put it in, and that second check must pass.
    const TppDrawCommand* outline = GetOutlineDrawCommand();
    if (outline && outline != aDrawCommand)
        throw EOutlineError(
            QStringLiteral("TppPage.AddDrawCommand: Cannot add more than one draw outline command per page."));
}

// Does not free the command. Only a borrowed one is unlinked from the child list here; RemoveChild
// has already unlinked the command when it calls this.
void TppPage::RemoveDrawCommand(TppDrawCommand* aDrawCommand)
{
    if (!aDrawCommand)
        return;
    if (IsBorrowed(aDrawCommand)) {
        inherited::RemoveChild(aDrawCommand);
        RemoveNotify(aDrawCommand);
    }
    ListOut(FClickables, aDrawCommand);
    ListOut(FUpdateables, aDrawCommand);
    // When the page or the command is being destroyed, the component base class ends the ownership
    // itself, so RemoveComponent is left out.
    const bool destroying = GetComponentState().Contains(csDestroying) ||
                            aDrawCommand->GetComponentState().Contains(csDestroying);
    if (aDrawCommand->GetOwner() == this && !destroying)
        RemoveComponent(aDrawCommand);
}

void TppPage::AddChild(TppRelative* aChild)
{
    auto* drawCommand = dynamic_cast<TppDrawCommand*>(aChild);
    // Checked before the base class adds the child, so a refused outline command leaves the page
    // as it was.
    if (drawCommand)
        CheckOutline(drawCommand);
    inherited::AddChild(aChild);
    if (drawCommand)
        AddDrawCommand(drawCommand);
}

int32_t TppPage::RemoveChild(TppRelative* aChild)
{
    // The index is the one the child had before it was taken out. The cast below still works for a
    // command in its destructor, because it leaves the page from there.
    const int32_t index = inherited::RemoveChild(aChild);
    if (auto* drawCommand = dynamic_cast<TppDrawCommand*>(aChild))
        RemoveDrawCommand(drawCommand);
    return index;
}

// Keeps borrowed commands from outliving their owner in this page's lists. The loop runs backwards
// because entries are removed on the way, and it goes on after a match so that a command entered
// twice goes completely.
void TppPage::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove)
        return;
    // The command is going away: only its address is compared.
    for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
        if (GetChildForIndex(i) != aCommunicator)
            continue;
        TppRelative* leaving = GetChildForIndex(i);
        // The base version again: this class's RemoveChild would cast the command, which may
        // already be partly destroyed.
        inherited::RemoveChild(leaving);
        ListOut(FClickables, leaving);
        ListOut(FUpdateables, leaving);
    }
}

void TppPage::FreeDrawCommands()
{
    // Each round must take one child off the page or the loop would not end: a borrowed command is
    // unlinked, any other child unlinks itself in its destructor. Working from the end leaves the
    // remaining indexes unchanged.
    while (GetChildCount() > 0) {
        TppRelative* child = GetChildForIndex(GetChildCount() - 1);
        auto* drawCommand = dynamic_cast<TppDrawCommand*>(child);
        if (drawCommand && IsBorrowed(drawCommand))
            RemoveDrawCommand(drawCommand);
        else
            delete child; // leaves the page on its way out
    }
}

// The class table answers in a few steps up the class chain: exports ask
// for every command of every page, often several times.
TppDrawCommand* TppPage::GetDrawCommandForIndex(int32_t aIndex) const
{
    TppRelative* child = GetChildForIndex(aIndex);
    // InheritsFrom has settled the kind, so the static cast is valid. A child of another kind
    // gives null, which callers that loop over the children have to test for.
    return child->InheritsFrom(TppDrawCommand::ClassInfo()) ? static_cast<TppDrawCommand*>(child) : nullptr;
}

int32_t TppPage::IndexOfDrawCommand(TppDrawCommand* aDrawCommand) const
{
    return IndexOfChild(aDrawCommand);
}

int32_t TppPage::GetClickableCount() const
{
    return FClickables ? static_cast<int32_t>(FClickables->size()) : 0;
}

TppDrawCommand* TppPage::GetClickable(int32_t aIndex) const
{
    // Without a list the result is null whatever the index; once there is one, an index outside it
    // goes to ppListIndexError.
    if (!FClickables)
        return nullptr;
    if (aIndex < 0 || aIndex >= GetClickableCount())
        ppListIndexError(aIndex);
    return (*FClickables)[static_cast<std::size_t>(aIndex)];
}

TppDrawCommand* TppPage::GetDrawCommandForClass(TClass aClass) const
{
    // A class that is not registered arrives here as null and matches nothing.
    if (!aClass)
        return nullptr;
    // The first child in page order wins, and classes derived from aClass match as well.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (TppRelative* child = GetChildForIndex(i); child->InheritsFrom(aClass))
            return dynamic_cast<TppDrawCommand*>(child);
    return nullptr;
}

TppDrawCommand* TppPage::GetDrawCommandForExpansionKey(const QString& aKey) const
{
    // Blanks around either key are ignored, so " 1.2 " finds "1.2". A blank key finds the first
    // command whose own key is blank.
    const QString key = aKey.trimmed();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        TppDrawCommand* drawCommand = GetDrawCommandForIndex(i);
        if (drawCommand && drawCommand->GetExpansionKey().trimmed() == key)
            return drawCommand;
    }
    return nullptr;
}

TppDrawCommand* TppPage::GetOutlineDrawCommand() const
{
    // The class is looked up by its registered name, so the outline is found only after
    // ppRegisterPageClasses has run.
    return GetDrawCommandForClass(GetClass(QStringLiteral("TppOutlineDrawCommand")));
}

void TppPage::Update(TppDevice* aDevice)
{
    if (!FUpdateables)
        return;
    // Works on a copy, because a command's Update may add commands to the page or remove them, and
    // ListOut can even free the list itself.
    const std::vector<TppDrawCommand*> updateables = *FUpdateables;
    // Only commands that report a change are redrawn. With no device they are still updated, just
    // not drawn.
    for (TppDrawCommand* drawCommand : updateables)
        if (drawCommand->Update() && aDevice)
            aDevice->DrawUpdateable(drawCommand);
}

// Makes the page ready for reuse. Colour, pass setting, print time, printer setup and email
// settings keep their values.
void TppPage::Clear()
{
    FreeDrawCommands();
    FAbsolutePageNo = 0;
    FAbsolutePageCount = 0;
    FCalculation = false;
    FControlGroupBreakNo = 0;
    FDocumentName.clear();
    FFinal = false;
    FLanguageIndex = 0;
    FLastPage = false;
    FPageCount = 0;
    FPageNo = 0;
    FFileSuffix.clear();
    FFirstFileSuffix.clear();
    FNewJob = false;
    FEmailFile = false;
}

void TppPage::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppPage*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // Needed because the page's commands are freed before the source's are copied: on the same
    // page there would be nothing left to copy.
    if (source == this)
        return;
    FAbsolutePageNo = source->FAbsolutePageNo;
    FAbsolutePageCount = source->FAbsolutePageCount;
    FCalculation = source->FCalculation;
    FColor = source->FColor;
    FControlGroupBreakNo = source->FControlGroupBreakNo;
    FDocumentName = source->FDocumentName;
    FFinal = source->FFinal;
    FFirstPage = source->FFirstPage;
    FLanguageIndex = source->FLanguageIndex;
    FLastPage = source->FLastPage;
    FPassSetting = source->FPassSetting;
    FPageCount = source->FPageCount;
    FPageNo = source->FPageNo;
    FPrintDateTime = source->FPrintDateTime;
    FProducer = source->FProducer;
    FNewJob = source->FNewJob;
    FFileSuffix = source->FFileSuffix;
    FFirstFileSuffix = source->FFirstFileSuffix;
    FEmailFile = source->FEmailFile;
    FEmailSettings->Assign(source->FEmailSettings.get());
    FPrinterSetup->Assign(source->FPrinterSetup.get());
    FreeDrawCommands();
    for (int32_t i = 0; i < source->GetDrawCommandCount(); ++i) {
        TppDrawCommand* original = source->GetDrawCommandForIndex(i);
        // The copy is made by the original's exact class and has no owner, so until the page has
        // taken it the unique_ptr frees it if Assign or SetPage throws.
        std::unique_ptr<TComponent> copy(CreateComponent(original->ClassType(), nullptr));
        auto* drawCommand = static_cast<TppDrawCommand*>(copy.get());
        // Assign must come before SetPage, since the page reads Clickable and IsUpdateable when
        // the command joins. A command the source had borrowed becomes this page's own copy.
        drawCommand->Assign(original);
        drawCommand->SetPage(this);
        copy.release();
    }
}

void TppPage::Loaded()
{
    // Commands join the page before their properties are read; the lists
    // are made again from what was read.
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        TppDrawCommand* drawCommand = GetDrawCommandForIndex(i);
        if (!drawCommand)
            continue;
        // Taken out first so that no command is listed twice. A command that joined with Clickable
        // false and then read true enters the list only here; one that went the other way drops
        // out.
        ListOut(FClickables, drawCommand);
        ListOut(FUpdateables, drawCommand);
        if (drawCommand->GetClickable())
            ListIn(FClickables, drawCommand);
        if (drawCommand->IsUpdateable())
            ListIn(FUpdateables, drawCommand);
    }
    inherited::Loaded();
}

// For callers that do not need to know which command differs.
bool TppPage::EqualTo(TppPage* aPage)
{
    QString message;
    return EqualTo(aPage, message);
}

bool TppPage::EqualTo(TppPage* aPage, QString& aMessage)
{
    // aMessage is left untouched when there is no page or the counts differ; it is filled only
    // when a particular command differs. The page's own properties are not compared.
    if (!aPage || aPage->GetDrawCommandCount() != GetDrawCommandCount())
        return false;
    for (int32_t i = 0; i < GetDrawCommandCount(); ++i) {
        TppDrawCommand* mine = GetDrawCommandForIndex(i);
        TppDrawCommand* theirs = aPage->GetDrawCommandForIndex(i);
        // The classes must be exactly the same, and commands are paired by index, so the same
        // commands in another order make the pages unequal.
        const bool equal = mine && theirs && mine->ClassType() == theirs->ClassType() && mine->EqualTo(theirs);
        if (!equal) {
            // For example "Error: TppOutlineDrawCommand(2)" for the third child.
            aMessage = QStringLiteral("Error: %1(%2)").arg(GetChildForIndex(i)->ClassName()).arg(i);
            return false;
        }
    }
    return true;
}

// Uses the absolute numbers, not PageNo and PageCount: page 3 of 10 gives the first loaded text,
// 3, the second loaded text, 10.
QString TppPage::GetPageSetDescription() const
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(ppLoadStr(18))
        .arg(FAbsolutePageNo)
        .arg(ppLoadStr(16))
        .arg(FAbsolutePageCount);
}

QString TppPage::GetPageNoDescription() const
{
    return QStringLiteral("%1 %2").arg(ppLoadStr(18)).arg(FAbsolutePageNo);
}

namespace {

int32_t Scaled(int32_t aValue, int32_t aScalePercentage, TppUnitType aUnits, TppResolutionType aAxis)
{
    // Rounded to whole units before scaling, so the result is a percentage of the rounded size:
    // 2.6 units at 200 percent give 3 and then 6, not 5.
    const int32_t inUnits = ppRoundToInt32(ppFromMMThousandths(aValue, aUnits, aAxis));
    // The product is formed as a long double, as a large size times a large percentage would not
    // fit into 32 bits.
    return ppRoundToInt32(static_cast<long double>(inUnits) * aScalePercentage / 100);
}

} // namespace

int32_t TppPage::GetScaledWidth(int32_t aScalePercentage, TppUnitType aUnits) const
{
    return Scaled(GetPageDef()->GetmmWidth(), aScalePercentage, aUnits, pprtHorizontal);
}

int32_t TppPage::GetScaledHeight(int32_t aScalePercentage, TppUnitType aUnits) const
{
    return Scaled(GetPageDef()->GetmmHeight(), aScalePercentage, aUnits, pprtVertical);
}

void TppPage::SetEmailSettings(TppEmailSettings* aValue)
{
    FEmailSettings->Assign(aValue);
}

bool TppPage::IsEmailSettingsStored() const
{
    // Without recipients the email settings are left out of the stream.
    return FEmailSettings->GetRecipients()->GetCount() > 0;
}

void TppPage::SetPrinterSetup(TppPrinterSetup* aValue)
{
    // Null is ignored and the present setup is kept.
    if (aValue)
        FPrinterSetup->Assign(aValue);
}

TppPageDef* TppPage::GetPageDef() const
{
    // Still owned by the printer setup; callers must not free it.
    return FPrinterSetup->GetPageDef();
}

// ---------------------------------------------------------------------------
// TppDrawCommandCollection

VELMIRA_CLASS_INFO(TppDrawCommandCollection, table) {}
VELMIRA_CLASS_INFO(TppDrawCommandOwnedCollection, table) {}

TppDrawCommand* TppDrawCommandCollection::GetItems(int32_t aIndex) const
{
    // The cast is unchecked, so nothing but draw commands may be put into the inner list.
    return static_cast<TppDrawCommand*>(FInnerList.GetItem(aIndex));
}

// ---------------------------------------------------------------------------
// Pages in streams

namespace {

// Never returns, so the checks below can go on without a branch for the failed case.
[[noreturn]] void ForeignStream(const QString& aWhat)
{
    throw EReadError(QStringLiteral("ppReadPage: the stream holds no page (%1)").arg(aWhat));
}

// Passes over a component's property list without setting anything. It also reads the end mark,
// which leaves the reader at the start of the component's children.
void SkipProperties(TReader& aReader)
{
    while (!aReader.EndOfList()) {
        aReader.ReadPropName();
        aReader.SkipValue();
    }
    aReader.ReadListEnd();
}

// The class a component header names, when it is registered and of the kind.
TClass CheckClass(const QString& aClassName, TClass aKind)
{
    // Keeps what follows the last dot: "Unit.TppPage" gives "TppPage". Without a dot lastIndexOf
    // returns -1, so the name is taken from 0, that is whole.
    const TClass cls = GetClass(aClassName.mid(aClassName.lastIndexOf(QLatin1Char('.')) + 1));
    if (!cls || !cls->InheritsFrom(aKind))
        ForeignStream(QStringLiteral("class \"%1\"").arg(aClassName));
    return cls;
}

// Far deeper than any report's groups and subreports nest; a crafted
// stream cannot run the check out of stack.
constexpr int32_t ppMaxOutlineDepth = 256;

// The nodes of an outline command's tree, and nothing else.
void CheckOutlineNodes(TReader& aReader, int32_t aDepth)
{
    while (!aReader.EndOfList()) {
        // The depth starts at 1 for the root nodes, so 256 levels pass and a node on level 257 is
        // refused.
        if (aDepth > ppMaxOutlineDepth)
            ForeignStream(QStringLiteral("an outline nested too deep"));
        TFilerFlags flags;
        int32_t childPos = 0;
        QString className, name;
        aReader.ReadComponentHeader(flags, childPos, className, name);
        CheckClass(className, TppOutlineNode::ClassInfo());
        SkipProperties(aReader);
        // A node's children are checked before its next sibling, because that is how they lie in
        // the stream. The call also reads the end mark of the child list.
        CheckOutlineNodes(aReader, aDepth + 1);
    }
    aReader.ReadListEnd();
}

// Where a page's stream ends, and the outline trees to leave out (each
// from its first node to the end of its list).
struct TppPageStreamLayout {
    int64_t Start = 0;
    int64_t End = 0;
    // In stream order and without overlap, which PageBytesWithoutOutline depends on. Each end lies
    // before the mark that closes the list, so the mark stays in the copied bytes.
    std::vector<std::pair<int64_t, int64_t>> LeftOut;
};

// Walks the whole stream before anything is built: a page, then draw
// commands without children of their own, but for the outline command's
// tree of nodes.
TppPageStreamLayout CheckPageStream(TStream& aStream)
{
    TppPageStreamLayout layout;
    // Remembered so that the stream can be put back for the real read; the check leaves it where
    // it found it, unless it throws.
    const int64_t start = aStream.GetPosition();
    layout.Start = start;
    // Positions below are taken from the stream while this reader is in use, so they are right
    // only as long as the reader takes no more bytes than it has handled.
    TReader reader(aStream);
    reader.ReadSignature();
    TFilerFlags flags;
    int32_t childPos = 0;
    QString className, name;
    reader.ReadComponentHeader(flags, childPos, className, name);
    // The first component must be a page; every component directly below it must be a draw
    // command.
    CheckClass(className, TppPage::ClassInfo());
    SkipProperties(reader);
    while (!reader.EndOfList()) {
        reader.ReadComponentHeader(flags, childPos, className, name);
        const TClass cls = CheckClass(className, TppDrawCommand::ClassInfo());
        SkipProperties(reader);
        if (cls->InheritsFrom(TppOutlineDrawCommand::ClassInfo())) {
            // A tree that is left out is only passed over, nothing is built from it.
            if (TppPageOutlineLeftOut::Active()) {
                const int64_t treeStart = aStream.GetPosition();
                while (!reader.EndOfList())
                    reader.SkipComponent(true);
                // An entry is made even for an outline without nodes. It then covers no bytes and
                // cutting it changes nothing.
                layout.LeftOut.emplace_back(treeStart, aStream.GetPosition());
                reader.ReadListEnd();
            } else
                CheckOutlineNodes(reader, 1);
            continue;
        }
        if (!reader.EndOfList())
            ForeignStream(QStringLiteral("a draw command with children"));
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
    // The first byte after the page, where reading of whatever follows can go on.
    layout.End = aStream.GetPosition();
    aStream.SetPosition(start);
    return layout;
}

// The page's bytes with the trees to leave out cut away: each outline
// command's list of nodes reads as empty.
QByteArray PageBytesWithoutOutline(TStream& aStream, const TppPageStreamLayout& aLayout)
{
    QByteArray bytes;
    int64_t from = aLayout.Start;
    // Appends the bytes from the current position up to aTo. With a page at 0..100 and a tree at
    // 40..70 it copies 0..40 and then 70..100, 70 bytes in all.
    auto take = [&](int64_t aTo) {
        const qsizetype at = bytes.size();
        bytes.resize(at + static_cast<qsizetype>(aTo - from));
        aStream.SetPosition(from);
        aStream.ReadBuffer(bytes.data() + at, aTo - from);
    };
    for (const auto& [treeStart, treeEnd] : aLayout.LeftOut) {
        take(treeStart);
        from = treeEnd;
    }
    take(aLayout.End);
    return bytes;
}

} // namespace

namespace {
// Kept per thread, so leaving outlines out on one thread does not change what another thread
// reads.
thread_local bool ppPageOutlineLeftOutOnThread = false;
} // namespace

// Leaves outlines out for as long as the object lives, and remembers what applied before.
TppPageOutlineLeftOut::TppPageOutlineLeftOut() : FOuter(std::exchange(ppPageOutlineLeftOutOnThread, true)) {}

TppPageOutlineLeftOut::~TppPageOutlineLeftOut()
{
    // Puts the former state back instead of false, so the end of an inner scope does not switch
    // off an outer one. Scopes must therefore end in reverse order and on the thread that began
    // them.
    ppPageOutlineLeftOutOnThread = FOuter;
}

bool TppPageOutlineLeftOut::Active()
{
    return ppPageOutlineLeftOutOnThread;
}

void ppWritePage(TStream& aStream, TppPage* aPage)
{
    WriteComponentToStream(aStream, aPage);
}

// The page has no owner and belongs to the caller. If reading throws, the unique_ptr frees what
// was built so far.
std::unique_ptr<TppPage> ppReadPage(TStream& aStream)
{
    const TppPageStreamLayout layout = CheckPageStream(aStream);
    auto page = std::make_unique<TppPage>(nullptr);
    // Nothing was marked to be left out, so the page can be read straight from the stream, without
    // a copy in memory.
    if (layout.LeftOut.empty()) {
        ReadComponentFromStream(aStream, page.get());
        return page;
    }
    TBytesStream withoutOutline(PageBytesWithoutOutline(aStream, layout));
    ReadComponentFromStream(withoutOutline, page.get());
    // The page was built from a copy in memory, so the stream itself is moved past the page,
    // outline included.
    aStream.SetPosition(layout.End);
    return page;
}

// ---------------------------------------------------------------------------
// Scripting adapters

namespace {

TraValue ParamValue(TraParamList& aParams, int32_t aIndex)
{
    TraValue value;
    aParams.GetParamValue(aIndex, &value);
    return value;
}

TraParamList& ParamsOf(TraParamList* aParams, const char* aMethodName)
{
    // A script call without parameters ends in an exception that names the method, not in a null
    // dereference.
    if (!aParams)
        throw EArgumentException(QStringLiteral("TraTppPageRTTI.CallMethod: %1 needs its parameters")
                                     .arg(QString::fromLatin1(aMethodName)));
    return *aParams;
}

// The same constants serve the property lists, the descriptions and the access methods, so a name
// cannot differ between them.
const QString kPage = QStringLiteral("Page");
const QString kClickable = QStringLiteral("Clickable");
const QString kRedrawPage = QStringLiteral("RedrawPage");
const QString kDrawCommandCount = QStringLiteral("DrawCommandCount");
const QString kDrawCommands = QStringLiteral("DrawCommands");
const QString kRemoveDrawCommand = QStringLiteral("RemoveDrawCommand");

} // namespace

VELMIRA_CLASS_INFO(TraTppDrawCommandRTTI, table) {}

// Every name added here also needs its branch in GetPropRec and in the methods that read or set
// it; a name without one goes to the base class.
void TraTppDrawCommandRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(kPage);
    aPropList.AddProp(kClickable);
    aPropList.AddProp(kRedrawPage);
}

TClass TraTppDrawCommandRTTI::RefClass() const
{
    return TppDrawCommand::ClassInfo();
}

bool TraTppDrawCommandRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Clickable is described with true where Page and RedrawPage have false, in line with
    // SetPropValue, which sets those two but refuses Clickable.
    if (ppSameText(aPropName, kPage))
        aPropRec = ClassPropToRec(kPage, TppPage::ClassInfo(), false);
    else if (ppSameText(aPropName, kClickable))
        aPropRec = PropToRec(kClickable, daBoolean, true);
    else if (ppSameText(aPropName, kRedrawPage))
        aPropRec = PropToRec(kRedrawPage, daBoolean, false);
    else
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

bool TraTppDrawCommandRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    // An object of another kind gives null here, and every branch then falls through to the base
    // class.
    auto* drawCommand = dynamic_cast<TppDrawCommand*>(aObject);
    if (drawCommand && ppSameText(aPropName, kPage))
        aValue.Write(drawCommand->GetPage());
    else if (drawCommand && ppSameText(aPropName, kClickable))
        aValue.Write(drawCommand->GetClickable());
    else if (drawCommand && ppSameText(aPropName, kRedrawPage))
        aValue.Write(drawCommand->GetRedrawPage());
    else
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    return true;
}

bool TraTppDrawCommandRTTI::SetPropValue(TObject* aObject, const QString& aPropName,
                                         const TraValue& aValue) const
{
    auto* drawCommand = dynamic_cast<TppDrawCommand*>(aObject);
    if (drawCommand && ppSameText(aPropName, kPage))
        drawCommand->SetPage(dynamic_cast<TppPage*>(aValue.AsObject()));
    else if (drawCommand && ppSameText(aPropName, kRedrawPage))
        drawCommand->SetRedrawPage(aValue.AsOrdinal() != 0);
    else if (drawCommand && ppSameText(aPropName, kClickable))
        return false;
    else
        return inherited::SetPropValue(aObject, aPropName, aValue);
    return true;
}

VELMIRA_CLASS_INFO(TraTppPageRTTI, table) {}

void TraTppPageRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(kDrawCommandCount);
    aPropList.AddMethod(kDrawCommands);
    aPropList.AddMethod(kRemoveDrawCommand);
}

TClass TraTppPageRTTI::RefClass() const
{
    return TppPage::ClassInfo();
}

bool TraTppPageRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, kDrawCommandCount))
        aPropRec = PropToRec(kDrawCommandCount, daInteger, true);
    else if (ppSameText(aPropName, kDrawCommands))
        aPropRec = AccessSpecifierToRec(kDrawCommands);
    else if (ppSameText(aPropName, kRemoveDrawCommand))
        aPropRec = MethodToRec(kRemoveDrawCommand, true);
    else
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    return true;
}

std::unique_ptr<TraParamList> TraTppPageRTTI::GetParams(const QString& aMethodName) const
{
    // Parameter 0 is the index and parameter 1 takes the result. CallMethod uses these positions,
    // so the order must not change. The list is made anew for each call and belongs to the caller.
    if (ppSameText(aMethodName, kDrawCommands)) {
        auto params = std::make_unique<TraParamList>();
        params->AddParam(QStringLiteral("Index"), daInteger);
        params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(),
                         TppDrawCommand::ClassInfo());
        return params;
    }
    if (ppSameText(aMethodName, kRemoveDrawCommand)) {
        auto params = std::make_unique<TraParamList>();
        params->AddParam(QStringLiteral("aDrawCommand"), daClass, false, false, QString(), TObject::ClassInfo());
        return params;
    }
    return inherited::GetParams(aMethodName);
}

bool TraTppPageRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                TraParamList* aParams) const
{
    // aGet plays no part for the two methods handled here; it is only passed on to the base class.
    auto* page = dynamic_cast<TppPage*>(aObject);
    if (page && ppSameText(aMethodName, kDrawCommands)) {
        TraParamList& params = ParamsOf(aParams, "DrawCommands");
        const auto index = static_cast<int32_t>(ParamValue(params, 0).AsOrdinal());
        // The command found, or null for a child of another kind, goes back through the result
        // parameter.
        params.SetParamValue(1, page->GetDrawCommandForIndex(index));
    } else if (page && ppSameText(aMethodName, kRemoveDrawCommand)) {
        TraParamList& params = ParamsOf(aParams, "RemoveDrawCommand");
        // An argument that is not a draw command casts to null, and RemoveDrawCommand then returns
        // at once. The command is not freed.
        page->RemoveDrawCommand(dynamic_cast<TppDrawCommand*>(ParamValue(params, 0).AsObject()));
    } else {
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    }
    return true;
}

bool TraTppPageRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* page = dynamic_cast<TppPage*>(aObject);
    // Only the count is answered here; DrawCommands and RemoveDrawCommand go through CallMethod.
    if (!page || !ppSameText(aPropName, kDrawCommandCount))
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    aValue.Write(page->GetDrawCommandCount());
    return true;
}

// ---------------------------------------------------------------------------
// Registration

namespace {

struct TppPageUnit {
    TppPageUnit()
    {
        // Reading a page looks up its classes by name, and so does the search for the outline
        // command; both need this registration.
        RegisterClasses({TppPage::ClassInfo(), TppDrawCommand::ClassInfo(), TppOutlineDrawCommand::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppDrawCommandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppPageRTTI>());
    }
    ~TppPageUnit()
    {
        // Undone in the reverse order of the constructor.
        UnregisterRTTIClass(RTTIClass<TraTppPageRTTI>());
        UnregisterRTTIClass(RTTIClass<TraTppDrawCommandRTTI>());
        for (TClass cls : {TppOutlineDrawCommand::ClassInfo(), TppDrawCommand::ClassInfo(), TppPage::ClassInfo()})
            UnRegisterClass(cls);
    }
    // As with the PDF settings, a copy would undo the registration twice.
    TppPageUnit(const TppPageUnit&) = delete;
    TppPageUnit& operator=(const TppPageUnit&) = delete;
};

} // namespace

void ppRegisterPageClasses()
{
    // Later calls find the object already built, so the classes are registered once however often
    // this is called.
    static const TppPageUnit unit;
}
