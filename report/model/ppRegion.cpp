/*
 * Publishes the region component: a property table that ties names to accessors, a constructor
 * that picks the property edited by default, and a registration call. TppCustomRegion publishes no
 * properties of its own, so what can be set by name on a region is listed under TppRegion or
 * inherited. RegisterRegionClasses has to run before the class registry can supply TppRegion.
 */
#include "report/model/ppRegion.h"

#include "platform/graphics/Canvas.h"

VELMIRA_CLASS_INFO(TppCustomRegion, table) {}

TppCustomRegion::TppCustomRegion(TComponent* aOwner) : TppStretchableContainer(aOwner) {}

VELMIRA_CLASS_INFO(TppRegion, table)
{
    table.Property("Anchors", &TppRegion::GetAnchors, &TppRegion::SetAnchors).Default(TppAnchors{atLeft, atTop});
    // Stored(false) keeps a value out of the stream under this name while leaving it readable and
    // settable by name. The other lengths and positions in this table are marked the same way.
    table.Property("BottomOffset", &TppRegion::GetBottomOffset, &TppRegion::SetBottomOffset).Stored(false);
    table.Property("Brush", &TppRegion::GetBrush, &TppRegion::SetBrush);
    table.Property("Caption", &TppRegion::GetCaption, &TppRegion::SetCaption);
    table.Property("Height", &TppRegion::GetHeight, &TppRegion::SetHeight).Stored(false);
    table.Property("Left", &TppRegion::GetLeft, &TppRegion::SetLeft).Stored(false);
    table.Property("MinHeight", &TppRegion::GetMinHeight, &TppRegion::SetMinHeight).Stored(false);
    table.Property("OnDrawCommandClick", &TppRegion::OnDrawCommandClick, &TppRegion::OnDrawCommandClick)
        .TypeName("TppDrawCommandEvent");
    table.Property("OnDrawCommandCreate", &TppRegion::OnDrawCommandCreate, &TppRegion::OnDrawCommandCreate)
        .TypeName("TppDrawCommandEvent");
    table.Property("OverFlowOffset", &TppRegion::GetOverFlowOffset, &TppRegion::SetOverFlowOffset).Stored(false);
    table.Property("ParentHeight", &TppRegion::GetParentHeight, &TppRegion::SetParentHeight).Default(false);
    table.Property("ParentWidth", &TppRegion::GetParentWidth, &TppRegion::SetParentWidth).Default(false);
    table.Property("Pen", &TppRegion::GetPen, &TppRegion::SetPen);
    table.Property("ReprintOnOverFlow", &TppRegion::GetReprintOnOverFlow, &TppRegion::SetReprintOnOverFlow)
        .Default(false);
    table.Property("StretchWithParent", &TppRegion::GetStretchWithParent, &TppRegion::SetStretchWithParent)
        .Default(false);
    table.Property("Top", &TppRegion::GetTop, &TppRegion::SetTop).Stored(false);
    table.Property("Transparent", &TppRegion::GetTransparent, &TppRegion::SetTransparent).Default(false);
    table.Property("Visible", &TppRegion::GetVisible, &TppRegion::SetVisible).Default(true);
    table.Property("Width", &TppRegion::GetWidth, &TppRegion::SetWidth).Stored(false);
}

TppRegion::TppRegion(TComponent* aOwner) : TppCustomRegion(aOwner)
{
    SetDefaultPropName(QStringLiteral("Caption"));
    SetDefaultPropEditType(etAutoEdit);
}

void RegisterRegionClasses()
{
    // A local static is initialised once, even when several threads call together, so the lambda
    // runs on the first call and later calls register nothing again. Only TppRegion is registered,
    // not its base.
    static const bool registered = [] {
        RegisterClasses({TppRegion::ClassInfo()});
        return true;
    }();
    (void)registered;
}
