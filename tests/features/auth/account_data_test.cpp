/*
 * Checks which preference keys and cached frames survive when a user signs out, deletes the
 * account or is replaced by someone else. The plain tests call AccountData directly over an
 * in-memory store; the fixture tests reach the same wipe through the provider container, by way of
 * the account actions or the janitor. Both kinds start from one shared set of keys and compare the
 * remainder with two expected lists. The stored last-user key ties the steps together: it tells a
 * later hand-over whose data has to go.
 */
#include "features/auth/data/account_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "auth_fixture.h"
#include "features/auth/presentation/providers/account_janitor.h"

namespace {

// The foryou, delivering and wa.chats keys of uid-bob are in neither list below: forgetting
// uid-ada is expected to clear those families whoever they name. The access, import.draft and
// onboarded keys go by user, so Bob's stay.
const QStringList kEveryKey{
    "brivo.foryou.uid-ada.deck",
    "brivo.foryou.uid-bob.retired",
    "brivo.delivering.uid-ada",
    "brivo.delivering.uid-bob",
    "brivo.wa.chats.uid-bob.1",
    "brivo.access.uid-ada",
    "brivo.access.uid-bob",
    "brivo.import.draft.uid-ada",
    "brivo.import.draft.uid-bob",
    "brivo.onboarded.uid-ada",
    "brivo.onboarded.uid-bob",
    "brivo.dictation.aiConsent.uid-ada",
    "brivo.home.shortcuts.uid-ada",
    "brivo.invite.pending",
    "brivo.invite.refused",
    "brivo.themeMode",
    "brivo.push.asked",
    "posthog_http.distinct_id",
};

// What stays after Ada's data is wiped: the device's keys, Bob's own keys, and, unless the account
// was deleted, Ada's onboarding and consent keys.
const QStringList kAfterSignOut{
    "brivo.access.uid-bob",
    "brivo.dictation.aiConsent.uid-ada",
    "brivo.import.draft.uid-bob",
    "brivo.invite.pending",
    "brivo.invite.refused",
    "brivo.onboarded.uid-ada",
    "brivo.onboarded.uid-bob",
    "brivo.push.asked",
    "brivo.themeMode",
    "posthog_http.distinct_id",
};
// Shorter than the sign-out list by two keys, the onboarding and consent keys of uid-ada. Both
// lists must stay in sorted order, because they are compared element by element with the result of
// sorted().
const QStringList kAfterDeletion{
    "brivo.access.uid-bob", "brivo.import.draft.uid-bob", "brivo.invite.pending",
    "brivo.invite.refused", "brivo.onboarded.uid-bob",    "brivo.push.asked",
    "brivo.themeMode",      "posthog_http.distinct_id",
};

std::shared_ptr<MemoryPreferenceStore> filled() {
  auto store = std::make_shared<MemoryPreferenceStore>();
  for (const auto& key : kEveryKey) store->setString(key, "x");
  return store;
}

// The wipe steps every feature registers, as the application wires them.
std::shared_ptr<const AccountCleanup> everyFeature() {
  // Both statics live until the process ends. The comma expression runs the wiring inside an
  // initializer, so repeated calls reuse one container and never wire it twice.
  static ProviderContainer wired;
  static const bool once = (wireFeatures(wired), true);
  (void)once;
  return wired.read(accountCleanupProvider);
}

// Drops the last-user key, which the tests check separately, and sorts so that the store's own key
// order cannot affect a comparison.
QStringList sorted(QStringList keys) {
  keys.removeAll(AccountData::kLastUserKey);
  keys.sort();
  return keys;
}

}  // namespace

TEST(AccountData, ForgetRemovesTheKeySetsOfSignOutAndDeletion) {
  struct Case {
    bool deleted;
    QStringList left;
  };
  for (const auto& c : {Case{false, kAfterSignOut}, Case{true, kAfterDeletion}}) {
    // Forgetting changes the store, so each case needs a freshly filled one.
    auto store = filled();
    await(AccountData(store, everyFeature()).forget("uid-ada", c.deleted));
    EXPECT_EQ(sorted(store->keys()), c.left) << "deleted: " << c.deleted;
  }
  await(AccountData(nullptr, everyFeature()).forget("uid-ada", true));  // no store: nothing to do
}

// handOver returns the user it forgot, or nothing. With uid-ada stored and uid-bob arriving, it
// returns uid-ada and stores uid-bob; with nobody arriving, it still forgets uid-ada and removes
// the stored key.
TEST(AccountData, HandOverForgetsOnlyAnotherPreviousUser) {
  struct Case {
    std::optional<QString> last;
    std::optional<QString> now;
    std::optional<QString> forgotten;
    std::optional<QString> lastAfter;
  };
  const Case cases[] = {
      {std::nullopt, QString("uid-ada"), std::nullopt, QString("uid-ada")},
      {QString("uid-ada"), QString("uid-ada"), std::nullopt, QString("uid-ada")},
      {QString("uid-ada"), QString("uid-bob"), QString("uid-ada"), QString("uid-bob")},
      {QString("uid-ada"), std::nullopt, QString("uid-ada"), std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto store = filled();
    // Written only when the case has a previous user, so the other cases see a missing key and not
    // an empty one.
    if (c.last) store->setString(AccountData::kLastUserKey, *c.last);
    EXPECT_EQ(await(AccountData(store, everyFeature()).handOver(c.now)), c.forgotten);
    EXPECT_EQ(store->getString(AccountData::kLastUserKey), c.lastAfter);
    // This key stands for the whole wipe: filled() put it there, so it may be gone only when the
    // case names a forgotten user.
    EXPECT_EQ(store->contains("brivo.access.uid-ada"), !c.forgotten);
  }
  EXPECT_EQ(await(AccountData(nullptr, everyFeature()).handOver(QString("uid-ada"))), std::nullopt);
}

// No user and an empty user id share one store name. For anyone else the name ends in the first 16
// hex digits of the digest, so the user id itself does not show in the directory name.
TEST(FrameStores, KeysNameTheUserByADigest) {
  EXPECT_EQ(BrivoFrameCacheManager::keyFor(std::nullopt), "brivo_frames_signed_out");
  EXPECT_EQ(BrivoFrameCacheManager::keyFor(QString()), "brivo_frames_signed_out");
  // SHA-256 of "abc" begins ba7816bf8f01cfea.
  EXPECT_EQ(BrivoFrameCacheManager::keyFor(QString("abc")), "brivo_frames_ba7816bf8f01cfea");
}

namespace {

class AccountWipeTest : public ::testing::Test, public AuthFixture {
 protected:
  void SetUp() override {
    for (const auto& key : kEveryKey) prefs->setString(key, "x");
    start();
    // Holds a subscription on the janitor for the whole test, so that it is running when the
    // signed-in user changes.
    keep_ = container->keep(accountJanitorProvider);
    await(auth->signInWithGoogle());
    ASSERT_TRUE(runUntil([&] { return uid() == "uid-ada"; }));
    // The stored key is written some time after the session appears. Waiting for it means a later
    // change of user finds uid-ada recorded as the previous one.
    runUntil([&] { return prefs->getString(AccountData::kLastUserKey) == "uid-ada"; });
    frameFile(BrivoFrameCacheManager::keyFor(QString("uid-ada")));
  }

  // A cached frame of the key's store, on disk.
  QString frameFile(const QString& key) {
    QDir(cacheRoot.path()).mkpath(key);
    const QString path = cacheRoot.path() + "/" + key + "/frame.webp";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("frame");
    return path;
  }
  // Looks for the directory and not the frame in it, so a wipe has to remove the whole store to
  // pass.
  bool framesOf(const QString& uid) {
    return QDir(cacheRoot.path() + "/" + BrivoFrameCacheManager::keyFor(uid)).exists();
  }

  // A member of the derived class, so it is released before the AuthFixture destructor resets the
  // container.
  Subscription keep_;
};

}  // namespace

TEST_F(AccountWipeTest, SignOutWipesTheLeavingUser) {
  await(container->read(accountActionsProvider)->signOut());
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  // The session can end before the wipe has finished; the removal of this key is the sign to go
  // on.
  runUntil([&] { return !prefs->contains(AccountData::kLastUserKey); });
  QStringList expected = kAfterSignOut;
  expected.removeAll("brivo.access.uid-ada");
  EXPECT_EQ(sorted(prefs->keys()), expected);
  EXPECT_FALSE(prefs->contains(AccountData::kLastUserKey));
  EXPECT_FALSE(framesOf("uid-ada"));
}

TEST_F(AccountWipeTest, DeletionRemovesTheAccountThenEveryPerUserKey) {
  service.enqueue("DELETE", "/v1/me", FakeService::Response::empty(204));
  await(container->read(accountActionsProvider)->deleteAccount());
  EXPECT_EQ(service.count("DELETE", "/v1/me"), 1);
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  EXPECT_EQ(sorted(prefs->keys()), kAfterDeletion);
  EXPECT_FALSE(framesOf("uid-ada"));
}

// The service has to accept the deletion before anything is wiped. The onboarding key is the
// telling one, since a deletion removes it and a sign-out does not.
TEST_F(AccountWipeTest, ARefusedDeletionKeepsTheUserSignedIn) {
  service.enqueue("DELETE", "/v1/me",
                  FakeService::Response::json(409, R"({"error":{"message":"Not now."}})"));
  EXPECT_THROW(await(container->read(accountActionsProvider)->deleteAccount()), ApiException);
  EXPECT_TRUE(session());
  EXPECT_TRUE(prefs->contains("brivo.onboarded.uid-ada"));
  EXPECT_TRUE(framesOf("uid-ada"));
}

TEST_F(AccountWipeTest, AnotherUserSigningInWipesThePreviousOneThroughTheJanitor) {
  // The fake identity now answers as uid-bob. Nobody signs out first, so the wipe can only come
  // from the change of user.
  identity.uid = "uid-bob";
  await(auth->signInWithGoogle());
  ASSERT_TRUE(runUntil([&] { return uid() == "uid-bob"; }));
  // The janitor works in the background, so the test waits for the frames to go before it looks at
  // the keys.
  ASSERT_TRUE(runUntil([&] { return !framesOf("uid-ada"); }));
  EXPECT_EQ(prefs->getString(AccountData::kLastUserKey), "uid-bob");
  EXPECT_FALSE(prefs->contains("brivo.import.draft.uid-ada"));
  EXPECT_TRUE(prefs->contains("brivo.onboarded.uid-ada"));  // not deleted: kept
  EXPECT_TRUE(prefs->contains("brivo.import.draft.uid-bob"));
}
