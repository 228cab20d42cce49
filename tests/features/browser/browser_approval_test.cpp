/*
 * Checks how browserApproval rewrites the title of an approval card as a plain question with an
 * explanatory sentence, a site and a task name, or returns nullopt when the title is not about the
 * browser. A table of titles runs through one parameterised test that never passes a card action;
 * a separate test covers the action and its effect on the detail and the site. The last test
 * measures processor time on long awkward titles, so a change to the matching patterns has to keep
 * both the wording and the cost.
 */
#include "features/browser/domain/browser_approval.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "cpu_time.h"

namespace {

using std::nullopt;

struct Case {
  // Also becomes the suffix of the generated test name, so GoogleTest needs it to be unique and
  // made of letters and digits, without spaces.
  const char* name;
  const char* title;
  // The page the browser is on. It supplies the site when the title names no host, as in
  // ClickOnThePage.
  std::optional<QString> page;
  std::optional<QString> detail;
  // A task id makes a title count as a browser matter whatever its words: "Book the 7pm table"
  // with "t1" gets a question, while "Send the email to Ada" without one gets nullopt.
  std::optional<QString> taskId;
  // Left empty for a title that must not be treated as a browser approval.
  std::optional<BrowserApproval> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then show the case name instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BrowserApprovalRules : public ::testing::TestWithParam<Case> {};

TEST_P(BrowserApprovalRules, AskThePlainQuestion) {
  const Case& c = GetParam();
  // The title is a UTF-8 literal and some titles hold curly quotes, hence fromUtf8. The first
  // argument, the card action, is empty for the whole table.
  EXPECT_EQ(browserApproval(nullopt, c.page, c.detail, c.taskId, QString::fromUtf8(c.title)),
            c.expected);
}

const QString kSwiggy = QStringLiteral("https://www.swiggy.com/checkout");

INSTANTIATE_TEST_SUITE_P(
    BrowserApproval, BrowserApprovalRules,
    ::testing::Values(
        Case{"ApprovePressWithALeadingVerb", R"(Approve: press "Book now" on www.makemytrip.com)",
             nullopt, nullopt, nullopt,
             BrowserApproval{"Book now on MakeMyTrip?",
                             "Brivo is ready to press “Book now” on "
                             "MakeMyTrip. Nothing is sent "
                             "until you say yes.",
                             "makemytrip.com", nullopt}},
        Case{"ApproveNamesTheTask", R"(Approve: press “Pay” on swiggy.com)", nullopt,
             "The browser task “Dinner for two” is ready to pay.", nullopt,
             BrowserApproval{"Pay on Swiggy?",
                             "Brivo is ready to press “Pay” on Swiggy. Nothing "
                             "is sent until you "
                             "say yes.",
                             "swiggy.com", "Dinner for two"}},
        Case{"CapitalsAreSentenceCased", R"(Approve: press "PLACE ORDER" on swiggy.com)", nullopt,
             nullopt, nullopt,
             BrowserApproval{"Place order on Swiggy?",
                             "Brivo is ready to press “Place order” on Swiggy. "
                             "Nothing is sent "
                             "until you say yes.",
                             "swiggy.com", nullopt}},
        Case{"SubmitOnAPlaceThatIsNoHost", R"(Submit "Delivery details" on the checkout page.)",
             kSwiggy, nullopt, nullopt,
             BrowserApproval{"Submit “Delivery details” on the checkout page?",
                             "Brivo is ready to press “Delivery details” on "
                             "the checkout page. "
                             "Nothing is sent until you say yes.",
                             "swiggy.com", nullopt}},
        Case{"PressToSignInOnAHost", R"(Press "Sign in" to sign in on amazon.in)", nullopt, nullopt,
             nullopt,
             BrowserApproval{"Sign in on Amazon?", "Brivo will press “Sign in” to sign in.",
                             "amazon.in", nullopt}},
        Case{"TaskCardsAskTheirTitle", "Book the 7pm table", kSwiggy, "  ", "t1",
             BrowserApproval{"Book the 7pm table?", "Nothing happens until you say yes.",
                             "swiggy.com", nullopt}},
        Case{"NotAboutTheBrowser", "Send the email to Ada", kSwiggy, nullopt, nullopt, nullopt},
        Case{"ClickOnThePage", R"(Click "Veg only" in its browser)", kSwiggy, nullopt, nullopt,
             BrowserApproval{"Press “Veg only” on Swiggy?",
                             "Brivo is ready to press “Veg only” on Swiggy. Nothing is sent "
                             "until you say yes.",
                             "swiggy.com", nullopt}},
        Case{"ClickToSignInWithoutAPage", R"(Click "Log in" to sign in in its browser)", nullopt,
             nullopt, nullopt,
             BrowserApproval{"Sign in on the site?", "Brivo will press “Log in” to sign in.",
                             nullopt, nullopt}},
        Case{"EnterSubmitsALabel", R"(Press Enter to submit ("Find") in its browser)", kSwiggy,
             nullopt, nullopt,
             BrowserApproval{"Submit “Find” on Swiggy?",
                             "Brivo is ready to press “Find” on Swiggy. "
                             "Nothing is sent until "
                             "you say yes.",
                             "swiggy.com", nullopt}},
        Case{"EnterSubmitsTheForm", "press Enter to submit the form in its browser", kSwiggy,
             nullopt, nullopt,
             BrowserApproval{"Submit the form on Swiggy?", "Nothing is sent until you say yes.",
                             "swiggy.com", nullopt}},
        Case{"OpenASite", "Open https://www.irctc.co.in in its browser", nullopt, nullopt, nullopt,
             BrowserApproval{"Open IRCTC?", "Brivo will open it in its browser.", "irctc.co.in",
                             nullopt}},
        Case{"OpenSomethingElse", "Open the bank site in its browser", nullopt, nullopt, nullopt,
             BrowserApproval{"Open the bank site?", "Brivo will open it in its browser.", nullopt,
                             nullopt}},
        Case{"SavedPassword", "Sign in to www.netflix.com with the user's saved password", nullopt,
             nullopt, nullopt,
             BrowserApproval{"Sign in to Netflix with your saved password?",
                             "Brivo types it in for you; it never sees the password.",
                             "netflix.com", nullopt}},
        Case{"WebTaskGoal", "Do a web task in its browser: find flights to Goa ", nullopt, nullopt,
             nullopt,
             BrowserApproval{"Go ahead and browse for this?",
                             "Brivo will use its browser and ask you before it "
                             "books or pays.",
                             nullopt, "find flights to Goa"}},
        Case{"PressAKeyWithoutAPage", "Press Enter in its browser", nullopt, nullopt, nullopt,
             BrowserApproval{"Press Enter on the page?", "Brivo is waiting for your go-ahead.",
                             nullopt, nullopt}},
        Case{"AnyOtherBrowserStep", "Scroll to the reviews in its browser  ", kSwiggy, nullopt,
             nullopt,
             BrowserApproval{"Scroll to the reviews on Swiggy?",
                             "Nothing happens until you say yes.", "swiggy.com", nullopt}},
        // The label is the shortest that a closing quote and " on " follow; the place drops one
        // final "." or "?".
        Case{"PressALabelWithQuotesInside", R"(Press "Say "hi" now" on www.x.com?)", nullopt,
             nullopt, nullopt,
             BrowserApproval{"Press “Say \"hi\" now” on X?",
                             "Brivo is ready to press “Say \"hi\" now” on X. Nothing is sent until "
                             "you say yes.",
                             "x.com", nullopt}},
        Case{"TheTaskNameOnALaterLine", R"(Approve: press "Pay" on swiggy.com)", nullopt,
             "The browser task “unfinished\nThe browser task “Dinner” is ready.", nullopt,
             BrowserApproval{"Pay on Swiggy?",
                             "Brivo is ready to press “Pay” on Swiggy. Nothing is sent until you "
                             "say yes.",
                             "swiggy.com", "Dinner"}},
        Case{"EnterSubmitsTheFocusedField",
             "Ask first: press Enter to submit the focused field  in its browser", kSwiggy, nullopt,
             nullopt,
             BrowserApproval{"Submit the form on Swiggy?", "Nothing is sent until you say yes.",
                             "swiggy.com", nullopt}},
        Case{"EnterSubmitsTheFirstLabelOnTheLine",
             "press Enter to submit (\u201Cx\npress Enter to submit ( \"Go\" ) in its browser",
             nullopt, nullopt, nullopt,
             BrowserApproval{"Submit “Go”?",
                             "Brivo is ready to press “Go”. Nothing is sent until you say yes.",
                             nullopt, nullopt}},
        Case{"OpenANameAcrossLinesIsNoSite", "Open the\nbank in its browser", nullopt, nullopt,
             nullopt,
             BrowserApproval{"Open the\nbank?", "Nothing happens until you say yes.", nullopt,
                             nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// With a card action the detail given by the card replaces the stock sentence, but its "Your
// rule:" line is removed together with the line breaks around it, leaving "Pay ₹499 at Swiggy".
TEST(BrowserApproval, ACardActionKeepsTheDetailButTheRules) {
  CardAction action;
  action.label = "Pay";
  action.url = "https://www.swiggy.com/pay";
  const auto approval = browserApproval(
      action, nullopt, QStringLiteral("Pay ₹499 at Swiggy\n Your rule: ask first\n"), nullopt,
      QStringLiteral("Pay ₹499 at Swiggy"));
  EXPECT_EQ(approval,
            (BrowserApproval{"Pay ₹499 at Swiggy?", "Pay ₹499 at Swiggy", "swiggy.com", nullopt}));
  // An explicit host takes precedence over the link, so the site changes from "swiggy.com" to
  // "pay.swiggy.com"; the subdomain is kept.
  action.host = "pay.swiggy.com";
  // The final full stop of "Pay now." belongs to the title, not the detail; with no detail passed,
  // the stock sentence fills in.
  EXPECT_EQ(browserApproval(action, nullopt, nullopt, nullopt, "Pay now.")->detail,
            "Nothing happens until you say yes.");
  EXPECT_EQ(browserApproval(action, nullopt, nullopt, nullopt, "Pay now.")->site, "pay.swiggy.com");
}

// Hostile titles of about 100 KB take time in proportion to their length, not to its square:
// many openings or quotes whose lazy label runs into a line end, long runs of blanks.
TEST(BrowserApproval, StaysLinearOnHostileTitles) {
  // Each shape builds a title whose length grows in step with n and which nearly fits one of the
  // known forms but fails late, where a pattern that backtracks would try the most combinations.
  const std::function<QString(int)> shapes[] = {
      [](int n) {
        // Every repeat offers a closing quote followed by " on ", so each is a possible end of the
        // label, and the line break near the end spoils the place that follows.
        return QStringLiteral("Approve: press \u201C") +
               QStringLiteral("a\u201D on b ").repeated(n / 7) + QStringLiteral("\nx");
      },
      [](int n) {
        return QStringLiteral("Press \"") + QStringLiteral("a\" on b ").repeated(n / 7) +
               QStringLiteral("\nx");
      },
      [](int n) {
        // The blanks could be the tail of a valid title until the final "x" shows that they are
        // not.
        return QStringLiteral("Press \"a\" to sign in") + QString(n, u' ') + QStringLiteral("x");
      },
      [](int n) {
        // Each of the n/3 quotes could close the label, but the "!" breaks the ending that all of
        // them need.
        return QStringLiteral("Click \"") + QStringLiteral("a\" ").repeated(n / 3) +
               QStringLiteral("in its browser!");
      },
      [](int n) {
        // Here the openings repeat, 400 of them for n = 10,000, and the only closing quote is on
        // the next line. Scanning from each opening to the line end would cost the square of the
        // length.
        return QStringLiteral("press Enter to submit (\u201Ca ").repeated(n / 25) +
               QStringLiteral("\n\u201D ) in its browser");
      },
      [](int n) {
        // The long gap sits inside the name, so each blank in it could be the start of the ending.
        return QStringLiteral("Open x") + QString(n, u' ') + QStringLiteral("y in its browser");
      },
      [](int n) {
        // The same gap without a leading verb, which leaves only the general form for any other
        // browser step.
        return QStringLiteral("x") + QString(n, u' ') + QStringLiteral("y in its browser");
      },
      [](int n) {
        // This is the sentence that carries a task name in the detail, so the shape bears on the
        // detail as well as the title.
        return QStringLiteral("The browser task \u201Ca ").repeated(n / 20) +
               QStringLiteral("\n\u201D is ready in its browser");
      },
      [](int n) {
        // A long host is followed by an ending that breaks off after "the user" and then by as
        // many blanks, so this title is about 2n long.
        return QStringLiteral("Sign in to ") + QString(n, u'a') + QStringLiteral(" with the user") +
               QString(n, u' ');
      },
  };
  // The fastest of three runs in this thread's processor time, so that a busy machine does not
  // pass for a slow algorithm.
  const auto cost = [](const QString& title) {
    return qint64(leastCpuTimeOf(3, [&] {
                    // The same text goes in as detail and as title, so one measurement covers the
                    // matching of both. The result is dropped because only the time matters here.
                    browserApproval(nullopt, QStringLiteral("https://x.io"), title, nullopt, title);
                  }).count());
  };
  for (const auto& shape : shapes) {
    // The lower bound keeps a very quick short run from setting a limit so small that timer noise
    // could exceed it; the limit below is therefore at least 40,000,000.
    const qint64 small = std::max<qint64>(cost(shape(10'000)), 1'000'000);
    const qint64 large = cost(shape(100'000));
    // The title grows tenfold, so linear work costs about 10 times as much and quadratic work
    // about 100 times. A factor of 40 lies between the two and leaves room for noise. The message
    // prints the shape built with n = 40, since the full title would flood the log.
    EXPECT_LT(large, small * 40) << shape(40).toStdString();
  }
}

}  // namespace
