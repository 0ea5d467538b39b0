#include "operations/FileSettingField.h"

#include "common/NamedControl.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

FileSettingField::FileSettingField(const char* labelText, std::string& setting,
                                   const QStringList& nameFilters, Names names, QWidget* parent)
    : QWidget(parent), setting_(setting)
{
    label = new QLabel(QString::fromLatin1(labelText), this);
    edit = new QLineEdit(QString::fromStdString(setting_), this);
    label->setBuddy(edit);
    select = new QToolButton(this);
    select->setText(QStringLiteral("..."));
    select->setToolTip(QStringLiteral("Choose the file"));

    openDialog = new QFileDialog(this);
    openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog->setFileMode(QFileDialog::ExistingFile);
    openDialog->setNameFilters(nameFilters);
    openDialog->setSizeGripEnabled(true);
    Named(edit, names.edit);
    Named(select, names.select);
    Named(openDialog, "openDialog");

    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(select);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addLayout(row);

    connect(edit, &QLineEdit::textChanged, this, &FileSettingField::EditChanged);
    connect(select, &QToolButton::clicked, this, &FileSettingField::SelectClicked);
}

void FileSettingField::EditChanged(const QString& text)
{
    setting_ = text.toStdString();
}

void FileSettingField::SelectClicked()
{
    // Only a path that names a directory counts: a bare file name has no directory part.
    const QString current = QDir::fromNativeSeparators(QString::fromStdString(setting_));
    const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString dir = slash == 0 ? QStringLiteral("/") : current.left(slash);
        if (QFileInfo(dir).isDir())
            openDialog->setDirectory(dir);
    }
    if (openDialog->exec() != QDialog::Accepted)
        return;
    const QStringList files = openDialog->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    edit->setText(QFileInfo(files.first()).absoluteFilePath());
}
