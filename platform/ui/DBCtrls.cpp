#include "platform/ui/DBCtrls.h"

#include "platform/data/Fields.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The data links focus the control of a field through the controls library.
void InstallFocusHook()
{
    TFieldDataLink::FocusHook() = [](TComponent* control) {
        auto* window = dynamic_cast<TWinControl*>(control);
        if (!window || !window->CanFocus())
            return false;
        window->SetFocus();
        return true;
    };
}

// A key, other than a character, that changes the text of an edit: Delete,
// Ctrl+V and Ctrl+X.
bool ChangesText(uint16_t key, TShiftState shift)
{
    return key == VK_DELETE || (shift.Contains(ssCtrl) && (key == 'V' || key == 'X'));
}

bool IsNumber(const TField* field)
{
    return dynamic_cast<const TNumericField*>(field) != nullptr;
}

// Fields whose text may carry a fraction.
bool HasDecimals(const TField* field)
{
    return IsNumber(field) && !dynamic_cast<const TIntegerField*>(field);
}

// Whether the text is a number as the form shows numbers: a minus sign,
// digits with the thousands separators (if any) between groups of three,
// and, in a field with decimals, the decimal separator and more digits.
bool IsShownNumber(const QString& text, const TFormatSettings& settings, bool decimals)
{
    const QString integer = QStringLiteral("(\\d+|\\d{1,3}(%1\\d{3})+)")
                                .arg(QRegularExpression::escape(QString(settings.ThousandSeparator)));
    const QString fraction = QStringLiteral("(%1\\d*)?").arg(QRegularExpression::escape(QString(settings.DecimalSeparator)));
    const QRegularExpression number(decimals ? QStringLiteral("^-?(?=.*\\d)%1?%2$").arg(integer, fraction)
                                             : QStringLiteral("^-?%1$").arg(integer));
    return number.match(text).hasMatch();
}

// The text a number field refuses, said as the user types numbers.
[[noreturn]] void NotANumber(const QString& text, const TFormatSettings& settings, bool decimals)
{
    if (!decimals)
        throw EConvertError(QStringLiteral("\"%1\" não é um número inteiro. Digite só algarismos e o separador de "
                                           "milhares \"%2\", como o formulário mostra os números (por exemplo, %3).")
                                .arg(text, settings.ThousandSeparator,
                                     QStringLiteral("1") + settings.ThousandSeparator + QStringLiteral("234")));
    const QString example = settings.CurrencyString + QStringLiteral(" 1") + settings.ThousandSeparator +
                            QStringLiteral("234") + settings.DecimalSeparator + QStringLiteral("56");
    throw EConvertError(QStringLiteral("\"%1\" não é um número. Digite só algarismos, o separador decimal \"%2\", o de "
                                       "milhares \"%3\" e o símbolo da moeda \"%4\", como o formulário mostra os "
                                       "números (por exemplo, %5).")
                            .arg(text, settings.DecimalSeparator, settings.ThousandSeparator,
                                 settings.CurrencyString, example));
}

// A float field keeps what a double holds: 15 significant digits. More
// typed would be kept as another number, the digits beyond changed without
// a word.
void CheckSignificantDigits(const TField* field, const QString& text, const QString& digits)
{
    constexpr int Held = std::numeric_limits<double>::digits10;
    if (!dynamic_cast<const TFloatField*>(field))
        return;
    const qsizetype first = digits.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    if (first < 0)
        return;
    const qsizetype last = digits.lastIndexOf(QRegularExpression(QStringLiteral("[1-9]")));
    const qsizetype significant = last - first + 1;
    if (significant > Held)
        throw EConvertError(QStringLiteral("\"%1\" tem %2 algarismos significativos, e um número guarda no máximo "
                                           "%3: digite-o com menos algarismos.")
                                .arg(text)
                                .arg(significant)
                                .arg(Held));
}

// Whether a key that would change a field is dropped by the data link
// (with a beep): the field cannot be edited for now (its dataset refuses)
// and the control takes typing. A read-only control refuses the key itself,
// with its own beep.
bool DropsRefusedKey(bool editing, const TCustomEdit& control)
{
    if (editing || control.GetReadOnly())
        return false;
    MessageBeep(0);
    return true;
}

// The tighter of two lengths, 0 meaning no limit.
int32_t TighterLength(int32_t a, int32_t b)
{
    return a == 0 ? b : b == 0 ? a : std::min(a, b);
}

} // namespace

QString FieldInputText(const TField* field, const QString& text)
{
    if (!IsNumber(field))
        return text;
    const TFormatSettings& settings = FormatSettings();
    QString plain = text;
    if (!settings.CurrencyString.isEmpty())
        plain.remove(settings.CurrencyString);
    plain.remove(u' ').remove(QChar(0x00A0));
    if (plain.isEmpty())
        return plain;
    if (!IsShownNumber(plain, settings, HasDecimals(field)))
        NotANumber(text, settings, HasDecimals(field));
    plain.remove(settings.ThousandSeparator);
    CheckSignificantDigits(field, text, QString(plain).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
    return plain;
}

int32_t FieldTextLimit(const TField* field)
{
    const auto* text = dynamic_cast<const TStringField*>(field);
    return text ? std::max(0, text->GetSize()) : 0;
}

bool FieldAcceptsChar(const TField* field, QChar key)
{
    if (!IsNumber(field) || key.unicode() < 32)
        return true;
    const TFormatSettings& settings = FormatSettings();
    if ((key >= u'0' && key <= u'9') || key == u'-' || key == u' ' || key == settings.ThousandSeparator ||
        settings.CurrencyString.contains(key))
        return true;
    return HasDecimals(field) && key == settings.DecimalSeparator;
}

// ---------------------------------------------------------------------------
// TFieldTextBinding

TFieldTextBinding::TFieldTextBinding(TCustomEdit* control, bool displayText)
    : FControl(control), FLink(std::make_unique<TFieldDataLink>()), FDisplayText(displayText)
{
    InstallFocusHook();
    FLink->SetControl(control);
    FLink->OnDataChange = [this](TObject*) { DataChange(); };
    FLink->OnEditingChange = [this](TObject*) { EditingChange(); };
    FLink->OnActiveChange = [this](TObject*) {
        DataChange();
        EditingChange();
    };
    FLink->OnUpdateData = [this](TObject*) {
        if (TField* field = FLink->GetField())
            field->SetText(FieldInputText(field, FControl->GetText()));
    };
    EditingChange();
}

void TFieldTextBinding::DataChange()
{
    TField* field = FLink->GetField();
    FShowing = true;
    const auto shown = qScopeGuard([this] { FShowing = false; });
    if (OnShowField)
        OnShowField(field);
    ShowMaxLengthOf(field);
    const bool display = FDisplayText && (FLeaving || !FControl->Focused());
    FControl->SetText(field ? (display ? field->GetDisplayText() : field->GetText()) : QString());
    // Another field, or the same one made read-only, may change what the
    // control can do.
    EditingChange();
}

void TFieldTextBinding::ShowMaxLengthOf(const TField* field)
{
    // A length other than the one shown was set by the form since.
    if (FControl->GetMaxLength() != FShownMaxLength)
        FOwnMaxLength = FControl->GetMaxLength();
    FShownMaxLength = TighterLength(FOwnMaxLength, FieldTextLimit(field));
    FControl->SetMaxLength(FShownMaxLength);
}

void TFieldTextBinding::EditingChange()
{
    // The control's own TCustomEdit::SetReadOnly: the effective state.
    FControl->SetReadOnly(!FLink->GetField() || !FLink->CanModify());
}

void TFieldTextBinding::SetReadOnly(bool value)
{
    FLink->SetReadOnly(value);
    EditingChange();
}

bool TFieldTextBinding::BeginChange()
{
    return FLink->GetField() && FLink->Edit();
}

void TFieldTextBinding::FilterKey(uint16_t& key, TShiftState shift)
{
    if (key == VK_ESCAPE && FLink->GetEditing()) {
        Reset();
        key = 0;
    }
    if (ChangesText(key, shift) && DropsRefusedKey(BeginChange(), *FControl))
        key = 0;
}

void TFieldTextBinding::FilterChar(QChar& key)
{
    // A letter in a number is refused where it is typed, not when the
    // control is left.
    if (!FieldAcceptsChar(FLink->GetField(), key)) {
        MessageBeep(0);
        key = QChar();
        return;
    }
    const bool changes = key.isPrint() || key == QChar(u'\b') || key == QChar(u'\r');
    if (changes && DropsRefusedKey(BeginChange(), *FControl))
        key = QChar();
}


void TFieldTextBinding::Changed()
{
    if (!FShowing)
        FLink->Modified();
}

void TFieldTextBinding::Reset()
{
    FLink->Reset();
    FControl->SelectAll();
}

void TFieldTextBinding::Exit()
{
    try {
        FLink->UpdateRecord();
    } catch (...) {
        FControl->SelectAll();
        if (FControl->CanFocus() && !FControl->Focused())
            FControl->SetFocus();
        throw;
    }
    // Left: the field as it shows without the focus, however it was typed
    // (the focus is still here while the control is told it leaves).
    FLeaving = true;
    const auto left = qScopeGuard([this] { FLeaving = false; });
    DataChange();
}

// ---------------------------------------------------------------------------
// TDBEdit and TDBMemo

TDBEdit::TDBEdit(TComponent* owner) : TCustomMaskEdit(owner)
{
    FBinding.OnShowField = [this](TField* field) { ShowMaskOf(field); };
}

void TDBEdit::ShowMaskOf(TField* field)
{
    const QString fieldMask = field ? field->GetEditMask() : QString();
    if (fieldMask.isEmpty() && !FShowingFieldMask)
        return;
    if (!FShowingFieldMask)
        FOwnMask = GetEditMask();
    FShowingFieldMask = !fieldMask.isEmpty();
    const QString mask = FShowingFieldMask ? fieldMask : FOwnMask;
    if (mask != GetEditMask())
        SetEditMask(mask);
}

void TDBEdit::Change()
{
    FBinding.Changed();
    TCustomMaskEdit::Change();
}

void TDBEdit::DoExit()
{
    FBinding.Exit();
    TCustomMaskEdit::DoExit();
}

void TDBEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    FBinding.FilterKey(key, shift);
    TCustomMaskEdit::KeyDown(key, shift);
}

void TDBEdit::KeyPress(QChar& key)
{
    FBinding.FilterChar(key);
    TCustomMaskEdit::KeyPress(key);
}

TDBMemo::TDBMemo(TComponent* owner) : TCustomMemo(owner) {}

void TDBMemo::Change()
{
    FBinding.Changed();
    TCustomMemo::Change();
}

void TDBMemo::DoExit()
{
    FBinding.Exit();
    TCustomMemo::DoExit();
}

void TDBMemo::KeyDown(uint16_t& key, TShiftState shift)
{
    FBinding.FilterKey(key, shift);
    TCustomMemo::KeyDown(key, shift);
}

void TDBMemo::KeyPress(QChar& key)
{
    FBinding.FilterChar(key);
    TCustomMemo::KeyPress(key);
}

// ---------------------------------------------------------------------------
// TDBText

TDBText::TDBText(TComponent* owner) : TLabel(owner), FLink(std::make_unique<TFieldDataLink>())
{
    SetAutoSize(false);
    SetShowAccelChar(false);
    FLink->SetControl(this);
    auto show = [this](TObject*) { SetCaption(GetField() ? GetField()->GetDisplayText() : QString()); };
    FLink->OnDataChange = show;
    FLink->OnActiveChange = show;
}

VELMIRA_CLASS_INFO(TDBEdit, table)
{
    table.Property("ReadOnly", &TDBEdit::GetReadOnly, &TDBEdit::SetReadOnly).Default(false);
}

VELMIRA_CLASS_INFO(TDBMemo, table)
{
    table.Property("ReadOnly", &TDBMemo::GetReadOnly, &TDBMemo::SetReadOnly).Default(false);
}

VELMIRA_CLASS_INFO(TDBText, table) {}
