/*
 * Gathers the registration functions of the report model's units behind one call, which runs them
 * one after another and keeps no state of its own.
 */
#include "report/model/ModelClasses.h"

#include "report/model/ppBands.h"
#include "report/model/ppCache.h"
#include "report/model/ppClass.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDB.h"
#include "report/model/ppDBPipe.h"
#include "report/model/ppDBRTTI.h"
#include "report/model/ppDesignLayer.h"
#include "report/model/ppMemo.h"
#include "report/model/ppModule.h"
#include "report/model/ppOutlineSettings.h"
#include "report/model/ppPrnabl.h"
#include "report/model/ppRegion.h"
#include "report/model/ppRichTx.h"
#include "report/model/ppStrtch.h"
#include "report/model/ppTmplat.h"
#include "report/model/ppVar.h"

void RegisterModelClasses()
{
    // A class is registered here only through its unit's function, so a new unit with streamed
    // classes needs its header included above and its call added to this list, or this call leaves
    // those classes out.
    RegisterDBClasses();
    RegisterDBPipeClasses();
    RegisterDBAdapters();
    RegisterCacheClasses();
    RegisterOutlineSettingsClasses();
    RegisterPrintableClasses();
    RegisterClassClasses();
    RegisterCtrlsClasses();
    RegisterVarClasses();
    RegisterMemoClasses();
    RegisterRichTextClasses();
    RegisterStretchableClasses();
    RegisterBandClasses();
    RegisterRegionClasses();
    RegisterDesignLayerClasses();
    RegisterTemplateClasses();
    RegisterModuleClasses();
}
