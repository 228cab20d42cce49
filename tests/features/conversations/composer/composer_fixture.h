#pragma once

#include <QPlainTextEdit>
#include <QTest>
#include <optional>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/errors/detach.h"
#include "fake_platform.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/domain/auth_service.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/conversations/presentation/widgets/composer_parts.h"
#include "features/conversations/presentation/widgets/thread_composer.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "recording_analytics.h"
#include "widget_fixture.h"

// Dictation moved by the test: starting records at once, and the transcript is the test's. A
// released transcript arrives a second later on the fake clock.
class FakeDictation final : public DictationNotifier {
 public:
  explicit FakeDictation(std::shared_ptr<Clock> clock)
      : DictationNotifier(clock), clock_(std::move(clock)) {}

  void move(DictationPhase phase, bool slowStart = false) {
    publish(DictationState{.phase = phase, .slowStart = slowStart});
  }
  void notice(const QString& text) { publish(DictationState{.notice = text}); }

  QCoro::Task<bool> start() override {
    ++starts;
    move(DictationPhase::recording);
    co_return true;
  }
  QCoro::Task<std::optional<QString>> finish() override {
    ++finishes;
    move(DictationPhase::idle);
    co_return std::optional<QString>(transcript);  // a copy: co_return moves a member
  }
  std::optional<QCoro::Task<std::optional<QString>>> release() override {
    ++releases;
    move(DictationPhase::idle);
    if (tooShort) return std::nullopt;
    return later(clock_, transcript);
  }
  QCoro::Task<> cancel(bool quiet) override {
    cancels.push_back(quiet);
    move(DictationPhase::idle);
    co_return;
  }

  std::optional<QString> transcript = QStringLiteral("words I said");
  bool tooShort = false;
  int starts = 0;
  int finishes = 0;
  int releases = 0;
  std::vector<bool> cancels;  // the quiet flag of each

 private:
  static QCoro::Task<std::optional<QString>> later(std::shared_ptr<Clock> clock,
                                                   std::optional<QString> words) {
    co_await clock->sleep(std::chrono::seconds(1));
    co_return words;
  }
  std::shared_ptr<Clock> clock_;
};

// The consent sheet's answer, set by the test.
class FakeConsentSheet final : public AiConsentSheet {
 public:
  QCoro::Task<bool> ask(QWidget*) override {
    ++asks;
    co_return answer;
  }
  bool answer = true;
  int asks = 0;
};

// An attachment list the test fills.
class FakeAttachments final : public ComposerAttachments {
 public:
  void put(QList<DraftAttachment> items) { setItems(std::move(items)); }
  QCoro::Task<std::optional<QString>> pick(AttachSource source) override {
    picked.push_back(source);
    co_return std::optional<QString>(pickError);
  }
  QCoro::Task<> retry(QString) override { co_return; }
  void remove(const QString&) override {}
  void dispose() override { disposed = true; }

  std::vector<AttachSource> picked;
  std::optional<QString> pickError;
  bool disposed = false;
};

class FakeComposerMedia final : public ComposerMedia {
 public:
  std::unique_ptr<ComposerAttachments> attachments(std::optional<QString> id) override {
    conversationIds.push_back(id);
    auto list = std::make_unique<FakeAttachments>();
    last = list.get();
    return list;
  }
  QCoro::Task<std::optional<AttachSource>> chooseSource(QWidget*, bool offerContact) override {
    offeredContact = offerContact;
    co_return std::optional<AttachSource>(source);
  }
  FakeAttachments* last = nullptr;
  std::vector<std::optional<QString>> conversationIds;
  std::optional<AttachSource> source = AttachSource::file;
  std::optional<bool> offeredContact;
};

inline DraftAttachment draft(const QString& id, AttachmentStatus status,
                             std::optional<QString> error = std::nullopt) {
  DraftAttachment a{
      .localId = id, .name = id + ".pdf", .mime = "application/pdf", .status = status};
  if (status == AttachmentStatus::ready) a.media = MediaRef{.id = "m-" + id, .name = a.name};
  a.error = std::move(error);
  return a;
}

// A composer window with fake dictation, consent, attachments, lifecycle and analytics.
class ComposerFixture : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  std::shared_ptr<FakeDictation> dictation = std::make_shared<FakeDictation>(clock);
  std::shared_ptr<FakeConsentSheet> consent = std::make_shared<FakeConsentSheet>();
  std::shared_ptr<FakeComposerMedia> media = std::make_shared<FakeComposerMedia>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;

  // What the composer handed on.
  QStringList sent;
  std::vector<std::pair<QString, QList<MediaRef>>> sentWithMedia;
  std::vector<std::optional<QString>> voiced;  // transcripts, once they arrived
  int voiceSends = 0;

  // With fakes = false, dictation, consent and attachments are the application's defaults.
  void start(bool fakes = true) {
    std::vector<Binding> bindings{
        bind(clockProvider, clock), bind(systemAppearanceProvider, appearance),
        bind(viewInsetsProvider, insets), bind(appLifecycleProvider, lifecycle),
        bind(analyticsProvider, analytics),
        // Nobody signed in.
        bind(authServiceProvider, std::make_shared<AppAuthService>(nullptr))};
    if (fakes) {
      bindings.push_back(bind(dictationProvider, dictation));
      bindings.push_back(bind(aiConsentSheetProvider, consent));
      bindings.push_back(bind(composerMediaProvider, media));
    }
    container = std::make_unique<ProviderContainer>(std::move(bindings));
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    ProviderScope::attach(window.get(), *container);
    AppTheme::light().applyTo(window.get());
    window->show();
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get(), 1000);
  }

  void TearDown() override {
    window.reset();
    settle();
  }

  ComposerOptions options() {
    ComposerOptions o;
    o.onSend = [this](const QString& text) { sent << text; };
    o.onVoice = [this](QCoro::Task<std::optional<QString>> transcript) {
      ++voiceSends;
      detach(keep(std::move(transcript)), "test: voice");
    };
    o.onSendWithMedia = [this](const QString& text, const QList<MediaRef>& m) {
      sentWithMedia.emplace_back(text, m);
    };
    o.hint = QStringLiteral("Message Brivo…");
    return o;
  }

  // Places a composer at the bottom of the window.
  template <class W>
  W* place(W* widget) {
    widget->setParent(window.get());
    widget->setGeometry(0, window->height() - 300, window->width(), 300);
    widget->show();
    settle();
    return widget;
  }

  void advance(int ms) { clock->advance(std::chrono::milliseconds(ms)); }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  static void type(ThreadComposer* composer, const QString& text) {
    composer->field()->setPlainText(text);
  }
  static void tap(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }

 private:
  QCoro::Task<> keep(QCoro::Task<std::optional<QString>> transcript) {
    voiced.push_back(co_await std::move(transcript));
  }
};
