#pragma once
// A theme's colour cache as a table for reading outside: "Field,RRGGBB"
// rows, "none" for clNone, system colours resolved, arrays as Field[i][j].

#include "platform/graphics/Graphics.h"

#include <QFile>
#include <QTextStream>

#include <cstddef>

struct TppWKV2003Colors;

class TThemeColorsCsv {
public:
    // A file of that name in the test output.
    explicit TThemeColorsCsv(const QString& fileName);

    void Row(const QString& field, TColor color);
    template <class Rows> void Table(const char* name, const Rows& rows)
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < rows[i].size(); ++j)
                Row(QStringLiteral("%1[%2][%3]").arg(QLatin1String(name)).arg(i).arg(j), rows[i][j]);
    }
    // The size written; 0 when the file could not be written.
    qint64 Close();

private:
    QFile FFile;
    QTextStream FOut;
};

// Every field of the Office 2003 cache (the Office 2007 family's too).
qint64 WriteOffice2003Colors(const QString& fileName, const TppWKV2003Colors& colors);
