#include "platform/ui/SystemMetrics.h"

#include "platform/graphics/Canvas.h"

#include <map>

namespace {

int32_t& HoverTime()
{
    static int32_t ms = 400;
    return ms;
}

std::map<int32_t, int32_t>& Metrics()
{
    static std::map<int32_t, int32_t> metrics = {
        // Scroll bars, their arrows and thumbs: 17 pixels across.
        {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYVTHUMB, 17}, {SM_CXHTHUMB, 17}, {SM_CYVSCROLL, 17},
        {SM_CXHSCROLL, 17},
        // The check mark (and submenu arrow) cell of menus.
        {SM_CXMENUCHECK, 13}, {SM_CYMENUCHECK, 13},
        // Frames of sizable and dialog windows, and the small caption of tool
        // windows (as tall as the toolbar framework's floating captions).
        {SM_CXFRAME, 4}, {SM_CYFRAME, 4}, {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CYSMCAPTION, 17},
    };
    return metrics;
}

} // namespace

int32_t GetSystemMetrics(int32_t index)
{
    const auto it = Metrics().find(index);
    return it != Metrics().end() ? it->second : 0;
}

void SetSystemMetric(int32_t index, int32_t value)
{
    Metrics()[index] = value;
}

TFontData SystemMenuFont()
{
    TFont font;
    font.SetName(QStringLiteral("Tahoma"));
    font.SetSize(8);
    return font.GetData();
}

int32_t MouseDragThreshold()
{
    return 5;
}

int32_t WheelScrollLines()
{
    return 3;
}

int32_t MouseHoverTime()
{
    return HoverTime();
}

void SetMouseHoverTime(int32_t ms)
{
    HoverTime() = ms;
}

int32_t MouseHoverSize()
{
    return 4;
}
