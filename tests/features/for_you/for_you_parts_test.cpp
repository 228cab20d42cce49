// The parts a For You card is made of, and its tracker: what each parser keeps, drops and
// falls back to.
#include <gtest/gtest.h>

#include "features/for_you/domain/for_you_row.h"
#include "features/for_you/domain/for_you_tracker.h"

namespace {

using Json = nlohmann::ordered_json;

// The arrow reads straight through the optional, so the base value must stay one that parses:
// without its id or label, the first check would read an empty optional instead of failing
// cleanly.
TEST(ForYouAction, ReadsItsFieldsLenientlyAndNeedsAnIdAndALabel) {
  const Json base = {{"id", " a1 "}, {"label", "Book it"}};
  EXPECT_EQ(ForYouAction::tryParse(base)->id, " a1 ");  // tested trimmed, kept as sent
  EXPECT_EQ(ForYouAction::tryParse(Json{{"id", "  "}, {"label", "x"}}), std::nullopt);
  EXPECT_EQ(ForYouAction::tryParse(Json{{"id", "a"}, {"label", ""}}), std::nullopt);
  EXPECT_EQ(ForYouAction::tryParse(Json::array()), std::nullopt);

  // Lays extra over a fresh copy of base, replacing keys it already has and adding the rest, so no
  // read leaks into the next. The result is dereferenced at once, so extra must leave a usable id
  // and label in place.
  const auto read = [&](Json extra) {
    Json value = base;
    value.update(extra);
    return *ForYouAction::tryParse(value);
  };
  // Style names are matched by exact case: "Primary" is not "primary" and falls back to secondary,
  // while "snooze" is found.
  EXPECT_EQ(read({{"style", "Primary"}}).style, ForYouActionStyle::secondary);
  EXPECT_EQ(read({{"style", "snooze"}}).style, ForYouActionStyle::snooze);
  EXPECT_EQ(read({{"snoozeHours", 1.5}}).snoozeHours, 1.5);
  // A number sent as text is not converted. It reads as none, and the action itself survives.
  EXPECT_EQ(read({{"snoozeHours", "2"}}).snoozeHours, std::nullopt);
  // Unlike the id, the value is kept trimmed, so " on " compares equal to "on".
  EXPECT_EQ(read({{"value", " on "}, {"style", "toggle"}}).value, "on");
  EXPECT_TRUE(read({{"value", "on"}, {"style", "toggle"}}).isOn());
  // Being on takes both the value "on" and the toggle style; the same value on a fill action
  // counts as off.
  EXPECT_FALSE(read({{"value", "on"}, {"style", "fill"}}).isOn());
  // Text of blanks becomes none rather than an empty string, so a caller need not test for both.
  EXPECT_EQ(read({{"about", "   "}}).about, std::nullopt);
  EXPECT_EQ(read({{"art", "flight"}}).art, ForYouIcon::named("flight"));
}

// Parsing a layout gives back a layout even for a bare string. A bad field costs that field its
// value and leaves the others as read, which is why good and bad fields are mixed in one object
// here.
TEST(ForYouLayout, ClampsCountsDropsRepeatsAndReadsAliases) {
  EXPECT_EQ(ForYouLayout::parse("compact"), ForYouLayout{});
  const ForYouLayout layout = ForYouLayout::parse(Json{
      {"title", "small"},
      {"body", "huge"},
      {"density", "compact"},
      {"button", "full"},
      {"sections", {"body", "body", "about", "sidebar"}},
      {"rowLines", 5},
      {"maxRows", 2.0},
      {"inlinePoints", "true"},
      {"style", "example_box"},
      {"chip", "  "},
      {"status", " Live "},
  });
  EXPECT_EQ(layout.title, ForYouSize::small);
  // "huge" is no known size, so the body falls back to medium while the title's "small" is kept.
  EXPECT_EQ(layout.body, ForYouSize::medium);
  EXPECT_TRUE(layout.compact);
  EXPECT_TRUE(layout.fullButton);
  // Of the four names sent, the second "body" is a repeat and "sidebar" is unknown. The two left
  // keep the order they were sent in.
  EXPECT_EQ(layout.sections, (QList<ForYouSection>{ForYouSection::body, ForYouSection::about}));
  // Too many lines are cut to the top of the range, 5 to 3, but zero, checked further down, is not
  // raised to the bottom: it reads as none.
  EXPECT_EQ(layout.rowLines, 3);
  // The count has to be a whole number in the JSON itself. 2.0 is stored as a floating value and
  // is refused, while the plain 2 below is accepted.
  EXPECT_EQ(layout.maxRows, std::nullopt);
  EXPECT_FALSE(layout.inlinePoints);
  // "example_box" is an alias and reads as the connect style. A name that is not known, such as
  // "list" below, gives the card style.
  EXPECT_EQ(layout.style, ForYouStyle::connect);
  EXPECT_EQ(layout.chip, std::nullopt);
  EXPECT_EQ(layout.status, "Live");

  EXPECT_EQ(ForYouLayout::parse(Json{{"rowLines", 0}}).rowLines, std::nullopt);
  EXPECT_EQ(ForYouLayout::parse(Json{{"maxRows", 2}}).maxRows, 2);
  EXPECT_EQ(ForYouLayout::parse(Json{{"style", "list"}}).style, ForYouStyle::card);
  // An empty list reads as none, not as a layout with no sections.
  EXPECT_EQ(ForYouLayout::parse(Json{{"sections", Json::array()}}).sections, std::nullopt);
}

// One input and the icon it must give, where none means the value is refused. The name becomes
// part of the test's name, so it may hold letters and digits but no blanks, and must not repeat
// within its list.
struct IconCase {
  const char* name;
  Json value;
  std::optional<ForYouIcon> icon;
};

// Builds the expected icon field by field, without the parser, so that a mistake in parsing cannot
// hide in both sides of the comparison.
ForYouIcon emoji(const char* text) {
  ForYouIcon icon;
  icon.emoji = QString::fromUtf8(text);
  return icon;
}

ForYouIcon picture(const char* url, bool tint) {
  ForYouIcon icon;
  icon.url = QString::fromUtf8(url);
  icon.tint = tint;
  return icon;
}

// Bare text is taken as a name or as a short emoji, and "Hello You" passes as neither. Under the
// "emoji" key the same nine characters are accepted and trimmed. Names are lower case: " wallet "
// is trimmed and kept, "Wallet" is refused.
std::vector<IconCase> iconCases() {
  return {
      {"Name", "flight_outlined", ForYouIcon::named("flight_outlined")},
      {"TwoCharacterEmoji", "\xF0\x9F\x8D\x95\xF0\x9F\x8D\xBA",
       emoji("\xF0\x9F\x8D\x95\xF0\x9F\x8D\xBA")},
      {"NineCharactersThatAreNoName", "Hello You", std::nullopt},
      {"NineCharactersUnderEmoji", {{"emoji", " Hello You "}}, emoji("Hello You")},
      {"Blank", "  ", std::nullopt},
      {"ServedPicture",
       {{"url", "/v1/pill-art/cab.png"}, {"tint", true}},
       picture("/v1/pill-art/cab.png", true)},
      {"NameInAnObject", {{"name", " wallet "}}, ForYouIcon::named("wallet")},
      {"BadNameInAnObject", {{"name", "Wallet"}}, std::nullopt},
      {"Number", 7, std::nullopt},
  };
}

class ForYouIconTest : public ::testing::TestWithParam<IconCase> {};

// Both sides are optionals, so this one comparison covers refused values too: none equals none.
TEST_P(ForYouIconTest, ReadsANameAnEmojiOrAServedPicture) {
  EXPECT_EQ(ForYouIcon::parse(GetParam().value), GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(Icons, ForYouIconTest, ::testing::ValuesIn(iconCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct PictureCase {
  const char* name;
  Json value;
  std::optional<HomePillImage> image;
};

// Each refused address breaks a different rule: a step up, two dots even inside a name, a blank or
// an @ in the file name, another folder, no file at all, a full address, or text where an object
// is needed. Blanks around the address are trimmed first. A tint that is not a boolean only turns
// the tint off; the picture stays.
std::vector<PictureCase> pictureCases() {
  return {
      {"PlainFileTinted",
       {{"url", " /v1/pill-art/a_b-1.png "}, {"tint", true}},
       HomePillImage{"/v1/pill-art/a_b-1.png", true}},
      {"TintAsText",
       {{"url", "/v1/pill-art/a.png"}, {"tint", "true"}},
       HomePillImage{"/v1/pill-art/a.png", false}},
      {"ClimbsOut", {{"url", "/v1/pill-art/../../v1/me"}}, std::nullopt},
      {"DoubleDotInTheName", {{"url", "/v1/pill-art/a..png"}}, std::nullopt},
      {"Blank", {{"url", "/v1/pill-art/a b.png"}}, std::nullopt},
      {"OtherHost", {{"url", "/v1/pill-art/@evil.example/x.png"}}, std::nullopt},
      {"OtherFolder", {{"url", "/v1/media/a.png"}}, std::nullopt},
      {"NoFile", {{"url", "/v1/pill-art/"}}, std::nullopt},
      {"FullAddress", {{"url", "https://evil.example/v1/pill-art/a.png"}}, std::nullopt},
      {"NotAnObject", "/v1/pill-art/a.png", std::nullopt},
  };
}

class HomePillImageTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(HomePillImageTest, KeepsOnlyAFileUnderThePillArtFolder) {
  EXPECT_EQ(HomePillImage::tryParse(GetParam().value), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(Pictures, HomePillImageTest, ::testing::ValuesIn(pictureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForYouColorPair, NeedsBothColoursAsSixHexDigits) {
  // The six digits fill the low 24 bits, in either letter case, and the alpha is set to FF: "
  // #aB12cd " becomes 0xFFAB12CD.
  EXPECT_EQ(ForYouColorPair::tryParse(Json{{"light", " #aB12cd "}, {"dark", "#000000"}}),
            (ForYouColorPair{0xFFAB12CD, 0xFF000000}));
  // The short three-digit form is refused, and one bad colour loses the pair even though the other
  // is fine.
  EXPECT_EQ(ForYouColorPair::tryParse(Json{{"light", "#fff"}, {"dark", "#000000"}}), std::nullopt);
  EXPECT_EQ(ForYouColorPair::tryParse(Json{{"light", "#ffffff"}}), std::nullopt);
}

TEST(ForYouRow, ShowsItsDetailDraftAndButtonAsTheRulesSay) {
  // With no icon sent the row takes "other", and its glyph follows. With no detail to join, the
  // draft note stands alone, without a separator.
  const ForYouRow bare = *ForYouRow::tryParse(Json{{"title", "Priya"}, {"draft", true}});
  EXPECT_EQ(bare.icon, "other");
  EXPECT_EQ(bare.glyph(), ForYouIcon::named("other"));
  EXPECT_EQ(bare.shownDetail(), "Draft ready");

  const ForYouRow detailed =
      *ForYouRow::tryParse(Json{{"title", "Priya"}, {"detail", "Re: Friday"}, {"draft", true}});
  EXPECT_EQ(detailed.shownDetail(), "Re: Friday · Draft ready");

  // A button changes the detail line: the badge goes in front and the draft note is left out,
  // although draft is still true. The "art" value is preferred to the row's icon for the glyph.
  const ForYouRow withButton = *ForYouRow::tryParse(
      Json{{"title", "Priya"},
           {"detail", "Re: Friday"},
           {"badge", "2"},
           {"draft", true},
           {"art", "mail"},
           {"button", {{"id", "b"}, {"label", "Open"}, {"kind", "sheet"}, {"tone", "late"}}}});
  EXPECT_EQ(withButton.shownDetail(), "2 · Re: Friday");
  // An unknown kind falls back to "link", while an unknown tone becomes none.
  EXPECT_EQ(withButton.button->kind, "link");
  EXPECT_EQ(withButton.button->tone, std::nullopt);
  EXPECT_EQ(withButton.glyph(), ForYouIcon::named("mail"));

  // A blank title loses the whole row. A button without a label loses just the button.
  EXPECT_EQ(ForYouRow::tryParse(Json{{"title", " "}}), std::nullopt);
  EXPECT_EQ(ForYouRow::tryParse(Json{{"title", "x"}, {"button", {{"id", "b"}}}})->button,
            std::nullopt);
}

// ---- tracker

Json step(const std::string& id) { return {{"id", id}, {"title", "Step " + id}}; }

TEST(ForYouTracker, IsNoneWithoutStepsOrProgressOrWithStepsThatAreNoList) {
  const Json progress = {{"total", 3}, {"done", 5}};
  // The nested braces make "steps" an object here, not a list. That fails the whole tracker, even
  // beside progress that would have been enough by itself.
  EXPECT_EQ(ForYouTracker::tryParse(Json{{"steps", {{"a", 1}}}, {"progress", progress}}),
            std::nullopt);
  EXPECT_EQ(ForYouTracker::tryParse(Json{{"steps", Json::array()}}), std::nullopt);
  // A total of zero, or none at all as in the next check, drops the progress. The tracker lives on
  // because it still has a step.
  EXPECT_EQ(
      ForYouTracker::tryParse(Json{{"progress", {{"total", 0}}}, {"steps", {step("a")}}})->progress,
      std::nullopt);
  EXPECT_EQ(
      ForYouTracker::tryParse(Json{{"steps", {step("a")}}, {"progress", {{"done", 1}}}})->progress,
      std::nullopt);
  // Progress without steps is enough for a tracker, and done is held to the total: 5 of 3 becomes
  // 3 of 3.
  const auto clamped = ForYouTracker::tryParse(Json{{"progress", progress}});
  ASSERT_TRUE(clamped);
  EXPECT_EQ(clamped->progress->done, 3);
  EXPECT_EQ(clamped->progress->total, 3);
}

TEST(ForYouTracker, ShowsAtHomeTheFirstHomeStepsOnly) {
  const Json five = {step("1"), step("2"), step("3"), step("4"), step("5")};
  // A negative count is raised to 0, so the home list is empty rather than falling back to all
  // five steps.
  const auto negative = ForYouTracker::tryParse(Json{{"homeSteps", -2}, {"steps", five}});
  EXPECT_EQ(negative->homeSteps, 0);
  EXPECT_TRUE(negative->homeList().isEmpty());
  const auto three = ForYouTracker::tryParse(Json{{"homeSteps", 3}, {"steps", five}});
  // The size is asserted first because last() must not be called on an empty list.
  ASSERT_EQ(three->homeList().size(), 3);
  EXPECT_EQ(three->homeList().last().id, "3");
}

TEST(ForYouTracker, LayoutRoundsAndClampsLineCountsAndDropsRepeatedSections) {
  const auto layout = [](Json value) { return ForYouTrackerLayout::parse(value); };
  // Line counts are rounded and then held to their range: 2.5 gives 3, 0 is raised to 1 and 20 is
  // cut to 8.
  EXPECT_EQ(layout(Json{{"nowLines", {{"home", 2.5}}}}).homeNowLines, 3);
  EXPECT_EQ(layout(Json{{"nowLines", {{"home", 0}}}}).homeNowLines, 1);
  EXPECT_EQ(layout(Json{{"nowLines", {{"full", 20}}}}).fullNowLines, 8);
  // Home and full counts are read apart, so setting one leaves the other at its default, 2 for
  // home and 4 for full.
  EXPECT_EQ(layout(Json{{"nowLines", {{"full", 20}}}}).homeNowLines, 2);
  EXPECT_EQ(layout(Json{{"nowLines", "lots"}}).fullNowLines, 4);
  EXPECT_EQ(layout(Json{{"stepLines", 2.4}}).stepLines, 2);
  // Text is not a count, and here the fallback is none, not a number as for the now lines.
  EXPECT_EQ(layout(Json{{"stepLines", "2"}}).stepLines, std::nullopt);
  EXPECT_EQ(layout(Json{{"sections", {"now", "now", "bar"}}}).sections,
            (QList<ForYouTrackerPart>{ForYouTrackerPart::now, ForYouTrackerPart::bar}));
  // An empty list brings back the default sections, where the card's own layout reads it as none.
  EXPECT_EQ(layout(Json{{"sections", Json::array()}}).sections, ForYouTrackerLayout{}.sections);
  // The case must match, so "Line" falls back to segments. "none" is a style of its own, not a
  // missing value.
  EXPECT_EQ(layout(Json{{"bar", "Line"}}).bar, ForYouBarStyle::segments);
  EXPECT_EQ(layout(Json{{"bar", "none"}}).bar, ForYouBarStyle::none);
}

TEST(ForYouTracker, StepsReadTheirEnumsLenientlyAndKeepFourWorkingReferences) {
  // Six good references go in and the first four stay, numbered 0 to 3, which is why the last
  // address ends in 3.
  Json refs = Json::array();
  for (int i = 0; i < 6; ++i)
    refs.push_back({{"label", "Link " + std::to_string(i)},
                    {"open", "link"},
                    {"url", "https://x.example/" + std::to_string(i)}});
  Json value = step("s");
  value["glyph"] = "Check";
  value["tone"] = "good";
  value["refs"] = refs;
  const auto parsed = ForYouStep::tryParse(value);
  ASSERT_TRUE(parsed);
  // "Check" with a capital is not matched and gives the dot, and the tone beside it is still read.
  EXPECT_EQ(parsed->glyph, ForYouStepGlyph::dot);
  EXPECT_EQ(parsed->tone, ForYouTone::good);
  ASSERT_EQ(parsed->refs.size(), 4);
  EXPECT_EQ(parsed->refs.last().url, "https://x.example/3");
}

struct RefCase {
  const char* name;
  Json value;
  std::optional<ForYouRefOpen> open;  // none: dropped, or a whole action when label is set
  const char* label = "";
};

// Each way of opening needs its own target: a web address for a link, a mail object for mail, an
// action id that is not blank for an action. A label is needed too. "httpx" shows that starting
// with the letters "http" is not enough.
std::vector<RefCase> refCases() {
  return {
      {"WebLink",
       {{"label", "Track"}, {"open", "link"}, {"url", " https://t.example "}},
       ForYouRefOpen::link,
       "Track"},
      {"FtpLinkDropped",
       {{"label", "Track"}, {"open", "link"}, {"url", "ftp://t.example"}},
       std::nullopt},
      {"HttpWithoutSlashesDropped",
       {{"label", "Track"}, {"open", "link"}, {"url", "httpx://t"}},
       std::nullopt},
      {"Mail",
       {{"label", "Receipt"}, {"open", "mail"}, {"mail", {{"id", "m1"}}}},
       ForYouRefOpen::mail,
       "Receipt"},
      {"MailWithoutMailDropped", {{"label", "Receipt"}, {"open", "mail"}}, std::nullopt},
      {"CardAction",
       {{"label", "Stop"}, {"open", "action"}, {"actionId", " stop "}},
       ForYouRefOpen::action,
       "Stop"},
      {"BlankActionIdDropped",
       {{"label", "Stop"}, {"open", "action"}, {"actionId", " "}},
       std::nullopt},
      {"UnknownOpenDropped", {{"label", "Stop"}, {"open", "sheet"}}, std::nullopt},
      {"NoLabelDropped", {{"open", "link"}, {"url", "https://t.example"}}, std::nullopt},
  };
}

class ForYouStepRefTest : public ::testing::TestWithParam<RefCase> {};

TEST_P(ForYouStepRefTest, KeepsOnlyReferencesThatCanBeOpened) {
  const auto ref = ForYouStepRef::tryParse(GetParam().value);
  // An expected drop ends here, since the checks below would read an empty optional.
  if (!GetParam().open) {
    EXPECT_EQ(ref, std::nullopt);
    return;
  }
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->open, GetParam().open);
  EXPECT_EQ(ref->label, GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(References, ForYouStepRefTest, ::testing::ValuesIn(refCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForYouStepRef, AWholeActionLendsItsLabelAndSurvivesWithoutMailReferences) {
  // The mail reference sits in the middle, so taking it out must close the gap: the site moves
  // from place 2 to place 1. The first reference has no label of its own and takes the one of its
  // action.
  Json stepJson = step("s");
  stepJson["refs"] = {
      {{"action", {{"id", "call"}, {"label", "Call the courier"}}}},
      {{"label", "Receipt"}, {"open", "mail"}, {"mail", {{"id", "m1"}}}},
      {{"label", "Site"}, {"open", "link"}, {"url", "https://s.example"}},
  };
  const ForYouStep parsed = *ForYouStep::tryParse(stepJson);
  ASSERT_EQ(parsed.refs.size(), 3);
  EXPECT_EQ(parsed.refs[0].label, "Call the courier");
  EXPECT_EQ(parsed.refs[0].action->id, "call");
  const ForYouStep withoutMail = parsed.withoutMailRefs();
  ASSERT_EQ(withoutMail.refs.size(), 2);
  EXPECT_EQ(withoutMail.refs[1].label, "Site");
}

TEST(ForYouRowTrack, TakesTheRowsTitleAndFailsWithItsTracker) {
  const Json tracker = {{"steps", {step("a")}}};
  // The track sends no title, so it takes the row's "Parcel", and of its five actions four are
  // kept.
  const ForYouRow row =
      *ForYouRow::tryParse(Json{{"title", "Parcel"},
                                {"track",
                                 {{"tracker", tracker},
                                  {"stop", {{"id", "stop"}, {"label", "Stop tracking"}}},
                                  {"actions",
                                   {{{"id", "1"}, {"label", "a"}},
                                    {{"id", "2"}, {"label", "b"}},
                                    {{"id", "3"}, {"label", "c"}},
                                    {{"id", "4"}, {"label", "d"}},
                                    {{"id", "5"}, {"label", "e"}}}}}}});
  ASSERT_TRUE(row.track);
  EXPECT_EQ(row.track->title, "Parcel");
  EXPECT_EQ(row.track->stop->label, "Stop tracking");
  EXPECT_EQ(row.track->actions.size(), 4);
  const ForYouRow untracked =
      *ForYouRow::tryParse(Json{{"title", "Parcel"}, {"track", {{"tracker", {{"steps", 1}}}}}});
  EXPECT_EQ(untracked.track, std::nullopt);
  // The second argument is the fallback title, passed over when the track brings its own.
  EXPECT_EQ(ForYouRowTrack::tryParse(Json{{"title", "Own"}, {"tracker", tracker}}, "Row")->title,
            "Own");
}

}  // namespace
