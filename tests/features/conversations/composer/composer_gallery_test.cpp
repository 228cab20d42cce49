// The composer and the thread header in the light and the dark theme. Set BRIVO_GALLERY_PNG to
// a path prefix to save the pictures side by side for a look.
#include <QVBoxLayout>

#include "composer_fixture.h"
#include "core/design/menu_button.h"
#include "features/calls/parts/call_question.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/composer/chat_call_composer.h"
#include "features/conversations/composer/home_header.h"
#include "themed_shots.h"

namespace {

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
