// Drag and drop between controls: the threshold, what the control under the
// pointer is asked, the cursor, the drop, the end, Escape, and the image
// that follows the pointer.

#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "tests/support/ui/UiHarness.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

namespace {

// A panel whose drags show the images it is given.
class TPicturePanel : public TPanel {
public:
    using TPanel::TPanel;
    // Null until a test sets it, so the other tests drag with no image. The panel only hands the
    // pointer out and never frees the list.
    TDragImageList* Images = nullptr;
    TDragImageList* GetDragImages() override { return Images; }
};

// Source starts a drag from its own mouse press, while Target and Refusing log what they are
// asked. Each test drives the pointer through DragTo and then reads Events and the screen's
// cursor.
struct DragDropTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TPicturePanel* Source = nullptr;
    TPanel* Target = nullptr;
    TPanel* Refusing = nullptr;
    std::vector<QString> Events;
    std::vector<TCursor> Cursors;

    void SetUp() override
    {
        Form->SetClientSize(400, 200);
        // Hands the panel back so that a plain panel can be made and placed in one expression. The
        // three panels are 100 wide and start at 10, 150 and 290, which leaves a gap of 40 between
        // neighbours.
        auto place = [&](TPanel* p, int32_t x, const QString& name) {
            p->SetBounds(x, 20, 100, 100);
            p->SetName(name);
            p->SetParent(Form);
            return p;
        };
        // Kept in its own type before placing, because place returns a TPanel pointer, which would
        // not convert back to TPicturePanel.
        Source = new TPicturePanel(Form);
        place(Source, 10, QStringLiteral("Source"));
        Target = place(new TPanel(Form), 150, QStringLiteral("Target"));
        Refusing = place(new TPanel(Form), 290, QStringLiteral("Refusing"));
        Source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
            // With false the press alone does not start the drag: the pointer has to travel first,
            // which is what lets a short press still count as a click.
            Source->BeginDrag(false);
        };
        // Indexed by the TDragState value below, so the order of the words must follow that of the
        // enumeration. The handlers copy the array, since it is gone once SetUp returns.
        const char* states[] = {"enter", "leave", "move"};
        for (TPanel* p : {Target, Refusing})
            p->OnDragOver = [this, p, states](TObject*, TObject* source, int32_t, int32_t, TDragState state,
                                              bool& accept) {
                Events.push_back(p->GetName() + QStringLiteral(" ") + QString::fromLatin1(states[state]));
                // Target agrees, and only to drags that come from Source; Refusing sets false
                // whatever is dragged.
                accept = p == Target && source == Source;
                Cursors.push_back(Screen()->GetCursor());
            };
        // The point arrives in Target's own coordinates: a release over its {30, 40} is logged as
        // "at 30,40" although the mouse event went to Source.
        Target->OnDragDrop = [this](TObject*, TObject* source, int32_t x, int32_t y) {
            Events.push_back(QStringLiteral("drop %1 at %2,%3")
                                 .arg(static_cast<TControl*>(source)->GetName())
                                 .arg(x)
                                 .arg(y));
        };
        Source->OnEndDrag = [this](TObject*, TObject* target, int32_t, int32_t) {
            // The target is null when no drop took place, so it must be tested before its name is
            // read.
            Events.push_back(QStringLiteral("end on ") + (target ? static_cast<TControl*>(target)->GetName()
                                                                 : QStringLiteral("nothing")));
        };
        Source->OnClick = [this](TObject*) { Events.push_back(QStringLiteral("click")); };
        UiTest::ShowForm(Form);
    }
    // Moves within the source, then to a point of another control.
    void DragTo(TControl* over, TPoint at)
    {
        // Every event goes to Source in Source's coordinates, even when the point lies over
        // another control, as for a control that holds the mouse. Target's {30, 40} thus becomes
        // {170, 40}, as the two panels stand 140 apart at the same height. The button is still
        // down on return: the caller ends the drag.
        UiTest::MouseDown(Source, {50, 50});
        UiTest::MouseMove(Source, {52, 51});
        UiTest::MouseMove(Source, {60, 50});
        const TPoint screen = over->ClientToScreen(at);
        UiTest::MouseMove(Source, Source->ScreenToClient(screen));
    }
};

TEST_F(DragDropTest, DropOnAnAcceptingControl)
{
    DragTo(Target, {30, 40});
    EXPECT_TRUE(Source->Dragging());
    const TPoint release = Source->ScreenToClient(Target->ClientToScreen({30, 40}));
    UiTest::MouseUp(Source, release);
    EXPECT_FALSE(Source->Dragging());
    // No "Target move" is expected, because the pointer reaches Target in one step and is released
    // at that same point.
    EXPECT_EQ(Events,
              (std::vector<QString>{QStringLiteral("Target enter"), QStringLiteral("drop Source at 30,40"),
                                    QStringLiteral("end on Target")}));
    EXPECT_EQ(Screen()->GetCursor(), crDefault);
}

TEST_F(DragDropTest, RefusedDropsCancelsAndClicks)
{
    struct Case {
        const char* Name;
        // Takes the fixture as an argument, so the table's functions need no captures to reach the
        // panels.
        std::function<void(DragDropTest&)> Finish;
        std::vector<QString> Expected;
    };
    const std::vector<Case> cases{
        {"refused",
         [](DragDropTest& t) {
             // Refusing did not accept, so the release tells it that the drag leaves and the
             // source that it ended on no target.
             UiTest::MouseUp(t.Source, t.Source->ScreenToClient(t.Refusing->ClientToScreen({5, 5})));
         },
         {QStringLiteral("Refusing enter"), QStringLiteral("Refusing leave"),
          QStringLiteral("end on nothing")}},
        {"escape",
         [](DragDropTest&) { UiTest::Key(Qt::Key_Escape); },
         {QStringLiteral("Refusing enter"), QStringLiteral("Refusing leave"),
          QStringLiteral("end on nothing")}},
    };
    for (const Case& c : cases) {
        Events.clear();
        Cursors.clear();
        DragTo(Refusing, {5, 5});
        EXPECT_EQ(Screen()->GetCursor(), crNoDrop) << c.Name;
        c.Finish(*this);
        // After Escape the button is still down and this lets it go; after the refused drop it is
        // a second release. Neither may add an event, so a cancelled drag does not turn into a
        // click although {0, 0} lies within Source.
        UiTest::MouseUp(Source, {0, 0});
        EXPECT_EQ(Events, c.Expected) << c.Name;
        EXPECT_FALSE(Source->Dragging()) << c.Name;
        EXPECT_EQ(Screen()->GetCursor(), crDefault) << c.Name;
    }
    // A press released before the threshold is a click; the drag that did
    // not start ends on nothing.
    Events.clear();
    UiTest::MouseDown(Source, {50, 50});
    // Two pixels each way stay under the threshold, so Dragging never leads to a question to
    // another control.
    UiTest::MouseMove(Source, {52, 52});
    UiTest::MouseUp(Source, {52, 52});
    // The source hears the end of its waiting drag before its click, so a click handler already
    // finds the drag over.
    EXPECT_EQ(Events, (std::vector<QString>{QStringLiteral("end on nothing"), QStringLiteral("click")}));
    EXPECT_FALSE(Source->Dragging());
}

TEST_F(DragDropTest, TheDragImageShowsOverControlsThatShowDragImages)
{
    TDragImageList images(nullptr);
    images.SetSize(10, 10);
    TBitmap picture(10, 10);
    picture.GetCanvas()->FillSolidRect(Rect(0, 0, 10, 10), clRed);
    images.Add(&picture, nullptr);
    // Image 0 is held at its point {5, 5}, so the window's corner lies 5 pixels left of and above
    // the pointer: {30, 40} on Target puts it at {25, 35}, and {60, 70} at {55, 65}.
    images.SetDragImage(0, 5, 5);
    Source->Images = &images;
    TControlStyle style = Target->GetControlStyle();
    // Refusing is left without this style, which is why the image must vanish over it further
    // down.
    style.Include(csDisplayDragImage);
    Target->SetControlStyle(style);

    const auto onTarget = [this](const TPoint& p) {
        const TPoint screen = Target->ClientToScreen(p);
        return QPoint(screen.X, screen.Y);
    };
    DragTo(Target, {30, 40});
    // Fetched once and used to the end: leaving Target hides this window and coming back shows the
    // same one again.
    QWidget* window = images.DragWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), onTarget({25, 35}));
    UiTest::MouseMove(Source, Source->ScreenToClient(Refusing->ClientToScreen({30, 40})));
    EXPECT_FALSE(window->isVisible());
    UiTest::MouseMove(Source, Source->ScreenToClient(Target->ClientToScreen({60, 70})));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), onTarget({55, 65}));
    UiTest::MouseUp(Source, Source->ScreenToClient(Target->ClientToScreen({60, 70})));
    EXPECT_EQ(Events.back(), QStringLiteral("end on Target"));
    EXPECT_FALSE(images.GetDragging());
}

TEST_F(DragDropTest, ATargetMayEndTheDragWhileItIsAsked)
{
    // Replaces the logging handler, so Events holds only what Source logs. The drag ends inside
    // the question, and the code that asked must cope with the drag being over when the handler
    // returns.
    Target->OnDragOver = [this](TObject*, TObject*, int32_t, int32_t, TDragState, bool&) {
        Source->EndDrag(false);
    };
    DragTo(Target, {30, 40});
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Events.back(), QStringLiteral("end on nothing"));
}

TEST_F(DragDropTest, TheCursorShowsWhetherTheDropWouldBeTaken)
{
    DragTo(Target, {30, 40});
    EXPECT_EQ(Screen()->GetCursor(), crDrag);
    UiTest::MouseMove(Source, Source->ScreenToClient(Refusing->ClientToScreen({30, 40})));
    EXPECT_EQ(Screen()->GetCursor(), crNoDrop);
    // An end from code without a drop must put the cursor back just as a release or Escape does.
    Source->EndDrag(false);
    EXPECT_EQ(Screen()->GetCursor(), crDefault);
    EXPECT_EQ(Events.back(), QStringLiteral("end on nothing"));
}

} // namespace
