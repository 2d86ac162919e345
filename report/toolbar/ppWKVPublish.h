#pragma once
// The platform's control properties that the themed controls publish beside
// their own, so that a stored definition or a script names them as on any
// other control of the program.

#include "platform/core/TypInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/SizeConstraints.h"

// The size limits and how a press drags the control: DragMode dmAutomatic
// starts a drag on a left press, DragKind dkDock makes it a dock drag that
// the program's own dock sites take (a drag never leaves the program).
template <class C> void PublishDragProperties(TClassBuilder<C>& table)
{
    table.Property("Constraints", &C::GetConstraints, &C::SetConstraints);
    table.Property("DragCursor", &C::GetDragCursor, &C::SetDragCursor).Default(crDrag).TypeName("TCursor");
    table.Property("DragKind", &C::GetDragKind, &C::SetDragKind).Default(dkDrag);
    table.Property("DragMode", &C::GetDragMode, &C::SetDragMode).Default(dmManual);
}

// The events of a drag that reaches the control and of one that it starts
// or ends, dock drags among them.
template <class C> void PublishDragAndDockEvents(TClassBuilder<C>& table)
{
    table.Property("OnDragDrop", &C::OnDragDrop, &C::OnDragDrop);
    table.Property("OnDragOver", &C::OnDragOver, &C::OnDragOver);
    table.Property("OnEndDock", &C::OnEndDock, &C::OnEndDock);
    table.Property("OnEndDrag", &C::OnEndDrag, &C::OnEndDrag);
    table.Property("OnStartDock", &C::OnStartDock, &C::OnStartDock);
    table.Property("OnStartDrag", &C::OnStartDrag, &C::OnStartDrag);
}
