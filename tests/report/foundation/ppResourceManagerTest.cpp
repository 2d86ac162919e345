/*
 * Tests how a report text is found and filled in. The number asked for is added to a fixed base,
 * and the resulting ident is looked up in the language modules in use first and in the built-in
 * table second; tags are then replaced by arguments in order. The tests without a fixture expect
 * the built-in table and the language "dft". Those with one write module files, register a file
 * name and switch languages on the one shared resource manager, so the state they leave behind
 * must be reset or other tests would read the wrong texts.
 */
#include "report/foundation/ppResourceManager.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDefaultStrings.h"
#include "report/foundation/ppLanguage.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// A module folder of its own per test, with the modules written into it; the
// singleton forgets the folder and the registered name afterwards. The
// producer's unit registers "vyPrint" at start-up: each test registers it
// afresh itself.
class ppLanguageModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager outlives a test, so the name is dropped first. Folder and path must then be
        // ready before a test registers the name again, because registering can load a module at
        // once.
        TppResourceManager::UnregisterFileName(QStringLiteral("vyPrint"));
        FFolder = TestOutput::FilePath(QStringLiteral("modules"));
        // A module left by an earlier run would be picked up too: a stale vyPrint.dft would spoil
        // the checks for a module count of 0.
        QDir(FFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FFolder));
        TppResourceManager::SetModulePath(FFolder + u'/');
    }
    void TearDown() override
    {
        // With the name gone, the switch back to "dft" has no module to load, and the tests on the
        // built-in table do not see this test's texts.
        TppResourceManager::UnregisterFileName(QStringLiteral("vyPrint"));
        ppResourceManager()->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
        TppResourceManager::SetModulePath(QString());
    }
    // WriteOnly truncates, so a file of the same name is replaced. It is closed on return, before
    // the test registers or switches. A failed open ends this helper, not the test that called it.
    void WriteModule(const QString& fileName, const QByteArray& content)
    {
        QFile file(FFolder + u'/' + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString FFolder;
};

} // namespace

// The arguments are offsets: ppLoadStr adds the base of 43000, so 1023 asks for ident 44023.
// ppDefaultString takes the full ident.
TEST(ppLanguageStrings, TheProgramsOwnTableAnswersWithoutModules)
{
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("Não foi possível gerar o relatório."));
    EXPECT_EQ(ppLoadStr(16), QStringLiteral("de"));
    EXPECT_EQ(ppLoadStr(18), QStringLiteral("Página"));
    EXPECT_EQ(ppLoadStr(1035), QStringLiteral("Não há dados para este relatório."));
    EXPECT_EQ(ppLoadStr(74), QStringLiteral("que não é um campo de fonte de dados: < nome >."));
    EXPECT_EQ(ppLoadStr(2034), QStringLiteral("Scroll Tool"));
    // Numbers nothing asks for have no text, inside and outside the ranges.
    EXPECT_EQ(ppLoadStr(21), QString());
    EXPECT_EQ(ppLoadStr(999), QString());
    // With the base added this asks for ident -1. The largest int32, checked next, would overflow
    // that sum and must still give an empty text.
    EXPECT_EQ(ppLoadStr(-43001), QString());
    EXPECT_EQ(ppLoadStr(std::numeric_limits<int32_t>::max()), QString());
    EXPECT_EQ(ppDefaultString(std::numeric_limits<int32_t>::min()), QString());
    EXPECT_EQ(ppResourceManager()->GetLanguageExt(), QStringLiteral("dft"));
}

TEST(ppLanguageStrings, EveryNumberTheLibraryAsksForHasAText)
{
    // The numbers the library's messages, captions and designer texts use,
    // including those that once had no text and left messages empty.
    const std::vector<int32_t> numbers = {
        2,    4,    5,    6,    8,    10,   11,   12,   16,   17,   18,   22,   23,   24,   27,   28,   32,
        33,   34,   37,   38,   39,   40,   42,   43,   45,   46,   47,   49,   50,   51,   53,   54,   55,
        56,   57,   58,   59,   60,   61,   62,   63,   64,   65,   66,   67,   71,   92,   100,  117,  118,
        119,  134,  138,  154,  164,  165,  166,  167,  170,  172,  174,  175,  178,  181,  182,  186,  187,
        188,  189,  190,  191,  192,  193,  194,  195,  203,  204,  284,  290,  292,  293,  294,  295,  300,
        301,  303,  304,  305,  306,  307,  308,  309,  310,  311,  318,  319,  320,  321,  322,  323,  324,
        325,  327,  328,  334,  335,  337,  339,  341,  342,  351,  352,  361,  362,  363,  368,  369,  378,
        379,  409,  414,  415,  416,  417,  418,  423,  424,  425,  426,  427,  428,  429,  430,  431,  432,
        433,  434,  435,  436,  438,  439,  440,  451,  452,  453,  454,  455,  456,  457,  458,  459,  460,
        461,  491,  492,  494,  523,  645,  646,  647,  648,  649,  650,  651,  652,  653,  654,  655,  691,
        694,  1000, 1009, 1020, 1023, 1025, 1026, 1027, 1028, 1032, 1033, 1034, 1035, 1036, 1040, 1041, 1045,
        1046, 1054, 1055, 1069, 1071, 1074, 1076, 1093, 1094, 1095, 1096, 1097, 1098, 1099, 1100, 1127, 1134,
        1151, 1161, 1162, 1166, 1171, 1172, 2000, 2001, 2005, 2006, 2007, 2033, 2034};
    for (const int32_t number : numbers) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(ppLoadStr(number).isEmpty());
    }
}

TEST(ppLanguageStrings, TemplatesCarryTheirTagsInOrder)
{
    // Number is the offset without the base. Tags keeps repeats and order, because arguments are
    // filled in by position.
    struct TCase {
        int32_t Number;
        QStringList Tags;
    };
    const std::vector<TCase> cases = {
        {4, {"<page>", "<documentname>"}},
        {10, {"<page>", "<pagecount>", "<documentname>"}},
        {27, {"<page>", "<documentname>", "<printername>"}},
        {28, {"<page>", "<pagecount>", "<documentname>", "<printername>"}},
        {42, {"<columnno>"}},
        {43, {"<columnno>"}},
        {67, {"<filename>"}},
        {69, {"<count>"}},
        {73, {"<name>", "<name>"}},
        {78, {"<count>", "<count>"}},
        {427, {"<length>"}},
        {428, {"<length>"}},
        {453, {"<character>"}},
        {523, {"<name>"}},
        {1033, {"<name>"}},
        {2000, {"<filename>"}},
        {2006, {"<page>", "<documentname>"}},
    };
    // Lower-case letters without spaces only, so text 74 with its spaced brackets holds no tag and
    // is checked with the rest below.
    static const QRegularExpression tag(QStringLiteral("<[a-z]+>"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Number);
        QStringList found;
        for (const auto& match : tag.globalMatch(ppLoadStr(c.Number)))
            found << match.captured();
        EXPECT_EQ(found, c.Tags);
    }
    // Every other text of the table holds no tag.
    for (const int32_t ident : ppDefaultStringIds()) {
        // The table lists full idents, so the base comes off first: 43005 becomes 5. A text that
        // gains a tag fails here until its number is added to the cases.
        const int32_t number = ident - ppStringTableBase;
        if (std::none_of(cases.begin(), cases.end(),
                         [number](const TCase& c) { return c.Number == number; })) {
            SCOPED_TRACE(number);
            EXPECT_FALSE(tag.match(ppDefaultString(ident)).hasMatch());
        }
    }
}

TEST(ppLanguageStrings, FormattingFillsTagsByPositionAndNeverReadsTheTextAsAFormat)
{
    EXPECT_EQ(ppFmtLoadStr(28, {3, 10, QStringLiteral("Proposta"), QStringLiteral("HP LaserJet")}),
              QStringLiteral("Imprimindo a página 3 de 10 para relatório Proposta em HP LaserJet"));
    // Arguments go by position whatever the tags are called.
    EXPECT_EQ(ppFmtLoadStr(73, {QStringLiteral("A"), QStringLiteral("B")}),
              QStringLiteral("Referência Cruzada: A faz referência ao campo 'B'"));
    // Missing arguments leave their tags; extra ones are ignored.
    EXPECT_EQ(ppFmtLoadStr(10, {7}),
              QStringLiteral("Desenhando a página 7 de <pagecount> para o o relatório <documentname>"));
    EXPECT_EQ(ppFmtLoadStr(42, {2, 3, 4}),
              QStringLiteral("Não foi possível converter a posição da coluna 2."));
    // A "%" or a format specifier in a text, or in an argument, prints as it stands.
    EXPECT_EQ(ppFmtLoadStr(1, {5}), QStringLiteral("100 %"));
    EXPECT_EQ(ppFormatTags(QStringLiteral("%s %d <name> %"), {QStringLiteral("%s")}),
              QStringLiteral("%s %d %s %"));
    // A double prints with a decimal comma and a bool as a word.
    EXPECT_EQ(ppFormatTags(QStringLiteral("<count> <name>"), {2.5, true}), QStringLiteral("2,5 True"));
    // Tags are matched case-sensitively; "< nome >" is no tag.
    EXPECT_EQ(ppFormatTags(QStringLiteral("<Page> <page><page>"), {1, 2}), QStringLiteral("<Page> 12"));
    EXPECT_EQ(ppFmtLoadStr(74, {QStringLiteral("x")}), ppLoadStr(74));
}

TEST(ppLanguageStrings, TagsToFormatStrMakesAPatternThatPrintsTheTextsOwnPercent)
{
    EXPECT_EQ(ppTagsToFormatStr(QStringLiteral("<page> de <pagecount> <Page> <page>")),
              QStringLiteral("%s de %s <Page> %s"));
    // The text's own percent is doubled, as Format would otherwise take it for the start of a
    // specifier.
    EXPECT_EQ(ppTagsToFormatStr(QStringLiteral("<paramname>: 100 % <no>")), QStringLiteral("%s: 100 %% %s"));
    // Text 430 has no tag, so making a pattern of it and formatting that without arguments must
    // give the same text back.
    EXPECT_EQ(Format(ppTagsToFormatStr(ppLoadStr(430)), {}), ppLoadStr(430));
    EXPECT_EQ(Format(ppTagsToFormatStr(ppLoadStr(2000)), {QStringLiteral("a.pdf")}),
              QStringLiteral("a.pdf já existe."));
}

TEST(ppLanguageStrings, LanguageTable)
{
    TStringList names;
    ppGetLanguages(names);
    // A lower bound, since the table can grow: the end of this test adds to it. It is an ASSERT
    // because the lines below index up to 13.
    ASSERT_GE(names.GetCount(), 14);
    EXPECT_EQ(names[0], QStringLiteral("Danish (Denmark)"));
    EXPECT_EQ(names[6], QStringLiteral("Portuguese (Brazil)"));
    EXPECT_EQ(names[12], QStringLiteral("Default"));
    EXPECT_EQ(names[13], QStringLiteral("Custom"));
    EXPECT_EQ(static_cast<TppLanguage*>(names.GetObjects(9))->GetLanguageExt(), QStringLiteral("esp"));

    EXPECT_EQ(ppLanguageNameToExt(QStringLiteral("Spanish (Spain)")), QStringLiteral("esp"));
    // The lookup is case-sensitive and answers an unknown name with an empty string.
    EXPECT_EQ(ppLanguageNameToExt(QStringLiteral("spanish (spain)")), QString());
    EXPECT_EQ(ppLanguageNameToType(QStringLiteral("Portuguese (Brazil)")), lgPortugueseBrazil);
    EXPECT_EQ(ppLanguageNameToType(QStringLiteral("Default")), lgDefault);
    EXPECT_EQ(ppLanguageNameToType(QStringLiteral("Klingon")), lgCustom);
    EXPECT_EQ(ppLanguageTypeNameToName(QStringLiteral("lgNorwegian")), QStringLiteral("Norwegian (Norway)"));
    EXPECT_EQ(ppLanguageTypeNameToName(QStringLiteral("lgCustom")), QStringLiteral("Custom"));
    EXPECT_EQ(ppLanguageTypeNameToName(QStringLiteral("lgKlingon")), QStringLiteral("lgKlingon"));

    // The second call differs only in case and adds nothing: adding compares names without case,
    // the lookup compares them exactly. So the first spelling still gives "tlh" and the second
    // finds no entry.
    ppAddLanguage(QStringLiteral("Klingon (Qo'noS)"), QStringLiteral("tlh"));
    ppAddLanguage(QStringLiteral("KLINGON (QO'NOS)"), QStringLiteral("xxx"));
    EXPECT_EQ(ppLanguageNameToExt(QStringLiteral("Klingon (Qo'noS)")), QStringLiteral("tlh"));
    EXPECT_EQ(ppLanguageNameToExt(QStringLiteral("KLINGON (QO'NOS)")), QString());
}

// The name is registered but the folder is empty. SetLanguage then answers false and changes
// neither the extension nor the texts.
TEST_F(ppLanguageModules, AMissingModuleLeavesTheLanguageAlone)
{
    TppResourceManager::RegisterFileName(QStringLiteral("vyPrint"));
    TppResourceManager* manager = ppResourceManager();
    EXPECT_FALSE(manager->SetLanguage(QStringLiteral("Spanish (Spain)"), QStringLiteral("esp")));
    EXPECT_EQ(manager->GetLanguageExt(), QStringLiteral("dft"));
    EXPECT_EQ(manager->GetResModuleCount(), 0);
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("Não foi possível gerar o relatório."));
}

TEST_F(ppLanguageModules, AModuleTakesPrecedenceAndFallsBackToTheTable)
{
    // A module is a signature line followed by ident=text lines in UTF-8; a semicolon starts a
    // comment line. Idents include the base, so 44023 answers ppLoadStr(1023). The backslashes are
    // doubled for C++ only: the loader turns the file's escapes into a tab, a backslash and a line
    // feed.
    WriteModule(QStringLiteral("vyPrint.esp"), "FOLIOFORGE LANGUAGE 1\r\n"
                                               "; Spanish\r\n"
                                               "44023=No se pudo generar el informe.\r\n"
                                               "43016=\r\n"
                                               "43018=P\xc3\xa1gina\\tuno\\\\dos\\n\r\n");
    TppResourceManager::RegisterFileName(QStringLiteral("vyPrint"));
    TppResourceManager* manager = ppResourceManager();
    EXPECT_EQ(manager->GetResModuleCount(), 0); // nothing for "dft"
    ASSERT_TRUE(manager->SetLanguage(QStringLiteral("Spanish (Spain)"), QStringLiteral("esp")));
    EXPECT_EQ(manager->GetLanguageName(), QStringLiteral("Spanish (Spain)"));
    EXPECT_EQ(manager->GetResModuleCount(), 1);
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("No se pudo generar el informe."));
    EXPECT_EQ(ppLoadStr(18), QStringLiteral("Página\tuno\\dos\n"));
    EXPECT_EQ(ppLoadStr(16), QStringLiteral("de")); // an empty module text falls back
    EXPECT_EQ(ppLoadStr(1035), QStringLiteral("Não há dados para este relatório."));

    // The default language needs no module, as the built-in table serves it, so this switch
    // succeeds where Spanish without a module is refused.
    EXPECT_TRUE(manager->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft")));
    EXPECT_EQ(manager->GetResModuleCount(), 0);
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("Não foi possível gerar o relatório."));
}

TEST_F(ppLanguageModules, ADefaultModuleIsLoadedByTheRegistrationItself)
{
    WriteModule(QStringLiteral("vyPrint.dft"), "FOLIOFORGE LANGUAGE 1\n44023=Relat\xc3\xb3rio falhou.\n");
    // Registering loads the module of the current language, here "dft", without a call to
    // SetLanguage, so the file has to exist by now. The second spelling differs only in case and
    // adds no second module.
    TppResourceManager::RegisterFileName(QStringLiteral("vyPrint"));
    TppResourceManager::RegisterFileName(QStringLiteral("VYPRINT"));
    EXPECT_EQ(ppResourceManager()->GetResModuleCount(), 1);
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("Relatório falhou."));
    // A language without modules leaves the current one with its texts.
    EXPECT_FALSE(ppResourceManager()->SetLanguage(QStringLiteral("Spanish (Spain)"), QStringLiteral("esp")));
    EXPECT_EQ(ppResourceManager()->GetResModuleCount(), 1);
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("Relatório falhou."));
    TppResourceManager::UnregisterFileName(QStringLiteral("vyPrint"));
    EXPECT_EQ(ppResourceManager()->GetResModuleCount(), 0);
    EXPECT_EQ(ppLoadStr(1023), QStringLiteral("Não foi possível gerar o relatório."));
}

TEST_F(ppLanguageModules, LongTextsAreCutAndBrokenFilesAreNoModules)
{
    WriteModule(QStringLiteral("vyPrint.eng"),
                "FOLIOFORGE LANGUAGE 1\n44023=" + QByteArray(2000, 'x') + "\n");
    TppResourceManager::RegisterFileName(QStringLiteral("vyPrint"));
    ASSERT_TRUE(
        ppResourceManager()->SetLanguage(QStringLiteral("English (United States)"), QStringLiteral("eng")));
    // Texts are cut at 1023 characters. The 1023 given to QString is that length; the one given to
    // ppLoadStr is the text's number.
    EXPECT_EQ(ppLoadStr(1023), QString(1023, u'x'));

    // In order: an empty file, no signature, a line without an equals sign, an ident that is no
    // number, one out of range, an unknown escape, a backslash with nothing after it, invalid
    // UTF-8, and a file of over 5 MiB. The last would read as one comment line, so its length is
    // what rules it out.
    const std::vector<QByteArray> broken = {
        "",
        "43001=sem assinatura\n",
        "FOLIOFORGE LANGUAGE 1\n43001\n",
        "FOLIOFORGE LANGUAGE 1\nx=y\n",
        "FOLIOFORGE LANGUAGE 1\n70000=fora do intervalo\n",
        "FOLIOFORGE LANGUAGE 1\n43001=escape \\q\n",
        "FOLIOFORGE LANGUAGE 1\n43001=barra no fim \\\n",
        "FOLIOFORGE LANGUAGE 1\n43001=\xff\xfe inv\xc3lido\n",
        "FOLIOFORGE LANGUAGE 1\n" + QByteArray(5 * 1024 * 1024, ';'),
    };
    for (const QByteArray& content : broken) {
        SCOPED_TRACE(content.left(40).toStdString());
        // The same file is overwritten in each round. A refused switch leaves English in use, so
        // each round starts from the same state.
        WriteModule(QStringLiteral("vyPrint.fra"), content);
        EXPECT_FALSE(
            ppResourceManager()->SetLanguage(QStringLiteral("French (France)"), QStringLiteral("fra")));
        EXPECT_EQ(ppResourceManager()->GetLanguageExt(), QStringLiteral("eng"));
        EXPECT_EQ(ppLoadStr(1023), QString(1023, u'x')) << "the language in use keeps its module";
        // Several broken files have a line for 43001, which is number 1. The built-in text shows
        // that nothing of a refused file is kept.
        EXPECT_EQ(ppLoadStr(1), QStringLiteral("100 %"));
    }
}

namespace {

// Answers with the ident itself, so a test sees both that this class was asked and which ident
// reached it.
class TTestResourceManager : public TppResourceManager {
    VELMIRA_CLASS(TTestResourceManager, TppResourceManager)
public:
    QString LoadStr(int32_t aIdent) const override { return QStringLiteral("#%1").arg(aIdent); }
};

VELMIRA_CLASS_INFO(TTestResourceManager, table) {}

} // namespace

TEST(ppLanguageStrings, AnotherResourceManagerClassReplacesTheSingleton)
{
    TppResourceManager::RegisterResourceManagerClass(TTestResourceManager::ClassInfo());
    EXPECT_EQ(ppLoadStr(5), QStringLiteral("#43005"));
    // TObject does not derive from TppResourceManager, so it cannot stand in for the manager and
    // is refused.
    EXPECT_THROW(TppResourceManager::RegisterResourceManagerClass(TObject::ClassInfo()), EInvalidOperation);
    // Puts the normal class back; otherwise later tests in this process would get "#" texts.
    TppResourceManager::RegisterResourceManagerClass(TppResourceManager::ClassInfo());
    EXPECT_EQ(ppLoadStr(5), QStringLiteral("Cancelar"));
}
