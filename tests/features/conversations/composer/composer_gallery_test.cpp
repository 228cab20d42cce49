// The composer and the thread header in the light and the dark theme. Set BRIVO_GALLERY_PNG to
// a path prefix to save the pictures side by side for a look.
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "composer_fixture.h"
#include "core/design/app_theme.h"
#include "core/design/contrast.h"
#include "core/design/lucide_icon.h"
#include "core/design/menu_button.h"
#include "features/calls/parts/call_question.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/composer/chat_call_composer.h"
#include "features/conversations/composer/composer_parts.h"
#include "features/conversations/composer/home_header.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "themed_shots.h"

namespace {

// The call button's badge sits in its corner without covering the telephone's outgoing arrow:
// every pixel the arrow's strokes cover whole shows the button's ink, in both themes.
TEST(ComposerCallLook, TheBadgeLeavesTheOutgoingArrowWhole) {
  const QStringList arrowPaths{QStringLiteral("M16 2h6v6"), QStringLiteral("m22 2-6 6")};
  for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
    QWidget host;
    theme.applyTo(&host);
    auto* button = new ComposerButton(ComposerButton::Kind::call, true, &host);
    button->resize(button->sizeHint());
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage arrow(shot.size(), QImage::Format_ARGB32);
    arrow.setDevicePixelRatio(shot.devicePixelRatio());
    arrow.fill(Qt::transparent);
    {
      QPainter p(&arrow);
      p.setRenderHint(QPainter::Antialiasing);
      LucideIcon::paint(p, ComposerButton::callIconBox(), arrowPaths, Qt::black, 2);
    }
    const QColor ink = theme.palette->onPrimary;
    int strokes = 0;
    int hidden = 0;
    for (int y = 0; y < arrow.height(); ++y)
      for (int x = 0; x < arrow.width(); ++x) {
        if (qAlpha(arrow.pixel(x, y)) < 255) continue;
        ++strokes;
        if (contrastRatio(QColor(shot.pixel(x, y)), ink) > 1.2) ++hidden;
      }
    EXPECT_GT(strokes, 10);
    EXPECT_EQ(hidden, 0) << (theme.brightness == Brightness::dark ? "dark" : "light");
  }
}

// A disabled mic is dimmed, not lost: the microphone's strokes read at 3:1 on what lies under
// them (the veiled orb), in both themes.
TEST(ComposerMicLook, TheDisabledMicrophoneReadsOnItsDimmedOrb) {
  for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
    QWidget host;
    theme.applyTo(&host);
    auto* button = new ComposerActionButton(ComposerAction::mic, {}, false, false, &host);
    auto* icon = button->findChild<LucideIcon*>();
    ASSERT_NE(icon, nullptr);
    const QImage withMic = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    icon->hide();
    const QImage ground = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    icon->show();
    std::vector<double> ratios;
    for (int y = 0; y < withMic.height(); ++y)
      for (int x = 0; x < withMic.width(); ++x)
        if (withMic.pixel(x, y) != ground.pixel(x, y))
          ratios.push_back(contrastRatio(QColor(withMic.pixel(x, y)), QColor(ground.pixel(x, y))));
    ASSERT_GT(ratios.size(), 20u);
    // The strokes' soft edges blend into the ground; their cores (the strongest fifth) must read.
    std::sort(ratios.begin(), ratios.end());
    EXPECT_GE(ratios[ratios.size() * 4 / 5], 3.0)
        << (theme.brightness == Brightness::dark ? "dark" : "light");
  }
}

class ComposerGallery : public ComposerFixture {
 protected:
  QVBoxLayout* column = nullptr;

  void SetUp() override {
    start();
    column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
  }

  void shoot(const QString& name) {
    column->addStretch(1);
    shootBothThemes(*window, name, [this] { settle(); });
  }
};

TEST_F(ComposerGallery, IdleWithTextDisabledAndInCallMode) {
  ComposerOptions idle = options();
  idle.callButton = true;
  column->addWidget(new ThreadComposer(*container, idle));

  auto* typed = new ThreadComposer(*container, options());
  typed->setText("Find me a table for two on Friday, somewhere quiet near the office");
  column->addWidget(typed);

  ComposerOptions off = options();
  off.enabled = false;
  off.attachments = false;
  off.idleLine = QStringLiteral("Brivo keeps working even if you leave the app.");
  column->addWidget(new ThreadComposer(*container, off));

  auto* call = new ChatCallComposer(*container, ChatCallOptions{.conversationId = "c1",
                                                                .callAllowed = true,
                                                                .hint = "Message Brivo…",
                                                                .voiceMessages = true});
  column->addWidget(call);
  container->read(callModeProvider(QString("c1")))->toggle();
  shoot("composer");
  EXPECT_TRUE(call->question()->isVisible());
}

TEST_F(ComposerGallery, ThreadHeaders) {
  const auto never = []() -> QCoro::Task<> { co_return; };
  // A thread leads with its own back button: the shell shows no menu button beside it.
  const auto inThread = [](QWidget* header) { return new MenuVisibility(false, header); };
  column->addWidget(inThread(new ThreadHeader("Dinner reservation on Friday",
                                              "Working · checking three restaurants", never)));
  column->addWidget(inThread(
      new ThreadHeader("A title long enough to be cut before it reaches the end", "", never)));
  column->addWidget(inThread(new ThreadHeader("Plumber", "")));
  auto* stopping = new ThreadHeader("Stopping", "Working", [this]() -> QCoro::Task<> {
    return clock->sleep(std::chrono::seconds(5));
  });
  column->addWidget(inThread(stopping));
  settle();
  tap(stopping->endButton());
  shoot("thread-header");
  EXPECT_TRUE(stopping->endButton()->isBusy());
  advance(5000);
}

}  // namespace
