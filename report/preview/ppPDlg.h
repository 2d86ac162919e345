#pragma once
// The print dialog: printer and its properties, pages, copies and
// collation, background printing and, when the report allows it, output to
// a file of a chosen type with the advanced options of the PDF, RTF and
// spreadsheet writers. It fills itself from the producer's settings at its
// first activation and writes back on OK only after every check passed.

#include "report/foundation/ppForms.h"
#include "report/preview/ppMetaBitmap.h"

#include <memory>
#include <vector>

class TBevel;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TImage;
class TImageList;
class TLabel;
class TPanel;
class TRadioButton;
class TSaveDialog;
class TSpeedButton;
class TStringList;
class TppUpDown;

// The two pictures of copies: three collated sets (1-2-3, 1-2-3), or each
// page's copies together (1-1, 2-2, 3-3); 102 x 53 at 96 pixels per inch.
class TppCollationBitmap : public TppMetaBitmap {
    VELMIRA_CLASS(TppCollationBitmap, TppMetaBitmap)

public:
    TppCollationBitmap();
    void Draw(TCanvas& aCanvas) override;
};

class TppNonCollationBitmap : public TppMetaBitmap {
    VELMIRA_CLASS(TppNonCollationBitmap, TppMetaBitmap)

public:
    TppNonCollationBitmap();
    void Draw(TCanvas& aCanvas) override;
};

// The option controls of one writer on a panel of the dialog: made with
// the dialog as their owner, loaded from the writer's settings and written
// back to them.
class TppAdvancedFileOptions : public TObject {
    VELMIRA_CLASS(TppAdvancedFileOptions, TObject)

public:
    explicit TppAdvancedFileOptions(TComponent* aOwner);

    // The frame and the writer's controls onto the panel.
    virtual void AssignOptionControls(TWinControl* aPanel);
    // Settings of another writer's kind are left alone.
    virtual void InitializeOptionControls(TPersistent* aFileSettings) = 0;
    virtual void UpdateFileSettings(TPersistent* aFileSettings) = 0;

    TComponent* GetOwner() const { return FOwner; }
    TBevel* GetBvl_AdvancedOptions() const { return FBvl_AdvancedOptions; }

protected:
    TCheckBox* MakeCheckBox();

private:
    TComponent* FOwner;
    TBevel* FBvl_AdvancedOptions;
};

class TppAdvancedFileOptionsPDF : public TppAdvancedFileOptions {
    VELMIRA_CLASS(TppAdvancedFileOptionsPDF, TppAdvancedFileOptions)

public:
    explicit TppAdvancedFileOptionsPDF(TComponent* aOwner);

    void AssignOptionControls(TWinControl* aPanel) override;
    void InitializeOptionControls(TPersistent* aFileSettings) override;
    void UpdateFileSettings(TPersistent* aFileSettings) override;

    TComboBox* cbxPDF_CompressionLevel;
    TLabel* lblPDF_CompressionLevel;
    TComboBox* cbxPDF_ImgCompressionLevel;
    TLabel* lblPDF_ImgCompressionLevel;
    TCheckBox* cbxPDF_EmbedFonts;
    TCheckBox* cbxPDF_UnicodeText;
    TCheckBox* cbxPDF_ScaleImages;
    TCheckBox* cbxPDF_RTFAsBitmap;
};

class TppAdvancedFileOptionsRTF : public TppAdvancedFileOptions {
    VELMIRA_CLASS(TppAdvancedFileOptionsRTF, TppAdvancedFileOptions)

public:
    explicit TppAdvancedFileOptionsRTF(TComponent* aOwner);

    void AssignOptionControls(TWinControl* aPanel) override;
    void InitializeOptionControls(TPersistent* aFileSettings) override;
    void UpdateFileSettings(TPersistent* aFileSettings) override;

    TCheckBox* cbxRTF_UseTextboxes;
    TCheckBox* cbxRTF_CacheToFile;
    TCheckBox* cbxRTF_UsePrecisionLines;
    TCheckBox* cbxRTF_MergeRichText;
};

class TppAdvancedFileOptionsXLS : public TppAdvancedFileOptions {
    VELMIRA_CLASS(TppAdvancedFileOptionsXLS, TppAdvancedFileOptions)

public:
    explicit TppAdvancedFileOptionsXLS(TComponent* aOwner);

    void AssignOptionControls(TWinControl* aPanel) override;
    void InitializeOptionControls(TPersistent* aFileSettings) override;
    void UpdateFileSettings(TPersistent* aFileSettings) override;

    TCheckBox* cbxXLS_IgnorePageHeight;
    TCheckBox* cbxXLS_IncludeSingleHeader;
    TCheckBox* cbxXLS_IncludeSingleFooter;
    TCheckBox* cbxXLS_MergeAdjacentCells;
    TCheckBox* cbxXLS_CacheToFile;
    TCheckBox* cbxXLS_ScaleToPageWidth;
    TCheckBox* cbxXLS_RTFAsBitmap;
};

class TppPrintDialog : public TppCustomPrintDialog {
    VELMIRA_CLASS(TppPrintDialog, TppCustomPrintDialog)

public:
    // 484 x 495 at 96 pixels per inch, centred on the screen.
    explicit TppPrintDialog(TComponent* aOwner);
    ~TppPrintDialog() override;

    TppBackgroundPrintSettings* GetBackgroundPrintSettings() const override;
    // Keeps the reference; the request being edited, when another object,
    // takes its values.
    void SetPageRequest(TppPageRequest* aValue) override;
    void SetBackgroundPrintActive(bool aValue) override;
    void SetBackgroundPrintSettings(TppBackgroundPrintSettings* aValue) override;
    void Init() override;

    // The class registered under DeviceType; the printer device for none.
    TClass DeviceClass() const;

    // The controls, as the dialog lays them out.
    TPanel* pnlPrint;
    TLabel* lblPrinter;
    TBevel* bvlPrinter;
    TLabel* lblPrinterName;
    TComboBox* cbxPrinters;
    TButton* btnPrinterProperties;
    TLabel* lblPrinterType;
    TLabel* lblPrinterTypeDesc;
    TLabel* lblPrinterWhere;
    TLabel* lblPrinterWhereDesc;
    TLabel* lblNoPrintersInstalled;
    TLabel* lblPageRange;
    TBevel* bvlPageRange;
    TRadioButton* rdbAll;
    TRadioButton* rdbCurrentPage;
    TRadioButton* rdbPages;
    TEdit* edtPageRange;
    TLabel* lblPageRangeDescription;
    TLabel* lblCopies;
    TBevel* bvlCopies;
    TLabel* lblNumberOfCopies;
    TEdit* edtCopies;
    TCheckBox* cbxCollate;
    TLabel* lblCollate;
    TImage* imgCollate;
    TLabel* lblPrintWhat;
    TComboBox* cbxPrintWhat;
    TCheckBox* cbxBackgroundPrinting;
    TPanel* pnlPrintToFile;
    TBevel* bvlPrintToFile;
    TCheckBox* cbxPrintToFile;
    TLabel* lblPrintToFile;
    TLabel* lblPrintToFileType;
    TComboBox* cbxPrintToFileTypes;
    TLabel* lblPrintToFileWhere;
    TEdit* edtPrintToFileName;
    TSpeedButton* spbPrintToFile;
    TCheckBox* cbxOpenFile;
    TCheckBox* cbxEmailFile;
    TCheckBox* cbxAdvOptions;
    TPanel* pnlAdvOptions;
    TPanel* pnlPDF_AdvancedOptions;
    TPanel* pnlRTF_AdvancedOptions;
    TPanel* pnlXLS_AdvancedOptions;
    TPanel* pnlBottom;
    TButton* btnOK;
    TButton* btnCancel;
    TImageList* imlPrinterTypes;
    TSaveDialog* SaveDialog1;

    TppUpDown* GetSpinCopies() const { return FSpinCopies; }
    TppAdvancedFileOptionsPDF* GetAdvancedFileOptionsPDF() const { return FAdvancedFileOptionsPDF.get(); }
    TppAdvancedFileOptionsRTF* GetAdvancedFileOptionsRTF() const { return FAdvancedFileOptionsRTF.get(); }
    TppAdvancedFileOptionsXLS* GetAdvancedFileOptionsXLS() const { return FAdvancedFileOptionsXLS.get(); }

protected:
    void Activate() override;
    void LanguageChanged() override;

private:
    // What the file-type list knows of each device class it offers.
    struct TFileType {
        TClass DeviceClass = nullptr;
        QString DeviceName;
        QString DefaultExt;
        QString DefaultExtFilter;
        bool Archive = false;
    };

    void CreateControls();
    void CreatePrintPanel();
    void CreatePageRangeControls();
    void CreateCopiesControls();
    void CreatePrintToFilePanel();
    void CreateBottomPanel();
    void CreateCollateImages();
    void CreatePrinterTypeImages();

    void LoadPrinters();
    void LoadPrinterInfo();
    void LoadPageRequest();
    void SetupPrintToFile();
    void SetupBackgroundPrinting();
    void CreateAdvancedOptions();
    void FillFileTypes();
    void UpdatePrintToFileControls();
    void ShowFileName();
    void StoreFileName();
    void ShowAdvancedOptions();
    void ShowCollateImage();
    void WidenForTranslations();
    void LayoutPageRange();
    void GrowForm(int32_t aWidth, int32_t aHeight);

    const TFileType* SelectedFileType() const;
    bool ArchiveSelected() const;
    bool PrintToFileAllowed() const;
    bool FileOutputChecked() const;

    bool CheckPageList();
    bool CheckFileName();
    bool CheckPrinter();

    void btnOKClick();
    void btnPrinterPropertiesClick();
    void cbxPrintersChange();
    void cbxPrintersDrawItem(TCanvas& aCanvas, int32_t aIndex, const TRect& aRect);
    void cbxCollateClick();
    void lblCollateClick();
    void edtCopiesExit();
    void SpinCopiesClick(bool aUp);
    void rdbAllClick();
    void rdbCurrentPageClick();
    void edtPagesClick();
    void edtPageRangeKeyPress();
    void cbxPrintWhatChange();
    void cbxBackgroundPrintingClick();
    void cbxPrintToFileClick();
    void lblPrintToFileClick();
    void btnPrintToFileClick();
    void edtPrintToFileNameChange();
    void cbxPrintToFileTypesChange();
    void cbxOpenFileClick();
    void cbxEmailFileClick();
    void cbxAdvOptionsClick();

    std::unique_ptr<TppAdvancedFileOptionsPDF> FAdvancedFileOptionsPDF;
    std::unique_ptr<TppAdvancedFileOptionsRTF> FAdvancedFileOptionsRTF;
    std::unique_ptr<TppAdvancedFileOptionsXLS> FAdvancedFileOptionsXLS;
    std::unique_ptr<TppBackgroundPrintSettings> FBackgroundPrintSettings;
    bool FInitializing = false;
    std::unique_ptr<TppPageRequest> FOwnPageRequest;
    TppPageRequest* FPageRequest = nullptr;
    TppPrinter* FPrinter = nullptr;
    TImageList* FCollateImages = nullptr;
    bool FInitialized = false;
    TppUpDown* FSpinCopies = nullptr;
    std::unique_ptr<TStringList> FAdvOptionsDevices;
    std::vector<TFileType> FFileTypes;
};

// Registers the dialog for the print dialog's place; safe to call again.
void ppRegisterPrintDialog();
