/*
 * Registers the spreadsheet renderers, the export devices and the e-mail service, sender and
 * dialog by running the registration function of each in turn.
 */
#include "report/export/ExportClasses.h"

#include "report/export/ppArchiveDevice.h"
#include "report/export/ppEmail.h"
#include "report/export/ppEmailDialog.h"
#include "report/export/ppHTMLDevice.h"
#include "report/export/ppImageDevice.h"
#include "report/export/ppRTFDevice.h"
#include "report/export/ppReportTextFileDevice.h"
#include "report/export/ppSMTPMapi.h"
#include "report/export/ppTextFileDevice.h"
#include "report/export/ppXLSDevice.h"
#include "report/export/ppXLSRenderers.h"
#include "report/export/ppXlsxDevice.h"

void RegisterExportClasses()
{
    RegisterXLSRenderers();
    RegisterXLSDevices();
    RegisterTextFileDevices();
    RegisterReportTextFileDevices();
    RegisterArchiveDevices();
    RegisterImageDevices();
    RegisterXlsxDevices();
    RegisterRTFDevices();
    RegisterHTMLDevices();
    // RegisterEmail calls this function too, so RegisterSMTPMapi has to tolerate being called more
    // than once.
    RegisterSMTPMapi();
    RegisterEmail();
    ppRegisterEmailDialog();
}
