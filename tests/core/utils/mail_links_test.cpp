/*
 * Tables of links and expected answers for the functions that read a URL: as a Gmail message, as a
 * link some app can open, or as a YouTube video. Each row is parsed by url() and handed to the
 * function under test, with the link as the trace, so that a failure names its row. Paths for the
 * mail screen and Slack time stamps are checked directly on strings.
 */
#include "core/utils/mail_links.h"

#include <gtest/gtest.h>

namespace {

QUrl url(const char* text) { return QUrl(QString::fromUtf8(text)); }

}  // namespace

TEST(MailLinks, RecognisesGmailMessageLinks) {
  struct Case {
    const char* link;
    bool gmailMail;
    std::optional<MailLinkTarget> target;
  };
  // authuser gives the mailbox only when it holds an address: the %20 around one are trimmed, and
  // the account index 1 yields nullopt. Ids of 10 and 16 hexadecimal digits pass, while 6 and 25
  // do not. The scheme must be https and the host must match as a whole, so a longer host that
  // merely begins with mail.google.com is refused.
  const Case cases[] = {
      {"https://mail.google.com/mail/u/0/#inbox/18c2f0a1b2c3d4e5", true,
       MailLinkTarget{"18c2f0a1b2c3d4e5", std::nullopt}},
      {"https://mail.google.com/mail/#all/ABCDEF0123", true, MailLinkTarget{"ABCDEF0123", {}}},
      {"https://mail.google.com/mail/?authuser=me@example.com#inbox/18c2f0a1b2c3d4e5", true,
       MailLinkTarget{"18c2f0a1b2c3d4e5", "me@example.com"}},
      {"https://mail.google.com/mail/?authuser=%20me@example.com%20#inbox/18c2f0a1b2c3d4e5", true,
       MailLinkTarget{"18c2f0a1b2c3d4e5", "me@example.com"}},
      {"https://mail.google.com/mail/?authuser=1#inbox/18c2f0a1b2c3d4e5", true,
       MailLinkTarget{"18c2f0a1b2c3d4e5", std::nullopt}},
      // Not hexadecimal: still a message link, but not one the mail screen can show.
      {"https://mail.google.com/mail/u/0/#inbox/FMfcgzQXJGmPtQx", true, std::nullopt},
      {"https://mail.google.com/mail/u/0/#inbox/abc123", true, std::nullopt},  // too short
      {"https://mail.google.com/mail/u/0/#inbox/0123456789abcdef012345678", true, std::nullopt},
      {"https://mail.google.com/mail/u/0/#sent/18c2f0a1b2c3d4e5", false, std::nullopt},
      {"https://mail.google.com/mail/u/0/#inbox", false, std::nullopt},
      {"http://mail.google.com/mail/u/0/#inbox/18c2f0a1b2c3d4e5", false, std::nullopt},
      {"https://gmail.com/mail/u/0/#inbox/18c2f0a1b2c3d4e5", false, std::nullopt},
      {"https://mail.google.com.evil.example/#inbox/18c2f0a1b2c3d4e5", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The two answers are checked apart because the second is stricter: #inbox/abc123 is Gmail
    // mail without a target, while #sent fails both.
    EXPECT_EQ(isGmailMail(url(c.link)), c.gmailMail);
    EXPECT_EQ(mailLinkTarget(url(c.link)), c.target);
  }
}

TEST(MailLinks, TheSearchMarkerIsReadAndRemoved) {
  struct Case {
    const char* link;
    std::optional<QString> search;
    const char* webLink;
  };
  // A plus in brivo_q reads as a space and the result is trimmed, so +invoice+ gives "invoice" and
  // a marker of blanks alone gives nullopt, though it is still taken out of the link. The other
  // query items keep their order, and the question mark goes too when brivo_q was the only item.
  const Case cases[] = {
      {"https://mail.google.com/mail/u/0/#inbox/18c2f0a1b2c3d4e5", std::nullopt,
       "https://mail.google.com/mail/u/0/#inbox/18c2f0a1b2c3d4e5"},
      {"https://mail.google.com/mail/u/0/?brivo_q=from%3Abank+statement#inbox/FMfcgzQX",
       "from:bank statement", "https://mail.google.com/mail/u/0/#inbox/FMfcgzQX"},
      {"https://mail.google.com/mail/u/0/?authuser=a%40b.c&brivo_q=%20%20+#inbox/FMfcgzQX",
       std::nullopt, "https://mail.google.com/mail/u/0/?authuser=a%40b.c#inbox/FMfcgzQX"},
      {"https://mail.google.com/mail/?brivo_q=+invoice+&authuser=1&x=y#all/abc", "invoice",
       "https://mail.google.com/mail/?authuser=1&x=y#all/abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(gmailSearchOf(url(c.link)), c.search);
    // Compared in encoded form, so that a change to an item that should be left alone, such as
    // a%40b.c, shows up.
    EXPECT_EQ(gmailWebLink(url(c.link)).toString(QUrl::FullyEncoded), c.webLink);
  }
}

TEST(MailLinks, MailScreenPathEncodesTheIdAndTheMailbox) {
  EXPECT_EQ(mailScreenPath("18c2f0a1b2c3d4e5"), "/mail/18c2f0a1b2c3d4e5");
  // A slash in the id must become %2F, or the path would gain a segment. In the query a space is
  // written as a plus, so a real plus has to be %2B to be told from it.
  EXPECT_EQ(mailScreenPath("a/b c", QStringLiteral("me+work@example.com")),
            "/mail/a%2Fb%20c?mailbox=me%2Bwork%40example.com");
  EXPECT_EQ(mailScreenPath("x", QStringLiteral("A B")), "/mail/x?mailbox=A+B");
}

TEST(MailLinks, RecognisesLinksWithAnAppOfTheirOwn) {
  struct Case {
    const char* link;
    // Two kinds of nothing: nullopt here means that no app is known for the link, while an AppOpen
    // whose second part is nullopt names the app but has no link in the app's own scheme.
    std::optional<AppOpen> app;
  };
  const QString slack = "com.Slack";
  const QString youtube = "com.google.android.youtube";
  const Case cases[] = {
      {"https://app.slack.com/client/T0123ABC/C0456DEF",
       AppOpen{slack, "slack://channel?team=T0123ABC&id=C0456DEF"}},
      {"https://app.slack.com/client/T0123ABC/C0456DEF/p1700000000123456/",
       AppOpen{slack, "slack://channel?team=T0123ABC&id=C0456DEF&message=1700000000.123456"}},
      {"https://app.slack.com/client/t0123abc/c0456def/thread/C0456DEF/1700000000.123456",
       AppOpen{slack, "slack://channel?team=t0123abc&id=c0456def&message=1700000000.123456"}},
      // Too short to be a time stamp: the channel alone.
      {"https://app.slack.com/client/T0123ABC/C0456DEF/p123456",
       AppOpen{slack, "slack://channel?team=T0123ABC&id=C0456DEF"}},
      {"https://app.slack.com/client/T0123ABC/browse-channels", AppOpen{slack, std::nullopt}},
      {"https://acme.slack.com/archives/C0456DEF/p1700000000123456", AppOpen{slack, std::nullopt}},
      {"https://slack.com/archives/G0456DEF", AppOpen{slack, std::nullopt}},
      {"https://slack.com/pricing", std::nullopt},
      {"https://www.notion.so/acme/Plan-0123?pvs=4",
       AppOpen{"notion.id", "notion://www.notion.so/acme/Plan-0123?pvs=4"}},
      {"https://acme.notion.site/Roadmap",
       AppOpen{"notion.id", "notion://acme.notion.site/Roadmap"}},
      {"https://music.youtube.com/watch?v=dQw4w9WgXcQ",
       AppOpen{"com.google.android.apps.youtube.music", std::nullopt}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ",
       AppOpen{youtube, "vnd.youtube://watch?v=dQw4w9WgXcQ"}},
      {"https://youtu.be/dQw4w9WgXcQ?t=42", AppOpen{youtube, "vnd.youtube://watch?v=dQw4w9WgXcQ"}},
      {"https://m.youtube.com/shorts/aB3_-9zzzzz",
       AppOpen{youtube, "vnd.youtube://watch?v=aB3_-9zzzzz"}},
      {"https://youtube.com/watch?v=short", std::nullopt},
      {"https://wa.me", AppOpen{"com.whatsapp", "whatsapp://"}},
      {"https://wa.me/919876543210", AppOpen{"com.whatsapp", std::nullopt}},
      {"https://x.com/brivo/status/1", AppOpen{"com.twitter.android", std::nullopt}},
      {"https://twitter.com/brivo", AppOpen{"com.twitter.android", std::nullopt}},
      {"http://x.com/brivo", std::nullopt},
      {"https://example.com/", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(appOpenFor(url(c.link)), c.app);
  }
}

TEST(MailLinks, YoutubeVideoIds) {
  struct Case {
    const char* link;
    std::optional<QString> id;
  };
  // An id has eleven characters and is taken from v= or from the segment after embed, live or
  // shorts, or on youtu.be from the path. A channel path gives nothing, even though its last
  // eleven characters would pass as an id.
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL1", "dQw4w9WgXcQ"},
      {"https://youtube.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
      {"https://www.youtube.com/live/dQw4w9WgXcQ?si=x", "dQw4w9WgXcQ"},
      // An invalid v= falls through to the path.
      {"https://www.youtube.com/shorts/dQw4w9WgXcQ?v=bad", "dQw4w9WgXcQ"},
      {"https://www.youtube.com/channel/UCdQw4w9WgXcQ", std::nullopt},
      {"https://youtu.be/dQw4w9WgXc", std::nullopt},  // ten characters
      {"http://youtu.be/dQw4w9WgXcQ", std::nullopt},
      {"https://vimeo.com/dQw4w9WgXcQ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(youtubeVideoId(url(c.link)), c.id);
  }
}

TEST(MailLinks, SlackTimestamps) {
  // The last six digits become the fraction, so p1234567 splits into 1 and 234567. At least seven
  // digits are needed: p123456 would leave nothing before the dot.
  EXPECT_EQ(slackTimestamp("p1700000000123456"), "1700000000.123456");
  EXPECT_EQ(slackTimestamp("p1234567"), "1.234567");
  EXPECT_EQ(slackTimestamp("p123456"), std::nullopt);
  EXPECT_EQ(slackTimestamp("p12345x7"), std::nullopt);
  EXPECT_EQ(slackTimestamp("q1234567"), std::nullopt);
}
