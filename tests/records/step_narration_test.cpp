/*
 * Checks how raw activity lines and browser task steps are turned into short sentences for the
 * user, along with the site host and a flag for steps. Tables pair an input with the exact
 * sentence expected from it. Further tests cover the helpers behind these sentences: naming a
 * site, finding a host, cutting long text at a word and picking out a task's goal. The last two
 * check that repeated questions get the same answer and that the time needed grows in proportion
 * to the length of the text.
 */
#include "records/step_narration.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "cpu_time.h"

namespace {

using std::nullopt;

// One line as received and the narration expected for it. A line is a phrase, often followed by a
// middle dot and a detail. When a title is given, the line holds only the text.
struct ActivityCase {
  const char* line;
  std::optional<QString> title;
  QString text;
  std::optional<QString> host;
  // True for acts such as clicking, typing or signing in, and false for reading, checking,
  // thinking or searching the web.
  bool step;
};

TEST(NarrateActivity, TellsEachKindOfLine) {
  const ActivityCase cases[] = {
      {"Clicking · “Add to cart”", nullopt, "Clicking “Add to cart”", nullopt, true},
      {"Browsing · https://www.goindigo.in/booking", nullopt, "Opening IndiGo", "goindigo.in",
       true},
      {"Browsing · Find a table for two tonight", nullopt, "Find a table for two tonight", nullopt,
       true},
      {"browsing", nullopt, "Browsing", nullopt, true},
      {"", nullopt, "", nullopt, false},
      {"Reading a page · https://m.zomato.com/menu", nullopt, "Reading Zomato", "zomato.com",
       false},
      {"Reading a page · the menu", nullopt, "Reading the menu", nullopt, false},
      {"Reading a page", nullopt, "Reading", nullopt, false},
      {"Looking at the screen", nullopt, "Looking at the page", nullopt, true},
      {"Clicking", nullopt, "Clicking on the page", nullopt, true},
      {"Typing · \"biryani\"", nullopt, "Typing “biryani”", nullopt, true},
      {"Typing", nullopt, "Typing", nullopt, true},
      {"Choosing an option · Large", nullopt, "Choosing “Large”", nullopt, true},
      {"Choosing an option", nullopt, "Choosing an option", nullopt, true},
      {"Scrolling · down", nullopt, "Scrolling the page", nullopt, true},
      {"Signing in · https://www.swiggy.com/login", nullopt, "Signing in to Swiggy", "swiggy.com",
       true},
      {"Signing in · Netflix", nullopt, "Signing in to Netflix", nullopt, true},
      {"Signing in", nullopt, "Signing in", nullopt, true},
      {"Searching the web · cheap flights to Goa", nullopt, "Searching for “cheap flights to Goa”",
       nullopt, false},
      {"Searching the web", nullopt, "Searching the web", nullopt, false},
      {"Checking · https://www.uber.com/ride", nullopt, "Checking Uber", "uber.com", false},
      {"Checking · prices on https://www.amazon.in/x today", nullopt,
       "Checking · prices on Amazon today", nullopt, false},
      {"Thinking [3]", nullopt, "Thinking", nullopt, false},
      // A titled message: its text, without the reference, is the sentence.
      {"Found three flights under ₹5,000 [2]", QStringLiteral("Searching"),
       "Found three flights under ₹5,000", nullopt, false},
      {"Going back", nullopt, "Going back", nullopt, true},
  };
  for (const ActivityCase& c : cases) {
    // The lines hold middle dots and curly quotes, so they are decoded as UTF-8.
    const Narration n = narrateActivity(QString::fromUtf8(c.line), c.title);
    EXPECT_EQ(n, (Narration{c.text, c.host, c.step}))
        << c.line << " gave " << n.debugText().toStdString();
  }
}

TEST(NarrateActivity, LongBrowsingGoalsAreCutAtAWord) {
  const QString goal = QStringLiteral(
      "Book two tickets for the evening show of the new film at the cinema nearest home");
  // Guards the input: if someone shortened the goal, nothing would need cutting and the checks
  // below would lose their point.
  ASSERT_GE(goal.size(), 80);
  const Narration n = narrateActivity(QStringLiteral("Browsing · ") + goal);
  EXPECT_TRUE(n.text.endsWith(u'…')) << n.text.toStdString();
  // Without the ellipsis, what is left must be an unchanged beginning of the goal.
  EXPECT_TRUE(goal.startsWith(n.text.chopped(1)));
  // With a title the same goal stays whole.
  EXPECT_EQ(narrateActivity(goal, QStringLiteral("Browsing")).text, goal);
}

TEST(NarrateActivity, DebugFormNamesTheHost) {
  // The debug form leaves out the step flag, so two narrations that differ only there print alike.
  // The host appears only when there is one.
  EXPECT_EQ((Narration{"Opening Uber", QStringLiteral("uber.com"), true}).debugText(),
            "Narration(Opening Uber @ uber.com)");
  EXPECT_EQ((Narration{"Browsing", nullopt, true}).debugText(), "Narration(Browsing)");
}

// One browser step as it is recorded, with the sentence expected for it. The fields from action to
// url are passed to narrateTaskStep in this order.
struct StepCase {
  const char* name;
  std::optional<QString> action;
  std::optional<QString> detail;
  std::optional<QString> narration;
  // Describes the page element, with its label in quotes. A label may hold "name = value", in
  // which case the value is what gets told.
  std::optional<QString> target;
  std::optional<QString> url;
  std::optional<QString> text;  // none: no narration
};

TEST(NarrateTaskStep, TellsEachAction) {
  const QString swiggy = QStringLiteral("https://www.swiggy.com/search");
  // An action may end in an element number: "click_e12" is read as a click. "click_e" has no
  // number and stays whole, and "click_e_e12" leaves "click_e", so neither is a known action. Rows
  // whose target holds a closing bracket right before a quote need the x delimiter, since that
  // pair would otherwise end the raw string. In the row with empty quotes the label found is
  // "near", which stands between the second and the third quote mark.
  const StepCase cases[] = {
      {"click with element", "click_e12", nullopt, nullopt, R"(button "Add item")", swiggy,
       "Clicking “Add item”"},
      {"click without field", "click", nullopt, nullopt, nullopt, swiggy, "Clicking on Swiggy"},
      {"click without page", "click", nullopt, nullopt, nullopt, nullopt, "Clicking on the page"},
      {"type a value", "type_e4", nullopt, nullopt, R"(input "Email (filled) = ada@example.com")",
       swiggy, "Typing “ada@example.com”"},
      {"type without value", "type", nullopt, nullopt, R"(input "Phone number...")", swiggy,
       "Filling in “Phone number”"},
      {"type nothing", "type", nullopt, nullopt, nullopt, swiggy, "Filling in a field"},
      {"submit a value", "submit", nullopt, nullopt, R"(form "Search = biryani")", swiggy,
       "Searching for “biryani”"},
      {"submit a search with enter", "submit", nullopt, nullopt,
       R"(press Enter in "Search restaurants")", swiggy, "Searching Swiggy"},
      {"submit with enter", "submit", nullopt, nullopt, R"(press Enter in "Coupon code")", swiggy,
       "Pressing Enter in “Coupon code”"},
      {"submit with enter only", "submit", nullopt, nullopt, "press Enter", swiggy,
       "Pressing Enter"},
      {"submit a field", "submit", nullopt, nullopt, R"(form "Address")", swiggy,
       "Submitting “Address”"},
      {"submit the form", "submit", nullopt, nullopt, nullopt, swiggy, "Submitting the form"},
      {"search a value", "search", nullopt, nullopt, R"("q = biryani near me")", swiggy,
       "Searching for “biryani near me”"},
      {"search the site", "search", nullopt, nullopt, nullopt, swiggy, "Searching Swiggy"},
      {"select", "select_e9", nullopt, nullopt, R"x(select "Size (required)")x", swiggy,
       "Choosing “Size”"},
      {"select nothing", "select", nullopt, nullopt, nullopt, swiggy, "Choosing an option"},
      {"mark without a blank stays", "select", nullopt, nullopt, R"x(select "Size(required)")x",
       swiggy, "Choosing “Size(required)”"},
      {"ellipsis after a comma", "type", nullopt, nullopt, R"(input "Name, …")", swiggy,
       "Filling in “Name”"},
      {"empty quotes skipped", "click", nullopt, nullopt, R"(button "" near "Save")", swiggy,
       "Clicking “near”"},
      {"element kind holding _e", "click_e_e12", nullopt, nullopt, nullopt, swiggy,
       "Working on Swiggy"},
      {"no kind before the element", "_e12", nullopt, nullopt, nullopt, swiggy,
       "Working on Swiggy"},
      {"element without number", "click_e", nullopt, nullopt, R"(button "Add")", swiggy,
       "Working on Swiggy"},
      {"scroll down", "scroll_down", nullopt, nullopt, nullopt, swiggy, "Scrolling down"},
      {"scroll up", "scroll_up", nullopt, nullopt, nullopt, swiggy, "Scrolling up"},
      {"back", "back", nullopt, nullopt, nullopt, swiggy, "Going back"},
      {"fill login", "fill_login", nullopt, nullopt, nullopt, swiggy, "Signing in to Swiggy"},
      {"type code", "type_code", nullopt, nullopt, nullopt, swiggy, "Entering the code you gave"},
      {"ask code", "ask_code", nullopt, nullopt, nullopt, swiggy, "Asking you for the code"},
      {"ask password", "ask_password", nullopt, nullopt, nullopt, swiggy,
       "Asking you for your password"},
      {"ask captcha", "ask_captcha", nullopt, nullopt, nullopt, swiggy,
       "Asking you to read the captcha"},
      {"other", "navigate", nullopt, nullopt, nullopt, swiggy, "Working on Swiggy"},
      {"done", "done", nullopt, "All finished", nullopt, swiggy, nullopt},
      {"own narration wins", "click_e3", nullopt, "Opening the cart [4]", R"(link "Cart")", swiggy,
       "Opening the cart"},
      {"own narration links shortened", "navigate", nullopt, "Going to https://www.amazon.in/dp/1",
       nullopt, nullopt, "Going to Amazon"},
      {"approval", nullopt, "Waiting for approval", nullopt, nullopt, nullopt,
       "Asking you before it goes ahead"},
      {"no action", "  ", "clicked", "Something", nullopt, nullopt, nullopt},
  };
  // Narration that comes with the step wins over a sentence built from the action, but not for
  // "done" or for a blank action, which stay silent.
  for (const StepCase& c : cases) {
    const auto n = narrateTaskStep(c.action, c.detail, c.narration, c.target, c.url);
    // The loop moves on here because there is no narration whose text could be read.
    if (!c.text) {
      EXPECT_FALSE(n) << c.name;
      continue;
    }
    ASSERT_TRUE(n) << c.name;
    EXPECT_EQ(n->text, *c.text) << c.name;
    // Every step that is narrated counts as a step, unlike activity lines, where reading or
    // checking does not.
    EXPECT_TRUE(n->step);
  }
  const auto click = narrateTaskStep(QStringLiteral("click_e12"), nullopt, nullopt,
                                     QStringLiteral(R"(button "Add")"), swiggy);
  // The host comes from the address of the page, since the target holds only a button label.
  EXPECT_EQ(click->host, "swiggy.com");
}

TEST(SiteName, ReadsTheNamePart) {
  // The name is the part before the ending, and an ending may have two parts, as in "co.uk". Parts
  // further left are ignored, so "shop.example.co.in" gives "Example". Some sites have a spelling
  // of their own, and the rest only get a capital first letter.
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.goindigo.in/flights", "IndiGo"},
      {"https://www.amazon.co.uk/x", "Amazon"},
      {"shop.example.co.in", "Example"},
      {"uber", "Uber"},
      {"amazon", "Amazon"},
      {"youtube", "Youtube"},  // one part is only capitalised, never looked up
      {"booking.com", "Booking.com"},
      {"news.bbc.co.uk", "Bbc"},
      {"Netflix", "Netflix"},
      {"", ""},
  };
  for (const auto& [text, name] : cases)
    EXPECT_EQ(siteName(QString::fromUtf8(text)), QString::fromUtf8(name)) << text;
}

TEST(HostOf, FindsTheHostOfAnAddress) {
  // The scheme may be missing, but a dot is required and a blank inside rules the text out. Outer
  // blanks, letter case and a leading "www", "www2" or "m" part do not matter.
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"swiggy.com/restaurants/x", QStringLiteral("swiggy.com")},
      {"https://www.uber.com", QStringLiteral("uber.com")},
      {"https://www2.irctc.co.in/x", QStringLiteral("irctc.co.in")},
      {"http://m.zomato.com", QStringLiteral("zomato.com")},
      {"  https://WWW.Flipkart.com/ ", QStringLiteral("flipkart.com")},
      {"not a link.com", nullopt},
      {"", nullopt},
      {"plainword", nullopt},
      {"mailto:x", nullopt},
  };
  for (const auto& [text, host] : cases) EXPECT_EQ(hostOf(QString::fromUtf8(text)), host) << text;
}

TEST(TrimAtWord, CutsAtAWordWhenItMust) {
  const QString fiftySix = QString(56, u'a');
  EXPECT_EQ(trimAtWord(fiftySix + "..."), fiftySix + "...");  // 59: left as it is
  // At 60 characters, text that ends in three dots is taken as already cut short. Its last word
  // may be incomplete, so "abc..." is dropped and an ellipsis follows "and".
  const QString atSixty =
      QStringLiteral("the quick brown fox jumps over the lazy dog again and abc...");
  // The limit lies between the 59 characters above and these 60, so the exact length matters.
  ASSERT_EQ(atSixty.size(), 60);
  EXPECT_EQ(trimAtWord(atSixty),
            QStringLiteral("the quick brown fox jumps over the lazy dog again and…"));

  // Each repeat ends in a comma, a dash and blanks, so a cut is likely to fall next to one of
  // them.
  QString sentence;
  while (sentence.size() < 150) sentence += QStringLiteral("word, - ");
  const QString cut = trimAtWord(sentence);
  EXPECT_TRUE(cut.endsWith(u'…'));
  // The limit of 110 does not include the ellipsis, which is why one is subtracted.
  EXPECT_LE(cut.size() - 1, 110);
  // What remains before the ellipsis must not end in loose punctuation or a blank.
  EXPECT_FALSE(cut.chopped(1).endsWith(u',') || cut.chopped(1).endsWith(u'-') ||
               cut.chopped(1).endsWith(u' '));
  // A line break and the blanks around it become one blank, and the outer blanks go.
  EXPECT_EQ(trimAtWord(QStringLiteral("  a \n b  ")), "a b");
}

TEST(TaskGoalOf, OnlyBrowsingLinesThatNameAGoal) {
  // The goal is the detail of a browsing line, or the whole line when a title says that it belongs
  // to a browser task. An address is not a goal, with or without its scheme.
  EXPECT_EQ(taskGoalOf(QStringLiteral("Browsing · Order biryani"), nullopt), "Order biryani");
  EXPECT_EQ(taskGoalOf(QStringLiteral("Order biryani"), QStringLiteral("Browser task")),
            "Order biryani");
  EXPECT_EQ(taskGoalOf(QStringLiteral("Browsing · https://swiggy.com"), nullopt), nullopt);
  EXPECT_EQ(taskGoalOf(QStringLiteral("Browsing · swiggy.com/x"), nullopt), nullopt);
  EXPECT_EQ(taskGoalOf(QStringLiteral("Typing · hello"), nullopt), nullopt);
  EXPECT_EQ(taskGoalOf(QStringLiteral("Browsing"), nullopt), nullopt);
}

// Told steps and read hosts are kept: asking again, in any order, gives what the first asking
// gave, and inputs that differ only in a missing or an empty part are told apart.
TEST(StepNarration, AskingAgainTellsTheSame) {
  // Passes a missing part and an empty one through unchanged, so that the test can ask with
  // either.
  const auto ask = [](std::optional<QString> action, std::optional<QString> detail) {
    return narrateTaskStep(action, detail, nullopt, nullopt, nullopt);
  };
  // The second round repeats the questions after others have come between, so an answer kept under
  // the wrong key would show.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ask(nullopt, QStringLiteral("needs approval"))->text,
              "Asking you before it goes ahead");
    // Differs from the question before it only in the missing detail, and must not get that
    // question's sentence.
    EXPECT_EQ(ask(nullopt, nullopt), nullopt);
    EXPECT_EQ(ask(QString(), QStringLiteral("needs approval"))->text,
              "Asking you before it goes ahead");
    EXPECT_EQ(ask(QStringLiteral("scroll_up"), nullopt)->text, "Scrolling up");
    EXPECT_EQ(hostOf(QStringLiteral("m.Swiggy.com/x")), "swiggy.com");
    // Differs from the address above in having a blank where a host needs a dot, so it has no
    // host.
    EXPECT_EQ(hostOf(QStringLiteral("m.swiggy com")), nullopt);
  }
}

// Hostile text of about 100 KB takes time in proportion to its length, not to its square.
TEST(StepNarration, StaysLinearOnHostileText) {
  // Each shape builds a text of roughly n characters that repeats something the parsers look for,
  // such as brackets, references, dots, addresses or quotes.
  const std::function<QString(int)> shapes[] = {
      [](int n) { return QStringLiteral("Clicking · ") + QString(n, u'['); },
      [](int n) {
        // The repeated piece is 17 characters long, so dividing by 17 keeps the whole close to n.
        return QStringLiteral("Checking · ") + QStringLiteral("element 1 #2 [3] ").repeated(n / 17);
      },
      [](int n) {
        // The closing mark means that a long run which looks like a host fails only at its very
        // end.
        return QStringLiteral("Browsing · ") + QStringLiteral("a.").repeated(n / 2) + u'!';
      },
      [](int n) {
        return QStringLiteral("Reading a page · ") +
               QStringLiteral("https://x.io/").repeated(n / 13);
      },
      [](int n) {
        return QStringLiteral("Typing · ") + QStringLiteral("\"“”").repeated(n / 3) + u'x';
      },
      [](int n) { return QString(n, u' ') + u'x'; },
  };
  // The fastest of three runs in this thread's processor time, so that a busy machine does not
  // pass for a slow algorithm.
  const auto cost = [](const QString& text) {
    return qint64(leastCpuTimeOf(3, [&] {
                    narrateActivity(text);
                    // The same text is given as detail, narration, target and address, so that it
                    // reaches each of these inputs.
                    narrateTaskStep(QStringLiteral("type_e1"), text, text, text, text);
                    hostOf(text);
                  }).count());
  };
  for (const auto& shape : shapes) {
    // The floor keeps a tiny measurement from making the limit below so tight that noise would
    // fail the test.
    const qint64 small = std::max<qint64>(cost(shape(10'000)), 1'000'000);
    const qint64 large = cost(shape(100'000));
    // The text is ten times as long, so linear work costs about 10 times as much and quadratic
    // work about 100 times. A factor of 40 lies between the two. A failure prints a sample of
    // about 40 characters and not the whole text.
    EXPECT_LT(large, small * 40) << shape(40).toStdString();
  }
}

}  // namespace
