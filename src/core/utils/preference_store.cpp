#include "core/utils/preference_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The file holds the user's id, a pending invite code and the analytics identities: only the
// user may read it or list its folder. QSettings writes through a new file that takes the
// permissions of the one it replaces, so a file made private before the first write stays so.
std::unique_ptr<QSettings> keptPrivate(std::unique_ptr<QSettings> settings) {
  const QFileInfo file(settings->fileName());
  const QString folder = file.absolutePath();
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile f(file.absoluteFilePath());
  if (!f.exists() && f.open(QIODevice::WriteOnly)) f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return settings;
}

}  // namespace

std::optional<QString> PreferenceStore::getString(const QString& key) const {
  const auto v = value(key);
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
  const auto v = value(key);
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  // INI files give every value back as text.
  const auto text = v.toString();
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return std::nullopt;
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
  const auto v = value(key);
  // A flag is no number, whichever store it was read back from.
  if (!v.isValid() || v.typeId() == QMetaType::Bool) return std::nullopt;
  bool ok = false;
  const auto n = v.toLongLong(&ok);
  return ok ? std::optional(n) : std::nullopt;
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
  const auto v = value(key);
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList)
    return v.toStringList();
  // INI writes a one-element list as a plain value.
  return QStringList{v.toString()};
}

QStringList PreferenceStore::keysWithPrefix(const QString& prefix) const {
  QStringList out;
  for (const auto& key : keys())
    if (key.startsWith(prefix)) out.append(key);
  return out;
}

void PreferenceStore::removeWithPrefix(const QString& prefix) {
  for (const auto& key : keysWithPrefix(prefix)) remove(key);
}

SettingsPreferenceStore::SettingsPreferenceStore()
    : settings_(keptPrivate(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                        QStringLiteral("Brivo"),
                                                        QStringLiteral("brivo")))) {}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniPath)
    : settings_(keptPrivate(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))) {}

QVariant SettingsPreferenceStore::value(const QString& key) const {
  const auto v = settings_->value(key);
  // INI writes an empty list as "@Invalid()"; invalid values are never written otherwise.
  if (!v.isValid() && settings_->contains(key)) return QStringList{};
  return v;
}

void SettingsPreferenceStore::setValue(const QString& key, const QVariant& value) {
  if (value.isValid())
    settings_->setValue(key, value);
  else
    remove(key);
}

void SettingsPreferenceStore::remove(const QString& key) {
  // QSettings takes an empty key to mean every key in the file.
  if (!key.isEmpty()) settings_->remove(key);
}

QStringList SettingsPreferenceStore::keys() const { return settings_->allKeys(); }
