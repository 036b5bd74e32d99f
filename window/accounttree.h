#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

// The texts of the account tree's nodes and how an account is read back from
// them. Nodes hold texts only, so these rules are the tree's whole data model.
namespace AccountTree {

inline const QString NewAccountText = QStringLiteral("New Account");
// Item data role of a holding node holding its Arrow (as int).
inline constexpr int HoldingArrowRole = Qt::UserRole + 1;

// "AccountNo - AccountName - AccountDesc"; an empty field leaves its part empty.
QString accountNodeText(const QString &accountNo, const QString &name, const QString &desc);

// A number in the general form of a holding node: at most 15 significant
// digits, shortest form, no thousands separator, the locale's decimal point.
// No value gives "".
QString generalNumber(const QVariant &value, const QLocale &locale = QLocale());

// "Symbol - Name - quantity x price = amount"
QString holdingNodeText(const QString &symbol, const QString &name, const QVariant &quantity,
    const QVariant &price, const QVariant &amount, const QLocale &locale = QLocale());

enum class Arrow { None, Up, Down };
// Up for a Difference of 0 or more, Down below 0, None without a value.
Arrow arrowFor(const QVariant &difference);

// The key by which FindAccountinTree matches a node: the text before the first
// "- " less the character before it, or the whole text without "- ".
QString nodeKey(const QString &nodeText);

// The account number a selected node stands for: the text before the first
// " - ", trimmed; "" when there is none.
QString accountNumberOf(const QString &nodeText);

// The three panel fields read back from an account node ("Edit Account
// Information"). Parts that the text does not hold are not set.
struct PanelFields
{
    bool hasNumber = false;
    QString number;
    bool hasNameAndDesc = false;
    QString name;
    QString desc;
};
PanelFields panelFieldsOf(const QString &nodeText);

} // namespace AccountTree
