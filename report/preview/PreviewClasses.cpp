/*
 * Calls the registration function of each preview unit in turn and keeps no state itself; a repeat
 * call relies on guards in those functions, such as the local static in ppRegisterCancelDialog.
 */
#include "report/preview/PreviewClasses.h"

#include "report/preview/ppCDlg.h"
#include "report/preview/ppNoDataDlg.h"
#include "report/preview/ppPDlg.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppScreenDevice.h"
#include "report/preview/ppScrollBox.h"
#include "report/preview/ppTextSearchRichTextEngine.h"
#include "report/preview/ppViewr.h"

void RegisterPreviewClasses()
{
    ppRegisterScrollBoxClasses();
    ppRegisterScreenDeviceClasses();
    ppRegisterViewerClasses();
    ppRegisterPrintDialog();
    ppRegisterCancelDialog();
    ppRegisterNoDataDialog();
    ppRegisterPrintPreview();
    ppRegisterTextSearchEngines();
}
