#include "platform/qt/FormAccessible.h"

#include <QAccessibleWidget>

#include "platform/Form.h"

namespace {

class FormAccessible final : public QAccessibleWidget {
public:
  explicit FormAccessible(TForm* form)
      : QAccessibleWidget(form, form->isWindow() ? QAccessible::Window : QAccessible::Client) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = static_cast<const TForm*>(widget())->Busy();
    return state;
  }
};

}  // namespace

QAccessibleInterface* FormAccessibleFactory(const QString& /*className*/, QObject* object) {
  auto* form = qobject_cast<TForm*>(object);
  return form ? new FormAccessible(form) : nullptr;
}
