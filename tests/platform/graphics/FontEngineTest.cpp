/*
 * Checks the font engine from the choice of a face to measured text. A request with a face name,
 * height and style is mapped to an installed file, giving a TFontInstance whose TFontFace holds
 * the unscaled tables. Metrics, advances and glyph runs are then compared with fixed reference
 * numbers and with one another, since widths measured without a run must equal those of the run.
 * Later tests cover subsets for embedding, collections, broken files, use from two threads and
 * characters that the face lacks. The expected numbers depend on particular installed fonts.
 */
#include "platform/graphics/FontEngine.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/TestOutput.h"

#include <QFile>

#include <gtest/gtest.h>
#include <numeric>
#include <thread>

// Reference numbers below were computed outside the engine: python3-fonttools
// read OS/2, hhea, hmtx and cmap of LiberationSans-Regular.ttf, each value was
// scaled to the pixel size and rounded half away from zero (MulDiv), and
// hb-shape --features=-kern,-liga confirmed the glyph ids of the sample texts.

namespace {

const QString kSample = QStringLiteral("Velmira / Proposta Escrita");
const QString kDigits = QStringLiteral("0123456789");
const QString kAccented = QStringLiteral("Ação às Émile: coração, pêssego, Müller, Ç");

// Adding 36, half of 72, rounds to the nearest pixel: 8 points at 600 dpi is 4836 / 72 = 67. The
// result is negative because a negative height asks for the em size, not the cell height.
int32_t PointsToHeight(int points, int dpi)
{
    return -((points * dpi + 36) / 72);
}

// Builds the request from the fields most tests vary and leaves the others, such as the character
// set and resolution, at their defaults.
std::shared_ptr<const TFontInstance> Font(const QString& face, int32_t height, int32_t weight = FW_NORMAL,
                                          bool italic = false)
{
    return TFontEngine::Font({.FaceName = face, .Height = height, .Weight = weight, .Italic = italic});
}

// Drops the directory, so expectations don't depend on where the fonts are installed.
QString FileNameOf(const TFontInstance& font)
{
    return font.Face().FileName().section(u'/', -1);
}

} // namespace

TEST(FontEngine, ArialMetricsAndAdvancesMatchTheReferenceTable)
{
    struct Case {
        int Points, Dpi;
        int32_t Height, TmHeight, Ascent, Descent, Internal, External, Average, Max;
        int32_t Widths[3]; // kSample, kDigits, kAccented
    };
    // At 16 pixels the ascent is 1854 * 16 / 2048 = 14.48, so 14, and the descent 434 * 16 / 2048
    // = 3.39, so 3. The height is their sum, 17, and the internal leading is 17 - 16 = 1. The line
    // gap of 67 units gives 0.52, which rounds to 1.
    const Case cases[] = {
        {8, 96, -11, 12, 10, 2, 1, 0, 6, 15, {126, 60, 212}},
        {8, 600, -67, 75, 61, 14, 8, 2, 39, 90, {777, 370, 1303}},
        {10, 96, -13, 15, 12, 3, 2, 0, 8, 17, {153, 70, 256}},
        {10, 600, -83, 93, 75, 18, 10, 3, 48, 111, {958, 460, 1608}},
        {12, 96, -16, 17, 14, 3, 1, 1, 9, 21, {184, 90, 309}},
        {12, 600, -100, 112, 91, 21, 12, 3, 58, 134, {1159, 560, 1946}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 pt at %2 dpi").arg(c.Points).arg(c.Dpi).toStdString());
        // Guards the table itself: the point size and resolution of a row must really lead to its
        // height.
        ASSERT_EQ(PointsToHeight(c.Points, c.Dpi), c.Height);
        const auto font =
            TFontEngine::Font({.FaceName = "Arial", .Height = c.Height, .PixelsPerInch = c.Dpi});
        const TTextMetric& tm = font->TextMetric();
        EXPECT_EQ(font->PixelSize(), -c.Height);
        EXPECT_EQ(tm.tmHeight, c.TmHeight);
        EXPECT_EQ(tm.tmAscent, c.Ascent);
        EXPECT_EQ(tm.tmDescent, c.Descent);
        EXPECT_EQ(tm.tmInternalLeading, c.Internal);
        EXPECT_EQ(tm.tmExternalLeading, c.External);
        EXPECT_EQ(tm.tmAveCharWidth, c.Average);
        EXPECT_EQ(tm.tmMaxCharWidth, c.Max);
        EXPECT_EQ(tm.tmDigitizedAspectX, c.Dpi);
        EXPECT_EQ(tm.tmDigitizedAspectY, c.Dpi);
        const QString texts[] = {kSample, kDigits, kAccented};
        for (int i = 0; i < 3; ++i) {
            const std::vector<int32_t> advances = font->CharAdvances(texts[i]);
            // There is one entry per UTF-16 unit, not per glyph, so a caller can index the
            // advances by string position.
            ASSERT_EQ(advances.size(), size_t(texts[i].size()));
            int32_t sum = 0;
            for (const int32_t advance : advances)
                sum += advance;
            // Advances are rounded one by one before they are added. At 16 pixels ten digits of 9
            // pixels give exactly 90.
            EXPECT_EQ(sum, c.Widths[i]) << texts[i].toStdString();
            const TTextExtent extent = font->TextExtent(texts[i]);
            EXPECT_EQ(extent.Width, c.Widths[i]);
            EXPECT_EQ(extent.Height, c.TmHeight);
        }
    }
}

TEST(FontEngine, TextMetricFlagsFollowWindows)
{
    const TTextMetric arial = Font("Arial", -16)->TextMetric();
    // The low bit of this field is set for variable pitch, contrary to what its Windows name
    // suggests. Swiss 0x20 plus 1, 2 and 4 gives 0x27, and the fixed-pitch face below has 0x36
    // with that bit clear.
    EXPECT_EQ(arial.tmPitchAndFamily, 0x27); // swiss, TrueType, vector, variable pitch
    EXPECT_EQ(arial.tmWeight, FW_NORMAL);
    EXPECT_EQ(arial.tmItalic, 0);
    EXPECT_EQ(arial.tmCharSet, ANSI_CHARSET);
    EXPECT_EQ(arial.tmFirstChar, u' ');
    EXPECT_EQ(arial.tmLastChar, 0xFFFC);
    EXPECT_EQ(arial.tmDefaultChar, 0x1F);
    EXPECT_EQ(arial.tmBreakChar, u' ');
    EXPECT_EQ(arial.tmOverhang, 0);
    EXPECT_EQ(Font("Courier New", -16)->TextMetric().tmPitchAndFamily, 0x36); // modern, fixed pitch
    EXPECT_EQ(Font("Times New Roman", -16)->TextMetric().tmPitchAndFamily, 0x17);
    EXPECT_EQ(Font("Marlett", -16)->TextMetric().tmCharSet, SYMBOL_CHARSET);

    const auto styled = TFontEngine::Font({.FaceName = "Arial",
                                           .Height = -16,
                                           .Weight = FW_BOLD,
                                           .Italic = true,
                                           .Underline = true,
                                           .StrikeOut = true,
                                           .CharSet = RUSSIAN_CHARSET});
    const TTextMetric& tm = styled->TextMetric();
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // The style flags are 255 when set, not 1, so they must not be compared with true.
    EXPECT_EQ(tm.tmItalic, 255);
    EXPECT_EQ(tm.tmUnderlined, 255);
    EXPECT_EQ(tm.tmStruckOut, 255);
    EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);
    // Not every requested character set is reported back: the Russian one above is kept, while the
    // Thai one turns into ANSI_CHARSET.
    EXPECT_EQ(TFontEngine::Font({.FaceName = "Arial", .Height = -16, .CharSet = THAI_CHARSET})
                  ->TextMetric()
                  .tmCharSet,
              ANSI_CHARSET);

    // A positive height is the cell: 16 * 2048 / (1854 + 434) rounds to a
    // 14 pixel em, whose ascent 12.67 and descent 2.97 round back to 16.
    const auto cell = Font("Arial", 16);
    EXPECT_EQ(cell->PixelSize(), 14);
    EXPECT_EQ(cell->TextMetric().tmHeight, 16);
    EXPECT_EQ(cell->TextMetric().tmInternalLeading, 2);
    // Height 0 asks for a default size, which is an em of 12 pixels.
    EXPECT_EQ(Font("Arial", 0)->PixelSize(), 12);
}

TEST(FontEngine, OutlineMetricsComeFromTheFontTables)
{
    // These values are in font units, so the requested height of -16 has no effect on them. The
    // names are those of the substitute font, not of the requested face.
    const TFontOutlineMetric& m = Font("Arial", -16)->Face().Metrics();
    EXPECT_EQ(m.FamilyName, "Liberation Sans");
    EXPECT_EQ(m.PostScriptName, "LiberationSans");
    EXPECT_EQ(m.UnitsPerEm, 2048);
    EXPECT_EQ(m.GlyphCount, 2620);
    EXPECT_EQ(m.WinAscent, 1854);
    EXPECT_EQ(m.WinDescent, 434);
    EXPECT_EQ(m.TypoAscender, 1491);
    // The typographic descender is negative below the baseline, while WinDescent above is a
    // positive distance. Code that mixes the two has to flip the sign.
    EXPECT_EQ(m.TypoDescender, -431);
    EXPECT_EQ(m.HheaLineGap, 67);
    EXPECT_EQ(m.CapHeight, 1409);
    EXPECT_EQ(m.XHeight, 1082);
    EXPECT_EQ(m.XMin, -1114);
    EXPECT_EQ(m.YMin, -621);
    EXPECT_EQ(m.XMax, 2666);
    EXPECT_EQ(m.YMax, 2007);
    EXPECT_EQ(m.UnderlinePosition, -67);
    EXPECT_EQ(m.UnderlineThickness, 150);
    EXPECT_EQ(m.StrikeoutPosition, 530);
    EXPECT_EQ(m.StrikeoutSize, 102);
    EXPECT_EQ(m.Panose, (std::array<uint8_t, 10>{2, 11, 6, 4, 2, 2, 2, 2, 2, 4}));
    EXPECT_EQ(m.PdfFlags, pdfNonsymbolic);
    EXPECT_EQ(Font("Times New Roman", -16, FW_NORMAL, true)->Face().Metrics().PdfFlags,
              pdfNonsymbolic | pdfSerif | pdfItalic);
    EXPECT_EQ(Font("Courier New", -16)->Face().Metrics().PdfFlags, pdfNonsymbolic | pdfFixedPitch);
}

TEST(FontEngine, FaceNamesMapToInstalledFonts)
{
    struct Case {
        const char* Face;
        int32_t Weight;
        bool Italic;
        const char* File;
        bool SyntheticBold, SyntheticItalic;
    };
    // A missing style is imitated on the nearest file: Tahoma bold italic takes the bold file and
    // slants it, and Symbol bold thickens its regular file. An unknown or empty name ends at
    // DejaVu Sans, so a request still gets a font.
    const Case cases[] = {
        {"Arial", FW_NORMAL, false, "LiberationSans-Regular.ttf", false, false},
        {"ARIAL", FW_BOLD, false, "LiberationSans-Bold.ttf", false, false},
        {"arial", FW_BOLD, true, "LiberationSans-BoldItalic.ttf", false, false},
        {"Times New Roman", FW_NORMAL, true, "LiberationSerif-Italic.ttf", false, false},
        {"Courier New", FW_NORMAL, false, "LiberationMono-Regular.ttf", false, false},
        {"Tahoma", FW_NORMAL, false, "tahoma.ttf", false, false},
        {"Tahoma", FW_BOLD, true, "tahomabd.ttf", false, true},
        {"MS Sans Serif", FW_NORMAL, false, "tahoma.ttf", false, false},
        {"Microsoft Sans Serif", FW_BOLD, false, "tahomabd.ttf", false, false},
        {"Marlett", FW_NORMAL, false, "marlett.ttf", false, false},
        {"Symbol", FW_BOLD, false, "symbol.ttf", true, false},
        {"Verdana", FW_NORMAL, false, "DejaVuSans.ttf", false, false},
        {"Roman 6cpi", FW_NORMAL, false, "LiberationSerif-Regular.ttf", false, false},
        {"DejaVu Serif", FW_NORMAL, false, "DejaVuSerif.ttf", false, false},
        {"No Such Face 42", FW_NORMAL, false, "DejaVuSans.ttf", false, false},
        {"", FW_NORMAL, false, "DejaVuSans.ttf", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.Weight) + (c.Italic ? " italic" : ""));
        const auto font = Font(c.Face, -13, c.Weight, c.Italic);
        EXPECT_EQ(FileNameOf(*font), c.File);
        EXPECT_EQ(font->SyntheticBold(), c.SyntheticBold);
        EXPECT_EQ(font->SyntheticItalic(), c.SyntheticItalic);
        EXPECT_GT(font->TextWidth("Abc"), 0);
    }
    // The lookup ignores case and surrounding blanks. An empty answer means that the name has no
    // substitute, as with a family that is itself the target of one.
    EXPECT_EQ(MappedFontFamily(" times new roman "), "Liberation Serif");
    EXPECT_EQ(MappedFontFamily("Liberation Sans"), "");

    const QStringList families = InstalledFontFamilies();
    // Names served by a substitute, such as Arial, are listed along with real families. The count
    // below makes sure that such a name appears only once.
    for (const char* family : {"Arial", "Courier New", "DejaVu Sans", "Liberation Sans", "Tahoma", "Marlett"})
        EXPECT_TRUE(families.contains(family)) << family;
    EXPECT_EQ(families.count("Arial"), 1);
}

TEST(FontEngine, GlyphRunsPlaceCmapGlyphsAtRoundedAdvances)
{
    const auto font = Font("Arial", -16);
    const TGlyphRun run = font->GlyphRun(kSample);
    // In this font the glyph id of an ASCII character here is its code less 29: V is 86 - 29 = 57
    // and the space 32 - 29 = 3. Repeated characters keep their own entries.
    const std::vector<uint32_t> expected = {57, 72, 79, 80, 76, 85, 68, 3,  18, 3,  51, 85, 82,
                                            83, 82, 86, 87, 68, 3,  40, 86, 70, 85, 76, 87, 68};
    EXPECT_EQ(run.Glyphs, expected);
    // This compares pointers: the run refers to the very instance that made it, not to an equal
    // one.
    EXPECT_EQ(run.Font, font);
    EXPECT_EQ(run.FileName, font->Face().FileName());
    EXPECT_EQ(run.FaceIndex, 0);
    EXPECT_EQ(run.PixelSize, 16);
    EXPECT_EQ(run.Width, 184);
    // Positions are the running sum of the rounded advances, so a glyph starts exactly where the
    // one before it ended.
    int32_t x = 0;
    for (size_t i = 0; i < run.Glyphs.size(); ++i) {
        EXPECT_EQ(run.Positions[i], x);
        EXPECT_EQ(run.Clusters[i], int32_t(i));
        EXPECT_EQ(run.Advances[i], font->GlyphAdvance(run.Glyphs[i]));
        x += run.Advances[i];
    }

    // A surrogate pair is one character whose advance sits on its high half;
    // a character the font lacks that no glyph shows (a language tag) keeps
    // .notdef (1536 units = 12 pixels).
    const QString text = QString::fromUtf16(u"A\U000E0001B");
    const TGlyphRun tagged = font->GlyphRun(text);
    EXPECT_EQ(tagged.Glyphs, (std::vector<uint32_t>{36, 0, 37}));
    // Clusters are UTF-16 offsets. The tag takes units 1 and 2, so B starts at 3 although it is
    // only the third glyph.
    EXPECT_EQ(tagged.Clusters, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(font->CharAdvances(text), (std::vector<int32_t>{11, 12, 0, 11}));
    // The flag selects the mark for a missing character: 0xFFFF when true, glyph 0 when false. A
    // lone surrogate counts as one missing character and isn't dropped.
    EXPECT_EQ(font->Face().GlyphIndices(text, true), (std::vector<uint16_t>{36, 0xFFFF, 37}));
    EXPECT_EQ(font->Face().GlyphIndices(text, false), (std::vector<uint16_t>{36, 0, 37}));
    EXPECT_EQ(font->Face().GlyphIndices(QString(QChar(0xD800)), true), (std::vector<uint16_t>{0xFFFF}));
    EXPECT_EQ(font->TextWidth(""), 0);
    // Empty text has no width but keeps the height of a line, 14 + 3 = 17.
    EXPECT_EQ(font->TextExtent("").Height, 17);

    // Widths and advances measured without a run agree with the run, on both
    // sides of the first 256 characters, and its glyphs with the cmap's.
    for (const QString& sample : {kSample, kAccented, QString::fromUtf16(u"\u00FF\u0100\u20AC\U000E0001x"),
                                  QString(QChar(0xD800)) + u'a'}) {
        SCOPED_TRACE(sample.toStdString());
        const TGlyphRun measured = font->GlyphRun(sample);
        const std::vector<uint16_t> cmap = font->Face().GlyphIndices(sample, false);
        // The cmap lookup returns 16-bit ids while a run holds 32-bit ones, so they are widened
        // before comparing.
        EXPECT_EQ(measured.Glyphs, std::vector<uint32_t>(cmap.begin(), cmap.end()));
        EXPECT_EQ(font->TextWidth(sample), measured.Width);
        const std::vector<int32_t> advances = font->CharAdvances(sample);
        EXPECT_EQ(std::accumulate(advances.begin(), advances.end(), 0), measured.Width);
    }
}

TEST(FontEngine, ShapingOptionsAddKerningAndLigatures)
{
    // hb-shape: A kerned before V advances 1214 units instead of 1366.
    const auto arial = Font("Arial", -16);
    EXPECT_EQ(arial->TextWidth("AV"), 22);
    EXPECT_EQ(arial->TextWidth("AV", {.Kerning = true}), 21);
    // The kerning is rounded apart from the advance: 1366 units give 10.67, so 11, and the
    // adjustment of -152 units gives -1.19, so -1, which leaves 10. Scaling 1214 units in one step
    // would give 9.
    EXPECT_EQ(arial->CharAdvances("AV", {.Kerning = true}), (std::vector<int32_t>{10, 11}));

    // DejaVu Sans has an fi ligature (glyph 5042, 1290 units).
    const auto dejavu = Font("DejaVu Sans", -16);
    EXPECT_EQ(dejavu->CharAdvances("fi"), (std::vector<int32_t>{6, 4}));
    const TGlyphRun ligature = dejavu->GlyphRun("fi", {.Ligatures = true});
    EXPECT_EQ(ligature.Glyphs, (std::vector<uint32_t>{5042}));
    // The ligature's width, 1290 * 16 / 2048 = 10.08, falls on the first character and the second
    // gets 0. The list therefore keeps the length of the text even with fewer glyphs.
    EXPECT_EQ(dejavu->CharAdvances("fi", {.Ligatures = true}), (std::vector<int32_t>{10, 0}));
}

TEST(FontEngine, HdmxWidthsWinOverScaledAdvances)
{
    // Tiny.ttf (made with fontTools' FontBuilder): 1000 units per em,
    // advances .notdef 500, space 250, A 600, B 550; win ascent 900, descent
    // 300; an hdmx record for 11 pixels only, with widths 6, 3, 9, 4. A tab,
    // which no glyph shows, takes .notdef's width.
    const auto face = TFontEngine::Face(TestOutput::DataPath("fonts/Tiny.ttf"), 0);
    // The instance is built straight from the face, without any mapping of names. Scaling A at 11
    // pixels would give 600 * 11 / 1000 = 6.6, so 7, but the width recorded for that size is 9 and
    // wins.
    const auto at11 = std::make_shared<const TFontInstance>(face, TLogFont{.Height = -11});
    EXPECT_EQ(at11->CharAdvances("AB \t"), (std::vector<int32_t>{9, 4, 3, 6}));
    const auto at12 = std::make_shared<const TFontInstance>(face, TLogFont{.Height = -12});
    // There is no record for 12 pixels, so widths are scaled again: A is 7.2, so 7, and B is 6.6,
    // so 7.
    EXPECT_EQ(at12->CharAdvances("AB \t"), (std::vector<int32_t>{7, 7, 3, 6}));
    const auto cell = std::make_shared<const TFontInstance>(face, TLogFont{.Height = 12});
    // As a cell height, 12 gives an em of 12 * 1000 / (900 + 300) = 10 pixels, whose ascent 9 and
    // descent 3 add up to 12 again.
    EXPECT_EQ(cell->PixelSize(), 10);
    EXPECT_EQ(cell->TextMetric().tmHeight, 12);
    EXPECT_EQ(cell->TextMetric().tmExternalLeading, 0);
}

TEST(FontEngine, FontDataForEmbedding)
{
    const auto font = Font("Arial", -16);
    const TFontFace& face = font->Face();
    const QByteArray head = face.TableData(FontTag("head"));
    ASSERT_EQ(head.size(), 54);
    EXPECT_EQ(head.mid(12, 4), QByteArray::fromHex("5F0F3CF5")); // magic number
    // A table the face doesn't have comes back empty and raises nothing, so callers can test for
    // it.
    EXPECT_TRUE(face.TableData(FontTag("zzzz")).isEmpty());
    QFile file(face.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(face.FileBytes(), file.readAll());
    // For a file with a single face, the face's own bytes are the whole file. A collection behaves
    // differently, as a later test shows.
    EXPECT_EQ(face.FaceBytes(), face.FileBytes());
    const std::vector<TUnicodeRange> ranges = face.UnicodeRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().First, U' ');
    EXPECT_GE(ranges.front().Last, U'~');

    const std::vector<uint32_t> glyphs = {57, 72, 79, 80, 76, 85, 68}; // "Velmira"
    const TFontSubset subset = face.Subset(glyphs, false);
    const TFontFace small(subset.FontBytes, 0, "subset");
    // Seven requested glyphs plus .notdef, which a subset keeps as glyph 0.
    EXPECT_EQ(small.Metrics().GlyphCount, 8);
    ASSERT_EQ(subset.GlyphMap.size(), glyphs.size());
    EXPECT_EQ(subset.GlyphMap.at(57), 1u);
    // New ids follow the order of the old ones, not that of the request: 85 is sixth in the list
    // but the highest id, so it becomes 7. Callers have to go through GlyphMap.
    EXPECT_EQ(subset.GlyphMap.at(85), 7u);
    for (const uint32_t glyph : glyphs)
        EXPECT_EQ(small.GlyphAdvanceUnits(subset.GlyphMap.at(glyph)), face.GlyphAdvanceUnits(glyph));

    const TFontSubset kept = face.Subset(glyphs, true);
    const TFontFace keptFace(kept.FontBytes, 0, "kept");
    // When ids are kept, the subset still needs slots up to the highest one: 85 + 1 = 86 glyphs,
    // though only a few were requested.
    EXPECT_EQ(keptFace.Metrics().GlyphCount, 86);
    EXPECT_EQ(kept.GlyphMap.at(85), 85u);
    EXPECT_EQ(keptFace.GlyphAdvanceUnits(85), face.GlyphAdvanceUnits(85));
}

// A face of CFF outlines gives the CFF table a document embeds, from the
// face and from its subset, and a CID-keyed one the character id of each
// glyph, which its subset keeps; any other face answers a glyph id with
// itself. TinyCid.otf's ids differ from its glyph ids on purpose.
TEST(FontEngine, FacesOfCffOutlinesGiveTheirCffTableAndCharacterIds)
{
    const struct {
        QString File;
        bool Cff;
        bool CidKeyed;
        std::vector<std::pair<uint32_t, uint32_t>> Cids; // glyph, character id
    } cases[] = {
        {TestOutput::DataPath("fonts/Tiny.ttf"), false, false, {{1, 1}, {2, 2}}},
        {TestOutput::DataPath("fonts/TinyCid.otf"), true, true, {{0, 0}, {1, 17}, {2, 42}, {3, 300}, {4, 4711}}},
        {QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), true, false, {{1, 1}, {34, 34}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        // Only this case is left out when its file is absent, and the bundled fonts are still
        // checked.
        if (!QFile::exists(c.File))
            continue; // fonts-urw-base35 is not installed
        const auto face = TFontEngine::Face(c.File, 0);
        EXPECT_EQ(face->Metrics().CffOutlines, c.Cff);
        EXPECT_EQ(face->Metrics().TrueTypeOutlines, !c.Cff);
        EXPECT_EQ(face->Metrics().CidKeyed, c.CidKeyed);
        std::vector<uint32_t> glyphs;
        for (const auto& [glyph, cid] : c.Cids) {
            EXPECT_EQ(face->GlyphCid(glyph), cid) << glyph;
            glyphs.push_back(glyph);
        }
        // Ids are kept here so that the glyph numbers of the table can be looked up again in the
        // reloaded subset.
        const TFontSubset subset = face->Subset(glyphs, true);
        EXPECT_EQ(subset.CffTable.isEmpty(), !c.Cff);
        if (!c.Cff)
            continue;
        // A CFF table of version 1 with a header of four bytes.
        EXPECT_EQ(subset.CffTable.left(3), QByteArray::fromHex("010004"));
        // Table tags have four characters, so the blank after CFF is part of the name.
        EXPECT_EQ(face->TableData(FontTag("CFF ")).left(3), QByteArray::fromHex("010004"));
        const TFontFace small(subset.FontBytes, 0, "subset");
        for (const auto& [glyph, cid] : c.Cids)
            EXPECT_EQ(small.GlyphCid(glyph), cid) << glyph;
    }
}

// A variation selector (U+FE0F after a check mark) chooses a form of the
// character before it: the face lacking it takes no other face's glyph for
// it, and it adds neither a glyph nor a width to the text.
TEST(FontEngine, AVariationSelectorTheFaceLacksBelongsToTheCharacterBeforeIt)
{
    const auto font = Font("Arial", -16);
    const struct {
        const char16_t* Text;
        const char16_t* Base;
    } cases[] = {{u"\u2714\uFE0F", u"\u2714"}, {u"a\uFE0F", u"a"}, {u"a\U000E0100b", u"ab"}};
    // The last case uses a selector beyond the BMP between two letters, so a surrogate pair must
    // vanish from the run without disturbing the b after it.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        const QString base = QString::fromUtf16(c.Base);
        SCOPED_TRACE(text.toStdString());
        // Each text has its selector as the second code point. Converting to UCS-4 first makes a
        // surrogate pair count as one.
        const char32_t selector = text.toUcs4().at(1);
        // A precondition of the test: if the face had a glyph for the selector, the checks below
        // would prove nothing about a missing one.
        ASSERT_EQ(font->Face().GlyphIndex(selector), 0u);
        EXPECT_FALSE(font->FallbackGlyph(selector).Font);
        const TGlyphRun run = font->GlyphRun(text);
        EXPECT_EQ(run.Glyphs, font->GlyphRun(base).Glyphs);
        EXPECT_EQ(run.Width, font->TextWidth(base));
        EXPECT_EQ(font->TextWidth(text), run.Width);
        // This list still has entries for the selector's units, so it is longer than the run. Only
        // the sum has to agree.
        const std::vector<int32_t> advances = font->CharAdvances(text);
        EXPECT_EQ(std::accumulate(advances.begin(), advances.end(), 0), run.Width);
    }
}

TEST(FontEngine, FaceOfACollectionStandsAlone)
{
    const QString path = TestOutput::DataPath("fonts/Tiny.ttc");
    const auto second = TFontEngine::Face(path, 1);
    EXPECT_EQ(second->Metrics().FamilyName, "Velmira Tiny Two");
    EXPECT_EQ(second->GlyphAdvanceUnits(second->GlyphIndex(U'A')), 800);
    // The collection file holds several faces, so the bytes of one face must be a font of their
    // own. That is why it can be opened at index 0 below.
    ASSERT_NE(second->FaceBytes(), second->FileBytes());
    const TFontFace alone(second->FaceBytes(), 0, "alone");
    EXPECT_EQ(alone.Metrics().FamilyName, "Velmira Tiny Two");
    // The tables have to be carried over byte for byte when the face is taken out of the
    // collection.
    for (const uint32_t tag : {FontTag("head"), FontTag("hmtx"), FontTag("glyf"), FontTag("cmap")})
        EXPECT_EQ(alone.TableData(tag), second->TableData(tag)) << tag;
    // Indexes start at 0, so 2 is already past the second face.
    EXPECT_THROW(TFontEngine::Face(path, 2), EOutOfResources);
}

// A broken font file is refused naming it, in the user's words.
TEST(FontEngine, BrokenFontFilesRaiseOutOfResources)
{
    QFile tiny(TestOutput::DataPath("fonts/Tiny.ttf"));
    ASSERT_TRUE(tiny.open(QIODevice::ReadOnly));
    const QByteArray bytes = tiny.readAll();
    // The cases fail at different depths: no data, no font header, a file cut short, an intact
    // 12-byte header followed by garbage, and good data with a negative index.
    const struct {
        QByteArray Data;
        int32_t Index;
    } broken[] = {{QByteArray(), 0},
                  {QByteArray("not a font at all"), 0},
                  {bytes.left(100), 0},
                  {bytes.left(12) + QByteArray(bytes.size() - 12, '\xFF'), 0},
                  {bytes, -1}};
    for (const auto& c : broken) {
        SCOPED_TRACE(c.Data.size());
        try {
            // The data comes from memory and the path serves only to name the font in the message,
            // so no such file has to exist.
            TFontFace(c.Data, c.Index, "/fontes/quebrada.ttf");
            ADD_FAILURE() << "a broken font was read";
        } catch (const EOutOfResources& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("O arquivo de fonte '/fontes/quebrada.ttf' não é uma fonte "
                                                  "TrueType ou OpenType utilizável."));
        }
    }
    EXPECT_THROW(TFontEngine::Face(TestOutput::FilePath("missing.ttf"), 0), EOutOfResources);
}

TEST(FontEngine, TwoThreadsMeasureAlike)
{
    // The reference widths are measured on one thread before the second one starts.
    std::vector<int32_t> expected;
    for (int size = 8; size < 20; ++size)
        expected.push_back(Font("Times New Roman", -size)->TextWidth(kAccented));
    // Each thread fills a vector of its own, so the results need no lock. They are compared only
    // after the join.
    const auto measure = [&](std::vector<int32_t>& widths) {
        for (int round = 0; round < 20; ++round) {
            for (int size = 8; size < 20; ++size) {
                // Changing the case of the name and the underline varies the request without
                // changing the width, so both threads ask for equal and differing fonts at once.
                const auto font =
                    TFontEngine::Font({.FaceName = round % 2 ? "Times New Roman" : "times new roman",
                                       .Height = -size,
                                       .Underline = round % 3 == 0});
                widths.push_back(font->TextWidth(kAccented));
            }
        }
    };
    std::vector<int32_t> first, second;
    // std::thread copies its arguments, so std::ref is needed for the worker to fill this vector.
    std::thread worker(measure, std::ref(first));
    measure(second);
    worker.join();
    ASSERT_EQ(first.size(), expected.size() * 20);
    for (size_t i = 0; i < first.size(); ++i) {
        // One round adds 12 sizes, so entry i belongs to size i % 12. Entry 13, for example, is
        // size 9 of the second round.
        EXPECT_EQ(first[i], expected[i % expected.size()]);
        EXPECT_EQ(second[i], expected[i % expected.size()]);
    }
}

// fontconfig answers any family with some face; only a match of the family
// itself (or of a Windows name's installed twin) counts as installed.
TEST(FontEngine, AFamilyIsInstalledOnlyWhenFontconfigMatchesThatFamily)
{
    // Case and surrounding blanks don't matter here either. A name without a font of its own is
    // false, although a request for it still yields some face.
    const struct {
        const char* Face;
        bool Installed;
    } cases[] = {
        {"Liberation Sans", true}, {"liberation sans", true}, {"DejaVu Sans", true}, {"Arial", true},
        {" Courier New ", true},   {"Tahoma", true},          {"MS UI Gothic", false}, {"Batang", false},
        {"PMingLiU", false},       {"Arial Unicode MS", false}, {"No Such Face 42", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFontInstalled(QString::fromLatin1(c.Face)), c.Installed) << c.Face;
}

// A character the face lacks is measured with the glyph of an installed face
// that has it, as it is drawn; one no installed face has takes the
// replacement character of a face that has that; characters shown by no
// glyph keep the face's own .notdef advance.
TEST(FontEngine, ACharacterTheFaceLacksIsMeasuredInAFaceThatHasIt)
{
    if (!IsFontInstalled(QStringLiteral("WenQuanYi Micro Hei")))
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    const auto font = Font("Arial", -16);
    const auto cjk = Font("WenQuanYi Micro Hei", -16);
    // The family is looked up, not fixed, because which installed font has U+FFFD depends on the
    // machine.
    const QString replacementFamily = FamilyCoveringCharacters(QStringLiteral("Arial"), {U'\uFFFD'});
    ASSERT_FALSE(replacementFamily.isEmpty());
    const auto replacement = Font(replacementFamily, -16);
    // The table holds plain pointers to the fonts above, whose shared pointers must stay in scope
    // until the loop ends.
    const struct {
        char32_t Character;
        const TFontInstance* Shown; // the face that shows it, null for none
        char32_t Glyph;             // the character whose glyph it shows
    } cases[] = {
        {U'\u4FA1', cjk.get(), U'\u4FA1'},
        {U'\u683C', cjk.get(), U'\u683C'},
        {U'\uE800', replacement.get(), U'\uFFFD'},     // private use
        {U'\u0378', replacement.get(), U'\uFFFD'},     // unassigned
        {U'\U000F0000', replacement.get(), U'\uFFFD'}, // private use, past the BMP
        {U'\t', nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(uint32_t(c.Character));
        // The case is meaningful only if the requested face really lacks the character.
        ASSERT_EQ(font->Face().GlyphIndex(c.Character), 0u);
        const TFallbackGlyph fallback = font->FallbackGlyph(c.Character);
        // The letters on both sides show that only the middle glyph changes font and that the run
        // returns to the requested face afterwards.
        const QString text = QStringLiteral("a") + QString::fromUcs4(&c.Character, 1) + QStringLiteral("b");
        // Text is measured without and with shaping, since both ways have to pick the same
        // substitute glyph.
        for (const TShapeOptions options : {TShapeOptions{}, TShapeOptions{.Ligatures = true, .Kerning = true}}) {
            const TGlyphRun run = font->GlyphRun(text, options);
            // Three glyphs are expected even for U+F0000, which takes two UTF-16 units.
            ASSERT_EQ(run.Glyphs.size(), 3u);
            EXPECT_EQ(&run.GlyphFont(0), font.get());
            EXPECT_EQ(&run.GlyphFont(2), font.get());
            EXPECT_EQ(font->TextWidth(text, options), run.Width);
            const std::vector<int32_t> advances = font->CharAdvances(text, options);
            EXPECT_EQ(std::accumulate(advances.begin(), advances.end(), 0), run.Width);
            if (!c.Shown) {
                EXPECT_FALSE(fallback.Font);
                EXPECT_EQ(run.Glyphs[1], 0u);
                EXPECT_EQ(&run.GlyphFont(1), font.get());
                // A tab has no substitute, so it stays in the requested face and takes the width
                // of glyph 0.
                EXPECT_EQ(run.Advances[1], font->GlyphAdvance(0));
                continue;
            }
            ASSERT_TRUE(fallback.Font);
            // Faces are compared by address: the fallback may be another instance, but it has to
            // share the face already loaded for that font.
            EXPECT_EQ(&fallback.Font->Face(), &c.Shown->Face());
            EXPECT_EQ(fallback.Font->PixelSize(), 16);
            // Replacement tells a real glyph of the character from the U+FFFD shown in its place,
            // so a caller can tell when the text itself wasn't displayed.
            EXPECT_EQ(fallback.Replacement, c.Glyph == U'\uFFFD');
            const uint32_t glyph = c.Shown->Face().GlyphIndex(c.Glyph);
            ASSERT_NE(glyph, 0u);
            EXPECT_EQ(fallback.Glyph, glyph);
            EXPECT_EQ(run.Glyphs[1], glyph);
            EXPECT_EQ(&run.GlyphFont(1).Face(), &c.Shown->Face());
            // The advance comes from the substitute font at the same pixel size, not from the
            // .notdef of the requested one, so measuring matches drawing.
            EXPECT_EQ(run.Advances[1], c.Shown->GlyphAdvance(glyph));
        }
    }
}
