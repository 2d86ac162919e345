/*
 * Times how fast libxlsxwriter writes a listing of ten cells per item and gives back items per
 * second; a stub returning 0 stands in when the library is not built in.
 */
#include "bench/XlsxWriterListing.h"

#include <QElapsedTimer>

#ifdef VELMIRA_XLSXWRITER
#include <xlsxwriter.h>

#include <string>

double XlsxWriterItemsPerSecond(const QString& aFileName, int32_t aItems)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is begun, so the loops below have to go row
    // by row.
    options.constant_memory = LXW_TRUE;
    const QByteArray fileName = aFileName.toUtf8();
    lxw_workbook* book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        return 0;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Listagem");
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,0.00");
    std::string text;
    for (int32_t item = 0; item < aItems; ++item)
        for (int c = 0; c < 10; ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            if (c == 0 || c == 5) {
                worksheet_write_number(sheet, lxw_row_t(item), col, item * (c + 1), nullptr);
            } else if (c == 6 || c == 7) {
                worksheet_write_number(sheet, lxw_row_t(item), col, item * 1.25 + c, money);
            } else {
                text = "Item " + std::to_string(item) + " coluna " + std::to_string(c);
                worksheet_write_string(sheet, lxw_row_t(item), col, text.c_str(), nullptr);
            }
        }
    // Closing writes the file out and frees the workbook, so it belongs inside the timed span:
    // 50000 items in 2e9 ns give 25000.
    if (workbook_close(book) != LXW_NO_ERROR)
        return 0;
    return aItems / (double(timer.nsecsElapsed()) / 1e9);
}
#else
double XlsxWriterItemsPerSecond(const QString&, int32_t)
{
    return 0;
}
#endif
