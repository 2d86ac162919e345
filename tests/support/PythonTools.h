#pragma once

#include <QString>

// A Python interpreter that can import the module: the one on the path, or
// the system's when that one cannot (a user's own Python often lacks the
// distribution's modules); empty when there is none.
QString PythonWith(const QString& aModule);
