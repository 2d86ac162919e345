#pragma once
// The report side of the proposal tests, kept out of the form's translation
// units: the report library's enumerations share value names with the
// enhanced controls the form includes.

#include <QString>

class TComponent;

// The caption of the first report label of that user name among the owner's
// components; empty when there is none.
QString ReportLabelCaption(TComponent* aOwner, const QString& aUserName);
