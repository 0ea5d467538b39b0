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
    label_ = new QLabel(QString::fromLatin1(labelText), this);
    edit_ = new QLineEdit(QString::fromStdString(setting_), this);
    label_->setBuddy(edit_);
    select_ = new QToolButton(this);
    select_->setText(QStringLiteral("..."));
    select_->setToolTip(QStringLiteral("Choose the file"));

    openDialog_ = new QFileDialog(this);
    openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog_->setFileMode(QFileDialog::ExistingFile);
    openDialog_->setNameFilters(nameFilters);
    openDialog_->setSizeGripEnabled(true);
    Named(edit_, names.edit);
    Named(select_, names.select);
    Named(openDialog_, "openDialog");

    auto* row = new QHBoxLayout;
    row->addWidget(edit_, 1);
    row->addWidget(select_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    layout->addLayout(row);

    connect(edit_, &QLineEdit::textChanged, this, &FileSettingField::EditChanged);
    connect(select_, &QToolButton::clicked, this, &FileSettingField::SelectClicked);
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
            openDialog_->setDirectory(dir);
    }
    if (openDialog_->exec() != QDialog::Accepted)
        return;
    const QStringList files = openDialog_->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    edit_->setText(QFileInfo(files.first()).absoluteFilePath());
}
