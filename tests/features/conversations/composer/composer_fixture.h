/*
 * Puts a composer in a real window on top of fakes, and records what it sends so that tests can
 * compare it. start() builds the container and the window, place() then wires a composer's signals
 * to the recording fields and shows it, and tap(), settle() and advance() move input, Qt events
 * and the fake clock. Attachments come from a fake that tests fill by hand, since its own calls
 * only note what was asked. The window owns the composers placed in it and must go before the
 * container they use.
 */
#pragma once

#include <QPlainTextEdit>
#include <QTest>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/utils/preference_store.h"
#include "fake_dictation.h"
#include "fake_platform.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/domain/auth_service.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/conversations/composer/chat_call_composer.h"
#include "features/conversations/composer/composer_parts.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "painter_warnings.h"
#include "recording_analytics.h"
#include "widget_fixture.h"

// An attachment list the test fills.
class FakeAttachments final : public ComposerAttachments {
 public:
  void put(QList<DraftAttachment> items) { setItems(std::move(items)); }
  // Notes the source and answers with pickError, adding nothing to the list; drafts appear only
  // through put().
  QCoro::Task<std::optional<QString>> pick(AttachSource source) override {
    picked.push_back(source);
    co_return std::optional<QString>(pickError);
  }
  QCoro::Task<> retry(QString id) override {
    retried.push_back(id);
    co_return;
  }
  void remove(const QString& id) override { removed.push_back(id); }
  void dispose() override {
    disposed = true;
    if (onDispose) onDispose();
  }

  std::vector<AttachSource> picked;
  std::vector<QString> removed;
  std::vector<QString> retried;
  std::optional<QString> pickError;
  bool disposed = false;
  std::function<void()> onDispose;
};

class FakeComposerMedia final : public ComposerMedia {
 public:
  // The caller owns the list; last keeps a plain pointer to the newest one, so it must not be used
  // after that list is gone.
  std::unique_ptr<ComposerAttachments> attachments(std::optional<QString> id) override {
    conversationIds.push_back(id);
    auto list = std::make_unique<FakeAttachments>();
    list->onDispose = [this] { ++disposals; };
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
  // Empty until a source is asked for, which tells never asked apart from asked with false.
  std::optional<bool> offeredContact;
  int disposals = 0;  // the lists die with their composers: counted here
};

// Only a ready draft gets a MediaRef: draft("a0", AttachmentStatus::ready) is named a0.pdf and
// refers to m-a0, while any other status leaves media unset.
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
  // A painter warning while the screens are shown fails the test: what it drew is lost.
  FailOnPainterWarnings painterWarnings;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  std::shared_ptr<FakeDictation> dictation = std::make_shared<FakeDictation>(clock);
  std::shared_ptr<FakeConsentSheet> consent = std::make_shared<FakeConsentSheet>();
  std::shared_ptr<FakeComposerMedia> media = std::make_shared<FakeComposerMedia>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<MemoryPreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
  // Declared before the window so that it is destroyed after it, as the composers in the window
  // are built on it.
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
        // The device keeps the dictation consent, as the application binds it at start-up.
        bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(preferences)),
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
    // The result of the wait is dropped, so a platform that does not activate the window within a
    // second does not fail the test.
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get(), 1000);
  }

  // The window goes first, with its composers, while the container is still there; settle() then
  // runs any deletions they posted.
  void TearDown() override {
    window.reset();
    settle();
  }

  // A composer that offers attachments and hands voice messages over.
  ComposerOptions options() {
    ComposerOptions o;
    o.attachments = true;
    o.voiceMessages = true;
    o.hint = QStringLiteral("Message Brivo…");
    return o;
  }

  // Records what a composer sends: a text alone in `sent`, one with attachments in
  // `sentWithMedia`, voice messages in `voiceSends` and, once transcribed, in `voiced`.
  template <class W>
  W* hear(W* composer) {
    QObject::connect(composer, &W::sent, composer,
                     [this](const QString& text, const QList<MediaRef>& media) {
                       if (media.isEmpty())
                         sent << text;
                       else
                         sentWithMedia.emplace_back(text, media);
                     });
    QObject::connect(composer, &W::voiceSent, composer,
                     [this](const PendingTranscript& transcript) {
                       // Counted at once, while the transcript may still be on its way. The task
                       // is moved out, so it can be awaited just once.
                       ++voiceSends;
                       detach(keep(std::move(*transcript)), "test: voice");
                     });
    return composer;
  }

  // Places a composer at the bottom of the window, hearing what it sends.
  template <class W>
  W* place(W* widget) {
    // For any other widget this branch is not compiled, so a type without these signals can be
    // placed as well.
    if constexpr (std::is_base_of_v<ThreadComposer, W> || std::is_base_of_v<ChatCallComposer, W>)
      hear(widget);
    // setParent() hides a widget, so show() has to follow it. In the 480 by 900 window the
    // composer gets y = 600 and the full width.
    widget->setParent(window.get());
    widget->setGeometry(0, window->height() - 300, window->width(), 300);
    widget->show();
    settle();
    return widget;
  }

  void advance(int ms) { clock->advance(std::chrono::milliseconds(ms)); }
  // processEvents() alone does not run deleteLater() here, so those events are sent by name. Three
  // rounds let work posted by one round run in the next.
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
  // The task is taken by value so that it lives in this coroutine's frame until the transcript
  // arrives.
  QCoro::Task<> keep(QCoro::Task<std::optional<QString>> transcript) {
    voiced.push_back(co_await std::move(transcript));
  }
};
