// Hook subscriber counting, the list sort and the accelerator texts.

#include "report/toolbar/ppWKDCommon.h"

#include "platform/ui/MessageHooks.h"

#include <gtest/gtest.h>

namespace {

std::vector<TppWKHookEvent> gHeard;

void ProcA(TppWKHookEvent code, TWinControl*, uintptr_t, intptr_t)
{
    gHeard.push_back(code);
}
void ProcB(TppWKHookEvent, TWinControl*, uintptr_t, intptr_t)
{
    throw std::runtime_error("a subscriber fails");
}

struct HookReset {
    HookReset() { RemoveAllHooks(); }
    ~HookReset() { RemoveAllHooks(); }
};

} // namespace

TEST(ppWKDCommon, HooksLiveWhileSubscribed)
{
    HookReset reset;
    SubscribeHooks(ProcA, {hkeActivateApp, hkeWindowPosChanged, hkeGetMessage}, false);
    SubscribeHooks(ProcA, {hkeActivateApp}, false);
    EXPECT_EQ(HookUseCount(0), 2);
    EXPECT_EQ(HookUseCount(1), 0);
    EXPECT_TRUE(HookInstalled(2));
    EXPECT_TRUE(WindowHooksInstalled());
    UnsubscribeHooks(ProcA);
    EXPECT_TRUE(HookInstalled(0));
    UnsubscribeHooks(ProcA);
    EXPECT_FALSE(HookInstalled(0));
    EXPECT_FALSE(WindowHooksInstalled());
    EXPECT_FALSE(HookInstalled(2));
    UnsubscribeHooks(ProcA); // unknown now: ignored
    EXPECT_EQ(HookUseCount(0), 0);
}

TEST(ppWKDCommon, DesignTimeSubscriptionsInstallNothingAndCountsStayAtZero)
{
    HookReset reset;
    SubscribeHooks(ProcA, {hkeCBTActivate}, true);
    EXPECT_FALSE(HookInstalled(1));
    UnsubscribeHooks(ProcA);
    EXPECT_EQ(HookUseCount(1), 0);
    SubscribeHooks(ProcA, {hkeCBTActivate}, false);
    EXPECT_EQ(HookUseCount(1), 1);
}

TEST(ppWKDCommon, HookEventsReachTheirSubscribersDespiteFailures)
{
    HookReset reset;
    gHeard.clear();
    SubscribeHooks(ProcB, {hkeGetMessage}, false);
    SubscribeHooks(ProcA, {hkeGetMessage}, false);
    CallHookSubscribers(hkeGetMessage, nullptr, 0, 0);
    CallHookSubscribers(hkeActivateApp, nullptr, 0, 0); // nobody asked, no hook
    EXPECT_EQ(gHeard, std::vector{hkeGetMessage});
}

TEST(ppWKDCommon, SortListWithKeepsTheQuicksortOrderOfEqualKeys)
{
    struct Entry {
        int key;
        char tag;
    };
    std::vector<Entry> entries = {{1, 'a'}, {0, 'b'}, {1, 'c'}, {0, 'd'}, {1, 'e'}};
    std::vector<Entry*> list;
    for (auto& e : entries)
        list.push_back(&e);
    SortListWith<Entry>(list, [](Entry* a, Entry* b, void*) { return a->key - b->key; }, nullptr);
    QString order;
    for (auto* e : list)
        order += QChar(e->tag);
    // Not stable: equal keys come out in the order the partitioning leaves them.
    EXPECT_EQ(order, QStringLiteral("dbeac"));

    std::vector<Entry*> one = {&entries[0]};
    SortListWith<Entry>(one, [](Entry*, Entry*, void*) -> int { throw std::logic_error("never compared"); },
                        nullptr);
}

TEST(ppWKDCommon, AcceleratorTexts)
{
    struct Case {
        QString text;
        QChar accel;
        QString stripped;
    };
    for (const auto& c : {Case{"&Abrir", u'A', "Abrir"}, Case{"Salvar && Sair", QChar(), "Salvar & Sair"},
                          Case{"&Um &Dois", u'D', "Um Dois"}, Case{"Fim&", QChar(), "Fim"},
                          Case{"A&&&B", u'B', "A&B"}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AcceleratorOf(c.text), c.accel);
        EXPECT_EQ(StripAccelerators(c.text), c.stripped);
    }
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("Salvar & Sair")), QStringLiteral("Salvar && Sair"));
}

TEST(ppWKDCommon, HintPunctuationAndRounding)
{
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("Abrir...")), QStringLiteral("Abrir"));
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("Nome:")), QStringLiteral("Nome"));
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("...")), QStringLiteral("..."));
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("Nome::")), QStringLiteral("Nome:"));
    EXPECT_EQ(DivRoundAway(7, 2), 4);
    EXPECT_EQ(DivRoundAway(-7, 2), -4);
    EXPECT_EQ(DivRoundAway(6, 3), 2);
    EXPECT_EQ(DivRoundAway(7, -2), -4);
}

TEST(ppWKDCommon, MenuShowDelayDefaultsTo400AndNeverGoesNegative)
{
    const auto saved = ppWKSystemSettings();
    EXPECT_EQ(MenuShowDelay(), 400);
    ppWKSystemSettings().MenuShowDelay = -5;
    EXPECT_EQ(MenuShowDelay(), 0);
    ppWKSystemSettings() = saved;
}
