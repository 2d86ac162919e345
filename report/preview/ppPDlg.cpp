/*
 * Lets the user choose printer, pages, copies and file output, and writes the choices into the
 * printer setup, page request and file settings when OK passes its checks. The constructor builds
 * the controls and captions; the first Activate with a printer and a page request fills them, with
 * FInitializing holding back handlers that would treat the filling as user input. Some handlers
 * write to the setup at once, others wait for btnOKClick. The file type list and FFileTypes share
 * their indexes, and the selected entry decides file name, extension, filter and advanced options.
 */
#include "report/preview/ppPDlg.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppFileUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/toolbar/ppToolResources.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

VELMIRA_CLASS_INFO(TppCollationBitmap, table) {}
VELMIRA_CLASS_INFO(TppNonCollationBitmap, table) {}
VELMIRA_CLASS_INFO(TppAdvancedFileOptions, table) {}
VELMIRA_CLASS_INFO(TppAdvancedFileOptionsPDF, table) {}
VELMIRA_CLASS_INFO(TppAdvancedFileOptionsRTF, table) {}
VELMIRA_CLASS_INFO(TppAdvancedFileOptionsXLS, table) {}
VELMIRA_CLASS_INFO(TppPrintDialog, table) {}

namespace {

// Layout numbers in this file are unscaled design units and pass through here once. Sizes read
// back from controls are already screen pixels and must not be scaled again.
int32_t S(int32_t aValue)
{
    return ppScaleToScreenDPI(aValue);
}

const QString PrinterDeviceType = QStringLiteral("Printer");
// Device names whose file type offers advanced options. ShowAdvancedOptions picks the panel by
// comparing the same names, so a name added here needs a panel there too, or an empty area would
// open.
const QString AdvancedOptionsDevices =
    QStringLiteral("PDF, RTF, DOC, DOCFORM, XLSData, XLSReport, XlsxData, XlsxReport");
// AddMasked makes this colour transparent, so the collation pictures must not use it for anything
// that should be seen.
constexpr TColor CollateMaskColor = 128;

// Sets the font for the page numbers: the small screen face where the
// screen has its usual resolution, Arial where it is finer.
void UsePageNumberFont(TCanvas& aCanvas)
{
    TFont* font = aCanvas.GetFont();
    font->SetName(ppScreenPixelsPerInch() <= 96 ? QStringLiteral("SMALL FONTS") : QStringLiteral("Arial"));
    // Set ahead of the size, so that the 7 points are reckoned at the screen's resolution.
    font->SetPixelsPerInch(ppScreenPixelsPerInch());
    font->SetSize(7);
    font->SetColor(clBlack);
    font->SetStyle({});
    aCanvas.GetBrush()->SetColor(clWindow);
}

// The owner frees the control and the parent shows it, so the pointers kept in the dialog's fields
// need no delete.
template <class T> T* Make(TComponent* aOwner, TWinControl* aParent)
{
    auto* control = new T(aOwner);
    control->SetParent(aParent);
    return control;
}

template <class T>
T* Make(TComponent* aOwner, TWinControl* aParent, int32_t aLeft, int32_t aTop, int32_t aWidth,
        int32_t aHeight)
{
    T* control = Make<T>(aOwner, aParent);
    control->SetBounds(S(aLeft), S(aTop), S(aWidth), S(aHeight));
    return control;
}

TLabel* MakeLabel(TComponent* aOwner, TWinControl* aParent, int32_t aLeft, int32_t aTop)
{
    auto* label = Make<TLabel>(aOwner, aParent);
    label->SetTransparent(true);
    label->SetLeft(S(aLeft));
    label->SetTop(S(aTop));
    return label;
}

// A caption standing on a bevel's top edge, hiding the edge behind its text.
TLabel* MakeTitle(TComponent* aOwner, TWinControl* aParent, int32_t aLeft, int32_t aTop)
{
    TLabel* label = MakeLabel(aOwner, aParent, aLeft, aTop);
    label->SetTransparent(false);
    return label;
}

TBevel* MakeFrame(TComponent* aOwner, TWinControl* aParent, int32_t aLeft, int32_t aTop, int32_t aWidth,
                  int32_t aHeight)
{
    auto* bevel = Make<TBevel>(aOwner, aParent, aLeft, aTop, aWidth, aHeight);
    bevel->SetShape(bsFrame);
    return bevel;
}

TPanel* MakePanel(TComponent* aOwner, TWinControl* aParent, int32_t aTop, int32_t aHeight)
{
    auto* panel = Make<TPanel>(aOwner, aParent, 0, aTop, 484, aHeight);
    panel->SetBevelOuter(bvNone);
    panel->SetAlign(alTop);
    return panel;
}

// Wide enough for the check mark alone. The caption is a separate label, whose own click handler
// has to toggle the box.
TCheckBox* MakeBareCheckBox(TComponent* aOwner, TWinControl* aParent, int32_t aLeft, int32_t aTop)
{
    return Make<TCheckBox>(aOwner, aParent, aLeft, aTop, 15, 17);
}

// How many lines the text takes when wrapped at words into the width.
int32_t WrappedLineCount(const TFont& aFont, const QString& aText, int32_t aWidth)
{
    // The one-pixel bitmap only lends a canvas to measure with; DT_CALCRECT computes the rectangle
    // and draws nothing. A height of 39 with lines of 13 gives 3. Empty text is measured as a
    // blank, and both max calls keep the divisor and the result at 1 or more.
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas& canvas = *scratch.GetCanvas();
    canvas.SetFont(const_cast<TFont*>(&aFont));
    TRect rect(0, 0, aWidth, 0);
    DrawText(canvas, aText.isEmpty() ? QStringLiteral(" ") : aText, rect,
             DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    return std::max(1, rect.Height() / std::max(1, canvas.TextHeight(QStringLiteral("Wg"))));
}

void Warn(const QString& aText)
{
    MessageDlg(aText, mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// The extension of a name, without the dot; empty when it has none.
QString FileExtension(const QString& aFileName)
{
    // A dot counts only after the last slash of either kind. "a.b/file" has its dot before the
    // slash and gives an empty result, "file.pdf" gives "pdf", and with neither character both
    // positions are -1, which also gives empty.
    const qsizetype slash = std::max(aFileName.lastIndexOf(u'/'), aFileName.lastIndexOf(u'\\'));
    const qsizetype dot = aFileName.lastIndexOf(u'.');
    return dot > slash ? aFileName.mid(dot + 1) : QString();
}

bool IsArchiveClass(TClass aClass)
{
    // The archive device lives above this library; a program without it
    // offers no archives.
    const TClass archiveClass = GetClass(QStringLiteral("TppArchiveDevice"));
    return archiveClass && aClass->InheritsFrom(archiveClass);
}

// Tells "name." from "name", for both of which FileExtension is empty. CheckFileName needs the
// difference so as not to write two dots.
bool HasExtensionDot(const QString& aFileName)
{
    const qsizetype slash = std::max(aFileName.lastIndexOf(u'/'), aFileName.lastIndexOf(u'\\'));
    return aFileName.lastIndexOf(u'.') > slash;
}

} // namespace

// ---------------------------------------------------------------------------
// Collation pictures

TppCollationBitmap::TppCollationBitmap()
{
    // Both collation pictures must have the size given to the image list in CreateCollateImages,
    // S(102) by S(53).
    SetHeight(S(53));
    SetWidth(S(102));
    SetBackgroundColor(clBtnFace);
}

namespace {

void DrawSheet(TCanvas& aCanvas, int32_t aX1, int32_t aY1, int32_t aX2, int32_t aY2)
{
    TppMetaBitmap::FillScaledRect(aCanvas, aX1, aY1, aX2, aY2, clWindow);
    TppMetaBitmap::FrameScaledRect(aCanvas, aX1, aY1, aX2, aY2, clBlack);
}

} // namespace

void TppCollationBitmap::Draw(TCanvas& aCanvas)
{
    // Two sets of three overlapping sheets. Each further sheet lies 7 to the left and 13 lower and
    // covers part of the one before: for the first set the sheets start at (18,0), (11,13) and
    // (4,26). The numbers go on afterwards, each near the lower right corner of its sheet, with
    // page 1 on the front one.
    for (const int32_t a : {18, 75})
        for (int32_t i = 0; i < 3; ++i)
            DrawSheet(aCanvas, a - 7 * i, 13 * i, a + 20 - 7 * i, 13 * i + 25);
    UsePageNumberFont(aCanvas);
    for (const int32_t x : {18, 75}) {
        TextOutScaled(aCanvas, x, 41, QStringLiteral("1"));
        TextOutScaled(aCanvas, x + 8, 28, QStringLiteral("2"));
        TextOutScaled(aCanvas, x + 15, 15, QStringLiteral("3"));
    }
}

TppNonCollationBitmap::TppNonCollationBitmap()
{
    SetHeight(S(53));
    SetWidth(S(102));
    SetBackgroundColor(clBtnFace);
}

void TppNonCollationBitmap::Draw(TCanvas& aCanvas)
{
    // Three pairs of sheets, 36 apart, both sheets of a pair bearing the same number. The back
    // sheet is drawn first so that the front one overlaps it. For i = 1 the back sheet spans 44 to
    // 64 and the front one 37 to 57, which is why "2" is written at 59 and 52.
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t a = 36 * i;
        DrawSheet(aCanvas, a + 8, 7, a + 28, 32);
        DrawSheet(aCanvas, a + 1, 20, a + 21, 45);
    }
    UsePageNumberFont(aCanvas);
    const struct {
        const char* Text;
        int32_t Front, Back;
    } pairs[] = {{"1", 15, 23}, {"2", 52, 59}, {"3", 88, 95}};
    for (const auto& pair : pairs) {
        TextOutScaled(aCanvas, pair.Front, 35, QString::fromLatin1(pair.Text));
        TextOutScaled(aCanvas, pair.Back, 22, QString::fromLatin1(pair.Text));
    }
}

// ---------------------------------------------------------------------------
// Advanced file options

namespace {

void Place(TControl* aControl, TWinControl* aPanel, int32_t aLeft, int32_t aTop, int32_t aWidth)
{
    aControl->SetParent(aPanel);
    // Only position and width come from the caller. The height stays what the control already has
    // and is not scaled again.
    aControl->SetBounds(S(aLeft), S(aTop), S(aWidth), aControl->GetHeight());
}

// Wrapped at the width, as high as its lines.
void PlaceLabel(TLabel* aLabel, TWinControl* aPanel, int32_t aLeft, int32_t aTop, int32_t aWidth,
                int32_t aText)
{
    // Word wrap and width are in place before the caption arrives, so the label can size its
    // height to the wrapped text.
    aLabel->SetWordWrap(true);
    Place(aLabel, aPanel, aLeft, aTop, aWidth);
    aLabel->SetCaption(ppLoadStr(aText));
}

// A check box of a writer's panel and the setting it shows.
template <class TSettings> struct TOptionBox {
    // One row ties a box to its place, caption and setting, so placing, loading and storing work
    // from the same table. Left and Top are unscaled. Get and Set may be null only in a table used
    // just for placing, because LoadBoxes and StoreBoxes call them without a test.
    TCheckBox* Box;
    int32_t Left, Top, Text;
    bool (TSettings::*Get)() const;
    void (TSettings::*Set)(bool);
};

template <class TSettings> using TOptionBoxes = std::vector<TOptionBox<TSettings>>;

template <class TSettings> void PlaceBoxes(const TOptionBoxes<TSettings>& aBoxes, TWinControl* aPanel)
{
    for (const TOptionBox<TSettings>& option : aBoxes) {
        Place(option.Box, aPanel, option.Left, option.Top, 150);
        option.Box->SetCaption(ppLoadStr(option.Text));
        // A caption longer than the box would be cut: the box takes its width.
        const int32_t needed = ppGetTextWidth(*option.Box->GetFont(), option.Box->GetCaption()) + S(20);
        // The S(20) above leaves room for the check mark. At 96 pixels per inch a caption 160 wide
        // needs 180, so a box of 150 is widened to 180; a shorter caption leaves it at 150.
        option.Box->SetWidth(std::max(option.Box->GetWidth(), needed));
    }
}

template <class TSettings> void LoadBoxes(const TOptionBoxes<TSettings>& aBoxes, const TSettings& aSettings)
{
    for (const TOptionBox<TSettings>& option : aBoxes)
        option.Box->SetChecked((aSettings.*option.Get)());
}

template <class TSettings> void StoreBoxes(const TOptionBoxes<TSettings>& aBoxes, TSettings& aSettings)
{
    for (const TOptionBox<TSettings>& option : aBoxes)
        (aSettings.*option.Set)(option.Box->GetChecked());
}

// Holds only the settings that are simple flags. Font encoding and font embedding are converted by
// hand when the controls are loaded and stored.
TOptionBoxes<TppPDFSettings> PlainBoxes(const TppAdvancedFileOptionsPDF& aOptions)
{
    using T = TppPDFSettings;
    return {{aOptions.cbxPDF_ScaleImages, 51, 17, 2016, &T::GetScaleImages, &T::SetScaleImages},
            {aOptions.cbxPDF_RTFAsBitmap, 51, 77, 2019, &T::GetExportRTFAsBitmap, &T::SetExportRTFAsBitmap}};
}

TOptionBoxes<TppRTFSettings> Boxes(const TppAdvancedFileOptionsRTF& aOptions)
{
    using T = TppRTFSettings;
    return {{aOptions.cbxRTF_UseTextboxes, 106, 34, 2024, &T::GetUseTextBoxes, &T::SetUseTextBoxes},
            {aOptions.cbxRTF_CacheToFile, 106, 57, 2025, &T::GetCacheToFile, &T::SetCacheToFile},
            {aOptions.cbxRTF_UsePrecisionLines, 266, 34, 2026, &T::GetUsePrecisionLines,
             &T::SetUsePrecisionLines},
            {aOptions.cbxRTF_MergeRichText, 266, 57, 2027, &T::GetMergeRichText, &T::SetMergeRichText}};
}

TOptionBoxes<TppXLSSettings> Boxes(const TppAdvancedFileOptionsXLS& aOptions)
{
    using T = TppXLSSettings;
    return {
        {aOptions.cbxXLS_IgnorePageHeight, 106, 17, 2028, &T::GetIgnorePageHeight, &T::SetIgnorePageHeight},
        {aOptions.cbxXLS_IncludeSingleHeader, 106, 38, 2029, &T::GetIncludeSingleHeader,
         &T::SetIncludeSingleHeader},
        {aOptions.cbxXLS_IncludeSingleFooter, 106, 58, 2030, &T::GetIncludeSingleFooter,
         &T::SetIncludeSingleFooter},
        {aOptions.cbxXLS_MergeAdjacentCells, 106, 78, 2031, &T::GetMergeAdjacentCells,
         &T::SetMergeAdjacentCells},
        {aOptions.cbxXLS_CacheToFile, 266, 25, 2025, &T::GetCacheToFile, &T::SetCacheToFile},
        {aOptions.cbxXLS_ScaleToPageWidth, 266, 48, 2032, &T::GetScaleToPageWidth, &T::SetScaleToPageWidth},
        {aOptions.cbxXLS_RTFAsBitmap, 266, 71, 2019, &T::GetExportRTFAsBitmap, &T::SetExportRTFAsBitmap}};
}

} // namespace

// The controls belong to aOwner, here the dialog, and not to this object, so there is nothing to
// free. They have no parent, and so do not show, until AssignOptionControls puts them on a panel.
TppAdvancedFileOptions::TppAdvancedFileOptions(TComponent* aOwner)
    : FOwner(aOwner), FBvl_AdvancedOptions(new TBevel(aOwner))
{
    FBvl_AdvancedOptions->SetShape(bsFrame);
}

void TppAdvancedFileOptions::AssignOptionControls(TWinControl* aPanel)
{
    FBvl_AdvancedOptions->SetParent(aPanel);
    // Keeps the width the frame already has, so the caller must set it before this call;
    // CreateAdvancedOptions does so.
    FBvl_AdvancedOptions->SetBounds(S(7), S(10), FBvl_AdvancedOptions->GetWidth(), S(91));
}

TCheckBox* TppAdvancedFileOptions::MakeCheckBox()
{
    return new TCheckBox(FOwner);
}

TppAdvancedFileOptionsPDF::TppAdvancedFileOptionsPDF(TComponent* aOwner)
    : TppAdvancedFileOptions(aOwner), cbxPDF_CompressionLevel(new TComboBox(aOwner)),
      lblPDF_CompressionLevel(new TLabel(aOwner)), cbxPDF_ImgCompressionLevel(new TComboBox(aOwner)),
      lblPDF_ImgCompressionLevel(new TLabel(aOwner)), cbxPDF_EmbedFonts(MakeCheckBox()),
      cbxPDF_UnicodeText(MakeCheckBox()), cbxPDF_ScaleImages(MakeCheckBox()),
      cbxPDF_RTFAsBitmap(MakeCheckBox())
{
}

void TppAdvancedFileOptionsPDF::AssignOptionControls(TWinControl* aPanel)
{
    TppAdvancedFileOptions::AssignOptionControls(aPanel);
    PlaceLabel(lblPDF_CompressionLevel, aPanel, 220, 31, 112, 2014);
    Place(cbxPDF_CompressionLevel, aPanel, 352, 28, 85);
    // The order of the items is the mapping: an item's index is stored as the TCompressionLevel
    // value. In the image list further down, index 0 stands for level 1 and index 99 for level
    // 100.
    for (const int32_t text : {2020, 2021, 2022, 2023})
        cbxPDF_CompressionLevel->GetItems()->Add(ppLoadStr(text));
    PlaceLabel(lblPDF_ImgCompressionLevel, aPanel, 220, 64, 126, 2015);
    Place(cbxPDF_ImgCompressionLevel, aPanel, 352, 61, 85);
    for (int32_t level = 1; level <= 100; ++level)
        cbxPDF_ImgCompressionLevel->GetItems()->Add(QString::number(level));
    PlaceBoxes(PlainBoxes(*this), aPanel);
    // Not plain flags: the text encoding and one member of a set.
    PlaceBoxes(TOptionBoxes<TppPDFSettings>{{cbxPDF_UnicodeText, 51, 37, 2017, nullptr, nullptr},
                                            {cbxPDF_EmbedFonts, 51, 57, 2018, nullptr, nullptr}},
               aPanel);
}

// Must follow AssignOptionControls: with empty lists the upper bound of the clamps would be -1,
// below the lower one. A settings object of another class, or null, leaves the controls as they
// are.
void TppAdvancedFileOptionsPDF::InitializeOptionControls(TPersistent* aFileSettings)
{
    auto* settings = dynamic_cast<TppPDFSettings*>(aFileSettings);
    if (!settings)
        return;
    // A stored level outside the lists selects the nearest item.
    cbxPDF_CompressionLevel->SetItemIndex(std::clamp(static_cast<int32_t>(settings->GetCompressionLevel()), 0,
                                                     cbxPDF_CompressionLevel->GetItems()->GetCount() - 1));
    // Level 75 selects index 74. A stored 0 becomes -1 and is raised to 0, and 250 becomes 249 and
    // is lowered to 99.
    cbxPDF_ImgCompressionLevel->SetItemIndex(std::clamp(
        settings->GetImageCompressionLevel() - 1, 0, cbxPDF_ImgCompressionLevel->GetItems()->GetCount() - 1));
    LoadBoxes(PlainBoxes(*this), *settings);
    cbxPDF_UnicodeText->SetChecked(settings->GetFontEncoding() == feUnicode);
    cbxPDF_EmbedFonts->SetChecked(settings->GetEmbedFontOptions().Contains(efAllFonts));
}

void TppAdvancedFileOptionsPDF::UpdateFileSettings(TPersistent* aFileSettings)
{
    auto* settings = dynamic_cast<TppPDFSettings*>(aFileSettings);
    if (!settings)
        return;
    StoreBoxes(PlainBoxes(*this), *settings);
    settings->SetFontEncoding(cbxPDF_UnicodeText->GetChecked() ? feUnicode : feAnsi);
    // The set is read, changed in one member and written back, so the other embedding options
    // survive.
    TppPDFEmbedFontOptions options = settings->GetEmbedFontOptions();
    if (cbxPDF_EmbedFonts->GetChecked())
        options.Include(efAllFonts);
    else
        options.Exclude(efAllFonts);
    settings->SetEmbedFontOptions(options);
    // A list without a selection gives -1 and leaves the stored level untouched. For images index
    // 74 is stored as level 75, the reverse of the loading step.
    if (const int32_t index = cbxPDF_CompressionLevel->GetItemIndex(); index >= 0)
        settings->SetCompressionLevel(static_cast<TCompressionLevel>(index));
    if (const int32_t index = cbxPDF_ImgCompressionLevel->GetItemIndex(); index >= 0)
        settings->SetImageCompressionLevel(index + 1);
}

// Has only plain flags, so one table serves placing, loading and storing; a new option needs a box
// and a row in Boxes.
TppAdvancedFileOptionsRTF::TppAdvancedFileOptionsRTF(TComponent* aOwner)
    : TppAdvancedFileOptions(aOwner), cbxRTF_UseTextboxes(MakeCheckBox()), cbxRTF_CacheToFile(MakeCheckBox()),
      cbxRTF_UsePrecisionLines(MakeCheckBox()), cbxRTF_MergeRichText(MakeCheckBox())
{
}

void TppAdvancedFileOptionsRTF::AssignOptionControls(TWinControl* aPanel)
{
    TppAdvancedFileOptions::AssignOptionControls(aPanel);
    PlaceBoxes(Boxes(*this), aPanel);
}

void TppAdvancedFileOptionsRTF::InitializeOptionControls(TPersistent* aFileSettings)
{
    if (auto* settings = dynamic_cast<TppRTFSettings*>(aFileSettings))
        LoadBoxes(Boxes(*this), *settings);
}

void TppAdvancedFileOptionsRTF::UpdateFileSettings(TPersistent* aFileSettings)
{
    if (auto* settings = dynamic_cast<TppRTFSettings*>(aFileSettings))
        StoreBoxes(Boxes(*this), *settings);
}

TppAdvancedFileOptionsXLS::TppAdvancedFileOptionsXLS(TComponent* aOwner)
    : TppAdvancedFileOptions(aOwner), cbxXLS_IgnorePageHeight(MakeCheckBox()),
      cbxXLS_IncludeSingleHeader(MakeCheckBox()), cbxXLS_IncludeSingleFooter(MakeCheckBox()),
      cbxXLS_MergeAdjacentCells(MakeCheckBox()), cbxXLS_CacheToFile(MakeCheckBox()),
      cbxXLS_ScaleToPageWidth(MakeCheckBox()), cbxXLS_RTFAsBitmap(MakeCheckBox())
{
}

void TppAdvancedFileOptionsXLS::AssignOptionControls(TWinControl* aPanel)
{
    TppAdvancedFileOptions::AssignOptionControls(aPanel);
    PlaceBoxes(Boxes(*this), aPanel);
}

// As with the other writers, a settings object of the wrong class is passed over silently, and the
// same table as in AssignOptionControls supplies the boxes.
void TppAdvancedFileOptionsXLS::InitializeOptionControls(TPersistent* aFileSettings)
{
    if (auto* settings = dynamic_cast<TppXLSSettings*>(aFileSettings))
        LoadBoxes(Boxes(*this), *settings);
}

void TppAdvancedFileOptionsXLS::UpdateFileSettings(TPersistent* aFileSettings)
{
    if (auto* settings = dynamic_cast<TppXLSSettings*>(aFileSettings))
        StoreBoxes(Boxes(*this), *settings);
}

// ---------------------------------------------------------------------------
// The print dialog: building it

TppPrintDialog::TppPrintDialog(TComponent* aOwner)
    : TppCustomPrintDialog(aOwner), FBackgroundPrintSettings(std::make_unique<TppBackgroundPrintSettings>()),
      FOwnPageRequest(std::make_unique<TppPageRequest>()), FAdvOptionsDevices(std::make_unique<TStringList>())
{
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientSize(S(484), S(495));
    // The own request stands in until Activate takes the caller's, so FPageRequest is never null,
    // even if a handler or SetPageRequest runs before that.
    FPageRequest = FOwnPageRequest.get();
    TppCustomPrintDialog::SetPageRequest(FPageRequest);
    CreateControls();
    CreateCollateImages();
    CreatePrinterTypeImages();
    // Comes last because it sets captions on the controls made above and measures them to adjust
    // the layout.
    LanguageChanged();
}

TppPrintDialog::~TppPrintDialog() = default;

void TppPrintDialog::CreateControls()
{
    CreatePrintPanel();
    CreatePrintToFilePanel();
    // The panels are stacked by their tops: 253 for printing plus 98 for the file panel gives 351,
    // and another 100 gives the 451 of the bottom panel. A changed height must be carried on to
    // the tops that follow.
    pnlAdvOptions = MakePanel(this, this, 351, 100);
    pnlAdvOptions->SetVisible(false);
    // The three panels fill the same area, one for each family of writers. They start hidden, and
    // ShowAdvancedOptions shows the one that matches the selected device.
    for (TPanel** panel : {&pnlPDF_AdvancedOptions, &pnlRTF_AdvancedOptions, &pnlXLS_AdvancedOptions}) {
        *panel = Make<TPanel>(this, pnlAdvOptions);
        (*panel)->SetAlign(alClient);
        (*panel)->SetBevelOuter(bvNone);
        (*panel)->SetVisible(false);
    }
    CreateBottomPanel();
    SaveDialog1 = new TSaveDialog(this);
    // Starting values only; once a file type is selected, UpdatePrintToFileControls replaces the
    // extension and the filter. The dialog object also carries the current file name when the user
    // never opens it.
    SaveDialog1->SetDefaultExt(QStringLiteral("txt"));
    SaveDialog1->SetFilter(QStringLiteral("Text files|*.TXT|All files|*.*"));
    SaveDialog1->SetOptions(TOpenOptions{ofHideReadOnly, ofPathMustExist, ofShareAware});
}

void TppPrintDialog::CreatePrintPanel()
{
    pnlPrint = MakePanel(this, this, 0, 253);
    bvlPrinter = MakeFrame(this, pnlPrint, 6, 9, 472, 86);
    lblPrinter = MakeTitle(this, pnlPrint, 14, 2);
    cbxPrinters = Make<TComboBox>(this, pnlPrint, 72, 24, 300, 22);
    // Owner drawing lets cbxPrintersDrawItem put the printer icon before the name; the fixed
    // height is set here because the list does not measure its items.
    cbxPrinters->SetStyle(csOwnerDrawFixed);
    cbxPrinters->SetItemHeight(S(16));
    cbxPrinters->OnChange = [this](TObject*) { cbxPrintersChange(); };
    cbxPrinters->OnDrawItem = [this](TWinControl*, TCanvas& canvas, int32_t index, const TRect& rect,
                                     TOwnerDrawState) { cbxPrintersDrawItem(canvas, index, rect); };
    lblPrinterName = MakeLabel(this, pnlPrint, 16, 28);
    lblPrinterName->SetFocusControl(cbxPrinters);
    btnPrinterProperties = Make<TButton>(this, pnlPrint, 384, 23, 75, 25);
    btnPrinterProperties->OnClick = [this](TObject*) { btnPrinterPropertiesClick(); };
    lblPrinterType = MakeLabel(this, pnlPrint, 16, 54);
    lblPrinterTypeDesc = MakeLabel(this, pnlPrint, 72, 54);
    lblPrinterWhere = MakeLabel(this, pnlPrint, 16, 72);
    lblPrinterWhereDesc = MakeLabel(this, pnlPrint, 72, 72);
    // Lies where the printer list stands. LoadPrinters hides the list and shows this label when no
    // printer is found.
    lblNoPrintersInstalled = MakeLabel(this, pnlPrint, 72, 28);
    lblNoPrintersInstalled->SetVisible(false);
    CreatePageRangeControls();
    CreateCopiesControls();
    cbxBackgroundPrinting = Make<TCheckBox>(this, pnlPrint, 16, 229, 200, 17);
    cbxBackgroundPrinting->OnClick = [this](TObject*) { cbxBackgroundPrintingClick(); };
    lblPrintWhat = MakeLabel(this, pnlPrint, 240, 230);
    cbxPrintWhat = Make<TComboBox>(this, pnlPrint, 290, 226, 188, 21);
    // Anchored to the right, so the list moves along when WidenForTranslations makes the form
    // wider. The buttons of the bottom panel use the same anchors.
    cbxPrintWhat->SetAnchors(TAnchors{akTop, akRight});
    cbxPrintWhat->OnChange = [this](TObject*) { cbxPrintWhatChange(); };
    lblPrintWhat->SetFocusControl(cbxPrintWhat);
}

void TppPrintDialog::CreatePageRangeControls()
{
    bvlPageRange = MakeFrame(this, pnlPrint, 6, 104, 284, 115);
    lblPageRange = MakeTitle(this, pnlPrint, 14, 97);
    rdbAll = Make<TRadioButton>(this, pnlPrint, 16, 118, 200, 17);
    rdbAll->SetChecked(true);
    rdbAll->OnClick = [this](TObject*) { rdbAllClick(); };
    rdbCurrentPage = Make<TRadioButton>(this, pnlPrint, 16, 138, 200, 17);
    rdbCurrentPage->OnClick = [this](TObject*) { rdbCurrentPageClick(); };
    rdbPages = Make<TRadioButton>(this, pnlPrint, 16, 160, 62, 17);
    edtPageRange = Make<TEdit>(this, pnlPrint, 80, 158, 198, 21);
    edtPageRange->OnClick = [this](TObject*) { edtPagesClick(); };
    edtPageRange->OnKeyPress = [this](TObject*, QChar&) { edtPageRangeKeyPress(); };
    lblPageRangeDescription = Make<TLabel>(this, pnlPrint, 16, 184, 262, 26);
    lblPageRangeDescription->SetTransparent(true);
    // A fixed width with word wrap: the number of lines depends on the translation, and
    // LayoutPageRange sets the height and moves what lies below.
    lblPageRangeDescription->SetAutoSize(false);
    lblPageRangeDescription->SetWordWrap(true);
}

void TppPrintDialog::CreateCopiesControls()
{
    bvlCopies = MakeFrame(this, pnlPrint, 296, 104, 182, 115);
    lblCopies = MakeTitle(this, pnlPrint, 304, 97);
    edtCopies = Make<TEdit>(this, pnlPrint, 418, 118, 48, 21);
    // Three characters allow at most 999, the same upper end at which SpinCopiesClick stops.
    edtCopies->SetMaxLength(3);
    edtCopies->SetText(QStringLiteral("1"));
    edtCopies->OnExit = [this](TObject*) { edtCopiesExit(); };
    lblNumberOfCopies = MakeLabel(this, pnlPrint, 306, 122);
    lblNumberOfCopies->SetFocusControl(edtCopies);
    FSpinCopies = TppUpDown::CreateForControl(edtCopies);
    FSpinCopies->OnClick = [this](TObject*, TUDBtnType button) { SpinCopiesClick(button == btNext); };
    imgCollate = Make<TImage>(this, pnlPrint, 304, 152, 103, 53);
    cbxCollate = MakeBareCheckBox(this, pnlPrint, 408, 170);
    cbxCollate->SetTabStop(false);
    cbxCollate->OnClick = [this](TObject*) { cbxCollateClick(); };
    lblCollate = MakeLabel(this, pnlPrint, 420, 171);
    lblCollate->SetFocusControl(cbxCollate);
    lblCollate->OnClick = [this](TObject*) { lblCollateClick(); };
}

void TppPrintDialog::CreatePrintToFilePanel()
{
    pnlPrintToFile = MakePanel(this, this, 253, 98);
    // Stays hidden until SetupPrintToFile finds that file or archive output is allowed.
    pnlPrintToFile->SetVisible(false);
    bvlPrintToFile = MakeFrame(this, pnlPrintToFile, 6, 9, 472, 86);
    cbxPrintToFile = MakeBareCheckBox(this, pnlPrintToFile, 14, 1);
    cbxPrintToFile->OnClick = [this](TObject*) { cbxPrintToFileClick(); };
    lblPrintToFile = MakeTitle(this, pnlPrintToFile, 30, 2);
    lblPrintToFile->SetFocusControl(cbxPrintToFile);
    lblPrintToFile->OnClick = [this](TObject*) { lblPrintToFileClick(); };
    cbxPrintToFileTypes = Make<TComboBox>(this, pnlPrintToFile, 72, 24, 300, 21);
    cbxPrintToFileTypes->OnChange = [this](TObject*) { cbxPrintToFileTypesChange(); };
    lblPrintToFileType = MakeLabel(this, pnlPrintToFile, 16, 28);
    lblPrintToFileType->SetFocusControl(cbxPrintToFileTypes);
    edtPrintToFileName = Make<TEdit>(this, pnlPrintToFile, 72, 49, 370, 21);
    edtPrintToFileName->OnChange = [this](TObject*) { edtPrintToFileNameChange(); };
    lblPrintToFileWhere = MakeLabel(this, pnlPrintToFile, 16, 53);
    lblPrintToFileWhere->SetFocusControl(edtPrintToFileName);
    spbPrintToFile = Make<TSpeedButton>(this, pnlPrintToFile, 446, 51, 17, 17);
    spbPrintToFile->SetCaption(QStringLiteral("..."));
    spbPrintToFile->OnClick = [this](TObject*) { btnPrintToFileClick(); };
    cbxOpenFile = Make<TCheckBox>(this, pnlPrintToFile, 72, 74, 110, 17);
    cbxOpenFile->OnClick = [this](TObject*) { cbxOpenFileClick(); };
    cbxEmailFile = Make<TCheckBox>(this, pnlPrintToFile, 190, 74, 140, 17);
    cbxEmailFile->SetVisible(false);
    cbxEmailFile->OnClick = [this](TObject*) { cbxEmailFileClick(); };
    cbxAdvOptions = Make<TCheckBox>(this, pnlPrintToFile, 336, 74, 138, 17);
    cbxAdvOptions->SetVisible(false);
    cbxAdvOptions->OnClick = [this](TObject*) { cbxAdvOptionsClick(); };
}

void TppPrintDialog::CreateBottomPanel()
{
    // Cancel closes the dialog through its modal result. OK has none here, because btnOKClick must
    // first check the input and may refuse to close.
    pnlBottom = MakePanel(this, this, 451, 40);
    btnOK = Make<TButton>(this, pnlBottom, 322, 8, 75, 25);
    btnOK->SetDefault(true);
    btnOK->SetAnchors(TAnchors{akTop, akRight});
    btnOK->OnClick = [this](TObject*) { btnOKClick(); };
    btnCancel = Make<TButton>(this, pnlBottom, 403, 8, 75, 25);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetAnchors(TAnchors{akTop, akRight});
}

void TppPrintDialog::CreateCollateImages()
{
    FCollateImages = new TImageList(this);
    // The order of adding is relied on: ShowCollateImage takes image 0 for collated copies and
    // image 1 for uncollated ones.
    FCollateImages->SetSize(S(102), S(53));
    TBitmap picture;
    TppMetaBitmap::RenderMetaBitmap<TppCollationBitmap>(&picture);
    FCollateImages->AddMasked(&picture, CollateMaskColor);
    TppMetaBitmap::RenderMetaBitmap<TppNonCollationBitmap>(&picture);
    FCollateImages->AddMasked(&picture, CollateMaskColor);
}

void TppPrintDialog::CreatePrinterTypeImages()
{
    imlPrinterTypes = new TImageList(this);
    TBitmap glyph;
    // Image 0 is the ordinary printer and image 1 the network printer, the indexes
    // cbxPrintersDrawItem uses.
    for (const char* name : {"PPPRINT", "PPNETWORKPRINTER"}) {
        GetToolImageList()->GetBitmap(GetToolImageList()->AddTool(QString::fromLatin1(name)), &glyph);
        imlPrinterTypes->Add(&glyph, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Settings in and out

TppBackgroundPrintSettings* TppPrintDialog::GetBackgroundPrintSettings() const
{
    return FBackgroundPrintSettings.get();
}

void TppPrintDialog::SetPageRequest(TppPageRequest* aValue)
{
    TppCustomPrintDialog::SetPageRequest(aValue);
    // The contents are copied into the request held now, unless it is the very same object or the
    // value is null. Activate later switches FPageRequest to the request the base class returns.
    if (aValue && FPageRequest != aValue)
        FPageRequest->Assign(aValue);
}

void TppPrintDialog::SetBackgroundPrintActive(bool aValue)
{
    FBackgroundPrintSettings->SetActive(aValue);
}

void TppPrintDialog::SetBackgroundPrintSettings(TppBackgroundPrintSettings* aValue)
{
    FBackgroundPrintSettings->Assign(aValue);
}

void TppPrintDialog::Init() {}

// A device type with no registered class falls back to the printer, so callers need no null test.
TClass TppPrintDialog::DeviceClass() const
{
    TClass found = FindDeviceClass(GetDeviceType());
    return found ? found : TppPrinterDevice::ClassInfo();
}

// ---------------------------------------------------------------------------
// Activation: filling the controls

void TppPrintDialog::Activate()
{
    TppCustomPrintDialog::Activate();
    // Without a printer and a page request nothing can be filled, and FInitialized stays false so
    // that a later activation can still do it.
    if (!GetPrinter() || !GetPageRequest())
        return;
    FPrinter = GetPrinter();
    FPageRequest = GetPageRequest();
    // The pointers are refreshed at each activation, but the controls are filled once, so coming
    // back to the window does not wipe out what the user has entered.
    if (FInitialized)
        return;
    FInitialized = true;
    FInitializing = true;
    // Clears the flag on every way out, also when a step throws; otherwise the guarded handlers
    // would stay silent for good.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FInitializing};
    // Must precede SetupPrintToFile, which looks the selected device up in this list to decide
    // whether the advanced options box shows.
    FAdvOptionsDevices->SetCommaText(AdvancedOptionsDevices);
    LoadPrinters();
    LoadPageRequest();
    SetupPrintToFile();
    SetupBackgroundPrinting();
    CreateAdvancedOptions();
}

void TppPrintDialog::LoadPrinters()
{
    TppPrinterSetup* setup = FPrinter->GetPrinterSetup();
    TStringList* names = cbxPrinters->GetItems();
    names->BeginUpdate();
    names->Clear();
    names->SetSorted(true);
    const TStrings* printerNames = setup->GetPrinterNames();
    // "Screen" and "Default" are not printers a user can pick here, so they are left out. A setup
    // that names "Default" is turned into the real default printer further down.
    for (int32_t i = 0; i < printerNames->GetCount(); ++i)
        if (const QString name = (*printerNames)[i];
            name != QLatin1String("Screen") && name != QLatin1String("Default"))
            names->Add(name);
    names->EndUpdate();
    if (names->GetCount() == 0) {
        cbxPrinters->SetVisible(false);
        btnPrinterProperties->SetVisible(false);
        lblNoPrintersInstalled->SetCaption(ppLoadStr(8));
        lblNoPrintersInstalled->SetVisible(true);
        LoadPrinterInfo();
        return;
    }
    QString selected = setup->GetPrinterName();
    if (selected == QLatin1String("Default"))
        selected = TppCustomPrinter::InstalledPrinters()->GetDefaultPrinterName();
    int32_t index = names->IndexOf(selected);
    // A printer that is no longer in the list is replaced by the first one in sorted order, and
    // the setup is changed with it, so the list and the setup name the same printer.
    if (index < 0) {
        index = 0;
        setup->SetPrinterName((*names)[0]);
    }
    cbxPrinters->SetItemIndex(index);
    LoadPrinterInfo();
}

void TppPrintDialog::LoadPrinterInfo()
{
    // The hidden list is the sign that no printer was found, in which case the setup is not asked
    // and both descriptions become empty.
    TppPrinterInfo* info =
        cbxPrinters->GetVisible() ? FPrinter->GetPrinterSetup()->GetPrinterInfo() : nullptr;
    lblPrinterTypeDesc->SetCaption(info ? info->GetDevice() : QString());
    lblPrinterWhereDesc->SetCaption(info ? info->GetPort() : QString());
}

void TppPrintDialog::LoadPageRequest()
{
    QChar separator;
    switch (FPageRequest->GetPageSetting()) {
    case psPageList:
        separator = u',';
        rdbPages->SetChecked(true);
        break;
    case psSinglePage:
        rdbCurrentPage->SetChecked(true);
        break;
    case psPageRange:
        separator = u'-';
        rdbPages->SetChecked(true);
        break;
    default:
        rdbAll->SetChecked(true);
        break;
    }
    // The text is set after the radio button, because the handlers of the other two buttons clear
    // it. A page list of 1, 3 and 5 reads "1,3,5"; a range of 2 and 6 reads "2-6".
    if (rdbPages->GetChecked()) {
        QStringList pages;
        for (int32_t i = 0; i < FPageRequest->GetPageList()->GetCount(); ++i)
            pages << (*FPageRequest->GetPageList())[i];
        edtPageRange->SetText(pages.join(separator));
    }
    // The item index is the value of the page range type, the same mapping cbxPrintWhatChange uses
    // in reverse.
    cbxPrintWhat->SetItemIndex(static_cast<int32_t>(FPageRequest->GetPageRange()));
    TppPrinterSetup* setup = FPrinter->GetPrinterSetup();
    edtCopies->SetText(QString::number(setup->GetCopies()));
    cbxCollate->SetChecked(setup->GetCollation());
    ShowCollateImage();
}

void TppPrintDialog::SetupBackgroundPrinting()
{
    if (GetDesignState().Contains(pppcDesigning)) {
        cbxBackgroundPrinting->SetVisible(false);
        return;
    }
    cbxBackgroundPrinting->SetVisible(FBackgroundPrintSettings->GetEnabled());
    cbxBackgroundPrinting->SetChecked(FBackgroundPrintSettings->GetActive());
}

bool TppPrintDialog::PrintToFileAllowed() const
{
    return GetAllowPrintToFile() || GetAllowPrintToArchive();
}

// The check box alone is not enough: the file panel may be hidden because neither kind of output
// is allowed.
bool TppPrintDialog::FileOutputChecked() const
{
    return PrintToFileAllowed() && cbxPrintToFile->GetChecked();
}

void TppPrintDialog::SetupPrintToFile()
{
    cbxPrintToFileTypes->GetItems()->Clear();
    FFileTypes.clear();
    if (!PrintToFileAllowed()) {
        pnlPrintToFile->SetVisible(false);
        // Takes the height of both hidden panels off the form, at 96 pixels per inch 98 + 100 =
        // 198. FFileTypes stays empty, so SelectedFileType returns null from here on.
        GrowForm(0, -(pnlPrintToFile->GetHeight() + pnlAdvOptions->GetHeight()));
        return;
    }
    pnlPrintToFile->SetVisible(true);
    FillFileTypes();
    cbxPrintToFileTypes->SetItemIndex(0);
    const TClass deviceClass = DeviceClass();
    const bool fileDevice = deviceClass->InheritsFrom(TppFileDevice::ClassInfo());
    // When the dialog starts with a printer device, the default file type is preselected but the
    // box stays unchecked, so turning on file output starts from a sensible type. A class not on
    // offer gives index -1, no selection.
    const TClass selected = fileDevice ? deviceClass : FindDeviceClass(GetDefaultFileDeviceType());
    const auto found = std::find_if(FFileTypes.begin(), FFileTypes.end(), [selected](const TFileType& type) {
        return type.DeviceClass == selected;
    });
    cbxPrintToFileTypes->SetItemIndex(
        found == FFileTypes.end() ? -1 : static_cast<int32_t>(found - FFileTypes.begin()));
    if (fileDevice)
        cbxPrintToFile->SetChecked(true);
    if (IsArchiveClass(deviceClass))
        SaveDialog1->SetFileName(GetArchiveFileName());
    else if (fileDevice)
        SaveDialog1->SetFileName(GetTextFileName());
    UpdatePrintToFileControls();
    cbxEmailFile->SetVisible(GetAllowEmail());
    cbxEmailFile->SetChecked(GetSendEmail());
    cbxOpenFile->SetChecked(GetOpenFile());
    // The advanced options start hidden, so their height is taken off the form;
    // ShowAdvancedOptions adds it again when they open.
    GrowForm(0, -pnlAdvOptions->GetHeight());
}

void TppPrintDialog::FillFileTypes()
{
    // The registry's file devices come last registered first: the list
    // offers them in the order they were registered.
    TppFileDeviceClasses fileDevices;
    TppFileDeviceUtils::GetFileDeviceClasses(fileDevices);
    std::reverse(fileDevices.begin(), fileDevices.end());
    const auto offer = [&](bool aArchives) {
        for (const auto& [description, deviceClass] : fileDevices) {
            const bool archive = IsArchiveClass(deviceClass);
            if (archive != aArchives)
                continue;
            // An instance is made only to ask for the extension, filter and description, and it is
            // freed at the end of each pass. The cast relies on the registry call delivering file
            // device classes only.
            std::unique_ptr<TComponent> prototype(CreateComponent(deviceClass, nullptr));
            const auto* device = static_cast<const TppFileDevice*>(prototype.get());
            // FFileTypes and the list items are added in pairs, since SelectedFileType uses the
            // item index for both. Sorting the list box or skipping one of the two calls would
            // pair names with the wrong device.
            FFileTypes.push_back({deviceClass, ppDeviceClassName(deviceClass), device->DefaultExt(),
                                  device->DefaultExtFilter(), archive});
            cbxPrintToFileTypes->GetItems()->Add(device->DeviceDescription(GetLanguageIndex()));
        }
    };
    // Archives are offered ahead of the other file types, each group only if it is allowed.
    if (GetAllowPrintToArchive())
        offer(true);
    if (GetAllowPrintToFile())
        offer(false);
}

void TppPrintDialog::CreateAdvancedOptions()
{
    FAdvancedFileOptionsPDF = std::make_unique<TppAdvancedFileOptionsPDF>(this);
    FAdvancedFileOptionsRTF = std::make_unique<TppAdvancedFileOptionsRTF>(this);
    FAdvancedFileOptionsXLS = std::make_unique<TppAdvancedFileOptionsXLS>(this);
    const struct {
        TppAdvancedFileOptions* Options;
        TPanel* Panel;
        TPersistent* Settings;
    } writers[] = {{FAdvancedFileOptionsPDF.get(), pnlPDF_AdvancedOptions, GetPDFSettings()},
                   {FAdvancedFileOptionsRTF.get(), pnlRTF_AdvancedOptions, GetRTFSettings()},
                   {FAdvancedFileOptionsXLS.get(), pnlXLS_AdvancedOptions, GetXLSSettings()}};
    for (const auto& writer : writers) {
        // The width goes first, because AssignOptionControls keeps the one it finds, and the
        // controls are assigned before the settings are loaded, because the lists must be filled
        // by then.
        writer.Options->GetBvl_AdvancedOptions()->SetWidth(bvlPrintToFile->GetWidth());
        writer.Options->AssignOptionControls(writer.Panel);
        writer.Options->InitializeOptionControls(writer.Settings);
    }
}

// ---------------------------------------------------------------------------
// File output

const TppPrintDialog::TFileType* TppPrintDialog::SelectedFileType() const
{
    const int32_t index = cbxPrintToFileTypes->GetItemIndex();
    return index >= 0 && index < static_cast<int32_t>(FFileTypes.size()) ? &FFileTypes[index] : nullptr;
}

bool TppPrintDialog::ArchiveSelected() const
{
    const TFileType* type = SelectedFileType();
    return type && type->Archive;
}

void TppPrintDialog::ShowFileName()
{
    // Also points the save dialog at the name's folder, so browsing starts where the current file
    // would go.
    const QString fileName = SaveDialog1->GetFileName();
    if (!fileName.isEmpty())
        SaveDialog1->SetInitialDir(ppExtractFilePath(fileName));
    edtPrintToFileName->SetText(fileName);
}

void TppPrintDialog::UpdatePrintToFileControls()
{
    const bool checked = cbxPrintToFile->GetChecked();
    for (TControl* control : std::initializer_list<TControl*>{spbPrintToFile, cbxPrintToFileTypes,
                                                              edtPrintToFileName, cbxEmailFile})
        control->SetEnabled(checked);
    // Opening the result afterwards is not offered for an archive, even while the box for file
    // output is checked.
    cbxOpenFile->SetEnabled(checked && !ArchiveSelected());
    ShowFileName();
    const TFileType* type = SelectedFileType();
    if (!type)
        return;
    // Variables in the stored names are resolved here and the result is written back, so later
    // steps see plain paths.
    SetArchiveFileName(TppFilePathVariables::ResolveFilePath(GetArchiveFileName()));
    SetTextFileName(TppFilePathVariables::ResolveFilePath(GetTextFileName()));
    // One text file name serves all types that are not archives. With "sales.txt" stored, the txt
    // type shows it unchanged and a pdf type shows it with its extension changed to pdf.
    if (type->Archive)
        SaveDialog1->SetFileName(GetArchiveFileName());
    else if (type->DefaultExt.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        SaveDialog1->SetFileName(GetTextFileName());
    else
        SaveDialog1->SetFileName(TppFileUtils::ChangeFileExt(GetTextFileName(), type->DefaultExt));
    ShowFileName();
    SetDefaultFileExt(type->DefaultExt);
    SaveDialog1->SetDefaultExt(type->DefaultExt);
    SetFileFilter(type->DefaultExtFilter);
    SaveDialog1->SetFilter(type->DefaultExtFilter);
    cbxAdvOptions->SetVisible(FAdvOptionsDevices->IndexOf(type->DeviceName) >= 0);
    cbxAdvOptions->SetEnabled(checked);
}

// Archives and other files keep separate names, so changing the type back and forth does not
// overwrite one with the other.
void TppPrintDialog::StoreFileName()
{
    if (ArchiveSelected())
        SetArchiveFileName(edtPrintToFileName->GetText());
    else
        SetTextFileName(edtPrintToFileName->GetText());
}

void TppPrintDialog::ShowAdvancedOptions()
{
    const TFileType* type = SelectedFileType();
    const QString name = type ? type->DeviceName : QString();
    const bool listed = FAdvOptionsDevices->IndexOf(name) >= 0;
    const bool wasVisible = pnlAdvOptions->GetVisible();
    // Nothing is open and nothing is to open, so the form keeps its size.
    if (!wasVisible && (!listed || !cbxAdvOptions->GetChecked()))
        return;
    const bool visible = cbxAdvOptions->GetChecked() && listed;
    pnlPDF_AdvancedOptions->SetVisible(name == QLatin1String("PDF"));
    pnlRTF_AdvancedOptions->SetVisible(QStringList{"RTF", "DOC", "DOCFORM"}.contains(name));
    pnlXLS_AdvancedOptions->SetVisible(
        QStringList{"XLSReport", "XLSData", "XlsxData", "XlsxReport"}.contains(name));
    // A change between two listed types only swaps the inner panels above. Without this return the
    // form would grow a second time for an area that is already open.
    if (visible == wasVisible)
        return;
    // The panel goes below the file panel, whatever the order of showing.
    pnlAdvOptions->SetTop(pnlPrintToFile->GetTop() + pnlPrintToFile->GetHeight());
    pnlAdvOptions->SetVisible(visible);
    GrowForm(0, visible ? pnlAdvOptions->GetHeight() : -pnlAdvOptions->GetHeight());
}

void TppPrintDialog::cbxPrintToFileTypesChange()
{
    SaveDialog1->SetFileName(
        ArchiveSelected() ? GetArchiveFileName()
                          : TppFileUtils::ChangeFileExt(GetTextFileName(), SelectedFileType()->DefaultExt));
    // The order matters only for the display: file name, extension and filter are brought up to
    // the new type, then the options area is opened, swapped or closed to match it.
    UpdatePrintToFileControls();
    ShowAdvancedOptions();
}

void TppPrintDialog::cbxPrintToFileClick()
{
    // While the dialog is being filled, SetupPrintToFile makes this call itself, after the
    // selection and the file name are ready.
    if (!FInitializing)
        UpdatePrintToFileControls();
}

void TppPrintDialog::lblPrintToFileClick()
{
    cbxPrintToFile->SetChecked(!cbxPrintToFile->GetChecked());
    UpdatePrintToFileControls();
}

void TppPrintDialog::btnPrintToFileClick()
{
    if (!SaveDialog1->Execute())
        return;
    // Reached only when the user confirmed a file. The name is stored for the selected kind first,
    // because the update that follows reads the stored names back.
    edtPrintToFileName->SetText(SaveDialog1->GetFileName());
    StoreFileName();
    UpdatePrintToFileControls();
}

void TppPrintDialog::edtPrintToFileNameChange()
{
    if (FInitializing)
        return;
    // The update rewrites the text while the user is typing, which would lose the caret, so its
    // position is kept and put back.
    const int32_t caret = edtPrintToFileName->GetSelStart();
    SaveDialog1->SetFileName(edtPrintToFileName->GetText());
    StoreFileName();
    UpdatePrintToFileControls();
    edtPrintToFileName->SetSelStart(caret);
}

void TppPrintDialog::cbxOpenFileClick()
{
    SetOpenFile(cbxOpenFile->GetChecked());
}

void TppPrintDialog::cbxEmailFileClick()
{
    // Filling the box must not turn e-mail on behind a hidden box.
    if (!FInitializing)
        SetAllowEmail(cbxEmailFile->GetChecked());
}

void TppPrintDialog::cbxAdvOptionsClick()
{
    ShowAdvancedOptions();
}

// ---------------------------------------------------------------------------
// Printer, pages, copies

void TppPrintDialog::cbxPrintersChange()
{
    // The choice goes into the setup at once, not at OK, because the type and port shown next are
    // read from it.
    FPrinter->GetPrinterSetup()->SetPrinterName(cbxPrinters->GetText());
    LoadPrinterInfo();
}

void TppPrintDialog::btnPrinterPropertiesClick()
{
    // A cancelled properties dialog leaves both the display and the changed mark as they were.
    if (!FPrinter->ShowPropertiesDialog())
        return;
    LoadPrinterInfo();
    SetPrinterChanged(true);
}

void TppPrintDialog::cbxPrintersDrawItem(TCanvas& aCanvas, int32_t aIndex, const TRect& aRect)
{
    aCanvas.FillRect(aRect);
    TPoint icon(aRect.Left + 1, aRect.Top);
    // On finer screens the row is taller than the icon, so the icon is centred in the height of
    // the row and in a square at its left; at 96 pixels per inch or less it sits in the corner.
    if (ppScreenPixelsPerInch() > 96) {
        icon.Y = aRect.Top + (aRect.Height() - imlPrinterTypes->GetHeight()) / 2;
        icon.X = aRect.Left + (cbxPrinters->GetItemHeight() - imlPrinterTypes->GetWidth()) / 2;
    }
    TppPrinterInfo* info =
        aIndex >= 0
            ? TppCustomPrinter::InstalledPrinters()->GetPrinterInfo((*cbxPrinters->GetItems())[aIndex])
            : nullptr;
    // A listed printer without information counts as local.
    const bool network = aIndex < 0 || (info && !info->GetIsLocal());
    imlPrinterTypes->Draw(aCanvas, icon.X, icon.Y, network ? 1 : 0);
    if (aIndex >= 0)
        aCanvas.TextOut(icon.X + S(20), aRect.Top + S(2), (*cbxPrinters->GetItems())[aIndex]);
}

void TppPrintDialog::rdbAllClick()
{
    // The page text belongs to the third button only, so choosing all pages or the current page
    // empties it. Clicking or typing in the field selects that button in turn.
    edtPageRange->Clear();
}

void TppPrintDialog::rdbCurrentPageClick()
{
    edtPageRange->Clear();
}

void TppPrintDialog::edtPagesClick()
{
    if (!FInitializing)
        rdbPages->SetChecked(true);
}

void TppPrintDialog::edtPageRangeKeyPress()
{
    if (!FInitializing)
        rdbPages->SetChecked(true);
}

void TppPrintDialog::cbxPrintWhatChange()
{
    // The order of the three captions set in LanguageChanged must therefore follow the values of
    // the page range type.
    if (!FInitializing && cbxPrintWhat->GetItemIndex() >= 0)
        FPageRequest->SetPageRange(static_cast<TppPageRangeType>(cbxPrintWhat->GetItemIndex()));
}

void TppPrintDialog::ShowCollateImage()
{
    TBitmap picture;
    FCollateImages->GetBitmap(cbxCollate->GetChecked() ? 0 : 1, &picture);
    imgCollate->GetPicture()->SetBitmap(&picture);
}

void TppPrintDialog::cbxCollateClick()
{
    // The box can change before Activate has supplied a printer; the picture follows in either
    // case.
    if (FPrinter)
        FPrinter->GetPrinterSetup()->SetCollation(cbxCollate->GetChecked());
    ShowCollateImage();
}

void TppPrintDialog::lblCollateClick()
{
    cbxCollate->SetChecked(!cbxCollate->GetChecked());
}

void TppPrintDialog::edtCopiesExit()
{
    // Text that is no number becomes 1 and other input is normalised: "abc" gives "1" and "007"
    // gives "7".
    edtCopies->SetText(QString::number(StrToIntDef(edtCopies->GetText(), 1)));
}

void TppPrintDialog::SpinCopiesClick(bool aUp)
{
    // The ends are tested on the text: "999" does not go up and "1" does not go down, while "5"
    // becomes "6" or "4".
    const QString text = edtCopies->GetText();
    if (text == (aUp ? QLatin1String("999") : QLatin1String("1")))
        return;
    edtCopies->SetText(QString::number(StrToIntDef(text, 1) + (aUp ? 1 : -1)));
}

void TppPrintDialog::cbxBackgroundPrintingClick()
{
    FBackgroundPrintSettings->SetActive(cbxBackgroundPrinting->GetChecked());
}

// ---------------------------------------------------------------------------
// OK

bool TppPrintDialog::CheckPageList()
{
    // The typed text is parsed into a local list, and the request is changed only once the list is
    // known to be valid and not empty. The setting becomes psPageList whether the user typed
    // single pages or a range.
    TStrings pages;
    try {
        ppTextToPageList(edtPageRange->GetText(), pages, true);
    } catch (const EConvertError& e) {
        Warn(e.Message());
        return false;
    }
    if (pages.GetCount() == 0) {
        Warn(ppLoadStr(32));
        return false;
    }
    FPageRequest->SetPageList(&pages);
    FPageRequest->SetPageSetting(psPageList);
    return true;
}

bool TppPrintDialog::CheckFileName()
{
    // The name comes from the save dialog object, which the edit field's change handler keeps in
    // step with the typed text.
    QString fileName = SaveDialog1->GetFileName();
    if (fileName.isEmpty()) {
        Warn(ppLoadStr(33));
        return false;
    }
    const TFileType* type = SelectedFileType();
    // With pdf as the default extension, "sales" and "sales." both become "sales.pdf", while
    // "sales.xyz" is left alone. The completed name is shown and stored before the folder is
    // checked, so the user sees what was refused.
    if (type && FileExtension(fileName).isEmpty())
        fileName += (HasExtensionDot(fileName) ? QString() : QStringLiteral(".")) + type->DefaultExt;
    SaveDialog1->SetFileName(fileName);
    edtPrintToFileName->SetText(fileName);
    StoreFileName();
    const QString folder = ppExtractFilePath(fileName);
    // A name without a folder is refused as well, so the output cannot land in whatever directory
    // happens to be current.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        Warn(ppLoadStr(1100));
        return false;
    }
    if (!QFileInfo::exists(fileName))
        return true;
    // Only an existing file needs a question. An answer of no returns false, which keeps the
    // dialog open for another name.
    MessageBeep(MB_ICONWARNING);
    return MessageDlg(ppLoadStr(2000).replace(QStringLiteral("<filename>"), fileName) + u'\n' +
                          ppLoadStr(2001),
                      mtWarning, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
}

bool TppPrintDialog::CheckPrinter()
{
    QString error;
    if (!FPrinter || FPrinter->CheckDC(error))
        return true;
    // Two causes share this point: no printer at all, or a printer whose device context cannot be
    // had. Each has its own message.
    const bool noPrinters = cbxPrinters->GetItems()->GetCount() == 0;
    Warn(ppLoadStr(noPrinters ? 8 : 459));
    return false;
}

void TppPrintDialog::btnOKClick()
{
    // Starts from success, and each failed check sets the result back to mrNone, which keeps the
    // dialog open.
    SetModalResult(mrOk);
    if (rdbPages->GetChecked() && !CheckPageList()) {
        SetModalResult(mrNone);
        return;
    }
    if (FileOutputChecked()) {
        // The result is acted on only after the writers' settings are stored, so the advanced
        // options are kept even when the file name is refused. The option objects are null until
        // Activate has made them.
        const bool fileNameOk = CheckFileName();
        for (const auto& [options, settings] : {std::pair<TppAdvancedFileOptions*, TPersistent*>{
                                                    FAdvancedFileOptionsPDF.get(), GetPDFSettings()},
                                                {FAdvancedFileOptionsRTF.get(), GetRTFSettings()},
                                                {FAdvancedFileOptionsXLS.get(), GetXLSSettings()}})
            if (options)
                options->UpdateFileSettings(settings);
        if (!fileNameOk) {
            SetModalResult(mrNone);
            return;
        }
    }
    // The third choice needs no branch, since CheckPageList has already stored both the list and
    // the setting.
    if (rdbAll->GetChecked())
        FPageRequest->SetPageSetting(psAll);
    else if (rdbCurrentPage->GetChecked())
        FPageRequest->SetPageSetting(psSinglePage);
    // A copies text that is no number counts as one copy.
    if (FPrinter)
        FPrinter->GetPrinterSetup()->SetCopies(StrToIntDef(edtCopies->GetText(), 1));
    const TFileType* type = SelectedFileType();
    if (FileOutputChecked()) {
        if (type)
            SetDeviceType(type->DeviceName);
        SetPrintToArchive(type && type->Archive);
        SetPrintToFile(type && !type->Archive);
    } else {
        SetPrintToFile(false);
        SetPrintToArchive(false);
        SetDeviceType(PrinterDeviceType);
    }
    // The printer is tested only when output really goes to it, so a file can be written on a
    // machine without one.
    if (!GetPrintToFile() && !GetPrintToArchive() && !CheckPrinter())
        SetModalResult(mrNone);
}

// ---------------------------------------------------------------------------
// Language and layout

void TppPrintDialog::GrowForm(int32_t aWidth, int32_t aHeight)
{
    // Takes screen pixels, not design units; negative values shrink the form.
    SetClientSize(GetClientWidth() + aWidth, GetClientHeight() + aHeight);
}

void TppPrintDialog::LanguageChanged()
{
    const QString colon = QStringLiteral(":");
    SetCaption(ppLoadStr(22));
    lblPrinter->SetCaption(ppLoadStr(25));
    lblPrinterName->SetCaption(ppLoadStr(1010) + colon);
    btnPrinterProperties->SetCaption(ppLoadStr(1013));
    lblPrinterType->SetCaption(ppLoadStr(1011) + colon);
    lblPrinterWhere->SetCaption(ppLoadStr(1012) + colon);
    lblNoPrintersInstalled->SetCaption(ppLoadStr(8));
    lblPageRange->SetCaption(ppLoadStr(19));
    rdbAll->SetCaption(ppLoadStr(3));
    rdbCurrentPage->SetCaption(ppLoadStr(9));
    rdbPages->SetCaption(ppLoadStr(20));
    lblPageRangeDescription->SetCaption(ppLoadStr(11));
    lblCopies->SetCaption(ppLoadStr(7));
    lblNumberOfCopies->SetCaption(ppLoadStr(1014) + colon);
    lblCollate->SetCaption(ppLoadStr(1015));
    lblPrintWhat->SetCaption(ppLoadStr(1016));
    cbxBackgroundPrinting->SetCaption(ppLoadStr(1073));
    lblPrintToFile->SetCaption(ppLoadStr(26));
    lblPrintToFileType->SetCaption(ppLoadStr(1011) + colon);
    lblPrintToFileWhere->SetCaption(ppLoadStr(1012) + colon);
    cbxOpenFile->SetCaption(ppLoadStr(2011));
    cbxEmailFile->SetCaption(ppLoadStr(2012));
    cbxAdvOptions->SetCaption(ppLoadStr(2013));
    btnOK->SetCaption(ppLoadStr(17));
    btnCancel->SetCaption(ppLoadStr(5));
    TStringList* printWhat = cbxPrintWhat->GetItems();
    printWhat->Clear();
    for (const int32_t text : {1017, 1018, 1019})
        printWhat->Add(ppLoadStr(text));
    // Clearing the items loses the selection, so one is set again. When the constructor makes this
    // call, LoadPageRequest later replaces it with the request's value.
    cbxPrintWhat->SetItemIndex(0);
    // Both layout steps measure the captions, so they must run after the texts are set.
    WidenForTranslations();
    LayoutPageRange();
}

void TppPrintDialog::WidenForTranslations()
{
    const int32_t propertiesWidth =
        ppGetTextWidth(*btnPrinterProperties->GetFont(), btnPrinterProperties->GetCaption());
    if (propertiesWidth > S(74)) {
        // At 96 pixels per inch a caption 90 wide needs 105, so a button of 75 grows by 30, and
        // the printer frame and the form grow with it. A button already wide enough gives zero or
        // less and is left alone, so repeated calls do not add up.
        const int32_t growth = propertiesWidth + S(15) - btnPrinterProperties->GetWidth();
        if (growth > 0) {
            btnPrinterProperties->SetWidth(btnPrinterProperties->GetWidth() + growth);
            bvlPrinter->SetWidth(bvlPrinter->GetWidth() + growth);
            GrowForm(growth, 0);
        }
    }
    const int32_t collateWidth = ppGetTextWidth(*lblCollate->GetFont(), lblCollate->GetCaption());
    // The label starts at 420, and 420 + 58 = 478 is the right edge of the printer frame, 6 + 472.
    if (collateWidth > S(58)) {
        const int32_t copiesRight = lblCollate->GetLeft() + collateWidth;
        const int32_t printerRight = bvlPrinter->GetLeft() + bvlPrinter->GetWidth();
        // If the printer frame already reaches far enough, the copies frame is only drawn out to
        // its edge. Otherwise both frames, the button and the form grow. A label 80 wide ends at
        // 500, so the growth is 22, the copies frame becomes 204 wide and the printer frame 494,
        // both ending at 500.
        if (copiesRight <= printerRight) {
            bvlCopies->SetWidth(printerRight - bvlCopies->GetLeft());
        } else {
            const int32_t growth = copiesRight - printerRight;
            bvlCopies->SetWidth(copiesRight - bvlCopies->GetLeft());
            btnPrinterProperties->SetWidth(btnPrinterProperties->GetWidth() + growth);
            bvlPrinter->SetWidth(bvlPrinter->GetWidth() + growth);
            GrowForm(growth, 0);
        }
    }
}

void TppPrintDialog::LayoutPageRange()
{
    const TFont& font = *lblPageRangeDescription->GetFont();
    const QString text = lblPageRangeDescription->GetCaption();
    lblPageRangeDescription->SetHeight(WrappedLineCount(font, text, lblPageRangeDescription->GetWidth()) *
                                       ppGetTextHeight(font, text));
    lblPrintWhat->SetAutoSize(true);
    // The label is aligned by its right edge at 285, 5 short of the list at 290, however long the
    // translation is.
    lblPrintWhat->SetLeft(S(285) - lblPrintWhat->GetWidth());
    const int32_t gap = static_cast<int32_t>(ppFromMMThousandths(2381, utScreenPixels, pprtVertical));
    // At 96 pixels per inch the gap is about 9. Two lines of 13 end at 184 + 26 + 9 = 219, the
    // frame's original lower edge of 104 + 115, so nothing moves. A third line gives a growth of
    // 13, and a single line gives -13 and pulls everything up.
    const int32_t bottom = lblPageRangeDescription->GetTop() + lblPageRangeDescription->GetHeight() + gap;
    const int32_t growth = bottom - (bvlPageRange->GetTop() + bvlPageRange->GetHeight());
    if (growth == 0)
        return;
    // Both frames stay equally high, and the controls beneath them, the panel and the form shift
    // by the same amount. As the growth is measured from the present frame, a second call with the
    // same text finds 0.
    for (TBevel* bevel : {bvlPageRange, bvlCopies})
        bevel->SetHeight(bevel->GetHeight() + growth);
    for (TControl* control :
         std::initializer_list<TControl*>{lblPrintWhat, cbxPrintWhat, cbxBackgroundPrinting})
        control->SetTop(control->GetTop() + growth);
    pnlPrint->SetHeight(pnlPrint->GetHeight() + growth);
    GrowForm(0, growth);
}

// ---------------------------------------------------------------------------
// Registration

void ppRegisterPrintDialog()
{
    // The static local is constructed on the first call only and lasts until the program ends, so
    // later calls register nothing twice.
    static const TppFormRegistration registration(TppCustomPrintDialog::ClassInfo(),
                                                  TppPrintDialog::ClassInfo());
}
