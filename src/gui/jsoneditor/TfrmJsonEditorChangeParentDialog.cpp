#include "jsoneditor/TfrmJsonEditorChangeParentDialog.h"

#include "common/NamedControl.h"

#include "common/DialogParts.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmJsonEditorChangeParentDialog& TfrmJsonEditorChangeParentDialog::Instance()
{
    // A top-level window: the application object deletes it when it goes.
    static QPointer<TfrmJsonEditorChangeParentDialog> instance;
    if (!instance)
        instance = new TfrmJsonEditorChangeParentDialog;
    return *instance;
}

TfrmJsonEditorChangeParentDialog::TfrmJsonEditorChangeParentDialog()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Changing parent type required"));
    setModal(true);
    auto* text =
        new QLabel(QStringLiteral("Parent node type has to be changed in order to add new node."), this);
    auto* group = new QGroupBox(QStringLiteral("Change parent node type to"), this);
    rbObject = Named(new QRadioButton(QStringLiteral("object"), group), "rbObject");
    rbArray = Named(new QRadioButton(QStringLiteral("array"), group), "rbArray");
    rbObject->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(rbObject);
    groupLayout->addWidget(rbArray);
    btnOk = Named(new QPushButton(QStringLiteral("OK"), this), "btnOk");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(group);
    layout->addLayout(OkCancelRow(this, btnOk, btnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    btnOk->setDefault(true);
}

bool TfrmJsonEditorChangeParentDialog::ChooseContainerType(JsonNodeType& type)
{
    if (exec() != QDialog::Accepted)
        return false;
    type = rbArray->isChecked() ? JsonArray : JsonObject;
    return true;
}
