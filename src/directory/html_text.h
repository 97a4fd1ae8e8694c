// Database texts on their way into the lists' HTML and link targets, and
// link targets on their way back: escaped, percent-encoded, read strictly.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace urbis::directory {

// Text shown as text: "<", "&", quotes and "'" cannot open markup.
QString HtmlEscape(const QString& text);

// One part of a link target ("#A_" town ":" street ":" house): every byte
// that could end the attribute or split the parts is percent-encoded.
QString LinkPart(const QString& text);
// The parts after `prefix`, split at ":" and decoded; nullopt when the
// target does not start with the prefix.
std::optional<QStringList> LinkParts(QStringView target, QStringView prefix);
// The text after `prefix`, decoded ("#E_" + a firm name).
std::optional<QString> LinkText(QStringView target, QStringView prefix);

// The number after `prefix` ("#K_12"): decimal digits only, with an optional
// minus, within 32 bits; anything else is not an ID link.
std::optional<int32_t> LinkId(QStringView target, QStringView prefix);

// "mailto:" and the address percent-encoded (RFC 6068) as UTF-8: a "?",
// "&" or "," in a database's address cannot add headers or recipients.
QString MailtoTarget(const QString& address);

// Only web pages and mail addresses are handed to the desktop.
bool SystemMayOpen(const QUrl& url);

}  // namespace urbis::directory
