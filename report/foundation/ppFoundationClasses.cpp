/*
 * Runs the registration functions of the foundation's units one after another and keeps no state
 * of its own. With no guard here, a second call runs them all again, so each has to bear being
 * repeated.
 */
#include "report/foundation/ppFoundationClasses.h"

#include "report/foundation/myDrawCheckBox.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppOutlineNode.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterDevice.h"
#include "report/foundation/ppProd.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/foundation/ppTmEDlg.h"

void RegisterReportFoundationClasses()
{
    // This list is written by hand: a unit added to the foundation is registered by this call only
    // once its function stands here too.
    ppRegisterPageClasses();
    ppRegisterOutlineNodeClasses();
    ppRegisterDeviceClasses();
    ppRegisterPrinterDeviceClasses();
    ppRegisterFileDeviceClasses();
    ppRegisterDrawCommandClasses();
    ppRegisterDrawCheckBoxClasses();
    ppRegisterDrawRichTextClasses();
    ppRegisterEmailSettingsClasses();
    ppRegisterPDFSettingsClasses();
    ppRegisterOutputSettingsClasses();
    ppRegisterTemplateErrorDialog();
    RegisterProducerClasses();
}
