#include "devices/DeviceListFiles.h"

#include "common/AppTexts.h"
#include "common/AtomicFile.h"
#include "common/MessageSink.h"
#include "devices/ResultsExport.h"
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
    // Asked before the file dialog, so nobody picks a file only to be refused.
    if (devs.IsOperating()) {
        messages.ShowMessage(kAppCaption, kRefusedWhileOperating, MessageIcon::Information);
        return;
    }
    SetUpOpenDialog(openDialog);
    const std::string fileName = AskFileName(openDialog, deviceListDir);
    if (fileName.empty())
        return;
    const SelectedDevs::LoadResult result = devs.LoadFromFile(fileName);
    if (result == SelectedDevs::kListUnreadable || result == SelectedDevs::kListRejected)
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

void DeviceListFiles::SetUpExportDialog(QFileDialog& exportDialog)
{
    const QString json = QStringLiteral("JSON files (*.json)");
    exportDialog.setWindowTitle(QStringLiteral("Export results"));
    exportDialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), json, QStringLiteral("All files (*)")});
    exportDialog.setDefaultSuffix(QStringLiteral("csv"));
    // A name typed without extension gets the one of the chosen filter.
    QObject::connect(&exportDialog, &QFileDialog::filterSelected, &exportDialog,
                     [&exportDialog, json](const QString& filter) {
                         exportDialog.setDefaultSuffix(filter == json ? QStringLiteral("json")
                                                                      : QStringLiteral("csv"));
                     });
    exportDialog.setAcceptMode(QFileDialog::AcceptSave);
    exportDialog.setFileMode(QFileDialog::AnyFile);
}

void DeviceListFiles::ExportResults(const SelectedDevs& devs, MessageSink& messages,
                                    QFileDialog& exportDialog, std::string& deviceListDir)
{
    const std::string fileName = AskFileName(exportDialog, deviceListDir);
    if (fileName.empty())
        return;
    if (!WriteFileAtomically(fileName, FormatResults(devs, ResultsFormatForPath(fileName))))
        messages.ShowMessage(kAppCaption, "Failed to export results to " + fileName + ".",
                             MessageIcon::Warning);
}
