#include "hostfolio.h"

namespace vx::orders::host {

namespace {

constexpr int kFolioWidth = 9;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

QString hostFolio(const QString& serie, qint64 number)
{
    if (serie == QLatin1String("@"))
        return QStringLiteral("%1").arg(number, kFolioWidth, 10, QLatin1Char('0'));
    if (serie.size() >= 1 && serie.size() <= 3)
        return serie + QStringLiteral("%1").arg(number, kFolioWidth - int(serie.size()), 10, QLatin1Char('0'));
    return serie;
}

QString FormateaFolio(const QString& folio)
{
    int n = 0;
    for (const QChar c : folio)
        if (!isDigit(c))
            ++n;
    if (n >= 4)
        return {};
    // Letter by letter: a whole-text upper-casing may lengthen a letter
    // ("ß" gives "SS") and the folio would no longer be nine characters.
    QString prefix = folio.left(n);
    for (QChar& c : prefix)
        c = c.toUpper();
    const QString rest = folio.mid(n);
    const int room = kFolioWidth - n;
    // A longer rest is kept whole, as the folio rule writes a wide number.
    const QString body = rest.size() >= room ? rest : QString(room - rest.size(), QLatin1Char('0')) + rest;
    const QString result = prefix + body;
    return result == QLatin1String("000000000") ? QString() : result;
}

} // namespace vx::orders::host
