#pragma once
// The edit-mask dialect of the masked edit and of FormatMaskText. A mask text is
// "mask;saveLiterals;blank": the mask proper, then optionally '0' when the stored
// text leaves the literals out (anything else keeps them, the default) and the
// character shown in empty places (default '_').
//
// Mask characters: '!' empty optional places are dropped from the left of the
// stored text instead of the right, and stored values fill the places from the
// right; '>' upper-cases and '<' lower-cases the places that follow, "<>" stops
// converting; '\' makes the next character a literal; 'L' letter, 'A' letter or
// digit, 'C' any character, '0' digit (required); 'l', 'a', 'c', '9' their
// optional forms and '#' an optional digit or sign; ':' and '/' the locale's time
// and date separators; '_' a literal blank; ';' ends the mask; any other
// character stands for itself.
//
// Positions in the edit text count from 0, like the edit's caret.

#include <QChar>
#include <QString>

#include <cstdint>
#include <vector>

enum class TMaskCase : uint8_t { mcNone, mcUpper, mcLower };

// One character of the edit text: an input place or a literal.
struct TMaskPosition {
    QChar Char; // the mask character of an input place, or the literal as shown
    bool IsLiteral = false;
    bool Required = false;
    TMaskCase Case = TMaskCase::mcNone;
};

class TEditMask {
public:
    explicit TEditMask(const QString& editMask);

    const QString& GetEditMask() const { return FEditMask; }
    bool IsMasked() const { return !FEditMask.isEmpty(); }
    bool GetSaveLiterals() const { return FSaveLiterals; }
    QChar GetBlank() const { return FBlank; }
    bool GetReverse() const { return FReverse; }
    // Characters of the edit text.
    int Length() const { return static_cast<int>(FPositions.size()); }

    // The edit text of an empty edit: literals, and the blank in every place.
    QString EmptyText() const;
    // The edit text showing a stored value (with or without literals, as the
    // mask saves them), empty places shown as `blank`.
    QString FormatText(const QString& value, QChar blank) const;
    // The stored text of an edit text: literals kept or dropped as the mask
    // says, empty places at the end (at the start with '!') removed and the
    // remaining ones turned into spaces.
    QString StoredText(const QString& editText) const;

    // The first input place at or after `pos`, or -1.
    int NextInputPos(int pos) const;
    // The last input place at or before `pos`, or -1.
    int PrevInputPos(int pos) const;
    // Types `ch` at the caret: it goes into the first input place at or after
    // the caret, case-converted, and the caret moves to the next input place.
    // A character the place refuses that matches a literal at or after the caret
    // moves the caret past that literal instead. Returns false (nothing changed) when the
    // character is refused.
    bool InputChar(QString& editText, int& cursor, QChar ch) const;
    // Empties the input places among `count` characters from `start`; literals stay.
    void DeleteRange(QString& editText, int start, int count) const;
    // Raises EDBEditError when a required place is empty, after setting
    // `cursor` to that place. An empty text passes: nothing was entered.
    void Validate(const QString& editText, int& cursor) const;

private:
    void ParseFields(const QString& fields);
    void AddInput(QChar maskChar, TMaskCase mode);
    void AddLiteral(QChar ch);
    bool Accepts(int pos, QChar& ch) const;
    QChar Converted(int pos, QChar ch) const;
    QString Fit(const QString& text, int width, QChar blank) const;
    QString Compose(const QString& inputs, QChar blank) const;
    QString PadFields(const QString& value, QChar blank) const;
    QString InputChars(const QString& editText) const;
    QString Conform(const QString& editText) const;
    int FindLiteral(int from, QChar ch) const;
    int PosAfter(int pos) const;

    QString FEditMask;
    std::vector<TMaskPosition> FPositions;
    int FInputCount = 0;
    bool FSaveLiterals = true;
    bool FReverse = false;
    QChar FBlank = u'_';
};

// The text a masked edit shows for a stored value, empty places as spaces. An
// empty mask leaves the value as it is.
QString FormatMaskText(const QString& editMask, const QString& value);
