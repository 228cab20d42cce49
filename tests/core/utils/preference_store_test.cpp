/*
 * Runs the same tests against a memory store, a settings store and a settings store reopened from
 * a copied file, then checks the permissions of the settings file and its folder. The fixture
 * opens a store in SetUp(); a test writes through store() and reads through the reference that
 * reread() returns. In the copied-file case reread() destroys the first store, so a reference
 * taken from store() before it must not be used afterwards.
 */
#include "core/utils/preference_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace {

// Both settings kinds use the same class and differ only in reread(): the cache could hide a value
// that is damaged on its way through the text of the file.
enum class Kind {
  memory,
  settings,          // read back through the same QSettings cache
  settingsFromText,  // read back from a copy of the file, as the next launch would
};

struct StoreCase {
  const char* name;
  Kind kind;
};

class PreferenceStoreTest : public ::testing::TestWithParam<StoreCase> {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, where store() would dereference a
    // null store_.
    ASSERT_TRUE(dir_.isValid());
    store_ = open(dir_.filePath("prefs.ini"));
  }

  PreferenceStore& store() { return *store_; }

  // The store as it would be found later. For the INI text case the writer is closed (which
  // writes the file) and a fresh copy of the file is parsed.
  PreferenceStore& reread() {
    if (GetParam().kind != Kind::settingsFromText) return *store_;
    const QString from = path_;
    store_.reset();
    // The counter gives each copy a new name, because QFile::copy() does not overwrite an existing
    // file.
    const QString copy = dir_.filePath(QString("copy%1.ini").arg(++copies_));
    EXPECT_TRUE(QFile::copy(from, copy));
    store_ = open(copy);
    return *store_;
  }

 private:
  std::unique_ptr<PreferenceStore> open(const QString& path) {
    path_ = path;
    if (GetParam().kind == Kind::memory) return std::make_unique<MemoryPreferenceStore>();
    return std::make_unique<SettingsPreferenceStore>(path);
  }

  // Declared before store_, so it is destroyed after it: a settings store writes its file on
  // closing and still needs the folder.
  QTemporaryDir dir_;
  QString path_;
  int copies_ = 0;
  std::unique_ptr<PreferenceStore> store_;
};

// The permission bits of a file or folder.
mode_t modeOf(const QString& path) {
  struct stat info {};
  // A failed stat gives 0, which matches neither 0600 nor 0700, so a missing file fails the
  // permission test.
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Key order is not part of what the stores are tested for, so lists are sorted before they are
// compared.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

}  // namespace

TEST_P(PreferenceStoreTest, TypedValuesComeBackAsWritten) {
  const std::pair<const char*, bool> bools[] = {{"brivo.on", true}, {"brivo.off", false}};
  // 9007199254740993 is 2^53 + 1, which a double cannot hold: a store that went through one would
  // give back 9007199254740992.
  const std::pair<const char*, qint64> ints[] = {{"brivo.count", 42},
                                                 {"brivo.negative", -7},
                                                 {"brivo.zero", 0},
                                                 {"brivo.beyondDouble", 9007199254740993LL}};
  // Texts that INI syntax or type guessing could change: a comma separates list items, @Invalid()
  // is how QSettings writes an invalid QVariant, and "true" looks like a bool. The blank one must
  // come back as an empty string, not as nullopt.
  const std::pair<const char*, QString> strings[] = {
      {"brivo.name", "Ada"},       {"brivo.withComma", "Ada, Lovelace"},
      {"brivo.blank", ""},         {"brivo.looksSpecial", "@Invalid()"},
      {"brivo.looksTrue", "true"}, {"brivo.unicode", "Zoë ✓"}};
  // No items and one blank item must stay different, and a list of one must not turn into a plain
  // string or be split at its comma.
  const std::pair<const char*, QStringList> lists[] = {
      {"brivo.list.none", {}},
      {"brivo.list.one", {"a"}},
      {"brivo.list.oneWithComma", {"a, b"}},
      {"brivo.list.oneBlank", {""}},
      {"brivo.list.two", {"a", "b"}},
      {"brivo.list.special", {"@x", "\"quoted\"", "x=y;z"}}};

  for (const auto& [key, v] : bools) store().setBool(key, v);
  for (const auto& [key, v] : ints) store().setInt(key, v);
  for (const auto& [key, v] : strings) store().setString(key, v);
  for (const auto& [key, v] : lists) store().setStringList(key, v);
  auto& r = reread();

  for (const auto& [key, v] : bools) EXPECT_EQ(r.getBool(key), v) << key;
  for (const auto& [key, v] : ints) EXPECT_EQ(r.getInt(key), v) << key;
  for (const auto& [key, v] : strings) EXPECT_EQ(r.getString(key), v) << key;
  for (const auto& [key, v] : lists) {
    EXPECT_EQ(r.getStringList(key), v) << key;
    // An empty list is still a stored value, so its key has to exist.
    EXPECT_TRUE(r.contains(key)) << key;
  }
}

TEST_P(PreferenceStoreTest, MissingOrMistypedValuesReadAsNothing) {
  store().setString("brivo.word", "maybe");
  store().setBool("brivo.flag", true);
  auto& r = reread();

  EXPECT_FALSE(r.contains("brivo.absent"));
  EXPECT_EQ(r.getString("brivo.absent"), std::nullopt);
  EXPECT_EQ(r.getBool("brivo.absent"), std::nullopt);
  EXPECT_EQ(r.getInt("brivo.absent"), std::nullopt);
  EXPECT_EQ(r.getStringList("brivo.absent"), std::nullopt);
  EXPECT_EQ(r.getBool("brivo.word"), std::nullopt);
  EXPECT_EQ(r.getInt("brivo.word"), std::nullopt);
  // A stored true is not converted to 1.
  EXPECT_EQ(r.getInt("brivo.flag"), std::nullopt);
}

TEST_P(PreferenceStoreTest, KeysWithPrefixListsOnlyMatchingKeys) {
  // brivo.seenAll shares the letters but not the final dot, so the prefix brivo.seen. must leave
  // it out.
  for (const char* key : {"brivo.seen.u1", "brivo.seen.u2", "brivo.seenAll", "brivo.other",
                          "posthog_http.distinct_id"})
    store().setString(key, "x");
  auto& r = reread();
  EXPECT_EQ(sorted(r.keysWithPrefix("brivo.seen.")),
            QStringList({"brivo.seen.u1", "brivo.seen.u2"}));
  EXPECT_EQ(sorted(r.keysWithPrefix("posthog_http.")), QStringList({"posthog_http.distinct_id"}));
  EXPECT_TRUE(r.keysWithPrefix("nothing.").isEmpty());
}

TEST_P(PreferenceStoreTest, RemovalsTakeOnlyTheirKeysAndLast) {
  for (const char* key : {"brivo.draft.c1", "brivo.draft.c2", "brivo.drafts", "brivo.keep"})
    store().setString(key, "x");
  // brivo.drafts has no dot after "draft" and survives this call, which is why it gets a remove()
  // of its own.
  store().removeWithPrefix("brivo.draft.");
  store().remove("brivo.drafts");
  store().remove("brivo.never");
  // QSettings::remove() with an empty key clears the whole current group. Here the call must take
  // nothing, or brivo.keep would be gone below.
  store().remove("");
  store().setValue("brivo.keep.cleared", QVariant("y"));
  // Storing an invalid QVariant removes the key, so brivo.keep.cleared is missing from the keys at
  // the end.
  store().setValue("brivo.keep.cleared", QVariant());
  auto& r = reread();

  EXPECT_EQ(sorted(r.keys()), QStringList({"brivo.keep"}));
  EXPECT_FALSE(r.contains("brivo.draft.c1"));
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreTest,
                         ::testing::Values(StoreCase{"Memory", Kind::memory},
                                           StoreCase{"Settings", Kind::settings},
                                           StoreCase{"SettingsFromText", Kind::settingsFromText}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsPreferenceStore, OnlyTheUserMayReadTheFileOrListItsFolder) {
  // The file keeps the user id, a pending invite and the analytics identities.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath("Brivo");
  const QString fresh = folder + "/brivo.ini";
  // A folder and a file left open to others by an earlier version are made private too.
  const QString earlier = dir.filePath("earlier/brivo.ini");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("earlier")));
  // The mode is set explicitly because the one a new folder gets depends on the umask of whoever
  // runs the test.
  ASSERT_EQ(chmod(QFile::encodeName(dir.filePath("earlier")).constData(), 0755), 0);
  {
    QFile old(earlier);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[General]\nbrivo.name=Ada\n");
  }
  ASSERT_EQ(chmod(QFile::encodeName(earlier).constData(), 0644), 0);
  // The two files start differently: the folder of fresh does not exist yet and the store has to
  // create it, while earlier has a folder and a file with wider modes that have to be narrowed.
  for (const QString& file : {fresh, earlier}) {
    SCOPED_TRACE(file.toStdString());
    {
      SettingsPreferenceStore store(file);
      store.setString("brivo.invite.pending", "INVITE-1234");
    }  // written when the store closes
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700);
    EXPECT_EQ(SettingsPreferenceStore(file).getString("brivo.invite.pending"), "INVITE-1234");
  }
  // Narrowing the modes and adding a key must keep what the file already held.
  EXPECT_EQ(SettingsPreferenceStore(earlier).getString("brivo.name"), "Ada");
}
