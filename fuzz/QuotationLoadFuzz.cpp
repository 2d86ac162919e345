// A received quotation is an outside file: whatever bytes it holds, opening
// it with "&Carregar Arquivos" (the packet read, the check that it is a
// quotation, the copy into the form's tables on each of its roads, the
// characters the return file's code page lacks) must end in a shown
// quotation or a clean refusal, never a crash, an over-read or an endless
// loop; a refused file leaves nothing shown and nothing to confirm.
//
// An input that begins as a packet does (binary or XML) is the file itself.
// Any other input is a script of changes to a well-formed quotation, written
// as a packet: mutated packets almost never stay readable, while the script
// reaches the quotation's checks and the copy with odd values in every
// column, rows added or dropped, columns missing and tables absent.

#include "FuzzFonts.h"
#include "app/ProgramClasses.h"
#include "app/UImg.h"
#include "app/uPrincipal.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "tests/app/QuotationFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

struct TFuzzForm {
    TFuzzForm()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        App = std::make_unique<TApplication>(Argc, Argv);
        // The form draws its buttons' pictures as it is made.
        LoadFontConfigurations();
        RegisterProgramClasses();
        new TDMImg(App.get());
        Form = App->CreateForm<TFPrincipal>();
        // The file chosen is the input's; every question is answered yes
        // and every message taken.
        TDialogSeam::SetAnswerer([this](const TDialogRequest& request) {
            if (request.Kind == dkOpenFile)
                return TDialogAnswer(mrOk, File);
            return TDialogAnswer(request.Kind == dkMessageBox ? IDYES : mrYes);
        });
    }

    int Argc = 1;
    char Name[5] = "fuzz";
    char* Argv[2] = {Name, nullptr};
    std::unique_ptr<TApplication> App;
    TFPrincipal* Form = nullptr;
    QTemporaryDir Folder;
    QString File = Folder.filePath(QStringLiteral("cotacao.cds"));
};

// The input's bytes from the front; zeros once they run out.
class TScript {
public:
    TScript(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    bool AtEnd() const { return FPos >= FSize; }
    uint8_t Byte() { return AtEnd() ? 0 : FData[FPos++]; }
    // A text of up to 63 characters, Latin-1 or beyond it.
    QString Text()
    {
        QString text;
        for (int length = Byte() % 64; length > 0 && !AtEnd(); --length) {
            const uint8_t c = Byte();
            text.append(c < 0xF0 ? QChar(c) : QChar(0x2000 + Byte()));
        }
        return text;
    }
    Variant Value(TFieldType type)
    {
        switch (Byte() % 6) {
        case 0: return Variant();
        case 1: return Variant(Text());
        case 2: {
            uint32_t number = 0;
            for (int i = 0; i < 4; ++i)
                number = number << 8 | Byte();
            return Variant(static_cast<int32_t>(number));
        }
        case 3: {
            const double whole = (Byte() - 128) * 1e6;
            return Variant(whole / (1 + Byte()));
        }
        case 4: return Variant(Byte() % 2 == 0);
        default: return type == ftString || type == ftMemo ? Variant(Text()) : Variant(double(Byte()) / 4);
        }
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

void Change(TFixtureTable& table, TScript& script)
{
    switch (script.Byte() % 4) {
    case 0: // a value
        if (!table.Rows.empty() && !table.Columns.empty()) {
            auto& row = table.Rows[script.Byte() % table.Rows.size()];
            const size_t column = script.Byte() % table.Columns.size();
            row[column] = script.Value(table.Columns[column].Type);
        }
        break;
    case 1: // a row more, a copy of one (the same item twice) or blank
        if (table.Rows.size() < 12)
            table.Rows.push_back(table.Rows.empty() || script.Byte() % 2
                                     ? std::vector<Variant>(table.Columns.size())
                                     : table.Rows[script.Byte() % table.Rows.size()]);
        break;
    case 2: // a row fewer, to none
        if (!table.Rows.empty())
            table.Rows.erase(table.Rows.begin() + script.Byte() % table.Rows.size());
        break;
    default: // a column fewer
        if (!table.Columns.empty()) {
            const size_t column = script.Byte() % table.Columns.size();
            table.Columns.erase(table.Columns.begin() + column);
            for (auto& row : table.Rows)
                row.erase(row.begin() + column);
        }
    }
}

QByteArray ScriptedQuotation(const uint8_t* data, size_t size)
{
    TScript script(data, size);
    const uint8_t kind = script.Byte();
    TFixtureQuotation quotation = StandardQuotation(
        kind % 2 ? QStringLiteral("Maior Desconto") : QStringLiteral("Menor Preço"), kind & 2);
    if (kind & 4)
        quotation.Fornec.reset();
    if (kind & 8)
        quotation.Itens.reset();
    while (!script.AtEnd()) {
        const uint8_t which = script.Byte() % 3;
        if (which == 0)
            Change(quotation.Top, script);
        else if (auto& nested = which == 1 ? quotation.Fornec : quotation.Itens)
            Change(*nested, script);
    }
    // A value its column's type cannot be written as (a text in a number
    // column) makes no packet: such an input is passed over.
    try {
        return QuotationPacket(quotation, kind & 16 ? dfXML : dfBinary);
    } catch (const Exception&) {
        return {};
    }
}

bool LooksLikeAPacket(const uint8_t* data, size_t size)
{
    return size >= 4 && (data[0] == '<' || (data[0] == 0x96 && data[1] == 0x19));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzForm fuzz;
    const QByteArray bytes = LooksLikeAPacket(data, size)
                                 ? QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
                                 : ScriptedQuotation(data, size);
    if (bytes.isEmpty() && size > 0)
        return 0;
    QFile file(fuzz.File);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    // Each road of the copy in turn, by the input's size.
    fuzz.Form->CaminhoDeCarga = static_cast<TFPrincipal::TCaminhoDeCarga>(size % 3);
    try {
        fuzz.Form->BtnCarregarClick(fuzz.Form->BtnCarregar);
    } catch (const Exception&) {
        if (!fuzz.Form->cdsPrincipal->IsEmpty() || fuzz.Form->BtnOk->GetEnabled())
            std::abort();
    }
    return 0;
}
