#include "platform/ui/SystemMetrics.h"

int32_t GetSystemMetrics(int32_t index)
{
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        // Scroll bars, their arrows and thumbs: 17 pixels across.
        return 17;
    default:
        return 0;
    }
}
