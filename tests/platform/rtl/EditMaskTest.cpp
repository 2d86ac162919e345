/*
 * Checks input masks with tables of cases: a mask string is split into places and literals, text
 * is laid out over them, and the result is compared with an expected string. FormatMaskText takes
 * mask and value in one call, while the TEditMask tests build a mask object and put it through
 * parsing, typing, deleting, caret moves, storing and validating. The edit text and the cursor
 * belong to the caller and are passed in on each call. Separators come from shared format
 * settings, so the test that changes them does it through a guard object that puts pt-BR back.
 */
#include "platform/rtl/EditMask.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Semicolons split a mask into the pattern, the flag that keeps literals in the stored value (0
// drops them) and the blank character. A leading '!' fills values from the right. The '/' is not
// escaped here, so it shows the date separator of the current settings.
const QString DateMask = QStringLiteral("!99/99/9999;1;_");
// The space before the closing quote is the blank character and must stay: with that field empty
// the blank falls back to '_'. The backslashes turn the parentheses, the space and the dash into
// plain literals.
const QString PhoneMask = QStringLiteral(R"(!\(999\)\ 000\-0000;0; )");
// Without '!' a value fills from the left, so 1234567 shows as 123-45-67 followed by two blanks.
const QString SocialSecurityMask = QStringLiteral(R"(000\-00\-0000;0; )");
// The '9' place may stay blank, but a '0' or 'L' place must be filled. The '>' takes up no place;
// it turns the letters after it to upper case.
const QString LongTimeMask = QStringLiteral(R"(!90:00:00\ >LL;0; )");

// Separators other than the test snapshot's, restored when the test ends.
struct TForeignSeparators {
    TForeignSeparators()
    {
        // Starting from the pt-BR settings leaves the two separators as the only difference.
        TFormatSettings s = TFormatSettings::PtBR();
        s.DateSeparator = u'.';
        s.TimeSeparator = u'h';
        SetFormatSettings(s);
    }
    // Sets pt-BR outright instead of what was in force at construction, so the guard fits only
    // code that runs under pt-BR.
    ~TForeignSeparators() { SetFormatSettings(TFormatSettings::PtBR()); }
};

} // namespace

// With saved literals, the literals in the value steer the layout: 1/3/24 is split at the slashes
// and each part is right-aligned in its own group, giving " 1/ 3/  24". A value without slashes
// stays in the first group, which keeps its last two characters, so 123 gives 23. Without saved
// literals the characters simply run through the places, and separators in the value use up places
// too: 123-45-6789 in the nine places of 000\-00\-0000 gives 123--4-5-67.
TEST(EditMask, FormatMaskTextTable)
{
    struct Case {
        const char* mask;
        // Characters are not checked against the kind of place: 123045 under the long time mask
        // puts 45 into the two letter places, as filling starts from the right.
        const char* value;
        // Empty places show as spaces here even where the mask names '_' or '*' as its blank.
        // Surplus characters are dropped on the left with '!' and on the right without it.
        const char* expected;
    };
    // Expected texts agree with Free Pascal's FormatMaskText except the rows
    // marked: it fails on empty values without saved literals, ignores '>' and
    // '<', shows '_' as itself, lets a literal that follows a literal swallow
    // the rest of a value that lacks it, and empties a value without a mask.
    const std::vector<Case> cases = {
        {"!99/99/9999;1;_", "", "  /  /    "},
        {"!99/99/9999;1;_", "1", " 1/  /    "},
        {"!99/99/9999;1;_", "12", "12/  /    "},
        {"!99/99/9999;1;_", "123", "23/  /    "},
        {"!99/99/9999;1;_", "12/03/2024", "12/03/2024"},
        {"!99/99/9999;1;_", "1/3/24", " 1/ 3/  24"},
        {"!99/99/9999;1;_", "12/03/20245", "12/03/0245"},
        {"!99/99/9999;1;_", "(11) 555-1234", "34/  /    "},
        {"!99/99/9999;1;_", "1/", " 1/  /    "},
        {"!99/99/9999;1;_", "//5", "  /  /   5"},
        {"99999999999999", "", "              "},
        {"99999999999999", "1", "1             "},
        {"99999999999999", "12345678901234", "12345678901234"},
        {"99999999999999", "123456789012345678", "12345678901234"},
        {"99999999999999", "12.345.678/0001-90", "12.345.678/000"},
        {"99999999999999", " 1 2", " 1 2          "},
        {"!\\(999\\)\\ 000\\-0000;0; ", "", "(   )    -    "}, // marked
        {"!\\(999\\)\\ 000\\-0000;0; ", "1", "(   )    -   1"},
        {"!\\(999\\)\\ 000\\-0000;0; ", "1234567", "(   ) 123-4567"},
        {"!\\(999\\)\\ 000\\-0000;0; ", "1234567890", "(123) 456-7890"},
        {"!\\(999\\)\\ 000\\-0000;0; ", "12345678901234", "(567) 890-1234"},
        {"!\\(999\\)\\ 000\\-0000;0; ", "abc", "(   )    - abc"},
        {"!99999;0; ", "", "     "}, // marked
        {"!99999;0; ", "1", "    1"},
        {"!99999;0; ", "123", "  123"},
        {"!99999;0; ", "12345", "12345"},
        {"!99999;0; ", "1234567", "34567"},
        {"000\\-00\\-0000;0; ", "", "   -  -    "}, // marked
        {"000\\-00\\-0000;0; ", "1", "1  -  -    "},
        {"000\\-00\\-0000;0; ", "123456789", "123-45-6789"},
        {"000\\-00\\-0000;0; ", "1234567890", "123-45-6789"},
        {"000\\-00\\-0000;0; ", "123-45-6789", "123--4-5-67"},
        {"00000\\-9999;0; ", "", "     -    "}, // marked
        {"00000\\-9999;0; ", "1", "1    -    "},
        {"00000\\-9999;0; ", "12345", "12345-    "},
        {"00000\\-9999;0; ", "123456789", "12345-6789"},
        {"00000\\-9999;0; ", "1234567890", "12345-6789"},
        {"!99/99/00;0; ", "", "  /  /  "}, // marked
        {"!99/99/00;0; ", "1", "  /  / 1"},
        {"!99/99/00;0; ", "123", "  / 1/23"},
        {"!99/99/00;0; ", "010324", "01/03/24"},
        {"!99/99/00;0; ", "1234567", "23/45/67"},
        {"!90:00:00\\ >LL;0; ", "", "  :  :     "}, // marked
        {"!90:00:00\\ >LL;0; ", "1", "  :  :    1"},
        {"!90:00:00\\ >LL;0; ", "123045", "  :12:30 45"},
        {"!90:00:00\\ >LL;0; ", "123045pm", "12:30:45 PM"},    // marked
        {"!90:00:00\\ >LL;0; ", "93045am", " 9:30:45 AM"},     // marked
        {"!90:00:00\\ >LL;0; ", "12:30:45 pm", "30::4:5  PM"}, // marked
        {"!90:00;0; ", "", "  :  "},                           // marked
        {"!90:00;0; ", "1", "  : 1"},
        {"!90:00;0; ", "930", " 9:30"},
        {"!90:00;0; ", "1230", "12:30"},
        {"!90:00;0; ", "12345", "23:45"},
        {"00000\\-9999;1;_", "123-45-6789", "123  -45-6"},
        {"00000\\-9999;1;_", "12345-6789", "12345-6789"},
        {"00000\\-9999;1;_", "1-2-3-4-5", "1    -2-3-"},
        {"000\\-00\\-0000;1;_", "123-45-6789", "123-45-6789"},
        {"000\\-00\\-0000;1;_", "12-3-4", "12 -3 -4   "},
        {"000\\-00\\-0000;1;_", "-5-", "   -5 -    "},
        {"!\\(999\\)\\ 000\\-0000;1;_", "(11) 555-1234", "( 11) 555-1234"},
        {"\\(999\\)\\ 000\\-0000;1;_", "(11) 555-1234", "(11 ) 555-1234"},
        {"\\(999\\)\\ 000\\-0000;1;_", "1", "(1  )    -    "},            // marked
        {"\\(999\\)\\ 000\\-0000;1;_", "(11)555-1234", "(11 ) 555-1234"}, // marked
        {">LL<ll;0;_", "AbCd", "ABcd"},                                   // marked
        {"aa_aa;0;*", "123456789", "12 34"},                              // marked
        {"<>Cc\\\\\\;\\!;0", "x", "x \\;!"},
        {"", "as it is", "as it is"}, // marked
    };
    for (const Case& c : cases) {
        // A failed EXPECT lets the loop go on, so the trace is what ties a failure to its row.
        SCOPED_TRACE(std::string(c.mask) + " | " + c.value);
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(EditMask, SeparatorsFollowTheLocale)
{
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, and the checks below would run with pt-BR separators.
    const TForeignSeparators separators;
    // The new separator counts on both sides: the dots split the value into its groups and also
    // appear in the result.
    EXPECT_EQ(FormatMaskText(DateMask, QStringLiteral("1.3.24")), QStringLiteral(" 1. 3.  24"));
    EXPECT_EQ(FormatMaskText(QStringLiteral("!90:00;0; "), QStringLiteral("1230")), QStringLiteral("12h30"));
    // An escaped separator is a plain character.
    EXPECT_EQ(FormatMaskText(QStringLiteral("00\\/00;0;_"), QStringLiteral("1203")), QStringLiteral("12/03"));
}

// Missing or empty fields take defaults: literals are saved and the blank is '_'. So 99;0 still
// gets '_', and 99;;* still saves literals. Length counts places and literals but not '!', '>' or
// the escaping backslash; 9\9 has length 2, a place and a literal 9. A backslash at the very end
// stands for itself, and '_' in the pattern is a literal space.
TEST(EditMask, ParsesFieldsAndPlaces)
{
    struct Case {
        QString mask;
        int length;
        bool saveLiterals;
        QChar blank;
        bool reverse;
        QString emptyText;
    };
    const std::vector<Case> cases = {
        {DateMask, 10, true, u'_', true, QStringLiteral("__/__/____")},
        {QStringLiteral("99999999999999"), 14, true, u'_', false, QStringLiteral("______________")},
        {PhoneMask, 14, false, u' ', true, QStringLiteral("(   )    -    ")},
        {QStringLiteral("!99999;0; "), 5, false, u' ', true, QStringLiteral("     ")},
        {SocialSecurityMask, 11, false, u' ', false, QStringLiteral("   -  -    ")},
        {QStringLiteral("00000\\-9999;0; "), 10, false, u' ', false, QStringLiteral("     -    ")},
        {QStringLiteral("!99/99/00;0; "), 8, false, u' ', true, QStringLiteral("  /  /  ")},
        {LongTimeMask, 11, false, u' ', true, QStringLiteral("  :  :     ")},
        {QStringLiteral("!90:00;0; "), 5, false, u' ', true, QStringLiteral("  :  ")},
        {QStringLiteral("99;0"), 2, false, u'_', false, QStringLiteral("__")},
        {QStringLiteral("99;;*"), 2, true, u'*', false, QStringLiteral("**")},
        {QStringLiteral("9\\9;1;"), 2, true, u'_', false, QStringLiteral("_9")},
        {QStringLiteral(">LL;0;x"), 2, false, u'x', false, QStringLiteral("xx")},
        {QStringLiteral("L_l\\"), 4, true, u'_', false, QStringLiteral("_ _\\")},
        {QString(), 0, true, u'_', false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        const TEditMask mask(c.mask);
        EXPECT_EQ(mask.Length(), c.length);
        EXPECT_EQ(mask.GetSaveLiterals(), c.saveLiterals);
        EXPECT_EQ(mask.GetBlank(), c.blank);
        EXPECT_EQ(mask.GetReverse(), c.reverse);
        // Unlike FormatMaskText, the empty text shows the mask's own blank character.
        EXPECT_EQ(mask.EmptyText(), c.emptyText);
    }
}

// A typed character goes into the first place at or after the cursor, and the cursor then moves
// past any literals to the next place, or to the text length after the last one. Typing a literal
// that lies ahead only moves the cursor: ')' at 1 in the phone mask jumps to 6, past the bracket
// and the space. The same mask refuses '(' at 6, since that literal is already behind.
TEST(EditMask, TypingPlacesConvertsAndRefuses)
{
    struct Case {
        QString mask;
        QString text;
        int cursor;
        QChar ch;
        bool accepted;
        QString expectedText;
        // A refused character must leave text and cursor as they were, so those rows repeat their
        // input values here.
        int expectedCursor;
    };
    const QString emptyDate = QStringLiteral("__/__/____");
    const QString emptyPhone = QStringLiteral("(   )    -    ");
    const std::vector<Case> cases = {
        {DateMask, emptyDate, 0, u'4', true, QStringLiteral("4_/__/____"), 1},
        {DateMask, emptyDate, 1, u'5', true, QStringLiteral("_5/__/____"), 3}, // caret skips the literal
        {DateMask, QStringLiteral("12/__/____"), 2, u'3', true, QStringLiteral("12/3_/____"), 4},
        {DateMask, QStringLiteral("4_/__/____"), 1, u'/', true, QStringLiteral("4_/__/____"), 3},
        {DateMask, emptyDate, 0, u'/', true, emptyDate, 3},
        {DateMask, QStringLiteral("12/03/202_"), 9, u'4', true, QStringLiteral("12/03/2024"), 10},
        {DateMask, emptyDate, 0, u'x', false, emptyDate, 0},
        {DateMask, emptyDate, 10, u'1', false, emptyDate, 10},
        {DateMask, QString(), 0, u'1', true, QStringLiteral("1_/__/____"), 1}, // conformed to the mask
        {DateMask, emptyDate, -3, u'1', true, QStringLiteral("1_/__/____"), 1},
        {PhoneMask, emptyPhone, 1, u')', true, emptyPhone, 6},
        {PhoneMask, emptyPhone, 6, u'(', false, emptyPhone, 6},
        {LongTimeMask, QStringLiteral("12:30:45   "), 9, u'p', true, QStringLiteral("12:30:45 P "), 10},
        {LongTimeMask, QStringLiteral("12:30:45 P "), 10, u'1', false, QStringLiteral("12:30:45 P "), 10},
        {QStringLiteral(">LL<ll<>L"), QStringLiteral("_____"), 2, u'B', true, QStringLiteral("__b__"), 3},
        {QStringLiteral(">LL<ll<>L"), QStringLiteral("_____"), 4, u'q', true, QStringLiteral("____q"), 5},
        {QStringLiteral("L"), QStringLiteral("_"), 0, u'\u00e7', true, QStringLiteral("\u00e7"), 1},
        {QStringLiteral(">l"), QStringLiteral("_"), 0, u'\u00e7', true, QStringLiteral("\u00c7"), 1},
        {QStringLiteral("L"), QStringLiteral("_"), 0, u'1', false, QStringLiteral("_"), 0},
        {QStringLiteral("#"), QStringLiteral("_"), 0, u'-', true, QStringLiteral("-"), 1},
        {QStringLiteral("#"), QStringLiteral("_"), 0, u'x', false, QStringLiteral("_"), 0},
        {QStringLiteral("a"), QStringLiteral("_"), 0, u'5', true, QStringLiteral("5"), 1},
        {QStringLiteral("A"), QStringLiteral("_"), 0, u'-', false, QStringLiteral("_"), 0},
        {QStringLiteral("C"), QStringLiteral("_"), 0, u'-', true, QStringLiteral("-"), 1},
        {QStringLiteral("c"), QStringLiteral("_"), 0, u'\n', false, QStringLiteral("_"), 0},
        {QStringLiteral("9"), QStringLiteral("_"), 0, u' ', false, QStringLiteral("_"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mask + " | " + c.text + " | " + c.ch).toStdString());
        const TEditMask mask(c.mask);
        QString text = c.text;
        int cursor = c.cursor;
        // Text and cursor are changed in place, hence the fresh copies made from the const row.
        EXPECT_EQ(mask.InputChar(text, cursor, c.ch), c.accepted);
        EXPECT_EQ(text, c.expectedText);
        EXPECT_EQ(cursor, c.expectedCursor);
    }
}

// Typing does not right-align, even under '!': each digit stays where it was typed. The first '/'
// moves the cursor from 1 to 3 and the second from 4 to 6, so 17 lands at 6 and 7 and the cursor
// ends at 8.
TEST(EditMask, PartialDateTypedKeepsItsPlaces)
{
    const TEditMask mask(DateMask);
    QString text = mask.EmptyText();
    int cursor = 0;
    for (const QChar ch : QStringLiteral("4/4/17"))
        ASSERT_TRUE(mask.InputChar(text, cursor, ch));
    EXPECT_EQ(text, QStringLiteral("4_/4_/17__"));
    EXPECT_EQ(cursor, 8);
    // Storing turns blanks into spaces but keeps them in position.
    EXPECT_EQ(mask.StoredText(text), QStringLiteral("4 /4 /17  "));
}

// The range is cut to the text, counted from the start as given: -5 with count 6 ends before index
// 1, so only the first digit goes. A range that covers just a literal, or has a negative count,
// changes nothing. In the last row start plus count exceeds a 32-bit int, so the end cannot be a
// plain int sum.
TEST(EditMask, DeletingEmptiesPlacesAndKeepsLiterals)
{
    const TEditMask mask(DateMask);
    struct Case {
        int start;
        int count;
        QString expected;
    };
    const std::vector<Case> cases = {
        {1, 4, QStringLiteral("1_/__/2024")},
        {0, 10, QStringLiteral("__/__/____")},
        {9, 1, QStringLiteral("12/03/202_")},
        {-5, 6, QStringLiteral("_2/03/2024")},
        {8, 1000, QStringLiteral("12/03/20__")},
        {2, 1, QStringLiteral("12/03/2024")},
        {10, 5, QStringLiteral("12/03/2024")},
        {3, -1, QStringLiteral("12/03/2024")},
        {2147483000, 2147483000, QStringLiteral("12/03/2024")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
        QString text = QStringLiteral("12/03/2024");
        mask.DeleteRange(text, c.start, c.count);
        EXPECT_EQ(text, c.expected);
    }
}

// NextInputPos includes the position it is given, so 13, the last place, returns itself. Both
// methods return -1 when no place is left in their direction, and positions outside the text are
// accepted.
TEST(EditMask, CaretStepsOverLiterals)
{
    const TEditMask mask(PhoneMask); // "(   )    -    "
    EXPECT_EQ(mask.NextInputPos(-4), 1);
    EXPECT_EQ(mask.NextInputPos(4), 6);
    EXPECT_EQ(mask.NextInputPos(13), 13);
    EXPECT_EQ(mask.NextInputPos(14), -1);
    EXPECT_EQ(mask.PrevInputPos(5), 3);
    EXPECT_EQ(mask.PrevInputPos(0), -1);
    EXPECT_EQ(mask.PrevInputPos(99), 13);
}

// With saved literals the whole text is stored, blanks as spaces. Without them, blanks are dropped
// only on the side that refilling restores: leading ones under '!', trailing ones otherwise. Under
// !000 the text _3_ is stored as "3 ", because losing the last space would move the 3 one place
// right when shown again.
TEST(EditMask, StoredTextTable)
{
    struct Case {
        QString mask;
        QString editText;
        QString stored;
    };
    const std::vector<Case> cases = {
        {DateMask, QStringLiteral("12/03/2024"), QStringLiteral("12/03/2024")},
        {DateMask, QStringLiteral("__/__/____"), QStringLiteral("  /  /    ")},
        {DateMask, QStringLiteral("_4/_4/__17"), QStringLiteral(" 4/ 4/  17")},
        {DateMask, QStringLiteral("12"), QStringLiteral("12/  /    ")},
        {QStringLiteral("99999999999999"), QStringLiteral("123___________"),
         QStringLiteral("123           ")},
        {PhoneMask, QStringLiteral("(   ) 555-1234"), QStringLiteral("5551234")},
        {PhoneMask, QStringLiteral("(011) 555-12  "), QStringLiteral("01155512  ")},
        {SocialSecurityMask, QStringLiteral("123-45-67  "), QStringLiteral("1234567")},
        {QStringLiteral("00000\\-9999;0; "), QStringLiteral("12345-    "), QStringLiteral("12345")},
        {QStringLiteral("!99999;0; "), QStringLiteral("     "), QString()},
        {QStringLiteral("000;0;_"), QStringLiteral("1_3"), QStringLiteral("1 3")},
        {QStringLiteral("!000;0;_"), QStringLiteral("_3_"), QStringLiteral("3 ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mask + " | " + c.editText).toStdString());
        EXPECT_EQ(TEditMask(c.mask).StoredText(c.editText), c.stored);
    }
}

// Places the stored value does not reach show the mask's blank, while spaces already in the value
// stay spaces: 12/03 gains four underscores, but " 4/ 4/  17" is unchanged. Storing again may
// normalise the value, as with am, which returns as AM.
TEST(EditMask, StoredValuesShowAndStoreAgain)
{
    struct Case {
        QString mask;
        QString stored;
        QString editText;
        QString storedAgain;
    };
    const std::vector<Case> cases = {
        {DateMask, QStringLiteral("12/03/2024"), QStringLiteral("12/03/2024"), QStringLiteral("12/03/2024")},
        {DateMask, QStringLiteral(" 4/ 4/  17"), QStringLiteral(" 4/ 4/  17"), QStringLiteral(" 4/ 4/  17")},
        {DateMask, QStringLiteral("12/03"), QStringLiteral("12/03/____"), QStringLiteral("12/03/    ")},
        {PhoneMask, QStringLiteral("1155512345"), QStringLiteral("(115) 551-2345"),
         QStringLiteral("1155512345")},
        {SocialSecurityMask, QStringLiteral("1234567"), QStringLiteral("123-45-67  "),
         QStringLiteral("1234567")},
        {LongTimeMask, QStringLiteral("93045am"), QStringLiteral(" 9:30:45 AM"), QStringLiteral("93045AM")},
        {QStringLiteral(">LL;0;x"), QStringLiteral("a"), QStringLiteral("Ax"), QStringLiteral("A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mask + " | " + c.stored).toStdString());
        const TEditMask mask(c.mask);
        const QString editText = mask.FormatText(c.stored, mask.GetBlank());
        EXPECT_EQ(editText, c.editText);
        EXPECT_EQ(mask.StoredText(editText), c.storedAgain);
    }
}

// A wholly empty string passes even when places are required, but the empty mask text does not.
// Text that is too short fails at the first place it lacks: 123-45 reports 7, since 6 is the dash.
// A space satisfies 'C' when the blank is '_', but it never satisfies 'L'.
TEST(EditMask, ValidateFindsTheFirstMissingRequiredPlace)
{
    struct Case {
        QString mask;
        QString editText;
        int cursor; // -1: valid
    };
    const std::vector<Case> cases = {
        {SocialSecurityMask, QStringLiteral("123-45-6789"), -1},
        {SocialSecurityMask, QStringLiteral("123-4 -6789"), 5},
        {SocialSecurityMask, QStringLiteral("   -  -    "), 0},
        {SocialSecurityMask, QString(), -1},
        {SocialSecurityMask, QStringLiteral("123-45"), 7},
        {DateMask, QStringLiteral("__/__/____"), -1},
        {QStringLiteral("!90:00;0; "), QStringLiteral(" 9:30"), -1},
        {QStringLiteral("!90:00;0; "), QStringLiteral(" 9: 0"), 3},
        {QStringLiteral("CC;0;_"), QStringLiteral(" _"), 1},
        {QStringLiteral("LL;0;_"), QStringLiteral("a "), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mask + " | " + c.editText).toStdString());
        const TEditMask mask(c.mask);
        // Starts at -1 so that a valid text can be seen to leave the cursor untouched.
        int cursor = -1;
        if (c.cursor < 0) {
            EXPECT_NO_THROW(mask.Validate(c.editText, cursor));
            EXPECT_EQ(cursor, -1);
            continue;
        }
        try {
            mask.Validate(c.editText, cursor);
            // Reached only if Validate returns normally; without it a missing exception would show
            // up only through the cursor check.
            ADD_FAILURE() << "no error raised";
        } catch (const EDBEditError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Valor de entrada inválido. Use Esc para abandonar as alterações"));
        }
        // The cursor is set before the exception leaves Validate, so a caller can move the caret
        // to the place at fault.
        EXPECT_EQ(cursor, c.cursor);
    }
}
