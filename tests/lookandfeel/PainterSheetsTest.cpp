// Every painter's elements written as pictures under the test output folder
// (buttons, check boxes, radio pictures, gradients, galleries at 96 and 144
// pixels per inch, the classic Office 2003 colours as CSV), and read back by
// ImageMagick at rings, faces and marks.

#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qeOffice11.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Shows through wherever a painter leaves a pixel alone, in the saved pictures as well as in the
// probes of the radio pictures, which expect it outside the circle.
constexpr TColor kMagenta = RGB(255, 0, 255);
// Names under which the manager finds the painters. They also become part of the file names, so
// renaming one here changes which files are written.
const char* const kPainters[] = {"Standard", "Flat", "UltraFlat", "Office11", "Native"};
// Indexed by the numeric button state, so the order must follow the enumeration from qabsDefault
// to qabsDisabled.
const char* const kStateNames[] = {"default", "normal", "hot", "pressed", "disabled"};

// Resolves a system colour first and then writes red, green and blue as two digits each, so a
// channel of 5 becomes 05 and magenta becomes FF00FF. The channels are taken one by one because a
// colour number keeps red in its lowest byte, the reverse of the order wanted here.
QString Hex(TColor c)
{
    c = ColorToRGB(c);
    return QStringLiteral("%1%2%3")
        .arg(GetRValue(c), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(c), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(c), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Returns a bitmap owned by the caller and already filled with magenta. The fill covers the full
// client rectangle, so unpainted places are easy to see in the saved picture.
std::unique_ptr<TqaBitmap> Sheet(int32_t w, int32_t h)
{
    auto bitmap = std::make_unique<TqaBitmap>(w, h, pf32bit);
    bitmap->GetqaCanvas()->FillRect(bitmap->GetClientRect(), kMagenta);
    return bitmap;
}

// Writes the picture in the test output folder and returns its path for later probes. Alpha is
// ignored because classic drawing does not maintain the fourth byte, and honouring it could make
// painted pixels transparent.
QString Save(TBitmap* bitmap, const QString& name)
{
    const QString path = TestOutput::FilePath(name);
    bitmap->GetDib().ToQImage(TDibAlpha::Ignored).save(path);
    return path;
}

// ImageMagick's "#RRGGBB" of one pixel of a file; empty when it fails.
QString MagickPixel(const QString& path, int32_t x, int32_t y)
{
    QProcess process;
    // Crops the file to the single pixel and prints it as text on standard output. The arguments
    // go to the program as a list without a shell, so a path with spaces needs no quoting.
    process.start(
        QStringLiteral("convert"),
        {path, QStringLiteral("-crop"), QStringLiteral("1x1+%1+%2").arg(x).arg(y), QStringLiteral("txt:-")});
    // Waits up to 30 seconds for one pixel. If the program does not start or finish, the code goes
    // on with whatever output there is.
    process.waitForFinished(30000);
    const QString out = QString::fromLatin1(process.readAllStandardOutput());
    // The pixel's line ends in something like "#FF00FF magenta" and follows a header that begins
    // with the same sign, so the search runs from the end.
    const qsizetype hash = out.lastIndexOf(QLatin1Char('#')); // past the header's own '#'
    // Takes six digits, so an alpha pair after them is dropped. The empty result can match no
    // expectation, since Hex gives six digits, and a failed read therefore shows up as a failed
    // probe.
    return hash < 0 ? QString() : out.mid(hash + 1, 6).toUpper();
}

// Asked by the tests only after their pictures are saved, so a machine without the program still
// gets the files and skips just the reading back.
bool MagickMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
}

// One pixel to read back from a saved file. The expected colour may be a system colour, because
// CheckProbes passes it through Hex.
struct TProbe {
    QString File;
    int32_t X, Y;
    TColor Expected;
};

// Starts one process for each probe, so long tables take time. A mismatch does not end the loop,
// and one run therefore lists all wrong pixels with file and position.
void CheckProbes(const std::vector<TProbe>& probes)
{
    for (const TProbe& p : probes)
        EXPECT_EQ(MagickPixel(p.File, p.X, p.Y), Hex(p.Expected))
            << p.File.toStdString() << " at " << p.X << "," << p.Y;
}

// Every element family of the painter in its states, in cells scaled by the
// screen's resolution.
std::unique_ptr<TqaBitmap> Gallery(TqaCustomLookAndFeelPainter* p)
{
    // Unscaled, the cell of 30 and the gap of 6 give a sheet of 5 * 36 + 6 = 186 by 34 * 36 + 6 =
    // 1230 pixels. Many offsets inside the cells below are plain pixels, so those details keep
    // their size when the cells grow.
    const int32_t cell = ScaleByScreenDpi(30), gap = ScaleByScreenDpi(6);
    // One column for each button state and one row for each family, numbered 0 to 33 below. A new
    // row needs a higher count here, or it falls off the bottom of the sheet.
    const int32_t columns = 5, rows = 34;
    auto sheet = Sheet(columns * (cell + gap) + gap, rows * (cell + gap) + gap);
    TqaCanvas* c = sheet->GetqaCanvas();
    sheet->GetCanvas()->GetBrush()->SetColor(clWhite);
    // Turns a row and column into the cell's rectangle, with a gap before the first cell as well.
    // Unscaled, row 1 and column 2 start at 6 + 2 * 36 = 78 across and 6 + 36 = 42 down.
    const auto at = [&](int32_t row, int32_t column) {
        return Bounds(gap + column * (cell + gap), gap + row * (cell + gap), cell, cell);
    };
    // The column number is also the button state, and its remainders choose directions, corners
    // and flags. With s % 4 the five columns go through 0, 1, 2, 3 and 0 again. The casts rely on
    // the numbering of the enumerations.
    for (int32_t s = qabsDefault; s <= qabsDisabled; ++s) {
        const auto state = TqaButtonState(s);
        p->DrawButton(c, at(0, s), QStringLiteral("&Ok"), state);
        p->DrawArrow(c, at(1, s), state, TqaArrowDirection(s % 4), true);
        p->DrawScrollBarPart(c, false, at(2, s), sbpLineUp, state);
        // The first two columns show the page areas above and below the thumb, and the other three
        // show the thumb itself, so page areas appear only in the default and normal states.
        p->DrawScrollBarPart(c, true, at(3, s),
                             s == 0   ? sbpPageUp
                             : s == 1 ? sbpPageDown
                                      : sbpThumbnail,
                             state);
        p->DrawCheckButton(c, RectCentered(at(4, s), ScaleByScreenDpi(13), ScaleByScreenDpi(13)),
                           state, cbsChecked);
        p->DrawCheckButton(c, RectCentered(at(5, s), ScaleByScreenDpi(13), ScaleByScreenDpi(13)),
                           state, cbsGrayed);
        p->DrawRadioButton(c, at(6, s).Left + 4, at(6, s).Top + 4, state, s % 2 == 1, s == 2,
                           clDefault);
        p->DrawExpandButtonEx(c, at(7, s), state, s % 2 == 0, TqaRotationAngle(s % 4));
        p->DrawGroupExpandButton(c, at(8, s), s % 2 == 1, state);
        // A painter that answers 0 for its button size gets a square of 11 pixels, because a cell
        // of size zero would show nothing.
        p->DrawExpandButton(c,
                            RectCentered(at(9, s), p->ExpandButtonSize() ? p->ExpandButtonSize() : 11,
                                         p->ExpandButtonSize() ? p->ExpandButtonSize() : 11),
                            s % 2 == 0);
        p->DrawSmallExpandButton(c, RectCentered(at(10, s), 9, 9), s % 2 == 1, clBtnShadow, clWindow);
        p->DrawFilterCloseButton(c, RectCentered(at(11, s), 16, 14), state);
        // Adding 1 skips the enumeration's value 0 and shows kinds 1 to 5. The container borders
        // and the bevel shapes further down are chosen in the same way.
        p->DrawIndicatorItem(c, RectCentered(at(12, s), 14, 20), TqaIndicatorKind(s + 1), p->DefaultHeaderColor());
        p->DrawCollapseArrow(c, at(13, s), clBtnText, 1 + s % 2);
        p->DrawContainerBorder(c, at(14, s), TqaContainerBorderStyle(s + 1), 2, clNavy, qaAllBorders);
        // Border, separator and size grip share one cell and are painted over each other in this
        // order.
        p->DrawBorder(c, at(15, s));
        p->DrawSeparator(c, at(15, s), s % 2 == 0);
        p->DrawSizeGrip(c, at(15, s), s == 4 ? clNone : clDefault, TqeCorner(s % 4));
        // Not constant, because drawing the pop-up border shrinks it to the area inside. The
        // content is then drawn in what is left, so the border has to come first.
        TRect client = at(16, s);
        p->DrawEditPopupWindowBorder(c, client, TqaEditPopupBorderStyle(s % 4), s == 4);
        p->DrawWindowContent(c, client);
        const TRect tab = at(17, s);
        // The root strip takes the bottom 4 pixels of the cell. The tab ends 3 pixels above the
        // cell's bottom and so overlaps the strip by one row, which joins the two.
        p->DrawTabsRoot(c, Rect(tab.Left, tab.Bottom - 4, tab.Right, tab.Bottom), qaAllBorders,
                        false);
        for (TqaBorder border : {bLeft, bTop, bRight})
            p->DrawTabBorder(c, Rect(tab.Left + 2, tab.Top + 4, tab.Right - 2, tab.Bottom - 3),
                             border, {bLeft, bTop, bRight}, false);
        p->DrawSplitter(c, at(18, s), s % 2 == 1, false, s < 3);
        // Negative amounts shrink, here by 6 at top and bottom, so an unscaled cell leaves a
        // header 18 pixels high. The header section below is cut down in the same way.
        const TRect header = RectInflateBy(at(19, s), 0, -ScaleByScreenDpi(6), 0, -ScaleByScreenDpi(6));
        p->DrawHeader(c, header, RectInflateBy(header, -2, 0, -2, 0), {nLeft, nRight}, qaAllBorders, state,
                      taLeftJustify, vaCenter, false, true, QStringLiteral("Ab"), nullptr, clBtnText,
                      p->DefaultHeaderColor(), nullptr, s == 4);
        const TRect section = RectInflateBy(at(20, s), 0, -ScaleByScreenDpi(6), 0, -ScaleByScreenDpi(6));
        p->DrawHeaderControlSection(c, section, section, {}, qaAllBorders, state, taCenter, vaCenter, false,
                                    false, QStringLiteral("Ab"), nullptr, clBtnText, clBtnFace);
        const TRect marks = at(21, s);
        // The two kinds of sorting mark share a cell, the plain one in the left half and the
        // summary one in the right half from 8 pixels down.
        p->DrawSortingMark(c, Rect(marks.Left, marks.Top, marks.Left + marks.Width() / 2, marks.Bottom),
                           s % 2 == 0);
        p->DrawSummarySortingMark(
            c, Rect(marks.Left + marks.Width() / 2, marks.Top + 8, marks.Right, marks.Bottom), s % 2 == 1);
        const TRect footer = at(22, s);
        TqaViewParams params;
        params.Color = p->DefaultFooterColor();
        p->DrawFooterPanel(c, footer, params, p->FooterBorders());
        p->DrawFooterCell(c, RectInflateBy(footer, -4, -6, -4, -6), taRightJustify, vaCenter, false,
                          QStringLiteral("9"), nullptr, clBtnText, p->DefaultContentColor());
        const TRect group = at(23, s);
        p->DrawGroupBoxFrame(c, group, s != 4, qagpTop, qaAllBorders);
        // The track is drawn inside the group box with an empty thumb rectangle. Shrinking an
        // unscaled cell by 6 and 13 on each side leaves a strip of 18 x 4.
        p->DrawTrackBarTrack(c, RectInflateBy(group, -6, -13, -6, -13), TRect(), false, true, true,
                             clWindow);
        const TRect track = at(24, s);
        TRect thumb = Bounds(track.Left + 2, track.Top + 4, 11, 20);
        // Adjusts the rectangle in place for the side the ticks are on, so it has to run before
        // the thumb is drawn from it.
        p->CorrectThumbRect(c, thumb, true, TqaTrackBarTicksAlign(s % 3));
        p->DrawTrackBarThumb(c, Rect(thumb.Left, thumb.Top, thumb.Right - 1, thumb.Bottom - 1), state, true,
                             TqaTrackBarTicksAlign(s % 3), clBtnFace);
        // The same thumb in the other orientation, 12 wide and 9 high, to the right of the first
        // one.
        p->DrawTrackBarThumb(c, Bounds(track.Left + 15, track.Top + 9, 12, 9), state, false,
                             TqaTrackBarTicksAlign(s % 3), clBtnFace);
        const TRect preview = at(25, s);
        p->DrawPrintPreviewBackground(c, preview);
        p->DrawPrintPreviewPageBackground(c, RectInflateBy(preview, -4, -4, -4, -4),
                                          RectInflateBy(preview, -6, -6, -8, -8), s % 2 == 0, true);
        const TRect month = at(26, s);
        TqaViewParams monthParams;
        monthParams.Color = p->DefaultHeaderColor();
        monthParams.TextColor = clBtnText;
        // The header takes the top of the cell, and the milestone and group bar share the bottom
        // 12 rows. Unscaled, the header ends at row 14 and the others begin at row 18, so they do
        // not touch.
        p->DrawMonthHeader(c, Rect(month.Left, month.Top, month.Right, month.Top + ScaleByScreenDpi(14)),
                           QStringLiteral("Mai"), {}, monthParams, {adLeft, adRight}, 0);
        p->DrawSchedulerMilestone(c, Bounds(month.Left, month.Bottom - 12, 12, 12));
        p->DrawSchedulerGroup(c, Rect(month.Left + 14, month.Bottom - 12, month.Right, month.Bottom), clNavy);
        const TRect navigation = at(27, s);
        TRect button = Rect(navigation.Left + 2, navigation.Top, navigation.Left + 14, navigation.Bottom),
              text, arrow;
        // Works out where the text and the arrow go for this button. Both rectangles are used
        // again for the second button, so each drawing needs its own calculation just before it.
        p->CalculateSchedulerNavigationButtonRects(false, true, {}, {}, button, text, arrow);
        p->DrawSchedulerNavigationButton(c, button, false, state, QString(), text, arrow);
        button = Rect(navigation.Right - 14, navigation.Top, navigation.Right - 2, navigation.Bottom);
        p->CalculateSchedulerNavigationButtonRects(true, true, {}, {}, button, text, arrow);
        p->DrawSchedulerNavigationButton(c, button, true, state, QString(), text, arrow);
        const TRect clock = at(28, s);
        // The time is a fraction of a day. The columns show 1, 3, 5, 7 and 9 o'clock, and the
        // extra 0.01 adds about 14 minutes, which moves the minute hand off the top.
        p->DrawClock(c, clock, (s * 2 + 1) / 24.0 + 0.01, clWindow);
        const TRect navigator = at(29, s);
        p->DrawNavigatorBorder(c, navigator, s % 2 == 0);
        p->DrawNavigatorButton(c, RectInflateBy(navigator, -3, -3, -3, -3), state, clBtnFace);
        // The last rectangle covers the left 15 pixels of the cell. An unscaled text box runs from
        // 8 to 22, so that edge cuts through the text and both parts of the drawing show.
        p->DrawProgressBarText(c, false, s % 2 == 0, QStringLiteral("%"), RectInflateBy(navigator, -8, -8, -8, -8),
                               navigator, Rect(navigator.Left, navigator.Top, navigator.Left + 15, navigator.Bottom),
                               clDefault);
        const TRect bevel = at(30, s);
        p->DrawBevelShape(c, RectInflateBy(bevel, -2, -2, -2, -2), TqeBevelShape(s + 1), TqeBevelStyle(s % 2));
        // Laid over the shape just drawn, with the full cell as its rectangle.
        p->DrawBevelShape(c, bevel, qebsLineCenteredVert, qebsLowered);
        const TRect list = at(31, s);
        // The background fills the cell and has to come first. The selection from row 4, the
        // separator from row 14 and the breadcrumb button from row 20 are then stacked on it, with
        // an empty gutter rectangle where one is asked for.
        p->DrawDropDownListBoxBackground(c, list, true);
        p->DrawDropDownListBoxSelection(c, Rect(list.Left + 3, list.Top + 4, list.Right - 3, list.Top + 12), TRect());
        p->DrawDropDownListBoxSeparator(c, Rect(list.Left + 3, list.Top + 14, list.Right - 3, list.Top + 20), TRect());
        // The state is converted by number, not by name, so a column does not promise the same
        // state here as it does for ordinary buttons.
        p->DrawBreadcrumbEditButton(c, Rect(list.Left + 3, list.Top + 20, list.Right - 3, list.Bottom - 3),
                                    TqeBreadcrumbEditButtonState(s), false, false);
        const TRect alert = at(32, s);
        // The cell is divided among four elements: the alert button at the top left, the pin below
        // it, and the gallery background with its selected item at the bottom right.
        p->DrawAlertWindowButton(c, Rect(alert.Left, alert.Top, alert.Left + 15, alert.Top + 15), state,
                                 TqeAlertWindowButtonKind(s), s % 2 == 1);
        p->DrawGalleryBackground(c, Rect(alert.Left + 15, alert.Top + 15, alert.Right, alert.Bottom));
        // Takes the odd values 1, 3, 5, 7 and 9, and lies 2 pixels inside the gallery background,
        // which must already be there.
        p->DrawGalleryItemSelection(c, Rect(alert.Left + 17, alert.Top + 17, alert.Right - 2, alert.Bottom - 2),
                                    TqeGalleryItemViewState(s * 2 + 1));
        p->DrawPin(c, Rect(alert.Left, alert.Top + 16, alert.Left + 13, alert.Bottom), clBtnText, s % 2 == 0);
        const TRect crumbs = at(33, s);
        const auto crumbState = TqeBreadcrumbEditButtonState(s);
        // Painted first, because the gutter strip and the small editor are placed on top of it.
        p->DrawAlertWindowBackground(c, crumbs);
        p->DrawDropDownListBoxGutterBackground(c, Rect(crumbs.Left + 2, crumbs.Top + 2, crumbs.Left + 8,
                                                       crumbs.Bottom - 2));
        // Unscaled, the editor is 18 pixels wide. Inside its border of one pixel, the delimiter
        // takes columns 1 to 8 and the drop-down button columns 9 to 16, so they meet without
        // overlapping.
        const TRect editor = Rect(crumbs.Left + 10, crumbs.Top + 6, crumbs.Right - 2, crumbs.Bottom - 6);
        p->DrawBreadcrumbEditBorders(c, editor, qaAllBorders, TqeBreadcrumbEditState(s % 4));
        p->DrawBreadcrumbEditDropDownButton(c, Rect(editor.Right - 9, editor.Top + 1, editor.Right - 1,
                                                    editor.Bottom - 1),
                                            crumbState, true);
        p->DrawBreadcrumbEditNodeDelimiterGlyph(c, Rect(editor.Left + 1, editor.Top + 1, editor.Left + 9,
                                                        editor.Bottom - 1),
                                                crumbState);
    }
    return sheet;
}

} // namespace

// Saves five buttons and fifteen check boxes for each of the five painters, 100 pictures in all,
// and collects the probes on the way. Reading back waits until the end, so missing ImageMagick
// costs only the comparison.
TEST(qaPainterSheets, ButtonsAndCheckBoxes)
{
    std::vector<TProbe> probes;
    for (const char* name : kPainters) {
        TqaCustomLookAndFeelPainter* painter = PaintersManager()->GetPainter(QString::fromLatin1(name));
        // A name unknown to the manager ends the test here, before the painter is used.
        ASSERT_NE(painter, nullptr);
        for (int32_t state = qabsDefault; state <= qabsDisabled; ++state) {
            auto button = Sheet(24, 22);
            // The caption is empty so that the pixel in the middle is face and not part of a
            // letter.
            painter->DrawButton(button->GetqaCanvas(), button->GetClientRect(), QString(),
                                TqaButtonState(state));
            // The name carries painter and state. The ring probes at the end build some of these
            // names again by hand, so the pattern must be changed in both places.
            const QString file = Save(
                button.get(), QStringLiteral("lnf-%1-button-%2-24x22.png").arg(name, kStateNames[state]));
            // The face in the middle.
            probes.push_back({file, 12, 11, painter->ButtonColor(TqaButtonState(state))});
            // Indexed by the check state from cbsUnchecked to cbsGrayed, so the order must follow
            // the enumeration.
            const char* checks[] = {"unchecked", "checked", "grayed"};
            for (int32_t check = cbsUnchecked; check <= cbsGrayed; ++check) {
                auto box = Sheet(13, 13);
                painter->DrawCheckButton(box->GetqaCanvas(), box->GetClientRect(), TqaButtonState(state),
                                         TqaCheckBoxState(check));
                const QString boxFile = Save(box.get(), QStringLiteral("lnf-%1-check-%2-%3-13x13.png")
                                                            .arg(name, checks[check], kStateNames[state]));
                // A corner of the inside, clear of the mark.
                probes.push_back({boxFile, 2, 2, painter->CheckButtonColor(TqaButtonState(state))});
            }
        }
    }
    // Rings of a few: Standard's raised border, UltraFlat's frame.
    const QString standard = TestOutput::FilePath(QStringLiteral("lnf-Standard-button-normal-24x22.png"));
    // The light edge is looked for at the top left corner. The bottom right corner of a picture of
    // 24 x 22 is (23, 21), the dark outer ring, and (22, 20) is the softer ring just inside it.
    probes.push_back({standard, 0, 0, clBtnHighlight});
    probes.push_back({standard, 23, 21, cl3DDkShadow});
    probes.push_back({standard, 22, 20, clBtnShadow});
    probes.push_back(
        {TestOutput::FilePath(QStringLiteral("lnf-UltraFlat-button-hot-24x22.png")), 0, 10, clHighlight});
    // A point on the check mark itself, while the probe at (2, 2) stays beside it.
    probes.push_back({TestOutput::FilePath(QStringLiteral("lnf-Standard-check-checked-normal-13x13.png")), 6,
                      7, clBtnText});
    if (MagickMissing())
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    CheckProbes(probes);
}

// Draws the radio pictures of four kinds in four states, checked and not, and reads seven points
// of each, which makes 32 files and 224 probes. The default state is left out.
TEST(qaPainterSheets, RadioPictures)
{
    // Indexed by the kind from lfFlat to lfOffice11, so Flat has to stand first.
    const char* kinds[] = {"Flat", "Standard", "UltraFlat", "Office11"};
    std::vector<TProbe> probes;
    for (int32_t kind = lfFlat; kind <= lfOffice11; ++kind)
        for (int32_t state = qabsNormal; state <= qabsDisabled; ++state)
            for (const bool checked : {false, true}) {
                auto picture = Sheet(12, 12);
                RadioButtonImages()->Draw(picture->GetqaCanvas(), 0, 0, clDefault, TqaLookAndFeelKind(kind),
                                          TqaButtonState(state), checked, false, false);
                const QString file = Save(picture.get(), QStringLiteral("lnf-radio-%1-%2-%3.png")
                                                             .arg(kinds[kind], kStateNames[state],
                                                                  checked ? "checked" : "unchecked"));
                // Outside, both rings, the body and the dot, by the pattern's class.
                for (const auto& [x, y] :
                     {std::pair{0, 0}, {5, 0}, {6, 11}, {5, 1}, {6, 10}, {5, 5}, {3, 6}}) {
                    // The pattern is indexed by row and then by column, so y comes before x.
                    const int32_t pixelClass = RadioButtonImages()->GetPattern()[size_t(y)][size_t(x)];
                    // Outside the circle the sheet's magenta must still be there. Elsewhere the
                    // expected colour comes from RadioButtonPixelColor with the same kind and
                    // state, so the probe checks that each pixel is drawn according to its class,
                    // not that the colour itself is well chosen.
                    probes.push_back(
                        {file, x, y,
                         pixelClass == rpcOutside
                             ? kMagenta
                             : RadioButtonPixelColor(pixelClass, TqaLookAndFeelKind(kind),
                                                     TqaButtonState(state), checked, false, false)});
                }
            }
    if (MagickMissing())
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    CheckProbes(probes);
}

// Needs no ImageMagick, because the table is written as text and checked by its number of lines
// alone.
TEST(qaPainterSheets, ClassicOffice11ColoursAsCsv)
{
    QString csv = QStringLiteral("Name,RRGGBB\n");
    // Each entry points at the live colour variable, so the file shows the values as they are when
    // this test runs, with system colours resolved.
    for (const TqeOffice11ColorVariable& v : Office11ColorVariables())
        csv += QStringLiteral("%1,%2\n").arg(QString::fromLatin1(v.Name), Hex(*v.Value));
    QFile file(TestOutput::FilePath(QStringLiteral("lnf-office11-classic.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv.toUtf8());
    // One heading and 32 variables make 33 lines. Adding or removing a variable means changing
    // this number.
    EXPECT_EQ(csv.count(QLatin1Char('\n')), 33);
}

TEST(qaPainterSheets, Gradients)
{
    // This switch and the percentage below are global. Both are remembered here and put back once
    // the pictures are done, so that later tests see them unchanged.
    const bool bound = Office11GradientFillBound();
    // With the switch off, DrawGradientRect paints its own bands, which is the drawing these
    // pictures are meant to show.
    SetOffice11GradientFillBound(false);
    const int32_t percent = Office11GradientMidPercent;
    struct TCase {
        int32_t Length;
        bool Horizontal;
        TColor From, To;
        int32_t Percent;
    };
    // Lengths 1, 2 and 3 are the edge cases, where there are hardly enough lines for both ends and
    // the middle. The long ones cover both directions, and 125 puts the middle beyond the halfway
    // colour.
    const std::vector<TCase> cases = {
        {1, true, RGB(0, 0, 0), RGB(200, 200, 200), 75},
        {2, true, RGB(0, 0, 0), RGB(200, 200, 200), 75},
        {3, false, RGB(0, 0, 0), RGB(200, 200, 200), 41},
        {300, true, RGB(255, 0, 0), RGB(0, 0, 255), 125},
        {1000, false, RGB(221, 236, 254), RGB(129, 169, 226), 40},
    };
    std::vector<TProbe> probes;
    for (const TCase& c : cases) {
        // The length runs along the gradient, and the other side is 8 pixels.
        const int32_t w = c.Horizontal ? c.Length : 8, h = c.Horizontal ? 8 : c.Length;
        const QString tail = QStringLiteral("%1x%2-%3-%4-%5")
                                 .arg(w)
                                 .arg(h)
                                 .arg(c.Horizontal ? "h" : "v", Hex(c.From), Hex(c.To));
        auto bands = Sheet(w, h);
        DrawGradientRect(*bands->GetCanvas(), bands->GetClientRect(), c.From, c.To, c.Horizontal);
        const QString bandsFile = Save(bands.get(), QStringLiteral("lnf-gradient-%1-bands.png").arg(tail));
        // The first pixel must be exactly the starting colour. A gradient one pixel long has room
        // for nothing else, so the end colour is probed only for longer ones.
        probes.push_back({bandsFile, 0, 0, c.From});
        if (c.Length > 1)
            probes.push_back({bandsFile, w - 1, h - 1, c.To});
        // The midpoint gradient takes its percentage from this global, so it has to be set before
        // the drawing call.
        Office11GradientMidPercent = c.Percent;
        auto mid = Sheet(w, h);
        DrawMidpointGradientRect(*mid->GetCanvas(), mid->GetClientRect(), c.From, c.To, c.Horizontal);
        const QString midFile =
            Save(mid.get(), QStringLiteral("lnf-midgradient-%1-%2.png").arg(tail).arg(c.Percent));
        // The middle line takes the middle colour.
        const auto middle = [&](uint8_t (*of)(TColor)) {
            return of(c.From) - MulDiv(of(c.From) - of(c.To), c.Percent, 200);
        };
        // The limits keep each channel within a byte, since a percentage above 200 would carry the
        // result past the end colour.
        const TColor midColour =
            RGB(std::clamp(middle(GetRValue), 0, 255), std::clamp(middle(GetGValue), 0, 255),
                std::clamp(middle(GetBValue), 0, 255));
        probes.push_back(
            {midFile, c.Horizontal ? c.Length / 2 : 0, c.Horizontal ? 0 : c.Length / 2, midColour});
        if (c.Length > 1)
            probes.push_back({midFile, 0, 0, c.From});
    }
    // Put back before the skip below, which leaves the test at once.
    Office11GradientMidPercent = percent;
    SetOffice11GradientFillBound(bound);
    if (MagickMissing())
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    CheckProbes(probes);
}

// Every element family of each painter in its states, at 96 and 144 pixels
// per inch (cells scaled by the screen's resolution), to be looked at.
TEST(qaPainterSheets, Galleries)
{
    // The resolution comes back through an argument, and the lambda turns it into a value so that
    // it can be kept as a constant.
    const TSize saved = [] {
        TSize s;
        ScreenPixelsPerInch(s);
        return s;
    }();
    for (const int32_t ppi : {96, 144}) {
        // This is a global setting that Gallery reads through ScaleByScreenDpi, so it must be
        // changed before the sheet is created.
        SetScreenPixelsPerInch(TSize{ppi, ppi});
        for (const char* name : kPainters) {
            TqaCustomLookAndFeelPainter* p = PaintersManager()->GetPainter(QString::fromLatin1(name));
            auto sheet = Gallery(p);
            const QString file =
                Save(sheet.get(), ppi == 96 ? QStringLiteral("lnf-gallery-%1.png").arg(name)
                                            : QStringLiteral("lnf-gallery-%1-%2.png").arg(name).arg(ppi));
            // Only the presence of the file is checked. A failure does not leave the loop, so the
            // saved resolution is still restored afterwards.
            EXPECT_TRUE(QFile::exists(file));
        }
    }
    SetScreenPixelsPerInch(saved);
}

// The native painter's gallery over the desktop's style, in Fusion and in
// the Windows style, to be looked at beside the classic one: each differs
// from the others.
TEST(qaPainterSheets, NativeGalleriesFollowTheDesktopStyle)
{
    TqaCustomLookAndFeelPainter* native = PaintersManager()->GetPainter(lfsNative);
    const auto pixels = [](TqaBitmap* sheet) { return sheet->GetDib().ToQImage(TDibAlpha::Ignored); };
    // Drawn before the visual styles scope below is opened. Moving it after that line would take
    // away the classic picture that the others are compared with.
    const QImage classic = pixels(Gallery(native).get());
    LookAndFeelTest::TVisualStylesScope styles;
    std::vector<QImage> styled;
    for (const char* styleName : {"Fusion", "Windows"}) {
        // Lives for one turn of the loop, so each style ends before the next one begins. The
        // gallery has to be drawn while it exists.
        UiTest::TStyleScope scope(styleName);
        const auto sheet = Gallery(native);
        Save(sheet.get(), QStringLiteral("lnf-gallery-Native-%1.png").arg(QString::fromLatin1(styleName).toLower()));
        styled.push_back(pixels(sheet.get()));
    }
    // The list follows the loop, Fusion first and Windows second. The three comparisons cover each
    // pair of pictures, so a painter that ignored the style would fail even if its pictures
    // differed from the classic one.
    EXPECT_NE(styled[0], classic);
    EXPECT_NE(styled[1], classic);
    EXPECT_NE(styled[0], styled[1]);
}
