/*
 * Follows names through rich text: escaped for display, packed into link targets and read back,
 * with a real QTextDocument as the reader in between. The last two tests are tables, one of
 * targets that do or do not yield an integer id, the other of URLs that may or may not go to the
 * system. A failing table entry prints its input.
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
    EXPECT_FALSE(HtmlEscape(name).contains(QLatin1Char('<')));
    EXPECT_FALSE(HtmlEscape(name).contains(QLatin1Char('"')));
}

TEST(HtmlText, LinkPartsSurviveColonsQuotesAndTheAnchor) {
    const QString street = QStringLiteral("Улица \"Мира\": 5 & <К>#%");
    // The two colons added here unencoded are the separators, so the one inside the street has to
    // leave LinkPart encoded; otherwise more than three parts would come back.
    const QString target = QStringLiteral("#A_") + LinkPart(QStringLiteral("АСТАНА")) + QLatin1Char(':') +
                           LinkPart(street) + QLatin1Char(':') + LinkPart(QStringLiteral("12/1"));
    // The target sits inside a double-quoted attribute and reaches the handler whole.
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<a href=\"") + target + QStringLiteral("\">x</a>"));
    // The first fragment of the first block is the link itself, because the document holds nothing
    // else.
    const QString href = doc.begin().begin().fragment().charFormat().anchorHref();
    EXPECT_EQ(href, target);
    const auto parts = LinkParts(href, u"#A_");
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts, (QStringList{QStringLiteral("АСТАНА"), street, QStringLiteral("12/1")}));
    // A target with another prefix gives no value at all, which keeps one kind of link from being
    // read as another.
    EXPECT_FALSE(LinkParts(href, u"#N_"));
    // Names stay readable where the link target is shown.
    EXPECT_EQ(LinkPart(QStringLiteral("улица Мира")), QStringLiteral("улица%20Мира"));

    const QString firm = QStringLiteral("Кафе \"Ай & Би\"");
    EXPECT_EQ(LinkText(QStringLiteral("#E_") + LinkPart(firm), u"#E_"), firm);
}

TEST(HtmlText, IdLinksAreReadStrictly) {
    // 2147483647 is the largest int32_t, so 2147483648 has to be refused rather than wrapped. A
    // minus sign is accepted, but a plus sign, a space, a fraction, hex and trailing letters are
    // not.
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

}  // namespace
}  // namespace urbis::directory
