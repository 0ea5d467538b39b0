#pragma once

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// Pieces the small dialogs share.

// Masks `field`; `show` reveals the text while it is checked.
void MakeRevealable(QLineEdit* field, QCheckBox* show);

// The row of OK and Cancel at the foot of `dialog`, right-aligned. Neither button takes Enter
// (autoDefault off): OK accepts and Cancel rejects only when pressed.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton* ok, QPushButton* cancel);
