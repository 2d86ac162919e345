#pragma once
// The packets the benchmarks load: a flat table of ordinary kinds (numbers,
// texts, a Boolean, a money amount, a memo), built row by row from a formula,
// and a quotation of the application's shape, built through the client
// dataset the way the loader stores a received file.

#include "platform/data/DBClient.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace BenchSamples {

QByteArray FlatPacket(int rows, TDataPacketFormat format);
QByteArray SavedPacket(TClientDataSet* top, TDataPacketFormat format);

// A top row, its supplier table and `items` items, the change log merged.
std::unique_ptr<TComponent> NewQuotation(TClientDataSet*& top, TClientDataSet*& items);
void FillQuotation(TClientDataSet* top, TClientDataSet* items, int count);
QByteArray QuotationPacket(int items, TDataPacketFormat format);

// Writes stem + ".cds" (binary) and stem + ".xml" (UTF-8 XML).
void WritePacketFiles(bool quotation, int rows, const QString& stem);

}  // namespace BenchSamples
