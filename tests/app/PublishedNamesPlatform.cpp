// The names the classes of the platform layer answer to (PublishedNamesTest.cpp).

#include "tests/app/PublishedNames.h"

#include "platform/core/Classes.h"
#include "platform/core/System.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/RichEdit.h"

namespace {

// Names that scripts may use on the platform classes, each marked Adapter. Only the adapter test
// acts on such rows: it asks the registry for the class's adapter and fails the row if there is
// none or if it does not describe the name. The property information is not consulted, so methods
// such as LineTo can stand beside values such as Tag. Adapter must be written out in each row,
// since a row without a kind would be zero-initialised to Published.
const TNameRow PlatformRows[] = {
    // TCanvas
    {&TCanvas::ClassInfo, "Arc", Adapter},
    {&TCanvas::ClassInfo, "Draw", Adapter},
    {&TCanvas::ClassInfo, "Ellipse", Adapter},
    {&TCanvas::ClassInfo, "FillRect", Adapter},
    {&TCanvas::ClassInfo, "FrameRect", Adapter},
    {&TCanvas::ClassInfo, "LineTo", Adapter},
    {&TCanvas::ClassInfo, "MoveTo", Adapter},
    {&TCanvas::ClassInfo, "Rectangle", Adapter},
    {&TCanvas::ClassInfo, "StretchDraw", Adapter},
    {&TCanvas::ClassInfo, "TextHeight", Adapter},
    {&TCanvas::ClassInfo, "TextOut", Adapter},
    {&TCanvas::ClassInfo, "TextRect", Adapter},
    {&TCanvas::ClassInfo, "TextWidth", Adapter},
    // TComponent
    {&TComponent::ClassInfo, "Create", Adapter},
    {&TComponent::ClassInfo, "Owner", Adapter},
    {&TComponent::ClassInfo, "Tag", Adapter},
    // TObject
    {&TObject::ClassInfo, "ClassName", Adapter},
    {&TObject::ClassInfo, "Create", Adapter},
    {&TObject::ClassInfo, "Free", Adapter},
    // TTextAttributes
    {&TTextAttributes::ClassInfo, "Bold", Adapter},
    {&TTextAttributes::ClassInfo, "CharSet", Adapter},
    {&TTextAttributes::ClassInfo, "Color", Adapter},
    {&TTextAttributes::ClassInfo, "Height", Adapter},
    {&TTextAttributes::ClassInfo, "Italic", Adapter},
    {&TTextAttributes::ClassInfo, "Name", Adapter},
    {&TTextAttributes::ClassInfo, "Normal", Adapter},
    {&TTextAttributes::ClassInfo, "Protected", Adapter},
    {&TTextAttributes::ClassInfo, "Size", Adapter},
    {&TTextAttributes::ClassInfo, "Strikeout", Adapter},
    {&TTextAttributes::ClassInfo, "Underline", Adapter},
};

} // namespace

// Create is listed for both TComponent and TObject, and each is checked through the adapter
// registered for its own class.
std::span<const TNameRow> PlatformNameRows()
{
    return PlatformRows;
}
