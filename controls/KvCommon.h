#pragma once
// One vocabulary of frames and colours for every enhanced control: colour
// arithmetic on a 0..240 hue/saturation/lightness scale, the desktop's colour
// scheme, colours filtered through the active visual style, and painters for
// side lines, bevels, 3-D and push-button borders, the frame styles, panel
// borders and the arrow and close glyphs. Every painter draws on the canvas
// it is given and answers, in its out rect, what is left inside what it drew.

#include "controls/KvGrafx.h"
#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Themes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Controls.h"

VELMIRA_ENUM(TFrameStyleEx, uint8_t, fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised,
             fsButtonUp, fsStatus, fsPopup, fsFlatBold, fsFlatRounded)
// The styles up to fsFlatBold; fsFlatRounded is the panels' own.
using TFrameStyle = TFrameStyleEx;
constexpr TFrameStyle fsLastFrameStyle = fsFlatBold;
VELMIRA_ENUM(TSide, uint8_t, sdLeft, sdTop, sdRight, sdBottom)
using TSides = TSet<TSide, 8>;
inline const TSides AllSides{sdLeft, sdTop, sdRight, sdBottom};
VELMIRA_ENUM(TFramingPreference, uint8_t, fpCustomFraming, fpXPThemes)
VELMIRA_ENUM(TAlignmentVertical, uint8_t, avTop, avCenter, avBottom)
VELMIRA_ENUM(TTextStyle, uint8_t, tsNormal, tsRaised, tsRecessed, tsShadow)
VELMIRA_ENUM(TBlinkState, uint8_t, bsOn, bsOff)
VELMIRA_ENUM(TOrientation, uint8_t, orHorizontal, orVertical)
VELMIRA_ENUM(TKvHotTrackColorType, uint8_t, htctComplement, htctActual)
VELMIRA_ENUM(TKvGradientColorStyle, uint8_t, gcsSystem, gcsMSOffice, gcsCustom)
VELMIRA_ENUM(TKvVisualStyle, uint8_t, vsClassic, vsWinXP, vsGradient)

// --- Process-wide values: the screen has no palette limit, and the
// desktop's colour scheme (ReadXPColorScheme) is read when first asked, not
// before the program runs; assigning replaces it (a panel hearing of a
// theme change reads it again).
extern const bool FullColorScreen;
class TXPColorScheme {
public:
    operator uint8_t() const;
    TXPColorScheme& operator=(uint8_t value)
    {
        FValue = value;
        return *this;
    }

private:
    mutable std::optional<uint8_t> FValue;
};
extern TXPColorScheme XPColorScheme;

// --- Colours (amounts are on the 0..240 lightness scale)
struct THslValues {
    uint8_t H = 0;
    uint8_t S = 0;
    uint8_t L = 0;
};
THslValues ColorToHslValues(TColor color);
uint8_t HueOfColor(TColor color);
TColor HslValuesToColor(uint8_t h, uint8_t s, uint8_t l);
TColor DarkerColor(TColor color, uint8_t amount);
// Lightness is capped at 255, past the scale's 240: those come out white.
TColor LighterColor(TColor color, uint8_t amount);
// Darker for a negative amount, lighter for a positive one, the colour
// itself for 0.
TColor AdjustedColor(TColor color, int32_t amount);
// a weighted by weight / 255, b by the rest.
TColor MixColors(TColor a, TColor b, uint8_t weight);
TColor XorColors(TColor a, TColor b);
// Near in hue (< 20) and lightness (< 60), whatever the saturation.
bool ColorsAlike(TColor a, TColor b);
TColor OppositeHueColor(TColor color, uint8_t lightness);

// --- The desktop colour scheme (0 normal, 1 "HOMESTEAD", 2 "METALLIC"): the
// colour name of the visual style in use, as the style services give it; 0
// when no style paints.
uint8_t ReadXPColorScheme();
struct TGradientColors {
    TColor Start;
    TColor Stop;
};
struct TBarColors {
    TColor First;
    TColor Second;
    TColor Third;
};
TGradientColors SchemeGradientColors(TKvGradientColorStyle style);
TColor SchemeFrameColor(TKvGradientColorStyle style);
TBarColors SchemeBarColors(TKvGradientColorStyle style);
bool ScreenHasFullColor();

// --- Colours through the active visual style (Themes.h)
bool UsingSystemStyle();
TColor StyledSystemColor(TColor color);
TColor StyledElementColor(TStyleColor color);
TColor StyledFontColor(TStyleFont font);

// --- Painters
void PaintSideLines(TCanvas& canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, const TSides& sides,
                    TRect& out);
void PaintBevelRings(TCanvas& canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, int32_t count,
                     const TSides& sides, TRect& out);
void Paint3DBorderSides(TCanvas& canvas, const TRect& rect, bool lowered, const TSides& sides, TRect& out);
void PaintPushButtonBorder(TCanvas& canvas, const TRect& rect, bool down, TRect& out);
void PaintPushButtonBorderSides(TCanvas& canvas, const TRect& rect, bool down, const TSides& sides, TRect& out);
void PaintFaceButtonBorder(TCanvas& canvas, const TRect& rect, TColor face, bool down, TRect& out);
void PaintFaceButtonBorderSides(TCanvas& canvas, const TRect& rect, TColor face, bool down, const TSides& sides,
                                TRect& out);
void PaintFrameStyle(TCanvas& canvas, const TRect& rect, TFrameStyle style, TRect& out);
void PaintFrameStyleSides(TCanvas& canvas, const TRect& rect, TFrameStyle style, const TSides& sides, TRect& out);
void PaintTintedFrameStyle(TCanvas& canvas, const TRect& rect, TColor face, TFrameStyle style, TRect& out);
void PaintTintedFrameStyleSides(TCanvas& canvas, const TRect& rect, TColor face, TFrameStyle style,
                                const TSides& sides, TRect& out);
// Every second pixel of each side, from one past the corner. With clNone
// each dot inverts the pixel under it, so a focus rectangle shows on any face.
void PaintDottedRect(TCanvas& canvas, const TRect& rect, TColor color, TRect& out);
void PaintRoundedSides(TCanvas& canvas, const TRect& rect, TColor color, const TSides& sides, TRect& out);
struct TPanelBorderColors {
    TColor Border;
    TColor Highlight;
    TColor Shadow;
    TColor Flat;
    int32_t FlatAdjustment;
    TColor Color;
    TColor ParentColor;
};
void PaintPanelBorders(TCanvas& canvas, const TRect& bounds, TFrameStyleEx outer, TFrameStyleEx inner,
                       int32_t borderWidth, const TSides& sides, int32_t bevelWidth, const TPanelBorderColors& colors,
                       bool transparent, TRect& out);
// Directions 0 up, 1 down, 2 left, 3 right; looks 0..3 (1 and 2 sample
// style pictures that do not exist here and draw in look 0's colour).
void PaintArrowGlyph(TCanvas& canvas, const TRect& rect, int32_t look, int32_t direction, bool enabled);
void PaintCrossGlyph(TCanvas& canvas, const TRect& rect, TColor color);
void PaintCloseGlyph(TCanvas& canvas, const TRect& rect, int32_t look, bool enabled);
// A two-pixel gradient ring inside rect.
void PaintGradientFrame(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                        TColor stopColor);

// A frame of one-pixel lines whose four corner pixels stay open.
void PaintCutCornerFrame(TCanvas& canvas, const TRect& rect, TColor color);

// --- Other routines
// A copy of the font turned by angle degrees (owned by the caller).
std::unique_ptr<TFont> CreateAngledFont(const TFont& font, int32_t angle);
bool FontIsTrueType(const TFont& font);
// Drops every "&" but one of each "&&" pair; the last character always stays.
QString StripAccelerators(const QString& caption);
// DrawText on the canvas; answers the text's height.
int32_t DrawTextOnCanvas(TCanvas& canvas, const QString& text, TRect& rect, uint32_t flags);
// The version tests by index 0..8, answered for the platform's fixed profile.
bool WindowsAtLeast(int32_t index);
// Repaints every child whose published "Transparent" is on.
void InvalidateTransparentChildren(TWinControl* container);
// The setters' rule: a changed value is stored and the control repainted.
template <class T> void StoreAndInvalidate(TControl& control, T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    control.Invalidate();
}
// The text-format flag of an alignment and of word wrapping.
uint32_t AlignmentFlags(TAlignment alignment);
uint32_t WordWrapFlags(bool wordWrap);

// ===========================================================================
// Frame controller, settings store and legacy properties

// Raised by Load and Save of a frame controller without a settings store.
VELMIRA_EXCEPTION(ENoRegIniFile, Exception);

VELMIRA_ENUM(TKvFrameControllerProperty, uint8_t, fcpColor, fcpFocusColor, fcpDisabledColor, fcpReadOnlyColor,
             fcpReadOnlyColorOnFocus, fcpParentColor, fcpFlatButtonColor, fcpFlatButtons, fcpFrameColor,
             fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle, fcpFrameSides, fcpFrameStyle, fcpFrameVisible,
             fcpFramingPreference, fcpAll)
// Bit n for the n-th setting; fcpAll is no member.
using TKvFrameControllerNotifications = TSet<TKvFrameControllerProperty, 16>;
TKvFrameControllerNotifications AllFrameControllerNotifications();

VELMIRA_ENUM(TKvPathType, uint8_t, ptIniFile, ptRegistry)
VELMIRA_ENUM(TKvRegKey, uint8_t, hkeyClassesRoot, hkeyCurrentUser, hkeyLocalMachine, hkeyUsers, hkeyPerformanceData,
             hkeyCurrentConfig, hkeyDynData)
VELMIRA_ENUM(TKvRegAccessKey, uint8_t, keyQueryValue, keySetValue, keyCreateSubKey, keyEnumerateSubKeys, keyNotify,
             keyCreateLink, keyRead, keyWrite, keyExecute, keyAllAccess)
using TKvRegAccess = TSet<TKvRegAccessKey, 16>;
VELMIRA_ENUM(TKvSpecialFolder, uint8_t, sfNone, sfUserAppDataRoaming, sfUserAppDataLocal, sfUserDocuments,
             sfProgramData)
VELMIRA_ENUM(TKvIniFileEncoding, uint8_t, feDefault, feUTF8, feUnicode)

// A control that reads what it needs from its controller itself.
class IKvCustomFramingNotification {
public:
    virtual ~IKvCustomFramingNotification() = default;
    virtual void FramingSettingsChanged() = 0;
};

// Sections of named values in an INI file, or under a registry key (the
// platform's stand-in, TRegistryIniFile: an INI file of ours under the
// user's configuration folder, each value with its kind). The
// store is rebuilt lazily after a property change; the INI file is written
// after every change, in the chosen encoding, over what other writers of it
// wrote meanwhile.
class TKvRegIniFile : public TComponent {
    VELMIRA_CLASS(TKvRegIniFile, TComponent)

public:
    explicit TKvRegIniFile(TComponent* owner);
    ~TKvRegIniFile() override;

    // After the first operation, the resolved path.
    const QString& GetPath() const { return FPath; }
    void SetPath(const QString& value) { Mark(FPath, value); }
    TKvPathType GetPathType() const { return FPathType; }
    void SetPathType(TKvPathType value) { Mark(FPathType, value); }
    TKvRegKey GetRegKey() const { return FRegKey; }
    void SetRegKey(TKvRegKey value) { Mark(FRegKey, value); }
    const TKvRegAccess& GetRegAccess() const { return FRegAccess; }
    void SetRegAccess(const TKvRegAccess& value) { Mark(FRegAccess, value); }
    TKvSpecialFolder GetSpecialFolder() const { return FSpecialFolder; }
    void SetSpecialFolder(TKvSpecialFolder value) { Mark(FSpecialFolder, value); }
    TKvIniFileEncoding GetFileEncoding() const { return FFileEncoding; }
    void SetFileEncoding(TKvIniFileEncoding value) { Mark(FFileEncoding, value); }

    bool SectionExists(const QString& section);
    bool ValueExists(const QString& section, const QString& name);
    bool ReadBool(const QString& section, const QString& name, bool defaultValue);
    void WriteBool(const QString& section, const QString& name, bool value);
    int32_t ReadInteger(const QString& section, const QString& name, int32_t defaultValue);
    void WriteInteger(const QString& section, const QString& name, int32_t value);
    double ReadFloat(const QString& section, const QString& name, double defaultValue);
    void WriteFloat(const QString& section, const QString& name, double value);
    TDateTime ReadDateTime(const QString& section, const QString& name, TDateTime defaultValue);
    void WriteDateTime(const QString& section, const QString& name, TDateTime value);
    QString ReadString(const QString& section, const QString& name, const QString& defaultValue);
    void WriteString(const QString& section, const QString& name, const QString& value);
    int64_t ReadBinaryStream(const QString& section, const QString& name, TStream& value);
    void WriteBinaryStream(const QString& section, const QString& name, TStream& value);
    void ReadSection(const QString& section, QStringList& names);
    void ReadSections(QStringList& sections);
    void ReadSectionValues(const QString& section, QStringList& lines);
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& name);

private:
    template <class T> void Mark(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        FRefreshStorage = true;
    }
    TIniFile& Store();
    QString ResolveIniPath() const;
    QString ResolveRegistryPath(QString& keyPath) const;

    QString FPath;
    TKvPathType FPathType = ptIniFile;
    TKvRegKey FRegKey = hkeyCurrentUser;
    TKvRegAccess FRegAccess{keyAllAccess};
    TKvSpecialFolder FSpecialFolder = sfNone;
    TKvIniFileEncoding FFileEncoding = feDefault;
    bool FRefreshStorage = true;
    std::unique_ptr<TIniFile> FIni;
};

// One set of colour and framing settings pushed into every registered
// control: through IKvCustomFramingNotification, or into the control's
// published properties of the same names (those its published
// "FrameControllerNotifications" lists; all without that property).
class TKvFrameController : public TComponent {
    VELMIRA_CLASS(TKvFrameController, TComponent)

public:
    explicit TKvFrameController(TComponent* owner);
    ~TKvFrameController() override;

    void AddControl(TControl* control);
    void RemoveControl(TControl* control);
    // Moves a framed control's link (held in `link`) to `value`: a linked
    // controller lists the control and tells it when the controller goes.
    static void Relink(TControl* control, TKvFrameController*& link, TKvFrameController* value);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void UpdateControls() { NotifyControls(fcpAll); }
    // Raise ENoRegIniFile without a settings store.
    void Load(const QString& section);
    void Save(const QString& section);
    void Assign(TPersistent* source) override;

    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TColor GetFlatButtonColor() const { return FFlatButtonColor; }
    void SetFlatButtonColor(TColor value) { Set(FFlatButtonColor, value, fcpFlatButtonColor); }
    bool GetFlatButtons() const { return FFlatButtons; }
    void SetFlatButtons(bool value) { Set(FFlatButtons, value, fcpFlatButtons); }
    TColor GetDisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor value) { Set(FDisabledColor, value, fcpDisabledColor); }
    TColor GetReadOnlyColor() const { return FReadOnlyColor; }
    void SetReadOnlyColor(TColor value) { Set(FReadOnlyColor, value, fcpReadOnlyColor); }
    bool GetReadOnlyColorOnFocus() const { return FReadOnlyColorOnFocus; }
    void SetReadOnlyColorOnFocus(bool value) { Set(FReadOnlyColorOnFocus, value, fcpReadOnlyColorOnFocus); }
    TColor GetFocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor value) { Set(FFocusColor, value, fcpFocusColor); }
    TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value) { Set(FFrameColor, value, fcpFrameColor); }
    TColor GetFrameHotColor() const { return FFrameHotColor; }
    void SetFrameHotColor(TColor value) { Set(FFrameHotColor, value, fcpFrameHotColor); }
    bool GetFrameHotTrack() const { return FFrameHotTrack; }
    void SetFrameHotTrack(bool value);
    TFrameStyle GetFrameHotStyle() const { return FFrameHotStyle; }
    void SetFrameHotStyle(TFrameStyle value);
    const TSides& GetFrameSides() const { return FFrameSides; }
    void SetFrameSides(const TSides& value) { Set(FFrameSides, value, fcpFrameSides); }
    TFrameStyle GetFrameStyle() const { return FFrameStyle; }
    void SetFrameStyle(TFrameStyle value);
    bool GetFrameVisible() const { return FFrameVisible; }
    void SetFrameVisible(bool value) { Set(FFrameVisible, value, fcpFrameVisible); }
    TFramingPreference GetFramingPreference() const { return FFramingPreference; }
    void SetFramingPreference(TFramingPreference value) { Set(FFramingPreference, value, fcpFramingPreference); }
    TKvRegIniFile* GetRegIniFile() const { return FRegIniFile; }
    void SetRegIniFile(TKvRegIniFile* value);
    int32_t ControlCount() const { return static_cast<int32_t>(FFrameList.size()); }

protected:
    virtual void NotifyControl(TControl* control, TKvFrameControllerProperty property);
    virtual void NotifyControls(TKvFrameControllerProperty property);
    void Notification(TComponent* component, TOperation operation) override;
    void DefineProperties(TFiler* filer) override;
    void Loaded() override;

private:
    template <class T> void Set(T& field, const T& value, TKvFrameControllerProperty property)
    {
        if (field == value)
            return;
        field = value;
        NotifyControls(property);
    }
    // Copies the setting into the control's published property of its name.
    void CopyProperty(TKvFrameControllerProperty property, TControl* control);

    TColor FColor = clWindow;
    bool FParentColor = false;
    std::vector<TControl*> FFrameList;
    TColor FFlatButtonColor = clBtnFace;
    bool FFlatButtons = true;
    TColor FDisabledColor = clBtnFace;
    TColor FReadOnlyColor = clInfoBk;
    bool FReadOnlyColorOnFocus = false;
    TColor FFocusColor = clWindow;
    TColor FFrameColor = clBtnShadow;
    TColor FFrameHotColor = clBtnShadow;
    bool FFrameHotTrack = false;
    TFrameStyle FFrameHotStyle = fsFlatBold;
    TSides FFrameSides = AllSides;
    TFrameStyle FFrameStyle = fsFlat;
    bool FFrameVisible = false;
    TFramingPreference FFramingPreference = fpXPThemes;
    int32_t FUpdateCount = 0;
    TKvRegIniFile* FRegIniFile = nullptr;
};

// Reads properties that older form files still hold, and drops them.
class TKvOldPropReader {
public:
    static void ReadOldBooleanProp(TReader* reader);
    static void ReadOldEnumProp(TReader* reader);
    static void ReadOldIdentProp(TReader* reader);
    static void ReadOldIntegerProp(TReader* reader);
    static void ReadOldSetProp(TReader* reader);
    static void ReadOldStringProp(TReader* reader);
    // Legacy properties are never written.
    static void WriteOldProp(TWriter* writer);
};
