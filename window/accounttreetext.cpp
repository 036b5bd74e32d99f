/*
 * Builds the account tree's node texts from their fields and reads fields back from them, with " -
 * " as the separator. The builders join their parts without checking them. accountNumberOf and
 * panelFieldsOf cut a text at its first and second " - ", while nodeKey cuts at the first "- "
 * alone.
 */
#include "window/accounttree.h"

#include <QLocale>

namespace AccountTree {

namespace {
    const QString kSeparator = QStringLiteral(" - ");
}

QString accountNodeText(const QString &accountNo, const QString &name, const QString &desc)
{
    // Empty fields keep both separators: "1001", "", "" gives "1001 -  - ".
    return accountNo + kSeparator + name + kSeparator + desc;
}

QString generalNumber(const QVariant &value, const QLocale &locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return {};
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // With 'g' and precision 15 and no group separator, 1234567.5 gives "1234567.5" rather than
    // "1,234,567.5" in an English locale.
    return plain.toString(number, 'g', 15);
}

QString holdingNodeText(const QString &symbol, const QString &name, const QVariant &quantity,
    const QVariant &price, const QVariant &amount, const QLocale &locale)
{
    return symbol + kSeparator + name + kSeparator + generalNumber(quantity, locale)
        + QStringLiteral(" x ") + generalNumber(price, locale) + QStringLiteral(" = ")
        + generalNumber(amount, locale);
}

Arrow arrowFor(const QVariant &difference)
{
    if (!difference.isValid() || difference.isNull())
        return Arrow::None;
    return difference.toDouble() >= 0 ? Arrow::Up : Arrow::Down;
}

QString nodeKey(const QString &nodeText)
{
    const int dash = int(nodeText.indexOf(QStringLiteral("- ")));
    if (dash < 0)
        return nodeText;
    QString key = nodeText.left(dash);
    // "1001 - Cash" gives "1001": left(5) is "1001 " and the chop drops its blank. A text that
    // starts with "- " gives "".
    key.chop(1);
    return key;
}

QString accountNumberOf(const QString &nodeText)
{
    const int at = int(nodeText.indexOf(kSeparator));
    return at < 0 ? QString() : nodeText.left(at).trimmed();
}

PanelFields panelFieldsOf(const QString &nodeText)
{
    PanelFields fields;
    const int at = int(nodeText.indexOf(kSeparator));
    if (at < 0)
        return fields;
    fields.hasNumber = true;
    fields.number = nodeText.left(at).trimmed();
    // desc takes the whole remainder, so any later " - " stays part of it.
    const QString rest = nodeText.mid(at + kSeparator.size());
    const int next = int(rest.indexOf(kSeparator));
    if (next < 0)
        return fields;
    fields.hasNameAndDesc = true;
    fields.name = rest.left(next);
    fields.desc = rest.mid(next + kSeparator.size());
    return fields;
}

} // namespace AccountTree
