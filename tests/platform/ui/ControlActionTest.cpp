// A control linked to an action shows the action's values, and a window
// scaled by a ratio scales itself and its children.

#include "platform/ui/ActnList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

struct ControlActionFixture : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    template <class T> T* PlaceOn(TWinControl* parent, const TRect& bounds)
    {
        auto* control = new T(Form);
        control->SetBoundsRect(bounds);
        control->SetParent(parent);
        return control;
    }
};

struct TControlLook {
    QString Caption;
    bool Enabled;
    QString Hint;
    bool Visible;
};

void ExpectLook(const TControl* control, const TControlLook& look)
{
    EXPECT_EQ(control->GetCaption(), look.Caption);
    EXPECT_EQ(control->GetEnabled(), look.Enabled);
    EXPECT_EQ(control->GetHint(), look.Hint);
    EXPECT_EQ(control->GetVisible(), look.Visible);
}

// A form's published handler, noting who called it.
class TClickHandlers : public TComponent {
    VELMIRA_CLASS(TClickHandlers, TComponent)

public:
    using TComponent::TComponent;
    void Salvar(TObject* sender) { Calls.push_back(sender); }
    std::vector<TObject*> Calls;
};

} // namespace

VELMIRA_CLASS_INFO(TClickHandlers, table)
{
    table.Method("Salvar", &TClickHandlers::Salvar);
}

using ControlActionTest = ControlActionFixture;

// A click runs the control's own handler when it has one that is not its
// action's; otherwise the action (which a disabled action refuses), and
// without an action the control's handler.
TEST_F(ControlActionTest, AClickRunsTheActionUnlessTheControlHasAHandlerOfItsOwn)
{
    enum THandler { hNone, hOwn, hActions };
    struct Case {
        const char* Name;
        bool Linked;
        bool ActionEnabled;
        THandler OnClick;
        bool RunsAction;
        bool RunsOwn;
    };
    const Case cases[] = {
        {"no action, own handler", false, true, hOwn, false, true},
        {"action, no handler", true, true, hNone, true, false},
        {"action, own handler", true, true, hOwn, false, true},
        {"action, the action's handler", true, true, hActions, true, false},
        {"disabled action, no handler", true, false, hNone, false, false},
        {"disabled action, the action's handler", true, false, hActions, false, false},
    };
    auto* handlers = new TClickHandlers(Form);
    const TMethod salvar{handlers, handlers->MethodAddress(QStringLiteral("Salvar"))};
    UiTest::ShowForm(Form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* control = PlaceOn<TCustomControl>(Form, Bounds(0, 0, 50, 20));
        auto* action = new TAction(Form);
        action->OnExecute = BindMethod<void(TObject*)>(salvar);
        action->SetEnabled(c.ActionEnabled);
        if (c.Linked)
            control->SetAction(action);
        int own = 0;
        if (c.OnClick == hOwn)
            control->OnClick = [&](TObject*) { ++own; };
        else if (c.OnClick == hActions)
            control->OnClick = BindMethod<void(TObject*)>(salvar);
        handlers->Calls.clear();
        UiTest::Click(control);
        EXPECT_EQ(own, c.RunsOwn ? 1 : 0);
        EXPECT_EQ(handlers->Calls, c.RunsAction ? std::vector<TObject*>{action} : std::vector<TObject*>{});
        delete control;
    }
}

TEST_F(ControlActionTest, AssigningAnActionGivesItsValuesOnlyToDefaultsWhileItLoads)
{
    // The action differs from the control in every value: a control at its
    // defaults meets an action with its values changed, a control with
    // values of its own meets an action at its defaults.
    struct Case {
        const char* Name;
        bool ActionLoading;
        bool ControlOwnValues;
        bool KeepsOwn;
    };
    const Case cases[] = {
        {"assigned, control at defaults", false, false, false},
        {"assigned, control with own values", false, true, false},
        {"loading, control at defaults", true, false, false},
        {"loading, control with own values", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* control = PlaceOn<TCustomControl>(Form, Bounds(0, 0, 50, 20));
        const TControlLook own{QStringLiteral("Próprio"), false, QStringLiteral("dica"), false};
        if (c.ControlOwnValues) {
            control->SetCaption(own.Caption);
            control->SetEnabled(own.Enabled);
            control->SetHint(own.Hint);
            control->SetVisible(own.Visible);
        }
        auto* action = new TAction(Form);
        action->SetCaption(QStringLiteral("&Salvar"));
        action->SetHint(QStringLiteral("Salva a cotação"));
        action->SetEnabled(c.ControlOwnValues);
        action->SetVisible(c.ControlOwnValues);
        const TControlLook given{action->GetCaption(), action->GetEnabled(), action->GetHint(),
                                 action->GetVisible()};
        if (c.ActionLoading)
            action->Loading();
        control->SetAction(action);
        EXPECT_EQ(control->GetAction(), action);
        ExpectLook(control, c.KeepsOwn ? own : given);
        // Whatever was kept, a later change of the action is taken.
        action->Loaded();
        action->SetCaption(QStringLiteral("&Gravar"));
        EXPECT_EQ(control->GetCaption(), QStringLiteral("&Gravar"));
    }
}

TEST_F(ControlActionTest, AControlHearsOnlyTheActionItHoldsWhileBothLive)
{
    auto* control = PlaceOn<TCustomControl>(Form, Bounds(0, 0, 50, 20));
    auto* first = new TAction(Form);
    auto* second = new TAction(Form);
    control->SetAction(first);
    control->SetAction(second);
    first->SetCaption(QStringLiteral("Primeira"));
    EXPECT_TRUE(control->GetCaption().isEmpty());
    second->SetCaption(QStringLiteral("Segunda"));
    EXPECT_EQ(control->GetCaption(), QStringLiteral("Segunda"));

    // The action goes: the control is left without one and keeps working.
    delete second;
    EXPECT_EQ(control->GetAction(), nullptr);
    control->SetCaption(QStringLiteral("Sem ação"));
    control->SetAction(first);
    EXPECT_EQ(control->GetCaption(), QStringLiteral("Primeira"));

    // The control goes first: the action's changes reach no one.
    delete control;
    first->SetCaption(QStringLiteral("Depois"));
    first->SetEnabled(false);

    // Cleared, the control no longer follows.
    auto* other = PlaceOn<TCustomControl>(Form, Bounds(0, 0, 50, 20));
    other->SetAction(first);
    other->SetAction(nullptr);
    EXPECT_EQ(other->GetAction(), nullptr);
    first->SetCaption(QStringLiteral("Ignorada"));
    EXPECT_EQ(other->GetCaption(), QStringLiteral("Depois"));
}

TEST_F(ControlActionTest, ScaleByScalesSizeFontAndChildrenButNotItsPlace)
{
    struct Case {
        int32_t M;
        int32_t D;
        TRect Panel;
        TRect Child;
        TRect Anchored;
        int32_t TopHeight;
        int32_t PanelFont;
        int32_t ChildFont;
    };
    // Children at (5, 7, 75, 25), anchored to the far edges at (150, 60,
    // 30, 20), a top-aligned one 20 high; fonts -12 and -11; every value
    // rounded half away from zero. A ratio that is not positive does nothing.
    const Case cases[] = {
        {3, 2, Bounds(10, 20, 300, 150), Bounds(8, 11, 113, 38), Bounds(225, 90, 45, 30), 30, -18, -17},
        {2, 3, Bounds(10, 20, 133, 67), Bounds(3, 5, 50, 17), Bounds(100, 40, 20, 13), 13, -8, -7},
        {1, 0, Bounds(10, 20, 200, 100), Bounds(5, 7, 75, 25), Bounds(150, 60, 30, 20), 20, -12, -11},
        {0, 1, Bounds(10, 20, 200, 100), Bounds(5, 7, 75, 25), Bounds(150, 60, 30, 20), 20, -12, -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.M << "/" << c.D);
        auto* panel = PlaceOn<TCustomControl>(Form, Bounds(10, 20, 200, 100));
        panel->GetFont()->SetHeight(-12);
        auto* child = PlaceOn<TGraphicControl>(panel, Bounds(5, 7, 75, 25));
        child->GetFont()->SetHeight(-11);
        auto* follower = PlaceOn<TCustomControl>(panel, Bounds(40, 40, 10, 10));
        auto* anchored = PlaceOn<TCustomControl>(panel, Bounds(150, 60, 30, 20));
        anchored->SetAnchors({akRight, akBottom});
        auto* top = PlaceOn<TGraphicControl>(panel, Bounds(0, 0, 10, 20));
        top->SetAlign(alTop);

        panel->ScaleBy(c.M, c.D);
        EXPECT_EQ(panel->GetBoundsRect(), c.Panel);
        EXPECT_EQ(child->GetBoundsRect(), c.Child);
        EXPECT_EQ(anchored->GetBoundsRect(), c.Anchored);
        EXPECT_EQ(top->GetBoundsRect(), Bounds(0, 0, c.Panel.Width(), c.TopHeight));
        EXPECT_EQ(panel->GetFont()->GetHeight(), c.PanelFont);
        EXPECT_EQ(child->GetFont()->GetHeight(), c.ChildFont);
        EXPECT_TRUE(follower->GetParentFont());
        EXPECT_EQ(follower->GetFont()->GetHeight(), c.PanelFont);
    }
}
