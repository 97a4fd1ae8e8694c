/*
 * Converts database texts to HTML and link targets, and reads link targets back. LinkPart encodes
 * what LinkParts and LinkText decode, so the two sides must agree on ":" as the separator and on
 * UTF-8. The readers return nullopt for a target with another prefix, which lets a caller try one
 * kind of link after another.
 */
#include "directory/html_text.h"

#include <QByteArray>

namespace urbis::directory {

QString HtmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString MailtoTarget(const QString& address) {
    return QStringLiteral("mailto:") +
           QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), QByteArrayLiteral("@!$'()*+;=")));
}

QString LinkPart(const QString& text) {
    // Letters of any script stay readable in the status line; what could end
    // the attribute, split the parts or start an entity does not.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Control characters are encoded as well, always with two digits: ":" becomes "%3A" and a
        // tab "%09". Encoding "%" itself keeps a literal "%3A" in a text from being decoded into a
        // colon.
        if (c.unicode() < 0x20 || QStringView(u":\"'<>&#% ").contains(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

static QString Decoded(QStringView part) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

std::optional<QStringList> LinkParts(QStringView target, QStringView prefix) {
    if (!target.startsWith(prefix)) return std::nullopt;
    QStringList parts;
    // Split first, decode second: an encoded "%3A" inside a street name must not count as a
    // separator.
    for (QStringView part : target.mid(prefix.size()).split(QLatin1Char(':'))) parts << Decoded(part);
    return parts;
}

std::optional<QString> LinkText(QStringView target, QStringView prefix) {
    if (!target.startsWith(prefix)) return std::nullopt;
    return Decoded(target.mid(prefix.size()));
}

std::optional<int32_t> LinkId(QStringView target, QStringView prefix) {
    if (!target.startsWith(prefix)) return std::nullopt;
    QStringView digits = target.mid(prefix.size());
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative) digits = digits.mid(1);
    // Ten digits are enough for 2147483647 and cannot overflow the 64-bit sum; the range check
    // below then refuses 2147483648 but accepts it with a minus.
    if (digits.isEmpty() || digits.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

bool SystemMayOpen(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

}  // namespace urbis::directory
