#pragma once

#include "jsondoc/JsonTreeCommands.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

// Asks whether a scalar node that is to get children becomes an object or an array. There is one
// for the whole application, so the last choice is offered again; its title bar has no close button.
class TfrmJsonEditorChangeParentDialog final : public QDialog, public ContainerTypeChooser
{
    Q_OBJECT
public:
    static TfrmJsonEditorChangeParentDialog& Instance();

    // Shows the dialog modally.
    bool ChooseContainerType(JsonNodeType& type) override;

private:
    TfrmJsonEditorChangeParentDialog();

    QRadioButton* rbObject;
    QRadioButton* rbArray;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
