#pragma once

#include <QString>

namespace vx::orders::host {

// The host folio rule: the series followed by the number zero-filled to nine
// characters in all. "@" stands for no series; a series of four characters or
// more is the folio by itself. A number wider than its room is written whole.
QString hostFolio(const QString& serie, qint64 number);

// Turns a folio typed or stored in short form (a12) into the nine-character
// host form (A00000012): the non-digits make the prefix, upper-cased, the rest
// is right-aligned over zeros. Four non-digits or more, an empty text and an
// all-zero result give empty text.
QString FormateaFolio(const QString& folio);

} // namespace vx::orders::host
