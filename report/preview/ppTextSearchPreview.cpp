#include "report/preview/ppTextSearchPreview.h"

VELMIRA_CLASS_INFO(TppCustomSearchPreview, table) {}
