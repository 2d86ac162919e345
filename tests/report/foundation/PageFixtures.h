#pragma once
// Pages the page-model tests, the stream checks and the fuzz seeds share: a
// page with a command of every class, and the bytes of a page's stream.

#include "report/foundation/ppPage.h"

#include <QByteArray>

#include <memory>

// A page with a plain, a wrapped (with tab stops), a rotated, a look-ahead,
// a system-variable, a calculation and a check-box text, a line, a shape with
// a gradient and one with a border, an image with a PNG picture and the
// outline command; e-mail recipients when asked.
std::unique_ptr<TppPage> MakeFullPage(bool aWithRecipients);
QByteArray PageBytes(TppPage* aPage);
// Our own text form of a page stream, for looking at what was written.
QString PageText(const QByteArray& aBytes);
