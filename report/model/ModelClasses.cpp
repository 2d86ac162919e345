#include "report/model/ModelClasses.h"

#include "report/model/ppDB.h"
#include "report/model/ppDBPipe.h"

void RegisterModelClasses()
{
    RegisterDBClasses();
    RegisterDBPipeClasses();
}
