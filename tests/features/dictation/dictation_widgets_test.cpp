// The recording pill, its waveform and typing dots, and the consent sheet: geometry from the
// rules, the states on screen, and both themes in the gallery.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/di/core_providers.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_sheet.h"
#include "fake_clock.h"
#include "fake_view_insets.h"
#include "features/dictation/presentation/widgets/ai_consent_sheet.h"
#include "features/dictation/presentation/widgets/recording_pill.h"
#include "gallery_images.h"
#include "run_until.h"
#include "snapshot.h"

namespace {

TEST(Waveform, ShowsAsManyOfTheNewestLevelsAsFit) {
  QList<qreal> levels;
  for (int i = 0; i < 20; ++i) levels << 0.05 * (i + 1);
  // Bars stand 6 apart, so a strip 100 wide has room for 16 whole steps (96) out of the 20 levels.
  // The first bar kept is the fifth level, 0.25, and starts at 100 - 96 + 1.5 = 5.5.
  const QList<QLineF> bars = WaveformPainter::bars(QSizeF(100, 28), levels);
  ASSERT_EQ(bars.size(), 16);
  // The oldest four are left out; the newest stands at the right end.
  EXPECT_DOUBLE_EQ(bars.front().length(), std::max(3.0, 0.05 * 5 * 25));
  EXPECT_DOUBLE_EQ(bars.front().x1(), 100 - 6 * 16 + 1.5);
  EXPECT_DOUBLE_EQ(bars.back().x1(), 100 - 6 + 1.5);
  // The newest level is 1.0, and a full bar is the strip's 28 less the stroke's 3, since the
  // stroke's round ends reach past the line.
  EXPECT_DOUBLE_EQ(bars.back().length(), 25);
}

TEST(Waveform, BarsAreHeldBetweenTheStrokeAndTheStrip) {
  const QList<QLineF> bars = WaveformPainter::bars(QSizeF(60, 28), {0.05, 1.0});
  ASSERT_EQ(bars.size(), 2);
  // 0.05 of 25 would be 1.25, which is raised to the minimum of 3.
  EXPECT_DOUBLE_EQ(bars[0].length(), 3);
  EXPECT_DOUBLE_EQ(bars[1].length(), 25);
  // Centred on the strip's middle line.
  EXPECT_DOUBLE_EQ((bars[1].y1() + bars[1].y2()) / 2, 14);
  // No width and no levels both give an empty list, so a caller must not take the first bar
  // without checking.
  EXPECT_TRUE(WaveformPainter::bars(QSizeF(0, 28), {0.5}).isEmpty());
  EXPECT_TRUE(WaveformPainter::bars(QSizeF(60, 28), {}).isEmpty());
  // A strip too low for any length still draws the stroke's own dot.
  EXPECT_DOUBLE_EQ(WaveformPainter::bars(QSizeF(60, 2), {1.0})[0].length(), 3);
}

TEST(TypingDots, ABrightnessWaveRunsAcrossTheDots) {
  EXPECT_DOUBLE_EQ(TypingDots::opacityAt(0, 0), 1.0);
  // The peak reaches dot 1 at a third of the beat and dot 2 at two thirds. Thirds are not exact in
  // binary, hence the tolerance.
  EXPECT_NEAR(TypingDots::opacityAt(1, 1.0 / 3), 1.0, 1e-9);
  EXPECT_NEAR(TypingDots::opacityAt(2, 2.0 / 3), 1.0, 1e-9);
  // Half a beat after its peak a dot is at its dimmest, a quarter of full brightness.
  EXPECT_NEAR(TypingDots::opacityAt(0, 0.5), 0.25, 1e-9);
  // Each dot a third of a beat behind the one before.
  EXPECT_NEAR(TypingDots::opacityAt(1, 0.6), TypingDots::opacityAt(0, 0.6 - 1.0 / 3), 1e-9);
}

class DictationWidgetsTest : public ::testing::Test {
 protected:
  // Declared before the container because the container's initialiser binds it, and members are
  // initialised in order of declaration.
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  ProviderContainer container{{bind(clockProvider, clock),
                               bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()),
                               bind(viewInsetsProvider, std::make_shared<FakeViewInsets>())}};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  void SetUp() override {
    window->resize(420, 760);
    ProviderScope::attach(window.get(), container);
    AppTheme::light().applyTo(window.get());
    window->show();
  }
  void TearDown() override {
    // The window goes first, so its widgets are destroyed while the container and the clock they
    // were given still exist.
    window.reset();
    settle();
  }
  static void settle() {
    // Handling one event can post another, such as a layout request after a show, so a single pass
    // may not be enough.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(DictationWidgetsTest, PillShowsTheTakeOrTranscribing) {
  using namespace std::chrono_literals;
  int cancels = 0;
  DictationState recording{.phase = DictationPhase::recording, .levels = {0.2, 0.9}, .seconds = 65};
  auto* pill = new RecordingPill(
      recording, [&] { ++cancels; }, window.get());
  // The window has no layout, so the pill has to be placed by hand. The window owns it and deletes
  // it.
  pill->setGeometry(0, 0, 400, RecordingPill::kHeight);
  pill->show();
  settle();
  // isVisible() is true only when every ancestor is shown too, which is why SetUp shows the
  // window.
  EXPECT_TRUE(pill->waveform()->isVisible());
  EXPECT_EQ(pill->waveform()->levels(), recording.levels);
  EXPECT_EQ(pill->elapsedText(), QStringLiteral("1:05"));
  EXPECT_FALSE(pill->dots()->isVisible());
  EXPECT_EQ(pill->accessibleName(), QStringLiteral("Recording. Send or cancel."));

  QTest::mouseClick(pill->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(pill->cancelButton()->objectName(), QStringLiteral("recording-cancel"));
  EXPECT_EQ(pill->cancelButton()->accessibleName(), QStringLiteral("Cancel recording"));

  pill->setState(DictationState{.phase = DictationPhase::transcribing});
  settle();
  EXPECT_FALSE(pill->waveform()->isVisible());
  EXPECT_TRUE(pill->dots()->isVisible());
  EXPECT_EQ(pill->transcribingText(), QStringLiteral("Transcribing"));
  EXPECT_EQ(pill->accessibleName(), QStringLiteral("Transcribing"));
  // The dots move on the clock.
  const qreal before = pill->dots()->phase();
  // Nothing is settled between the advance and the check, so the dots must move within the clock's
  // own call.
  clock->advance(350ms);
  EXPECT_NE(pill->dots()->phase(), before);
}

TEST_F(DictationWidgetsTest, ConsentSheetAnswersOnlyForItsButtons) {
  std::vector<bool> answers;
  // The content has no parent, so the test owns it. It is declared after the answers its callback
  // writes to and is therefore destroyed before them.
  std::unique_ptr<QWidget> content(
      buildAiConsentContent([&](bool agreed) { answers.push_back(agreed); }));
  // click() works on a widget that was never shown. The buttons are found by object name, so
  // renaming one makes this a null pointer.
  content->findChild<QAbstractButton*>("ai-consent-agree")->click();
  content->findChild<QAbstractButton*>("ai-consent-decline")->click();
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  // Without a screen to show it over, nobody agreed.
  EXPECT_FALSE(await(showAiConsentSheet(nullptr)));
}

TEST_F(DictationWidgetsTest, Gallery) {
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    auto* page = new QWidget;
    ProviderScope::attach(page, container);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QList<qreal> levels;
    // The levels swing between 0.05 and 0.95, which gives a picture with both short and tall bars.
    for (int k = 0; k < 40; ++k) levels << 0.05 + 0.9 * std::abs(std::sin(k * 0.45));
    column->addWidget(new RecordingPill(
        DictationState{.phase = DictationPhase::recording, .levels = levels, .seconds = 7}, [] {}));
    // 725 seconds is 12 minutes and 5 seconds, a wider time than the other pill shows, beside a
    // waveform of just two bars.
    column->addWidget(new RecordingPill(
        DictationState{.phase = DictationPhase::recording, .levels = {0.3, 0.6}, .seconds = 725},
        [] {}));
    column->addWidget(
        new RecordingPill(DictationState{.phase = DictationPhase::transcribing}, [] {}));
    column->addWidget(buildAiConsentContent([](bool) {}));
    column->addStretch(1);
    page->setAutoFillBackground(true);
    theme.applyTo(page);
    page->setFixedSize(400, 760);
    page->show();
    settleLayouts();
    shots[i] = page->grab().toImage();
    // A page that came out blank would have next to no ink against its theme's background.
    EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.02);
    ProviderScope::detach(page);
    delete page;
  }
  if (!out.isEmpty())
    sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-dictation.png");
  // The snapshots are compared on every run; the variable only decides whether a side-by-side
  // picture is saved as well.
  expectThemedSnapshots(shots, QStringLiteral("dictation"));
}

}  // namespace
