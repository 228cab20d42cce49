// The mail record and its text rules: lenient reading, names and addresses, sizes, the names
// attachments are kept under, and the stable name of a body page.
#include "features/mail/domain/mail_view.h"

#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "features/mail/domain/mail_page.h"

namespace {

// The JSON mixes types on purpose: the number 7 becomes the text "7", the text "3" becomes the
// count 3, "yes" is not taken for true, and the absent "to" reads as empty text. The plain string
// among the files is dropped, so f2 moves up to index 1.
TEST(MailView, ReadsLenientlyAndKeepsTheFilesInOrder) {
  const MailView mail = MailView::fromJson(Json::parse(R"({
      "id": "m1", "threadId": "t1", "mailbox": "me@example.com", "from": "A <a@x.com>",
      "subject": 7, "at": "2026-12-15T09:41:00Z", "remoteImages": "3", "tooLarge": "yes",
      "webLink": "https://mail.google.com/x",
      "files": [{"id": "f1", "name": "a.pdf", "mime": null, "size": 10.9},
                "not a file",
                {"id": "f2", "name": "b.txt", "mime": "text/plain", "size": "12"}]})"));
  EXPECT_EQ(mail.id, "m1");
  EXPECT_EQ(mail.subject, "7");
  EXPECT_EQ(mail.to, "");
  EXPECT_EQ(mail.remoteImages, 3);
  EXPECT_FALSE(mail.tooLarge);
  ASSERT_TRUE(mail.at.has_value());
  ASSERT_EQ(mail.files.size(), 2);
  // The fraction is cut off and not rounded: 10.9 gives 10, not 11.
  EXPECT_EQ(mail.files[0].size, 10);
  EXPECT_EQ(mail.files[0].mime, std::nullopt);
  EXPECT_EQ(mail.files[1].size, std::nullopt);  // a numeric text is no size
  EXPECT_EQ(mail.files[1].mime, "text/plain");
}

// The mail itself must be an object, so a text in its place or a missing key throws. The last case
// shows that an empty card object does not make the whole reply fail.
TEST(MailView, AnOpenedReplyWithoutAMailObjectIsAFormatError) {
  EXPECT_THROW(MailOpened::fromJson(Json::parse(R"({"mail": "m1"})")), FormatError);
  EXPECT_THROW(MailOpened::fromJson(Json::parse(R"({"cards": []})")), FormatError);
  EXPECT_EQ(MailOpened::fromJson(Json::parse(R"({"mail": {"id": "m1"}, "cards": [{}]})")).mail.id,
            "m1");
}

struct SenderCase {
  const char* from;
  const char* name;
  const char* address;
};

class MailSender : public ::testing::TestWithParam<SenderCase> {};

TEST_P(MailSender, NameAndAddressFollowTheDisplayForm) {
  MailView mail;
  mail.from = QString::fromUtf8(GetParam().from);
  EXPECT_EQ(mail.senderName(), QString::fromUtf8(GetParam().name));
  EXPECT_EQ(mail.senderAddress(), QString::fromUtf8(GetParam().address));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MailSender,
    ::testing::Values(SenderCase{"\"Priya Nair\" <priya@example.com>", "Priya Nair",
                                 "priya@example.com"},
                      // Nothing would be left of the name: the input stays, trimmed.
                      SenderCase{"<priya@example.com>", "<priya@example.com>", "priya@example.com"},
                      SenderCase{"  bills@example.com ", "bills@example.com", "bills@example.com"},
                      SenderCase{"Priya Nair", "Priya Nair", ""},
                      SenderCase{"Priya <p@x.com> ", "Priya", "p@x.com"}, SenderCase{"", "", ""}));

TEST(MailView, EarlierMessagesNeedAnotherThreadId) {
  MailView mail;
  mail.id = QStringLiteral("m1");
  // An empty threadId also differs from "m1", so comparing the two ids is not enough: emptiness
  // has to count as no thread.
  EXPECT_FALSE(mail.hasEarlier());
  mail.threadId = QStringLiteral("m1");
  EXPECT_FALSE(mail.hasEarlier());
  mail.threadId = QStringLiteral("t1");
  EXPECT_TRUE(mail.hasEarlier());
  EXPECT_EQ(mailTitle(QStringLiteral("  \t ")), "(no subject)");
  EXPECT_EQ(mailTitle(QStringLiteral(" Re: Friday ")), "Re: Friday");
}

struct SizeCase {
  std::optional<qint64> bytes;
  const char* text;
};

class MailFileSize : public ::testing::TestWithParam<SizeCase> {};

// Kilobytes round up to whole numbers, so 1025 bytes is 2 KB and one byte under a megabyte still
// reads 1024 KB. From 1048576 on there is one decimal: 3407872 / 1048576 is 3.25. Absent, zero and
// negative sizes give empty text.
TEST_P(MailFileSize, ReadsAsKilobytesOrMegabytes) {
  EXPECT_EQ(fileSize(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MailFileSize,
                         ::testing::Values(SizeCase{std::nullopt, ""}, SizeCase{0, ""},
                                           SizeCase{-5, ""}, SizeCase{1, "1 KB"},
                                           SizeCase{1024, "1 KB"}, SizeCase{1025, "2 KB"},
                                           SizeCase{1048575, "1024 KB"},
                                           SizeCase{1048576, "1.0 MB"},
                                           // 3.25 exactly goes up.
                                           SizeCase{3407872, "3.3 MB"}, SizeCase{3407871, "3.2 MB"},
                                           SizeCase{20971520, "20.0 MB"}));

TEST(MailTempName, KeysTheDigestAndKeepsTheNameWithoutSeparators) {
  // SHA-1 of "f1" begins with these twelve digits.
  const QString name = mailTempName(QStringLiteral("f1"), QStringLiteral("a/b\\c:d.pdf"));
  // The key is the part before the first dash, and the file's own name follows it.
  EXPECT_EQ(name.section(QLatin1Char('-'), 0, 0).size(), 12);
  EXPECT_TRUE(name.endsWith(QStringLiteral("-a_b_c_d.pdf")));
  EXPECT_TRUE(mailTempName(QStringLiteral("f1"), QString()).endsWith(QStringLiteral("-file")));
  // The name has to be repeatable for one id, while two attachments that are both called "x" must
  // not land on the same file.
  EXPECT_EQ(mailTempName(QStringLiteral("f1"), QStringLiteral("x")),
            mailTempName(QStringLiteral("f1"), QStringLiteral("x")));
  EXPECT_NE(mailTempName(QStringLiteral("f1"), QStringLiteral("x")),
            mailTempName(QStringLiteral("f2"), QStringLiteral("x")));
}

TEST(MailTempName, CutsALongNameFromItsFrontToTwoHundredBytes) {
  // 150 two-byte letters then ".pdf": 304 bytes; the last 200 bytes keep 98 letters and the
  // extension.
  const QString name = QString(150, QChar(0x00E9)) + QStringLiteral(".pdf");
  // Taking everything from section 1 on drops only the key, even if the name has dashes of its
  // own.
  const QString kept = mailTempName(QStringLiteral("k"), name).section(QLatin1Char('-'), 1);
  EXPECT_EQ(kept.toUtf8().size(), 200);
  EXPECT_EQ(kept, QString(98, QChar(0x00E9)) + QStringLiteral(".pdf"));
  // A character outside the basic plane leaves whole, never half a pair.
  const QString emoji = QString::fromUtf8("😀").repeated(60) + QStringLiteral(".txt");
  // Each emoji is two QChars and four UTF-8 bytes, so the input is 60 * 4 + 4 = 244 bytes; 49 of
  // them with the extension fill exactly 200.
  const QString cut = mailTempName(QStringLiteral("k"), emoji).section(QLatin1Char('-'), 1);
  EXPECT_LE(cut.toUtf8().size(), 200);
  EXPECT_FALSE(cut.at(0).isLowSurrogate());
  EXPECT_TRUE(cut.endsWith(QStringLiteral(".txt")));
}

TEST(MailPageName, IsTheSameForTheSamePageOnEveryRun) {
  // FNV-1a of the empty text and of "a": fixed values, whatever the process.
  EXPECT_EQ(stableHash32(QString()), 2166136261u);
  EXPECT_EQ(stableHash32(QStringLiteral("a")), 0xE40C292Cu);
  // The page name carries the hash in decimal: 0xE40C292C is 3826002220.
  EXPECT_EQ(mailPageName(QStringLiteral("a")), "brivo-mail-3826002220.html");
}

}  // namespace
