/*
 * Gives TppFormDesigner its class information, with an empty property table.
 */
#include "report/foundation/ppDsIntf.h"

VELMIRA_CLASS_INFO(TppFormDesigner, table) {}
