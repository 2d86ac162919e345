// The e-mail message assembled from settings: addresses split out of the
// settings' lines, the signature after the bodies, copies.

#include "platform/rtl/DateTime.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppSMTPCustom.h"

#include <gtest/gtest.h>

namespace {

// Flattens a list so that one EXPECT_EQ compares the count, order and text of its lines and prints
// both sides when they differ.
QStringList Lines(const TStrings& aStrings)
{
    QStringList lines;
    for (int i = 0; i < aStrings.GetCount(); ++i)
        lines << aStrings.GetStrings(i);
    return lines;
}

// Clears first, so the list ends up holding exactly aLines. Called on what a settings getter
// returns, it edits the settings' own list in place.
void SetLines(TStrings& aStrings, const QStringList& aLines)
{
    aStrings.Clear();
    for (const QString& line : aLines)
        aStrings.Add(line);
}

}  // namespace

TEST(ppSMTPCustom, AddressLinesSplitIntoEntries)
{
    // In these cases a semicolon cuts the line, and a comma beside it then stays inside its entry.
    // Without a semicolon a comma cuts. Once either one cuts, spaces cut too, so the plain name
    // and address joined by a comma give three entries. With neither, the line stays whole. Quotes
    // shield their comma and are dropped, and a trailing semicolon leaves an empty last entry.
    const struct {
        QString Line;
        QStringList Entries;
    } cases[] = {
        {u"ana@a.br; bruno@b.br"_qs, {u"ana@a.br"_qs, u"bruno@b.br"_qs}},
        {u"Ana Souza, ana@a.br"_qs, {u"Ana"_qs, u"Souza"_qs, u"ana@a.br"_qs}},
        {u"Ana Souza <ana@a.br>"_qs, {u"Ana Souza <ana@a.br>"_qs}},
        {u"\"Souza, Ana\" <ana@a.br>; b@b.br"_qs, {u"Souza, Ana"_qs, u"<ana@a.br>"_qs, u"b@b.br"_qs}},
        {u"a@a.br;"_qs, {u"a@a.br"_qs, u""_qs}},
        {u"a@a.br,b@b.br;c@c.br"_qs, {u"a@a.br,b@b.br"_qs, u"c@c.br"_qs}},
    };
    for (const auto& c : cases) {
        TStrings source;
        source.Add(c.Line);
        TStrings target;
        // The line put in beforehand shows that SplitAddresses appends to the target and keeps
        // what it already holds.
        target.Add(u"já estava"_qs);
        TppEmailMessage::SplitAddresses(source, target);
        EXPECT_EQ(Lines(target), QStringList{u"já estava"_qs} + c.Entries) << c.Line.toStdString();
    }
}

TEST(ppSMTPCustom, TheMessageTakesTheSettingsAndTheSignatureFollowsTheBodies)
{
    TppEmailSettings settings;
    SetLines(*settings.GetRecipients(), {u"ana@a.br; bruno@b.br"_qs});
    SetLines(*settings.GetCarbonCopy(), {u"c@c.br"_qs});
    SetLines(*settings.GetBlindCarbonCopy(), {u"d@d.br"_qs});
    SetLines(*settings.GetBody(), {u"Segue a proposta."_qs});
    SetLines(*settings.GetBodyRtf(), {u"{\\rtf1 Segue}"_qs});
    SetLines(*settings.GetSignature(), {u"Ana Souza"_qs, u"Vendas"_qs});
    SetLines(*settings.GetAttachments(), {u"/tmp/anexo.pdf"_qs});
    settings.SetSubject(u"Cotação nº 12"_qs);
    settings.SetFromAddress(u"vendas@a.br"_qs);
    settings.SetReplyTo(u"resposta@a.br"_qs);
    TppEmailMessage message;
    // The date is there before any settings are assigned, so it does not depend on them.
    EXPECT_EQ(message.GetDate(), DateToStr(Date()));
    message.AssignSettingsToMessage(&settings);
    // The single Recipients line arrives as two entries, so the assignment splits addresses and
    // does not just copy lines.
    EXPECT_EQ(Lines(*message.GetToAddress()), (QStringList{u"ana@a.br"_qs, u"bruno@b.br"_qs}));
    EXPECT_EQ(Lines(*message.GetToCarbonCopy()), QStringList{u"c@c.br"_qs});
    EXPECT_EQ(Lines(*message.GetToBlindCarbonCopy()), QStringList{u"d@d.br"_qs});
    EXPECT_EQ(Lines(*message.GetAttachments()), QStringList{u"/tmp/anexo.pdf"_qs});
    EXPECT_EQ(message.GetSubject(), u"Cotação nº 12"_qs);
    EXPECT_EQ(message.GetReplyTo(), u"resposta@a.br"_qs);
    // Adding the signature is a step of its own after the assignment. Each filled body ends with
    // it exactly once, so the assignment must not append it as well.
    message.AddSignatureToBody();
    EXPECT_EQ(Lines(*message.GetBody()), (QStringList{u"Segue a proposta."_qs, u"Ana Souza"_qs, u"Vendas"_qs}));
    EXPECT_EQ(Lines(*message.GetBodyRtf()), (QStringList{u"{\\rtf1 Segue}"_qs, u"Ana Souza"_qs, u"Vendas"_qs}));
    // The settings filled no HTML body, and the signature is not put into the empty one.
    EXPECT_EQ(message.GetBodyHtml()->GetCount(), 0);

    TppEmailMessage copy;
    copy.Assign(message);
    EXPECT_EQ(Lines(*copy.GetBody()), Lines(*message.GetBody()));
    EXPECT_EQ(Lines(*copy.GetToAddress()), Lines(*message.GetToAddress()));
    // The sender is not compared on the first message, so this line covers both steps: settings to
    // message, and message to copy.
    EXPECT_EQ(copy.GetFromAddress(), u"vendas@a.br"_qs);
}

// Scripts reach the settings' public properties by name, in any case,
// beside the published ones; writing a list copies its lines.
TEST(ppSMTPCustom, TheSettingsAdapterAnswersThePublicProperties)
{
    // The registration has to come before the lookup, and the assertion below guards the later
    // calls through the adapter.
    ppRegisterEmailSettingsClasses();
    const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppEmailSettings::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    TraPropList names;
    adapter->GetPropList(TppEmailSettings::ClassInfo(), names);
    for (const char* name : {"Attachments", "BodyRTF", "LoginRequired", "StreamAttachments", "Subject"})
        EXPECT_GE(names.IndexOf(QLatin1String(name)), 0) << name;
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppEmailSettings::ClassInfo(), QStringLiteral("bodyrtf"), rec));
    EXPECT_EQ(rec.DataType, daClass);

    TppEmailSettings settings;
    TStrings lines;
    SetLines(lines, {QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")});
    // The upper-case name still finds the property. The lines are copied into the settings' list,
    // so the local list stays the caller's.
    EXPECT_TRUE(adapter->SetPropValue(&settings, QStringLiteral("ATTACHMENTS"), TraValue(&lines)));
    EXPECT_EQ(Lines(*settings.GetAttachments()), Lines(lines));
    TObject* list = nullptr;
    EXPECT_TRUE(adapter->GetPropValue(&settings, QStringLiteral("Attachments"), &list));
    // Reading gives back the settings' own list and not a copy, so changes made through the
    // pointer reach the settings.
    EXPECT_EQ(list, settings.GetAttachments());
    // GetPropValue fills a bool here and an object pointer above, so the variable handed over has
    // to match the property's type.
    for (const char* name : {"LoginRequired", "StreamAttachments"}) {
        EXPECT_TRUE(adapter->SetPropValue(&settings, QLatin1String(name), TraValue(true))) << name;
        bool value = false;
        EXPECT_TRUE(adapter->GetPropValue(&settings, QLatin1String(name), &value)) << name;
        EXPECT_TRUE(value) << name;
    }
    // The typed getters confirm that the adapter wrote into the object itself.
    EXPECT_TRUE(settings.GetLoginRequired() && settings.GetStreamAttachments());
}
