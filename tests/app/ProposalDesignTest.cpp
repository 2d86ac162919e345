// Both proposal designs as the form keeps them: their stored settings, and
// every field, caption, rule and band placed where the layout table puts it,
// in its font and alignment.

#include "tests/app/PrincipalFixture.h"
#include "tests/app/ProposalPrinting.h"

namespace {

// What one printed object must be. A key names it (caption, data field or
// system variable); zero or null leaves a property unchecked.
struct TEsperado {
    // Compared whole, so an entry for TppDBText never matches a TppDBMemo or a TppDBRichText.
    const char* Class;
    // Empty for the rules, which are told apart by position and width alone.
    QString Key;
    // Top and Left always take part in the search and must match exactly, in thousandths of a
    // millimetre: 8731 is 8.731 mm.
    int32_t Top;
    int32_t Left;
    int32_t Width = 0;
    // Compared for every object but a TppLine, so a zero here does not skip the check on a text
    // object.
    int32_t Size = 8;
    // False is a demand too: the stored style must then be exactly [], with no italic or underline
    // either.
    bool Bold = false;
    // Null asks that the design store no TextAlignment. A missing property reads as an empty
    // string, and that equals the Latin-1 string made from null.
    const char* Alignment = nullptr;
    const char* Pipeline = nullptr;
    QString Extra = {};  // "Property=value"
};

// The first of the three properties that is present wins, so an object with a Caption is keyed by
// it whatever else it stores. An object with none of them gets an empty key, which is how the
// rules are looked up.
QString Key(const TObjetoDesenho& object)
{
    for (const char* name : {"Caption", "DataField", "VarType"})
        if (object.Props.contains(QLatin1String(name)))
            return object.Props.value(QLatin1String(name));
    return QString();
}

// Class, key, top, left and any given width choose the object; font, alignment, pipeline and the
// extra property are then checked on the first match. An object moved by a single unit is
// therefore reported as not found, not as misplaced. The ASSERT leaves only this function, so the
// caller goes on to its next entry.
void ExpectPlaced(const std::vector<TObjetoDesenho>& objects, const TEsperado& e)
{
    SCOPED_TRACE(QStringLiteral("%1 %2 at %3").arg(QLatin1String(e.Class), e.Key).arg(e.Top).toStdString());
    const auto found = std::find_if(objects.begin(), objects.end(), [&](const TObjetoDesenho& o) {
        return o.Class == QLatin1String(e.Class) && Key(o) == e.Key &&
               o.Props.value(QStringLiteral("mmTop")).toInt() == e.Top &&
               o.Props.value(QStringLiteral("mmLeft")).toInt() == e.Left &&
               (!e.Width || o.Props.value(QStringLiteral("mmWidth")).toInt() == e.Width);
    });
    ASSERT_NE(found, objects.end());
    const QMap<QString, QString>& p = found->Props;
    // Rules are excused from the font and alignment checks, which is why their entries can give 0
    // as the size.
    if (QLatin1String(e.Class) != QLatin1String("TppLine")) {
        EXPECT_EQ(p.value(QStringLiteral("Font.Size")).toInt(), e.Size);
        EXPECT_EQ(p.value(QStringLiteral("Font.Style")), e.Bold ? QStringLiteral("[fsBold]") : QStringLiteral("[]"));
        EXPECT_EQ(p.value(QStringLiteral("TextAlignment")), QLatin1String(e.Alignment));
    }
    if (e.Pipeline) {
        EXPECT_EQ(p.value(QStringLiteral("DataPipelineName")), QLatin1String(e.Pipeline));
    }
    // Split at the first equals sign only, so a value may hold more of them.
    // "DisplayFormat=#,0.00;-#,0.00" asks that DisplayFormat be "#,0.00;-#,0.00".
    if (!e.Extra.isEmpty()) {
        EXPECT_EQ(p.value(e.Extra.section(u'=', 0, 0)), e.Extra.section(u'=', 1));
    }
}

// Captions such as "Código" are UTF-8 in the source; read as Latin-1 they would not equal the text
// decoded from the design.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST_F(PrincipalTest, BothProposalDesignsStoreTheirSettings)
{
    // Values are written as the design text has them once its quotes are removed, so numbers and
    // sets are compared as strings. The paper is 210 by 297 mm, and each margin of 6350 is 6.35
    // mm.
    const char* settings[] = {
        "ArchiveFileName=($MyDocuments)\\ReportArchive.raf",
        "DeviceType=Screen",
        "DefaultFileDeviceType=PDF",
        "TextFileName=($MyDocuments)\\Report.pdf",
        "PrinterSetup.PaperName=A4",
        "PrinterSetup.mmPaperWidth=210000",
        "PrinterSetup.mmPaperHeight=297000",
        "PrinterSetup.PaperSize=9",
        "PrinterSetup.mmMarginTop=6350",
        "PrinterSetup.mmMarginBottom=6350",
        "PrinterSetup.mmMarginLeft=6350",
        "PrinterSetup.mmMarginRight=6350",
        "PrinterSetup.PrinterName=Default",
        "PrinterSetup.BinName=Default",
        "PrinterSetup.DocumentName=Report",
        "PrinterSetup.SaveDeviceSettings=False",
        "PrinterSetup.Duplex=dpNone",
        "AutoStop=False",
        "OutlineSettings.Enabled=False",
        "PDFSettings.EmbedFontOptions=[efAllFonts, efUseSubset]",
        "PreviewFormSettings.WindowState=wsMaximized",
        "Units=utMMThousandths",
        "DataPipelineName=ppItens",
        "Version=18.0",
    };
    for (TppReport* report : {Form->Relatorio(), Form->Relatorio1()}) {
        // The first object is the report itself, whose line opens the design text. It is copied
        // out because the vector is a temporary: a reference from front() would dangle after this
        // line.
        const TObjetoDesenho design = DesignObjects(report).front();
        for (const char* setting : settings) {
            const QString s = QString::fromUtf8(setting);
            EXPECT_EQ(design.Props.value(s.section(u'=', 0, 0)), s.section(u'=', 1)) << setting;
        }
    }
}

// The two designs share one layout, so a single list of expectations is built per design, with the
// few differences taken from the table below. The test proves that each listed object is there; an
// object in the design that the list lacks goes unnoticed.
TEST_F(PrincipalTest, BothProposalDesignsPlaceEveryObjectAsTheLayoutGives)
{
    const struct {
        TppReport* Report;
        // True for the design whose heading reads the supplier's pipeline: it shows INSMF where
        // the other shows CNPJ, and its first rule is dotted.
        bool Fornecedor;
        // Added to the user names of the title and date labels, so that lbDesc becomes lbDesc1 in
        // the second design.
        const char* Sufixo;
        // Width of the PRAZO_PAG field, the one measure in the table that differs between the
        // designs.
        int32_t PrazoPagamento;
    } designs[] = {{Form->Relatorio(), false, "", 103717}, {Form->Relatorio1(), true, "1", 121973}};
    for (const auto& d : designs) {
        SCOPED_TRACE(d.Sufixo);
        const std::vector<TObjetoDesenho> objects = DesignObjects(d.Report);
        const char* cabecalho = d.Fornecedor ? "ppFornec" : "ppPrincipal";
        // Values follow the field order of TEsperado, top before left: NOME stands 1323 down and
        // 8731 across. Tops start again in each band, and the band itself is not compared, so an
        // entry has to be unique by class, key and position.
        std::vector<TEsperado> expected = {
            // The heading block.
            {"TppDBText", U("NOME"), 1323, 8731, 0, 12, true, nullptr, cabecalho, "AutoSize=True"},
            {"TppDBText", d.Fornecedor ? U("INSMF") : U("CNPJ"), 7408, 8731, 0, 10, true, nullptr, cabecalho},
            {"TppDBText", U("ENDERECO"), 12700, 8731, 0, 10, true, nullptr, cabecalho},
            {"TppLine", QString(), 28046, 2646, 191030, 0, false, nullptr, nullptr,
             d.Fornecedor ? U("Pen.Style=psDot") : U("Weight=0.750000000000000000")},
            {"TppLine", QString(), 56885, 2646, 191030, 0, false, nullptr, nullptr, "Position=lpBottom"},
            // The proposal region.
            {"TppDBText", U("PRAZO_PAG"), 84138, 4498, d.PrazoPagamento, 8, false, nullptr, "ppFornec"},
            {"TppLabel", U("Faturamento Mínimo:"), 80963, 160602, 0, 8, true},
            {"TppDBText", U("FATU_MINIMO"), 84138, 160073, 34131, 8, false, "taRightJustified", "ppFornec",
             "DisplayFormat=#,0.00;-#,0.00"},
            {"TppLine", QString(), 85990, 2646, 191030, 0, false, nullptr, nullptr, "Position=lpBottom"},
            // The data region.
            {"TppLabel", U("VELMIRA / PROC. LICITATÓRIO:"), 89694, 4498, 0, 10, true},
            {"TppDBText", U("NUMORC"), 89694, 60590, 0, 10, true, nullptr, "ppItens"},
            {"TppDBRichText", U("TITULO"), 94986, 4498, 189707, 8, false, nullptr, "ppPrincipal",
             "Font.Name=Roman 6cpi"},
            // The page footer.
            {"TppSystemVariable", U("vtPageSetDesc"), 1323, 135996, 57415, 8, true, "taRightJustified"},
            {"TppLine", QString(), 265, 2646, 191030},
            // The summary.
            {"TppLabel", U("Total:"), 2117, 156369, 0, 8, true, "taRightJustified"},
            {"TppDBCalc", U("TOTAL"), 2117, 164836, 28575, 8, true, "taRightJustified", "ppItens",
             "DisplayFormat=#,0.00;-#,0.00"},
            {"TppLabel", ReportLabelCaption(Form, U("lbCidadeData") + QLatin1String(d.Sufixo)), 12700, 2646, 191030,
             8, false, "taCentered"},
            {"TppLine", QString(), 24077, 92604, 101071},
            {"TppDBText", U("RESPREENCHE"), 24606, 92604, 100806, 8, false, "taRightJustified", "ppFornec",
             "AutoSize=True"},
        };
        // The supplier region: captions bold over their values.
        const struct {
            // Tops of the caption line and of the value line under it. Both are written out
            // because the gap is not constant: 33337 - 29898 is 3439, while 47625 - 44185 is 3440.
            int32_t Caption;
            int32_t Value;
            // Caption, data field and the left edge the two share.
            std::vector<std::tuple<const char*, const char*, int32_t>> Columns;
        } rows[] = {
            {29898, 33337, {{"Código", "CODIF", 4498}, {"Nome da Empresa", "NOME", 18521}, {"CNPJ", "INSMF", 121444},
                            {"Inscrição Estadual", "INEST", 160073}}},
            {37042, 40481, {{"Endereço", "ENDERECO", 4498}, {"Complemento", "COMPL", 70644}, {"CEP", "CEP", 102659},
                            {"Cidade", "CIDADE", 121444}, {"UF", "UF", 187325}}},
            {44185, 47625, {{"Telefone", "TELEF", 4498}, {"Fax", "FAX", 24606}, {"Contato", "CONTATO", 46038},
                            {"Email", "EMAIL", 92604}, {"Site", "SITE", 144198}}},
            {51329, 54769, {{"Banco", "BANCO", 4498}, {"Agência", "AGENC", 24606}, {"Conta", "CONTA", 46038}}},
        };
        // In the supplier design the heading also prints NOME from ppFornec; only the top, 1323
        // against 33337, keeps the two apart.
        for (const auto& row : rows)
            for (const auto& [caption, field, left] : row.Columns) {
                expected.push_back({"TppLabel", U(caption), row.Caption, left, 0, 8, true});
                expected.push_back({"TppDBText", U(field), row.Value, left, 0, 8, false, nullptr, "ppFornec"});
            }
        // Here the value always stands 3175 below its caption. For PRAZO_PAG that gives 80963 +
        // 3175 = 84138, the same object as the entry above that also checks its width.
        for (const auto& [caption, field, top] :
             {std::tuple{"Validade da Proposta", "VALIDADE_PROPOSTA", 60590},
              std::tuple{"Prazo de Entrega / Execução", "PRAZO_ENTREGA", 67469},
              std::tuple{"Condições de Entrega / Execução", "CODICAO_ENTREGA", 74348},
              std::tuple{"Prazo e Condições de Pagamento", "PRAZO_PAG", 80963}}) {
            expected.push_back({"TppLabel", U(caption), top, 4498, 0, 8, true});
            expected.push_back({"TppDBText", U(field), top + 3175, 4498, 0, 8, false, nullptr, "ppFornec"});
        }
        // The page header's column captions.
        for (const auto& [caption, left, top, alignment] :
             {std::tuple{"Item", 2646, 794, "taRightJustified"}, std::tuple{"Código", 10583, 794, ""},
              std::tuple{"Descrição", 32015, 794, ""}, std::tuple{"Unidade", 109273, 794, "taRightJustified"},
              std::tuple{"Qtde", 125370, 794, "taCentered"}, std::tuple{"%", 140494, 794, "taRightJustified"},
              std::tuple{"Valor Unitário", 147902, 794, "taCentered"},
              std::tuple{"Valor Total", 173975, 794, "taCentered"},
              std::tuple{"Descrição Detalhada", 10583, 4763, ""}, std::tuple{"Observação ", 148432, 4763, ""}})
            expected.push_back({"TppLabel", U(caption), top, left, 0, 8, true, *alignment ? alignment : nullptr});
        // The detail band.
        for (const auto& [field, left, width, alignment, format] :
             {std::tuple{"ITEMORC", 2646, 7144, "taCentered", ""}, std::tuple{"CADPRO", 10583, 20638, "taCentered", ""},
              std::tuple{"DESCRICAO", 32015, 76465, "", ""}, std::tuple{"UNIDADE", 109273, 12171, "", ""},
              std::tuple{"QTD", 122502, 12171, "taRightJustified", "#,0.#####;-#,0.#####"},
              std::tuple{"PERC", 135467, 11377, "taRightJustified", "#,0.##;-#,0.##"},
              std::tuple{"VALOR", 147902, 20108, "taRightJustified", "#,0.00###;-#,0.00###"},
              std::tuple{"TOTAL", 168805, 24606, "taRightJustified", "#,0.00###;-#,0.00###"}}) {
            // The braced list needs tuples of one type, and a nullptr would deduce another, so ""
            // stands for no alignment and is turned into null here. An empty format likewise
            // leaves Extra empty and the format unchecked.
            expected.push_back({"TppDBText", U(field), 529, left, width, 8, false, *alignment ? alignment : nullptr,
                                "ppItens", *format ? QStringLiteral("DisplayFormat=") + QLatin1String(format) : QString()});
        }
        expected.push_back({"TppDBMemo", U("DESCRICAO_DETALHADA"), 4763, 10583, 135732, 8, false, nullptr, "ppItens",
                            "Stretch=True"});
        // The two memos keep clear of the solid verticals: the first ends at 10583 + 135732 =
        // 146315, before the one at 147638, and this one at 147902 + 45508 = 193410, just before
        // the one at 193411.
        expected.push_back({"TppDBMemo", U("OBS"), 4763, 147902, 45508, 8, false, nullptr, "ppItens", "Stretch=True"});
        // Left border, right border and the divider before the remarks. The horizontal rules below
        // start at 2381 and are 191030 wide, so they end on the right border: 2381 + 191030 =
        // 193411.
        for (int32_t left : {2381, 193411, 147638})
            expected.push_back({"TppLine", QString(), 265, left, 265, 0, false, nullptr, nullptr, "StretchWithParent=True"});
        // Column dividers, each a little left of the field it precedes: 31750 before DESCRICAO at
        // 32015.
        for (int32_t left : {10319, 31750, 109009, 122238, 134938, 168540})
            expected.push_back({"TppLine", QString(), 265, left, 265, 0, false, nullptr, nullptr, "Pen.Style=psDot"});
        // Dotted rules across the item table.
        for (int32_t top : {265, 4233})
            expected.push_back({"TppLine", QString(), top, 2381, 191030, 0, false, nullptr, nullptr, "Pen.Style=psDot"});
        for (const TEsperado& e : expected)
            ExpectPlaced(objects, e);
        // The title label is auto-sized: the supplier mode's caption gives it
        // the caption's width, centred where the design box is centred.
        const QString title = ReportLabelCaption(Form, U("lbDesc") + QLatin1String(d.Sufixo));
        // Found by caption alone, since its place follows from the width of its text and cannot be
        // listed beforehand.
        const auto titleLabel = std::find_if(objects.begin(), objects.end(), [&](const TObjetoDesenho& o) {
            return o.Class == QLatin1String("TppLabel") && Key(o) == title;
        });
        // Unlike the one in ExpectPlaced, this ASSERT ends the whole test, before the iterator is
        // dereferenced.
        ASSERT_NE(titleLabel, objects.end());
        const int32_t titleLeft = titleLabel->Props.value(QStringLiteral("mmLeft")).toInt();
        const int32_t titleWidth = titleLabel->Props.value(QStringLiteral("mmWidth")).toInt();
        EXPECT_GT(titleWidth, 0);
        EXPECT_LT(titleWidth, 101389);
        // One screen pixel in thousandths of a millimetre: the grain of the
        // box the label is laid out in.
        const int32_t pixel = 265;
        // The design box starts at 47201 and is 101389 wide, so its centre is 47201 + 50694 =
        // 97895; the label's centre may be one pixel off.
        EXPECT_NEAR(titleLeft + titleWidth / 2, 47201 + 101389 / 2, pixel);
        EXPECT_NEAR(titleLabel->Props.value(QStringLiteral("mmTop")).toInt(), 20108, pixel);
        // Position and width are the label's own, so they match by construction; what this adds is
        // the 12-point bold font and the centring.
        ExpectPlaced(objects, {"TppLabel", title, titleLabel->Props.value(QStringLiteral("mmTop")).toInt(), titleLeft,
                               titleWidth, 12, true, "taCentered"});

        // The bands: heights, and the title and detail growing with their contents.
        const auto band = [&](const char* type) {
            // Gives a copy of the first object of that type in the design.
            return *std::find_if(objects.begin(), objects.end(),
                                 [&](const TObjetoDesenho& o) { return o.Class == QLatin1String(type); });
        };
        EXPECT_EQ(band("TppTitleBand").Props.value(QStringLiteral("mmHeight")), QStringLiteral("101336"));
        EXPECT_EQ(band("TppTitleBand").Props.value(QStringLiteral("PrintHeight")), QStringLiteral("phDynamic"));
        EXPECT_EQ(band("TppHeaderBand").Props.value(QStringLiteral("mmHeight")), QStringLiteral("8467"));
        EXPECT_EQ(band("TppDetailBand").Props.value(QStringLiteral("mmHeight")), QStringLiteral("8202"));
        EXPECT_EQ(band("TppDetailBand").Props.value(QStringLiteral("PrintHeight")), QStringLiteral("phDynamic"));
        EXPECT_EQ(band("TppFooterBand").Props.value(QStringLiteral("mmHeight")), QStringLiteral("13229"));
        EXPECT_EQ(band("TppSummaryBand").Props.value(QStringLiteral("mmHeight")), QStringLiteral("28840"));
    }
}
