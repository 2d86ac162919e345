/*
 * Keeps an off-screen 32-bit picture for each open paint buffer and finds it again by a numeric
 * handle. The begin call copies the target into the picture and hands out the picture's canvas;
 * the alpha call may then edit its pixels, and the end call copies it back if asked and drops the
 * entry. The target is held by bare pointer, so it must outlive the buffer.
 */
#include "platform/ui/BufferedPaint.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/VisualStyles.h"

#include <map>
#include <memory>

namespace {

struct TPaintBuffer {
    TCanvas* Target = nullptr;
    TRect Rect;
    TBitmap Picture;
};

// Buffers live until their end call; the map outlives the statics that may
// still paint at exit.
std::map<uintptr_t, std::unique_ptr<TPaintBuffer>>& Buffers()
{
    static auto* buffers = new std::map<uintptr_t, std::unique_ptr<TPaintBuffer>>;
    return *buffers;
}

TPaintBuffer* FindBuffer(uintptr_t buffer)
{
    const auto found = Buffers().find(buffer);
    return found == Buffers().end() ? nullptr : found->second.get();
}

} // namespace

int32_t BufferedPaintInitOrUnInit()
{
    return VS_S_OK;
}

uintptr_t BeginPaintBuffer(TCanvas& target, const TRect& targetRect, TCanvas*& canvas)
{
    canvas = nullptr;
    if (targetRect.IsEmpty())
        return 0;
    // Raised before use, so the first handle is 1 and 0 stays free to mean no buffer.
    static uintptr_t lastHandle = 0;
    auto buffer = std::make_unique<TPaintBuffer>();
    buffer->Target = &target;
    buffer->Rect = targetRect;
    buffer->Picture.SetPixelFormat(pf32bit);
    buffer->Picture.SetSize(targetRect.Width(), targetRect.Height());
    TCanvas* picture = buffer->Picture.GetCanvas();
    picture->CopyRect(Rect(0, 0, targetRect.Width(), targetRect.Height()), target, targetRect);
    picture->SetWindowOrg({targetRect.Left, targetRect.Top});
    canvas = picture;
    Buffers()[++lastHandle] = std::move(buffer);
    return lastHandle;
}

int32_t EndPaintBuffer(uintptr_t buffer, bool updateTarget)
{
    TPaintBuffer* found = FindBuffer(buffer);
    if (!found)
        return VS_E_HANDLE;
    if (updateTarget) {
        TCanvas* picture = found->Picture.GetCanvas();
        // Undoes the shifted origin, since the source rectangle below counts from the picture's
        // own corner.
        picture->SetWindowOrg({0, 0});
        found->Target->CopyRect(found->Rect, *picture, Rect(0, 0, found->Rect.Width(), found->Rect.Height()));
    }
    Buffers().erase(buffer);
    return VS_S_OK;
}

int32_t SetPaintBufferAlpha(uintptr_t buffer, const TRect* rect, uint8_t alpha)
{
    TPaintBuffer* found = FindBuffer(buffer);
    if (!found)
        return VS_E_HANDLE;
    TRect area = found->Rect;
    if (rect && !IntersectRect(area, found->Rect, *rect))
        return VS_S_OK;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        // Rows count from the picture's top, and a pixel takes four bytes with alpha last: column
        // 2 has its alpha in byte 11.
        uint8_t* row = found->Picture.ScanLine(y - found->Rect.Top);
        for (int32_t x = area.Left; x < area.Right; ++x)
            row[(x - found->Rect.Left) * 4 + 3] = alpha;
    }
    return VS_S_OK;
}
