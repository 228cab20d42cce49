// The card views on their own, with a host that records what they hand up: which controls a card
// offers in its edge cases, and what a photo tile reports and answers.
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include "card_kit/card_kinds.h"
#include "core/design/brivo_fonts.h"
#include "core/design/pills.h"
#include "features/calls/parts/glyphs.h"
#include "features/conversations/cards/presentation/widgets/card_slot.h"
#include "features/conversations/cards/presentation/widgets/conversation_cards.h"
#include "features/conversations/cards/presentation/widgets/question_card_view.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/media/presentation/providers/media_providers.h"
#include "widget_fixture.h"

namespace {

// Completes without suspending and answers every address with an empty array, so a photo tile's
// fetch ends at once and no test waits on a network.
QCoro::Task<QByteArray> noBytes(QString) { co_return QByteArray(); }

class CardViewTest : public WidgetFixture {
 protected:
  // Photo tiles read their pictures from the byte cache; these have none.
  ProviderContainer withMedia{
      {bind(clockProvider, clock), bind(systemAppearanceProvider, appearance),
       bind(viewInsetsProvider, insets),
       bind(mediaCacheProvider, std::make_shared<MediaBytesCache>(noBytes))}};

  // The base set-up runs first because the window is used right after it. The container is
  // attached and the card kinds are registered in it before any test calls show(), which hands
  // that same container to each CardSlot.
  void SetUp() override {
    WidgetFixture::SetUp();
    ProviderScope::attach(window.get(), withMedia);
    registerConversationCards(*withMedia.read(cardKindsProvider));
  }

  struct Answer {
    CardChoice choice;
    // Kept apart from an empty string: nullopt means the choice was handed up with no text at all.
    std::optional<QString> text;
  };
  // What the cards hand up, and whether the thread offers a hand-back.
  struct RecordingHost final : CardHost {
    std::vector<Answer> answers;
    std::vector<std::pair<QString, QList<std::pair<QString, int>>>> events;
    int handBacks = 0;
    bool handsBack = false;

    void choose(const Message&, CardChoice choice, std::optional<QString> text) override {
      answers.push_back({choice, std::move(text)});
    }
    // Read from a plain flag that show() sets, so a test decides per card whether the thread
    // offers a hand-back.
    bool canHandBack() const override { return handsBack; }
    void handBack(const Message&) override { ++handBacks; }
    void track(const QString& event, const QList<std::pair<QString, int>>& props) override {
      events.emplace_back(event, props);
    }
  };
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  // These references look into the host made just above, so they must be declared after it.
  // Pointing host at another object later would leave them tied to the old one.
  const std::vector<Answer>& answers = host->answers;
  const std::vector<std::pair<QString, QList<std::pair<QString, int>>>>& events = host->events;
  const int& handBacks = host->handBacks;

  // Wraps the card's JSON in a card message and puts its view in the window. Calling it again adds
  // another card below the earlier ones, and all of them share one host, so the hand-back flag of
  // the latest call holds for every card that asks afterwards.
  CardSlot* show(const Json& card, bool withHandBack = false) {
    Message m;
    m.id = "m1";
    m.conversationId = "c1";
    m.role = MessageRole::card;
    m.card = MessageCard::fromJson(card);
    host->handsBack = withHandBack;
    auto* view = new CardSlot({m, false}, host, withMedia);
    // The layout is made on the first call and reused after that. Adding the view to it also makes
    // the window the view's parent, which is why no test has to free a card.
    if (!window->layout()) new QVBoxLayout(window.get());
    window->layout()->addWidget(view);
    settle();
    return view;
  }
  // Searches under one card rather than the whole window, so equal names in two cards on show do
  // not mix. The result is null when nothing has that name, which the tests use to prove a control
  // is absent.
  static QWidget* child(CardSlot* view, const QString& name) {
    return view->findChild<QWidget*>(name);
  }
};

// Once answered, a question is marked with a question mark: a glyph the icon face draws, the one
// its "question_mark" ligature names (a missing one would fall back to a stray letter).
TEST_F(CardViewTest, AnAnsweredQuestionIsMarkedWithTheFacesQuestionMark) {
  CardSlot* view = show(Json{{"kind", "question"},
                             {"status", "answered"},
                             {"title", "Window or aisle?"},
                             {"answer", "Aisle"}});
  auto* mark = qobject_cast<GlyphView*>(child(view, "task-question-asked-mark"));
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->codepoint(), kQuestionMarkGlyph);
  QFont face(iconFontFamily(false));
  face.setPixelSize(24);
  const QRawFont raw = QRawFont::fromFont(face);
  const char32_t cp = kQuestionMarkGlyph;
  // Looks the code point up in the font's character map without shaping, so this is the glyph the
  // view's code point leads to, independent of any ligature.
  const QList<quint32> glyph = raw.glyphIndexesForString(QString::fromUcs4(&cp, 1));
  ASSERT_EQ(glyph.size(), 1);
  // A glyph index alone does not prove that something is drawn; an empty outline would leave the
  // mark blank.
  EXPECT_FALSE(raw.pathForGlyph(glyph[0]).isEmpty());
  // A text layout does apply ligatures. The line has to be created between beginLayout and
  // endLayout, or there would be no glyph runs to read.
  QTextLayout layout(QStringLiteral("question_mark"), face);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QList<quint32> shaped;
  for (const QGlyphRun& run : layout.glyphRuns()) shaped += run.glyphIndexes();
  // With the ligature in place the 13 characters of the name shape to one glyph, the same index as
  // above. Without it the list would hold a glyph per character and the comparison would fail.
  EXPECT_EQ(shaped, glyph);
}

// A card still waiting for the user carries the outlined check circle; one whose answer went
// through carries it filled, so the two never look alike.
TEST_F(CardViewTest, TheCheckCircleIsFilledOnlyOnceTheAnswerWentThrough) {
  const std::pair<const char*, bool> cases[] = {
      {"pending", false}, {"approved", true}, {"answered", true}};
  for (const auto& [status, filled] : cases) {
    SCOPED_TRACE(status);
    // The answer is given in the pending case too, so a filled circle can come from the status
    // alone and not from an answer being present.
    CardSlot* view = show(Json{{"kind", "approval"},
                               {"status", status},
                               {"title", "Book the table for four at 8 pm?"},
                               {"answer", "Yes"}});
    auto* icon = qobject_cast<IconView*>(child(view, "card-icon"));
    ASSERT_TRUE(icon);
    // As the window shows it, over the card's own fill.
    const QImage shot = window->grab().toImage();
    // Inside the circle, clear of its ring and of the tick.
    const qreal quarter = icon->iconSize() * 20 / 24 / 4;
    // With an icon size of 24, quarter is 24 * 20 / 24 / 4 = 5, so the point lies 5 left of and 5
    // above the centre. The picture is of the whole window, hence the shift by the icon's position
    // in it.
    const QPointF inside = QRectF(icon->rect()).center() - QPointF(quarter, quarter) +
                           icon->mapTo(window.get(), QPoint());
    const QColor seen = shot.pixelColor(inside.toPoint());
    const QColor mark = icon->currentColor();
    // Adds up the differences of the three channels, from 0 for equal colours to 765 for black
    // against white.
    const int apart = std::abs(seen.red() - mark.red()) + std::abs(seen.green() - mark.green()) +
                      std::abs(seen.blue() - mark.blue());
    // The two limits lie well apart, so a half-tinted circle, say 100 away from the mark, fails
    // whichever case it turns up in.
    if (filled)
      EXPECT_LT(apart, 30) << seen.name().toStdString() << " " << mark.name().toStdString();
    else
      EXPECT_GT(apart, 150) << seen.name().toStdString() << " " << mark.name().toStdString();
    // Deleting the view also takes it out of the window's layout, so the next status is drawn and
    // photographed alone.
    delete view;
    settle();
  }
}

TEST_F(CardViewTest, APhotoOnlyForOneOptionMakesOneTileAndTheOtherAChip) {
  CardSlot* view = show(
      {{"kind", "question"},
       {"status", "pending"},
       {"title", "Which colour?"},
       {"options", Json::array({"Red", "Blue"})},
       {"choices",
        Json::array({{{"option", "Blue"}, {"photo", {{"id", "p1"}, {"mime", "image/jpeg"}}}}})}});
  ASSERT_NE(child(view, "choice-photo-Blue"), nullptr);
  EXPECT_EQ(child(view, "choice-photo-Red"), nullptr);
  EXPECT_NE(child(view, "question-option-Red"), nullptr);
  EXPECT_EQ(child(view, "question-option-Blue"), nullptr);

  QWidget* tile = child(view, "choice-photo-Blue");
  // The press lands 6 pixels above the tile's lower edge instead of in the middle, so it checks
  // that the bottom strip of the tile answers as well.
  QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() - 6));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].choice, CardChoice::answer);
  EXPECT_EQ(answers[0].text, "Blue");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "task_choice_photo_tapped");
  // The index counts photo tiles, not options: Blue is the second option but the first and only
  // tile, which gives index 0 of 1.
  EXPECT_EQ(events[0].second, (QList<std::pair<QString, int>>{{"index", 0}, {"count", 1}}));
}

TEST_F(CardViewTest, AMultiLookShowsEveryOptionAsAChipAndNoTile) {
  // The same options and photo as in the tile test; the look is what differs, and it outranks the
  // photo.
  CardSlot* view = show(
      {{"kind", "question"},
       {"status", "pending"},
       {"look", "multi"},
       {"title", "Which?"},
       {"options", Json::array({"Red", "Blue"})},
       {"choices",
        Json::array({{{"option", "Blue"}, {"photo", {{"id", "p1"}, {"mime", "image/jpeg"}}}}})}});
  EXPECT_EQ(child(view, "choice-photo-Blue"), nullptr);
  EXPECT_NE(child(view, "multi-option-Red"), nullptr);
  EXPECT_NE(child(view, "multi-option-Blue"), nullptr);
}

TEST_F(CardViewTest, AnInformationCardDrawsItsRowsArt) {
  CardSlot* view = show({{"kind", "question"},
                         {"status", "answered"},
                         {"title", "Your trips"},
                         {"rows", Json::array({{{"title", "Goa"}, {"art", "travel"}}})}});
  // Looked up by type as well as by name, so another kind of widget under this name would come
  // back as null.
  auto* art = view->findChild<ForYouIconView*>("digest-row-icon");
  ASSERT_NE(art, nullptr);
  EXPECT_TRUE(art->drawsIcon());
}

TEST_F(CardViewTest, ButtonsThatCannotActAreDisabledAndTheOthersStillWork) {
  // A connect card without a link: its link button is off, "Not now" still answers.
  CardSlot* connect =
      show({{"kind", "connect"}, {"status", "pending"}, {"title", "Connect Gmail"}});
  EXPECT_FALSE(child(connect, "card-button-Open sign-in")->isEnabled());
  QWidget* notNow = child(connect, "card-button-Not now");
  ASSERT_TRUE(notNow->isEnabled());
  QTest::mouseClick(notNow, Qt::LeftButton, {}, notNow->rect().center());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].choice, CardChoice::deny);

  // A take-over card without a task id cannot hand the browser back.
  CardSlot* takeover = show({{"kind", "takeover"}, {"status", "pending"}}, true);
  // The host does offer a hand-back here, which leaves the missing task id as the reason the
  // button is off.
  EXPECT_FALSE(child(takeover, "card-button-Hand back")->isEnabled());
  CardSlot* withTask = show({{"kind", "takeover"}, {"status", "pending"}, {"taskId", "t1"}}, true);
  QWidget* handBack = child(withTask, "card-button-Hand back");
  ASSERT_TRUE(handBack->isEnabled());
  QTest::mouseClick(handBack, Qt::LeftButton, {}, handBack->rect().center());
  EXPECT_EQ(handBacks, 1);
}

TEST_F(CardViewTest, WhileAnAnswerIsOnItsWayTheAnswerControlsAreOffAndTheBoxCannotFlip) {
  CardSlot* view = show({{"kind", "approval"},
                         {"status", "pending"},
                         {"title", "Go?"},
                         {"alwaysAllows", "booking tables"}});
  // Works on a copy of the view's current inputs, so the message stays the same and the busy flag
  // is the one thing that changes.
  CardInputs busy = view->inputs();
  busy.busy = true;
  view->setInputs(busy);
  settle();
  EXPECT_FALSE(child(view, "card-button-Approve")->isEnabled());
  EXPECT_FALSE(child(view, "card-button-Deny")->isEnabled());
  // The box is there because the card carries "alwaysAllows". It has to be locked with the
  // buttons, or it could be flipped after the answer had already left.
  EXPECT_FALSE(child(view, "dont-ask-again")->isEnabled());
  EXPECT_NE(child(view, "card-busy"), nullptr);
}

}  // namespace
