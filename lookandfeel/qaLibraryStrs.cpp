/*
 * Defines the library's message texts and date words as global resource strings and offers them to
 * the strings repository under one product name. RegisterLibraryStrings gives the repository
 * AddLibraryStrings as a callback, and that function pairs an identifier with the address of its
 * variable. The repository is handed addresses, so the variables have to stay in place while the
 * product is registered.
 */
#include "lookandfeel/qaLibraryStrs.h"

#include <array>

namespace {
TqeResourceString Text(const char* text)
{
    // The two strings of a resource start out equal. The bytes are read as UTF-8, so a text here
    // may hold characters beyond ASCII.
    return {QString::fromUtf8(text), QString::fromUtf8(text)};
}
} // namespace

TqeResourceString sqaCantCreateRegistryKey = Text("Can't create the registry key: \\%s");
TqeResourceString sqaCantOpenRegistryKey = Text("Can't open the registry key: \\%s");
TqeResourceString sqaErrorStoreObject = Text("Error store %s object");
TqeResourceString sqaConverterCantCreateStyleRepository = Text("Can't create the Style Repository");
TqeResourceString sqaLockedStateText = Text("Please wait...");

namespace {

TqeResourceString qaSDateToday = Text("today");
TqeResourceString qaSDateYesterday = Text("yesterday");
TqeResourceString qaSDateTomorrow = Text("tomorrow");
TqeResourceString qaSDateSunday = Text("Sunday");
TqeResourceString qaSDateMonday = Text("Monday");
TqeResourceString qaSDateTuesday = Text("Tuesday");
TqeResourceString qaSDateWednesday = Text("Wednesday");
TqeResourceString qaSDateThursday = Text("Thursday");
TqeResourceString qaSDateFriday = Text("Friday");
TqeResourceString qaSDateSaturday = Text("Saturday");
TqeResourceString qaSDateFirst = Text("first");
TqeResourceString qaSDateSecond = Text("second");
TqeResourceString qaSDateThird = Text("third");
TqeResourceString qaSDateFourth = Text("fourth");
TqeResourceString qaSDateFifth = Text("fifth");
TqeResourceString qaSDateSixth = Text("sixth");
TqeResourceString qaSDateSeventh = Text("seventh");
TqeResourceString qaSDateBOM = Text("bom");
TqeResourceString qaSDateEOM = Text("eom");
TqeResourceString qaSDateNow = Text("now");

// The lookup, the registration and the removal share this one key.
const QString ProductName = QStringLiteral("Orvandel");

struct TNamedString {
    const char* Name;
    TqeResourceString* Address;
};

void AddLibraryStrings(TqeProductResourceStrings* product)
{
    // The size is spelled out: five message texts and twenty date words. One entry too many does
    // not compile, while one too few leaves a last element with null Name and Address, which the
    // loop below would hand to Add.
    const std::array<TNamedString, 25> strings{{
        {"sqaCantCreateRegistryKey", &sqaCantCreateRegistryKey},
        {"sqaCantOpenRegistryKey", &sqaCantOpenRegistryKey},
        {"sqaErrorStoreObject", &sqaErrorStoreObject},
        {"sqaConverterCantCreateStyleRepository", &sqaConverterCantCreateStyleRepository},
        {"sqaLockedStateText", &sqaLockedStateText},
        {"qaSDateToday", &qaSDateToday},
        {"qaSDateYesterday", &qaSDateYesterday},
        {"qaSDateTomorrow", &qaSDateTomorrow},
        {"qaSDateSunday", &qaSDateSunday},
        {"qaSDateMonday", &qaSDateMonday},
        {"qaSDateTuesday", &qaSDateTuesday},
        {"qaSDateWednesday", &qaSDateWednesday},
        {"qaSDateThursday", &qaSDateThursday},
        {"qaSDateFriday", &qaSDateFriday},
        {"qaSDateSaturday", &qaSDateSaturday},
        {"qaSDateFirst", &qaSDateFirst},
        {"qaSDateSecond", &qaSDateSecond},
        {"qaSDateThird", &qaSDateThird},
        {"qaSDateFourth", &qaSDateFourth},
        {"qaSDateFifth", &qaSDateFifth},
        {"qaSDateSixth", &qaSDateSixth},
        {"qaSDateSeventh", &qaSDateSeventh},
        {"qaSDateBOM", &qaSDateBOM},
        {"qaSDateEOM", &qaSDateEOM},
        {"qaSDateNow", &qaSDateNow},
    }};
    for (const TNamedString& s : strings)
        product->Add(QString::fromUtf8(s.Name), s.Address);
}

} // namespace

void RegisterLibraryStrings()
{
    TqeResourceStringsRepository* repository = qeResourceStringsRepository();
    // A negative index means the name is not yet known, so a second call does nothing.
    if (repository->GetProductIndexByName(ProductName) < 0)
        repository->RegisterProduct(ProductName, AddLibraryStrings);
}

void UnregisterLibraryStrings()
{
    qeResourceStringsRepository()->UnRegisterProduct(ProductName);
}
