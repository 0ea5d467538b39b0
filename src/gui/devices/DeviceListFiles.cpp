#include "devices/DeviceListFiles.h"

#include "common/AppTexts.h"
#include "common/MessageSink.h"
#include "devices/SelectedDevicesView.h"
#include "devices/SelectedDevs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

void SetUpCommon(QFileDialog& dialog)
{
    dialog.setNameFilters({QStringLiteral("JSON files (*.json)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("json"));
}

} // namespace

void DeviceListFiles::SetUpOpenDialog(QFileDialog& openDialog)
{
    SetUpCommon(openDialog);
    openDialog.setAcceptMode(QFileDialog::AcceptOpen);
    openDialog.setFileMode(QFileDialog::ExistingFile);
}

void DeviceListFiles::SetUpSaveDialog(QFileDialog& saveDialog)
{
    SetUpCommon(saveDialog);
    saveDialog.setAcceptMode(QFileDialog::AcceptSave);
    saveDialog.setFileMode(QFileDialog::AnyFile);
    saveDialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

std::string DeviceListFiles::AskFileName(QFileDialog& dialog, std::string& deviceListDir)
{
    const QString startDir = QString::fromStdString(deviceListDir);
    if (!startDir.isEmpty() && QDir(startDir).exists())
        dialog.setDirectory(startDir);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return {};
    const QFileInfo chosen(files.first());
    deviceListDir = chosen.absolutePath().toStdString();
    return chosen.absoluteFilePath().toStdString();
}

void DeviceListFiles::Load(SelectedDevs& devs, MessageSink& messages, QFileDialog& openDialog,
                           std::string& deviceListDir)
{
    if (devs.operating) {
        messages.ShowMessage(kAppCaption, kRefusedWhileOperating, MessageIcon::Information);
        return;
    }
    SetUpOpenDialog(openDialog);
    const std::string fileName = AskFileName(openDialog, deviceListDir);
    if (fileName.empty())
        return;
    if (devs.LoadFromFile(fileName) != SelectedDevs::kListLoaded)
        messages.ShowMessage(kAppCaption, "Failed to open/load device list file.", MessageIcon::Information);
}

void DeviceListFiles::Save(const SelectedDevs& devs, MessageSink& messages, QFileDialog& saveDialog,
                           std::string& deviceListDir)
{
    SetUpSaveDialog(saveDialog);
    const std::string fileName = AskFileName(saveDialog, deviceListDir);
    if (fileName.empty())
        return;
    if (devs.SaveToFile(fileName) != SelectedDevs::kListSaved)
        messages.ShowMessage(kAppCaption, "Failed to save device list file.", MessageIcon::Information);
}
