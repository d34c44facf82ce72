// The passphrase of the running program: set through a dialog that the
// keyboard (Ctrl+Shift+P) and the editor's context menu both open, shown by
// the seal mark beside the buttons, forgotten on request.

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>

#include "app/PassphraseControls.h"
#include "app/PassphraseRules.h"
#include "app/Unit1.h"
#include "platform/PassphraseDialog.h"

namespace {

// P for passphrase; with Shift, since Ctrl+P commonly prints, and no key of
// the editor's own or of the desktop's usual ones is taken.
const QKeySequence kSetPassphraseKey(Qt::CTRL | Qt::SHIFT | Qt::Key_P);

}  // namespace

void TForm1::CreatePassphraseControls() {
  using namespace passphrase_controls;
  SetPassphraseAction = new QAction(QString::fromUtf8(kSetCaption), this);
  SetPassphraseAction->setShortcut(kSetPassphraseKey);
  SetPassphraseAction->setShortcutContext(Qt::WindowShortcut);
  SetPassphraseAction->setToolTip(QStringLiteral("Sets a passphrase that Vextrel seals the text with"));
  addAction(SetPassphraseAction);
  connect(SetPassphraseAction, &QAction::triggered, this, [this] { SetPassphraseClick(SetPassphraseAction); });

  ForgetPassphraseAction = new QAction(QString::fromUtf8(kForgetCaption), this);
  ForgetPassphraseAction->setToolTip(QStringLiteral("Forgets the passphrase: Vextrel no longer seals"));
  connect(ForgetPassphraseAction, &QAction::triggered, this,
          [this] { ForgetPassphraseClick(ForgetPassphraseAction); });

  SealMark = new QLabel(QString::fromUtf8(kSealMarkCaption), this);
  SealMark->setObjectName(QString::fromUtf8(kSealMarkName));
  SealMark->setGeometry(kSealMarkLeft, kSealMarkTop, kSealMarkWidth, kSealMarkHeight);
  SealMark->setProperty("Anchors", QString::fromUtf8(kSealMarkAnchors));
  SealMark->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SealMark->setToolTip(QString::fromUtf8(kSealMarkToolTip));
  SealMark->setAccessibleDescription(SealMark->toolTip());
  SealMark->hide();

  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, &TForm1::ShowEditorMenu);
}

// The editor's own menu, then the passphrase's two entries.
void TForm1::ShowEditorMenu(const QPoint& position) {
  QMenu* menu = Memo1->createStandardContextMenu(position);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSeparator();
  menu->addAction(SetPassphraseAction);
  menu->addAction(ForgetPassphraseAction);
  SetPassphraseAction->setEnabled(!Busy());
  ForgetPassphraseAction->setEnabled(!Busy() && !Passphrase.Empty());
  connect(menu, &QMenu::aboutToHide, this, [this] {
    SetPassphraseAction->setEnabled(true);
    ForgetPassphraseAction->setEnabled(true);
  });
  menu->popup(Memo1->viewport()->mapToGlobal(position));
}

bool TForm1::AskRevealPassphrase() {
  // Asked in the middle of a command: the dialog waits for the user, not
  // for a tool.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool given = AskPassphrase(this, TPassphrasePurpose::ppReveal, WindowPassphraseRules(), Passphrase);
  QApplication::restoreOverrideCursor();
  return given;
}

void TForm1::UpdateSealMark() { SealMark->setVisible(!Passphrase.Empty()); }
