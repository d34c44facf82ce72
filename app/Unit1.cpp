// The generated form code comes first: its setup function names its argument
// after the form, which would otherwise shadow the global `Form1`.
#include "ui_Unit1.h"

#include "app/Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  Ui::TForm1 form;
  form.setupUi(this);
  Memo1 = form.Memo1;
  Button1 = form.Button1;
  Button2 = form.Button2;
  // Before Loaded(), so that the seal mark is laid out with the stored
  // controls.
  CreatePassphraseControls();
  Loaded();
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
  Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };
}
