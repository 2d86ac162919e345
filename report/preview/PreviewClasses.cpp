#include "report/preview/PreviewClasses.h"

#include "report/preview/ppCDlg.h"
#include "report/preview/ppNoDataDlg.h"
#include "report/preview/ppPDlg.h"

void RegisterPreviewClasses()
{
    ppRegisterPrintDialog();
    ppRegisterCancelDialog();
    ppRegisterNoDataDialog();
}
