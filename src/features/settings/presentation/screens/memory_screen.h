#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <memory>
#include <optional>

#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

class BrivoLoader;
class BrivoField;
class InkPill;
class StyledText;

// The add box above the memories: Enter adds what was typed (Shift+Enter breaks the line). A
// failure shows its sentence under the box until the next keystroke; the text stays.
class MemoryComposer : public QWidget {
  Q_OBJECT
 public:
  explicit MemoryComposer(ProviderContainer& container, QWidget* parent = nullptr);

  QCoro::Task<> submit();

  bool busy() const { return busy_; }
  std::optional<QString> error() const { return error_; }
  BrivoField* field() const { return field_; }
  InkPill* addButton() const { return add_; }

 private:
  void render();

  ProviderContainer& container_;
  BrivoField* field_;
  InkPill* add_;
  BrivoLoader* loader_;
  StyledText* errorText_;
  bool busy_ = false;
  std::optional<QString> error_;
};

// What the assistant knows about the user (route "/memory"): add a fact, forget one.
class MemoryScreen : public SettingsListPage {
  Q_OBJECT
 public:
  explicit MemoryScreen(ProviderContainer& container, QWidget* parent = nullptr);

  MemoryComposer* composer() const { return composer_; }

 private:
  MemoryScreen(ProviderContainer& container, MemoryComposer* composer, QWidget* parent);
  QWidget* buildRow(const Memory& memory);

  ProviderContainer& container_;
  MemoryComposer* composer_;
  std::unique_ptr<SettingsListBinding<MemoriesNotifier>> binding_;
};
