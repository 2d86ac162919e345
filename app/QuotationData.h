#pragma once
// The quotation's tables, as the main form declares them: the quotation row
// (cdsPrincipal) with its nested supplier table (cdsFornec) and item table
// (cdsItens), each with its persistent fields and data source, and the three
// auxiliary tables without fields that a received file is read into.
//
// The item table's row rules are attached here: an insert is cancelled
// silently unless the table's Tag is 1 (the loader sets it around each
// append), a delete is always cancelled silently, and a null VALOR or TOTAL is
// posted as 0. The field-change rules of QTD, VALOR, TOTAL and PERC are the
// main form's: it assigns their OnChange.

#include "platform/core/Classes.h"
#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"

struct TQuotationTables {
    TClientDataSet* cdsPrincipal = nullptr;
    TDataSource* dsPrincipal = nullptr;
    TDataSetField* cdsPrincipalDADOSFORNEC = nullptr;
    TDataSetField* cdsPrincipalITENSVELMIRA = nullptr;
    TField* cdsPrincipalTIPO_JULGAMENTO = nullptr;

    TClientDataSet* cdsFornec = nullptr;
    TDataSource* dsFornec = nullptr;

    TClientDataSet* cdsItens = nullptr;
    TDataSource* dsItens = nullptr;
    TFloatField* cdsItensQTD = nullptr;
    TFloatField* cdsItensVALOR = nullptr;
    TFloatField* cdsItensTOTAL = nullptr;
    TFloatField* cdsItensPERC = nullptr;
    TFloatField* cdsItensVAMED1 = nullptr;

    TClientDataSet* cdsPrincipalAux = nullptr;
    TClientDataSet* cdsFornecAux = nullptr;
    TClientDataSet* cdsItensAux = nullptr;
};

// Creates the tables, their fields and data sources as components of owner
// (named as the form names them: "cdsItens", "cdsItensQTD" ...), closed.
TQuotationTables CreateQuotationTables(TComponent* owner);
