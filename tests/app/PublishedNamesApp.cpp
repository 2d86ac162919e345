// The names the classes of the application's own controls answer to (PublishedNamesTest.cpp).

#include "tests/app/PublishedNames.h"

#include "app/KELBDBGridConsulta.h"
#include "app/YDBDate.h"

namespace {

// Lists the property names that two of the application's controls must keep published, one row per
// class and name. The tests reach the rows through the function below: they look each name up in
// the class's property information, then try a stored value or an event binding where the property
// allows it. Class holds the address of ClassInfo, so the class record is asked for only when a
// test calls it. A name dropped from a class shows up as a failed row, not as a compile error.
const TNameRow AppRows[] = {
    // TKELBDBGridConsulta
    {&TKELBDBGridConsulta::ClassInfo, "AutoCheck", Published},
    {&TKELBDBGridConsulta::ClassInfo, "CampoCK", Published},
    {&TKELBDBGridConsulta::ClassInfo, "CampoCKEditar", Published},
    {&TKELBDBGridConsulta::ClassInfo, "CheckBox", Published},
    {&TKELBDBGridConsulta::ClassInfo, "CorFoco", Published},
    {&TKELBDBGridConsulta::ClassInfo, "CorImpar", Published},
    {&TKELBDBGridConsulta::ClassInfo, "CorLinha", Published},
    {&TKELBDBGridConsulta::ClassInfo, "CorPar", Published},
    {&TKELBDBGridConsulta::ClassInfo, "RadioButton", Published},
    // TYdDBDateEdit
    {&TYdDBDateEdit::ClassInfo, "AssumeDefault", Published},
    {&TYdDBDateEdit::ClassInfo, "AutoHideCalendar", Published},
    {&TYdDBDateEdit::ClassInfo, "AutoSelect", Published},
    {&TYdDBDateEdit::ClassInfo, "AutoSize", Published},
    {&TYdDBDateEdit::ClassInfo, "BaseChar", Published},
    {&TYdDBDateEdit::ClassInfo, "Century", Published},
    {&TYdDBDateEdit::ClassInfo, "DataField", Published},
    {&TYdDBDateEdit::ClassInfo, "DataSource", Published},
    {&TYdDBDateEdit::ClassInfo, "EnabledBtn", Published},
    {&TYdDBDateEdit::ClassInfo, "Glyph", Published},
    {&TYdDBDateEdit::ClassInfo, "HideSelection", Published},
    {&TYdDBDateEdit::ClassInfo, "HintBtn", Published},
    {&TYdDBDateEdit::ClassInfo, "OnBtnClick", Published},
    {&TYdDBDateEdit::ClassInfo, "OnDateError", Published},
    {&TYdDBDateEdit::ClassInfo, "OverCentury", Published},
    {&TYdDBDateEdit::ClassInfo, "ReadOnly", Published},
    {&TYdDBDateEdit::ClassInfo, "ShowButton", Published},
};

} // namespace

// The table has internal linkage, so this function is how the test unit gets the rows without
// including the controls' headers.
std::span<const TNameRow> AppNameRows()
{
    // The span takes its length from the array, so a new row needs no count changed.
    return AppRows;
}
