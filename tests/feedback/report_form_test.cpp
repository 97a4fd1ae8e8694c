// The encoded request body, byte for byte.
#include <gtest/gtest.h>

#include "feedback/report_form.h"
#include "map/model/cp1251.h"

namespace urbis::feedback {
namespace {

// Fills report forms and compares the encoded body with literal strings, so pair order, escapes
// and line ends are all fixed. Later tests run the percent coding backwards and match item keys
// with enum values both ways.
TEST(ReportForm, EncodesEveryValueAsCodePageBytesInOrder) {
    TReportForm form;
    form.firmName = "А&Б=В+\"Г\" 1";
    form.items[static_cast<size_t>(TReportItem::Email)] = "a.b@c";
    form.items[static_cast<size_t>(TReportItem::Name)] = "Ёж";
    // An item set to an empty string is still sent, as "errphone=", while items never set leave no
    // pair.
    form.items[static_cast<size_t>(TReportItem::Phone)] = "";
    form.comment = "строка 1\nline 2";
    // Pairs follow the enum, not the order of assignment: the e-mail is set first here but comes
    // after the phone.
    EXPECT_EQ(EncodeReportForm(form),
              "sity=4&firmname=%C0%26%C1%3D%C2%2B%22%C3%22%201&errname=%A8%E6&errphone=&erremail=a.b%40c"
              "&info=%0D%0A%F1%F2%F0%EE%EA%E0%201%0D%0Aline%202%0D%0A");
}

// Letters the code page lacks would become "?": such a form goes whole as
// UTF-8, saying so right after "sity".
TEST(ReportForm, AFormWithLettersTheCodePageLacksGoesAsUtf8) {
    TReportForm form;
    form.firmName = "ТОО «Қазақ»";
    form.items[static_cast<size_t>(TReportItem::Address)] = "Абая 1";
    form.comment = "ә";
    form.reportId = "id1";
    // "Абая 1" would fit the code page, yet it turns into UTF-8 too, because one encoding covers
    // the whole body.
    EXPECT_EQ(EncodeReportForm(form),
              "sity=4&charset=utf-8&firmname=%D0%A2%D0%9E%D0%9E%20%C2%AB%D2%9A%D0%B0%D0%B7%D0%B0%D2%9B%C2%BB"
              "&erradress=%D0%90%D0%B1%D0%B0%D1%8F%201&info=%0D%0A%D3%99%0D%0A&reportid=id1");
    // With the Kazakh letters replaced, the same form returns to single bytes and the charset pair
    // disappears.
    form.firmName = "ТОО «Казак»";
    form.comment = "а";
    EXPECT_EQ(EncodeReportForm(form).rfind("sity=4&firmname=%D2%CE%CE%20%AB%CA%E0%E7%E0%EA%BB", 0), 0u)
        << EncodeReportForm(form);
}

TEST(ReportForm, CommentLinesEndWithCrLfWhateverTheyWereTypedWith) {
    TReportForm form;
    form.firmName = "X";
    // A final line break typed by the user is not doubled: all four inputs give one CR LF after
    // "b".
    for (const char* comment : {"a\nb", "a\r\nb", "a\r\nb\n", "a\nb\r\n"}) {
        form.comment = comment;
        EXPECT_EQ(EncodeReportForm(form), "sity=4&firmname=X&info=%0D%0Aa%0D%0Ab%0D%0A") << comment;
    }
    form.comment.clear();
    EXPECT_EQ(EncodeReportForm(form), "sity=4&firmname=X&info=%0D%0A");
    EXPECT_FALSE(form.HasSomething());
    // Presence counts, not content: an item holding an empty string makes the form non-empty.
    form.items[static_cast<size_t>(TReportItem::Site)] = "";
    EXPECT_TRUE(form.HasSomething());
}

TEST(ReportForm, DecodingGivesBackTheSameBytes) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(PercentDecode(PercentEncode(all)), all);
    const std::string name = "Кафе «Ромашка» & Co = 100% +1";
    auto bytes = PercentDecode(PercentEncode(cp1251::FromUtf8(name)));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(cp1251::ToUtf8(*bytes), name);
    // The decoder reads "+" as a space although the encoder writes %20, so a literal plus must
    // travel as %2B.
    EXPECT_EQ(PercentDecode("a+b"), "a b");
    // A cut-off or non-hex escape fails the whole decode, even after good text as in "x%0".
    for (const char* bad : {"%", "%4", "%G0", "x%0"}) EXPECT_FALSE(PercentDecode(bad)) << bad;
}

TEST(ReportForm, KeysAreTheServersFieldNames) {
    const char* keys[] = {"errname", "erradress", "errrubri", "errphone", "errsite", "erremail"};
    for (int i = 0; i < ReportItemCount; ++i) {
        EXPECT_EQ(ReportItemKey(static_cast<TReportItem>(i)), keys[i]);
        EXPECT_EQ(ReportItemFromKey(keys[i]), static_cast<TReportItem>(i));
    }
    // The firm name has its own field in the form, so its key maps to no item.
    EXPECT_FALSE(ReportItemFromKey("firmname"));
}

}  // namespace
}  // namespace urbis::feedback
