#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// The device's key-value store. Keys begin "brivo." (or "posthog_http." for the analytics
// identities); per-user keys end with the user id.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual QVariant value(const QString& key) const = 0;
  // An invalid value removes the key.
  virtual void setValue(const QString& key, const QVariant& value) = 0;
  virtual void remove(const QString& key) = 0;
  virtual QStringList keys() const = 0;

  bool contains(const QString& key) const { return value(key).isValid(); }
  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  void setString(const QString& key, const QString& v) { setValue(key, v); }
  void setBool(const QString& key, bool v) { setValue(key, v); }
  void setInt(const QString& key, qint64 v) { setValue(key, v); }
  void setStringList(const QString& key, const QStringList& v) { setValue(key, v); }

  QStringList keysWithPrefix(const QString& prefix) const;
  void removeWithPrefix(const QString& prefix);
};

// QSettings in INI form in the user's config folder.
class SettingsPreferenceStore final : public PreferenceStore {
 public:
  SettingsPreferenceStore();  // the user's own file
  explicit SettingsPreferenceStore(const QString& iniPath);

  QVariant value(const QString& key) const override;
  void setValue(const QString& key, const QVariant& value) override;
  void remove(const QString& key) override;
  QStringList keys() const override;

 private:
  std::unique_ptr<QSettings> settings_;
};

// Kept in memory only: for tests and for a store that could not be opened.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  MemoryPreferenceStore() = default;
  explicit MemoryPreferenceStore(QMap<QString, QVariant> initial) : values_(std::move(initial)) {}

  QVariant value(const QString& key) const override { return values_.value(key); }
  void setValue(const QString& key, const QVariant& value) override {
    if (value.isValid())
      values_[key] = value;
    else
      values_.remove(key);
  }
  void remove(const QString& key) override { values_.remove(key); }
  QStringList keys() const override { return values_.keys(); }

 private:
  QMap<QString, QVariant> values_;
};
