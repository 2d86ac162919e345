/*
 * Records what user code draws into a metafile and hands that metafile to an image command when
 * the component prints. The recording canvas is opened on demand by GetCanvas and closed by a size
 * change, by printing or by destruction, and closing it is what puts the drawing into the
 * metafile. Two scripting adapters follow: one hands out the canvas of a paint box, the other
 * describes and runs the canvas's drawing methods from a single table of names and parameters, so
 * that description and call agree.
 */
#include "report/components/ppPaintBox.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Picture.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppUtils.h"

#include <array>

// ---------------------------------------------------------------------------
// TppPaintBoxBase

VELMIRA_CLASS_INFO(TppPaintBoxBase, table)
{
    using T = TppPaintBoxBase;
    table.Property("Anchors", &T::GetAnchors, &T::SetAnchors).Default(TppAnchors{atLeft, atTop});
    table.Property("Border", &T::GetBorder, &T::SetBorder);
    table.Property("Height", &T::GetHeight, &T::SetHeight).Stored(false);
    table.Property("Left", &T::GetLeft, &T::SetLeft).Stored(false);
    table.Property("ReprintOnOverFlow", &T::GetReprintOnOverFlow, &T::SetReprintOnOverFlow).Default(false);
    table.Property("Top", &T::GetTop, &T::SetTop).Stored(false);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(false);
    table.Property("UserName", &T::GetUserName, &T::SetUserName);
    table.Property("Visible", &T::GetVisible, &T::SetVisible).Default(true);
    table.Property("Width", &T::GetWidth, &T::SetWidth).Stored(false);
}

VELMIRA_CLASS_INFO(TppPaintBox, table) {}

TppPaintBoxBase::TppPaintBoxBase(TComponent* aOwner)
    : TppCustomComponent(aOwner), FDesignMetaFile(std::make_unique<TMetafile>()),
      FMetaFile(std::make_unique<TMetafile>())
{
    SetDefaultPropName(QStringLiteral("UserName"));
    SetDrawCommandClass(TppDrawImage::ClassInfo());
    SetspHeight(75);
    SetspWidth(75);
}

TppPaintBoxBase::~TppPaintBoxBase()
{
    // The canvas records into FMetaFile and has to go first. It is declared before the metafile,
    // so left to the automatic order of destruction it would be destroyed after it.
    FCanvas.reset();
}

void TppPaintBoxBase::SizeMetafile(TMetafile& aMetafile) const
{
    // The component measures in thousandths of a millimetre, the metafile in hundredths: a width
    // of 25400 becomes 2540. The division drops the remainder.
    aMetafile.SetMMWidth(GetmmWidth() / 10);
    aMetafile.SetMMHeight(GetmmHeight() / 10);
}

void TppPaintBoxBase::BoundsChanged()
{
    // The open recording is closed before the metafile is resized; the next GetCanvas opens a new
    // one at the new size.
    FCanvas.reset();
    if (FMetaFile)
        SizeMetafile(*FMetaFile);
    inherited::BoundsChanged();
}

TCanvas* TppPaintBoxBase::GetCanvas()
{
    // The same canvas comes back until BoundsChanged or PropertiesToDrawCommand resets it, so a
    // caller must not keep the pointer beyond either.
    if (!FCanvas)
        FCanvas = std::make_unique<TMetafileCanvas>(FMetaFile.get());
    return FCanvas.get();
}

TMetafile* TppPaintBoxBase::GetDesignPicture()
{
    SizeMetafile(*FDesignMetaFile);
    // A local canvas: its destruction on return closes the recording, so the caller receives a
    // finished picture.
    TMetafileCanvas canvas(FDesignMetaFile.get());
    const TRect client = GetspClientRect();
    canvas.GetBrush()->SetColor(clBtnFace);
    canvas.GetBrush()->SetStyle(bsSolid);
    // FillRect leaves out the right and bottom edge, hence one pixel more on both.
    canvas.FillRect(TRect{client.Left, client.Top, client.Right + 1, client.Bottom + 1});
    canvas.SetFont(GetFont());
    const QString text = QStringLiteral("(%1)").arg(GetName());
    // Centres the text: 75 pixels of box and 35 of text give 20. A longer name gives a negative
    // start, 95 pixels of text give -10, and is cut at both ends by TextRect.
    const int32_t x = (client.Width() - canvas.TextWidth(text)) / 2;
    const int32_t y = (client.Height() - canvas.TextHeight(text)) / 2;
    // A clear brush keeps the text from painting its own background over the grey box.
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.TextRect(client, x, y, text);
    return FDesignMetaFile.get();
}

void TppPaintBoxBase::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    // A command of another class keeps what the inherited call wrote, and the recording stays
    // open.
    auto* image = dynamic_cast<TppDrawImage*>(aDrawCommand);
    if (!image)
        return;
    // Place and size come from the rectangle worked out for this page, not from the designed
    // bounds.
    const TppRect& rect = GetPrintPosRect();
    image->SetLeft(rect.Left);
    image->SetTop(rect.Top);
    image->SetHeight(rect.Bottom - rect.Top);
    image->SetWidth(rect.Right - rect.Left);
    image->SetDirectDraw(true);
    image->SetTransparent(GetTransparent());
    image->SetBorder(GetBorder());
    // Freeing the canvas closes the recording into the metafile.
    FCanvas.reset();
    // The grey box stands in while designing; printing from the designer still takes the
    // recording.
    TMetafile* picture =
        GetDesignState().Contains(pppcDesigning) && !Printing() ? GetDesignPicture() : FMetaFile.get();
    TPicture holder;
    holder.SetGraphic(picture);
    image->SetPicture(&holder);
}

// ---------------------------------------------------------------------------
// Adapters

VELMIRA_CLASS_INFO(TraTppPaintBoxRTTI, table) {}

TClass TraTppPaintBoxRTTI::RefClass() const
{
    return TppPaintBoxBase::ClassInfo();
}

void TraTppPaintBoxRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Canvas"));
}

bool TraTppPaintBoxRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Names other than this one fall through to the inherited adapter, here and in GetPropValue.
    if (!ppSameText(aPropName, QStringLiteral("Canvas")))
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    aPropRec = ClassPropToRec(aPropName, TCanvas::ClassInfo(), true);
    return true;
}

bool TraTppPaintBoxRTTI::GetPropValue(TObject* aObject, const QString& aPropName, TraValueRef aValue) const
{
    auto* box = dynamic_cast<TppPaintBoxBase*>(aObject);
    if (!box || !ppSameText(aPropName, QStringLiteral("Canvas")))
        return inherited::GetPropValue(aObject, aPropName, std::move(aValue));
    // GetCanvas opens the recording if none is open, so reading the property is enough to start
    // one.
    aValue.Write(TraValue(static_cast<TObject*>(box->GetCanvas())));
    return true;
}

namespace {

// One canvas method for scripts: its parameters, the integers first and
// the named others after them in order.
struct TCanvasMethod {
    // Spelling used for scripts and, in CallMethod, for choosing the canvas call.
    const char* Name;
    std::vector<const char*> Integers;
    const char* Text = nullptr;     // a string parameter
    bool Graphic = false;           // a TGraphic parameter, last
    bool Result = false;            // an integer "Result", last
};

const std::vector<TCanvasMethod>& CanvasMethods()
{
    // Built at the first call and shared after that. The order of the integers is the order of
    // TCanvasCall::V, so a new method needs its entry here and a branch in CallMethod.
    static const std::vector<TCanvasMethod> methods = {
        {"Arc", {"X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"}},
        {"Draw", {"X", "Y"}, nullptr, true},
        {"StretchDraw", {"X", "Y", "Width", "Height"}, nullptr, true},
        {"Ellipse", {"X1", "Y1", "X2", "Y2"}},
        {"FillRect", {"X1", "Y1", "X2", "Y2"}},
        {"FrameRect", {"X1", "Y1", "X2", "Y2"}},
        {"Rectangle", {"X1", "Y1", "X2", "Y2"}},
        {"LineTo", {"X", "Y"}},
        {"MoveTo", {"X", "Y"}},
        {"TextOut", {"X", "Y"}, "Text"},
        {"TextRect", {"X", "Y", "Width", "Height"}, "Text"},
        {"TextHeight", {}, "Text", false, true},
        {"TextWidth", {}, "Text", false, true},
    };
    return methods;
}

const TCanvasMethod* FindCanvasMethod(const QString& aName)
{
    for (const TCanvasMethod& method : CanvasMethods())
        if (ppSameText(aName, QLatin1String(method.Name)))
            return &method;
    return nullptr;
}

struct TCanvasCall {
    // Eight places are enough for Arc, the longest list; places a method does not fill stay 0.
    std::array<int32_t, 8> V{};
    QString Text;
    TGraphic* Graphic = nullptr;
};

// Reads the parameters in the order GetParams declares them: integers, then text, then graphic.
// For TextOut, X and Y are 0 and 1 and Text is 2; for StretchDraw the graphic is 4.
TCanvasCall ReadCall(const TCanvasMethod& aMethod, TraParamList& aParams)
{
    TCanvasCall call;
    int32_t index = 0;
    for (; index < int32_t(aMethod.Integers.size()); ++index) {
        TraValue value;
        aParams.GetParamValue(index, &value);
        call.V[std::size_t(index)] = static_cast<int32_t>(value.AsOrdinal());
    }
    if (aMethod.Text) {
        TraValue value;
        aParams.GetParamValue(index++, &value);
        call.Text = value.AsString();
    }
    if (aMethod.Graphic) {
        TraValue value;
        aParams.GetParamValue(index, &value);
        // Null when the script passed an object that is not a graphic.
        call.Graphic = dynamic_cast<TGraphic*>(value.AsObject());
    }
    return call;
}

} // namespace

VELMIRA_CLASS_INFO(TraTCanvasRTTI, table) {}

TClass TraTCanvasRTTI::RefClass() const
{
    return TCanvas::ClassInfo();
}

void TraTCanvasRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    for (const TCanvasMethod& method : CanvasMethods())
        aPropList.AddMethod(QLatin1String(method.Name));
}

bool TraTCanvasRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Known method names are described as methods; the rest is left to the inherited adapter.
    if (!FindCanvasMethod(aPropName))
        return inherited::GetPropRec(aClass, aPropName, aPropRec);
    aPropRec = MethodToRec(aPropName, true);
    return true;
}

std::unique_ptr<TraParamList> TraTCanvasRTTI::GetParams(const QString& aMethodName) const
{
    const TCanvasMethod* method = FindCanvasMethod(aMethodName);
    if (!method)
        return inherited::GetParams(aMethodName);
    // This order is a contract with ReadCall and CallMethod. For TextWidth it gives Text at 0 and
    // Result at 1, the place CallMethod writes the measure to.
    auto params = std::make_unique<TraParamList>();
    for (const char* name : method->Integers)
        params->AddParam(QLatin1String(name), daInteger);
    if (method->Text)
        params->AddParam(QLatin1String(method->Text), daString);
    if (method->Graphic)
        params->AddParam(QStringLiteral("aGraphic"), daClass, false, false, QString(), TGraphic::ClassInfo());
    if (method->Result)
        params->AddParam(QStringLiteral("Result"), daInteger);
    return params;
}

bool TraTCanvasRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const
{
    auto* canvas = dynamic_cast<TCanvas*>(aObject);
    const TCanvasMethod* method = FindCanvasMethod(aMethodName);
    if (!canvas || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // Without a parameter list the call counts as handled and draws nothing.
    if (!aParams)
        return true;
    const TCanvasCall c = ReadCall(*method, *aParams);
    const auto& v = c.V;
    // The table's spelling, not the caller's, so that the exact comparisons below hold.
    const QString name = QLatin1String(method->Name);
    // The same four integers read in two ways: 10, 20, 100, 50 are the corners (10,20) and
    // (100,50) in box, but a place and a size in sized, which ends at (110,70). Methods with fewer
    // integers use neither.
    const TRect box{v[0], v[1], v[2], v[3]};
    const TRect sized{v[0], v[1], v[0] + v[2], v[1] + v[3]};
    if (name == u"Arc")
        canvas->Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    else if (name == u"Draw")
        canvas->Draw(v[0], v[1], c.Graphic);
    else if (name == u"StretchDraw")
        canvas->StretchDraw(sized, c.Graphic);
    else if (name == u"Ellipse")
        canvas->Ellipse(box);
    else if (name == u"FillRect")
        canvas->FillRect(box);
    else if (name == u"FrameRect")
        canvas->FrameRect(box);
    else if (name == u"Rectangle")
        canvas->Rectangle(box);
    else if (name == u"LineTo")
        canvas->LineTo(v[0], v[1]);
    else if (name == u"MoveTo")
        canvas->MoveTo(v[0], v[1]);
    else if (name == u"TextOut")
        canvas->TextOut(v[0], v[1], c.Text);
    else if (name == u"TextRect")
        canvas->TextRect(sized, v[0], v[1], c.Text);
    else
        aParams->SetParamValue(1, TraValue(name == u"TextHeight" ? canvas->TextHeight(c.Text)
                                                                 : canvas->TextWidth(c.Text)));
    return true;
}

void RegisterPaintBoxClasses()
{
    // The static runs its initialiser at the first call, which makes repeated calls harmless to
    // the registries.
    static const bool registered = [] {
        RegisterClass(TppPaintBox::ClassInfo());
        RegisterRTTIClass(RTTIClass<TraTppPaintBoxRTTI>());
        RegisterRTTIClass(RTTIClass<TraTCanvasRTTI>());
        RegisterComponentClass(TppPaintBox::ClassInfo(), QStringLiteral("Advanced Components"), 3, 0,
                               QStringLiteral("PaintBox"), 0);
        return true;
    }();
    (void)registered;
}
