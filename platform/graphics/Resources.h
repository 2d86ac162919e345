#pragma once
// Named resources built into the program: the bytes of images and other data
// that units register while they initialise (Linux has no resource modules
// to load them from). Names are compared ignoring case; the first resource
// registered under a name is the one found.

#include <QByteArray>
#include <QString>

#include <optional>

void RegisterResource(const QString& name, const QByteArray& bytes);
std::optional<QByteArray> FindResource(const QString& name);
