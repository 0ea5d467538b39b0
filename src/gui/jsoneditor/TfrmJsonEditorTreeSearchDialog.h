#pragma once

#include "jsondoc/JsonTreeSearch.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

// The find dialog. It keeps the search parameters from one use to the next; "Find next" (the
// button, Enter, F3) stores them and runs the editor's search, and the dialog stays open.
class TfrmJsonEditorTreeSearchDialog final : public QDialog
{
    Q_OBJECT
public:
    // `findNext` runs the editor's search with the stored parameters.
    TfrmJsonEditorTreeSearchDialog(JsonTreeSearch& search, std::function<void()> findNext, QWidget* parent);

    // Fills the controls from the stored parameters and shows the dialog modally; the "Search for"
    // panel only for the tree.
    void Execute(bool tree);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btnFindNextClick();

    JsonTreeSearch& search_;
    std::function<void()> findNext_;
    QLineEdit* edText;
    QPushButton* btnFindNext;
    QPushButton* btnCancel;
    QCheckBox* chbWholeWords;
    QCheckBox* chbCaseSensitive;
    QCheckBox* chbBackwards;
    QWidget* pnlSearchFor;
    QComboBox* cmbSearchFor;
};
