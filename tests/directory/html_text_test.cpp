/*
 * Checks the helpers that carry text from the database into HTML and links and read it back from
 * them. The first two tests pass their text through QTextDocument, so the result is judged by Qt's
 * own HTML parser and not only by a fixed string. The others are tables of an input and its
 * expected result, and a failure prints the input of its row. The tests share no state.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include "directory/html_text.h"

namespace urbis::directory {
namespace {

TEST(HtmlText, EscapedNameShowsAsTypedAndOpensNoMarkup) {
    const QString name = QStringLiteral("ТОО \"Рога & <b>Копыта</b>\" 'A'");
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<b>") + HtmlEscape(name) + QStringLiteral("</b>"));
    EXPECT_EQ(doc.toPlainText(), name);
    // Both characters matter apart from the round trip: a raw angle bracket could open a tag, and
    // a raw quote would end an attribute that holds the name.
    EXPECT_FALSE(HtmlEscape(name).contains(QLatin1Char('<')));
    EXPECT_FALSE(HtmlEscape(name).contains(QLatin1Char('"')));
}

TEST(HtmlText, LinkPartsSurviveColonsQuotesAndTheAnchor) {
    const QString street = QStringLiteral("Улица \"Мира\": 5 & <К>#%");
    const QString target = QStringLiteral("#A_") + LinkPart(QStringLiteral("АСТАНА")) + QLatin1Char(':') +
                           LinkPart(street) + QLatin1Char(':') + LinkPart(QStringLiteral("12/1"));
    // The target sits inside a double-quoted attribute and reaches the handler whole.
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<a href=\"") + target + QStringLiteral("\">x</a>"));
    // The document is a single link, so the first fragment of its first block carries the address
    // as the parser understood it.
    const QString href = doc.begin().begin().fragment().charFormat().anchorHref();
    EXPECT_EQ(href, target);
    // Colons separate the parts, and the street has one of its own. Left unencoded it would give
    // four parts instead of three.
    const auto parts = LinkParts(href, u"#A_");
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts, (QStringList{QStringLiteral("АСТАНА"), street, QStringLiteral("12/1")}));
    EXPECT_FALSE(LinkParts(href, u"#N_"));
    // Names stay readable where the link target is shown.
    EXPECT_EQ(LinkPart(QStringLiteral("улица Мира")), QStringLiteral("улица%20Мира"));

    const QString firm = QStringLiteral("Кафе \"Ай & Би\"");
    EXPECT_EQ(LinkText(QStringLiteral("#E_") + LinkPart(firm), u"#E_"), firm);
}

// The number must fill the rest of the target. 2147483647 is the largest 32-bit value and is read;
// one more is refused and does not wrap round. A minus sign is accepted, a plus sign is not.
TEST(HtmlText, IdLinksAreReadStrictly) {
    const struct {
        const char* target;
        std::optional<int32_t> id;
    } cases[] = {
        {"#K_12", 12},          {"#K_-1", -1},          {"#K_2147483647", 2147483647},
        {"#K_", std::nullopt},  {"#K_12a", std::nullopt}, {"#K_ 12", std::nullopt},
        {"#K_1.5", std::nullopt}, {"#K_2147483648", std::nullopt}, {"#K_99999999999", std::nullopt},
        {"#K_0x10", std::nullopt}, {"#More_12", std::nullopt}, {"#K_+3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkId(QString::fromLatin1(c.target), u"#K_"), c.id) << c.target;
}

TEST(HtmlText, OnlyWebAndMailGoToTheDesktop) {
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://example.kz", true},  {"https://example.kz/a?b=1", true}, {"mailto:info@example.kz", true},
        {"HTTP://EXAMPLE.KZ", true},  {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
        {"smb://host/share", false},  {"www.example.kz", false},          {"mailto:", false},
        {"http://", false},           {"/usr/bin/xterm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemMayOpen(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
}

// An address from the database is one address: what would start a query,
// add a recipient or end the link is percent-encoded, as UTF-8.
TEST(HtmlText, MailtoTargetsArePercentEncoded) {
    const struct {
        const char* address;
        const char* target;
    } cases[] = {
        {"info@roga.kz", "mailto:info@roga.kz"},
        {" info@roga.kz ", "mailto:info@roga.kz"},
        {"a@b.kz?cc=evil@x.kz&body=hi", "mailto:a@b.kz%3Fcc=evil@x.kz%26body=hi"},
        {"a@b.kz, c@d.kz", "mailto:a@b.kz%2C%20c@d.kz"},
        {"a\"b@c.kz#x", "mailto:a%22b@c.kz%23x"},
        {"почта@b.kz", "mailto:%D0%BF%D0%BE%D1%87%D1%82%D0%B0@b.kz"},
    };
    for (const auto& c : cases) {
        const QString target = MailtoTarget(QString::fromUtf8(c.address));
        EXPECT_EQ(target, QString::fromLatin1(c.target)) << c.address;
        // Parsing the target again shows that a question mark or hash sign from the address did
        // not start a query or a fragment.
        const QUrl url(target);
        EXPECT_FALSE(url.hasQuery()) << c.address;
        EXPECT_FALSE(url.hasFragment()) << c.address;
    }
}

}  // namespace
}  // namespace urbis::directory
