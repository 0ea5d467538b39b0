#pragma once

#include <string>

class MessageSink;
class QFileDialog;
class SelectedDevs;

// "Load device list", "Save device list" and "Export results..." of the main window's File menu. The dialogs
// start in deviceListDir when that directory exists and set it to the chosen file's directory. Messages go to
// messages, captioned with the main window's caption.
class DeviceListFiles
{
public:
    // Gives a dialog the filters "JSON files" and "All files", the default extension "json", and
    // makes it an open dialog for existing files or a save dialog that replaces without asking.
    static void SetUpOpenDialog(QFileDialog& openDialog);
    static void SetUpSaveDialog(QFileDialog& saveDialog);

    // Refused while an operation runs. A file that cannot be loaded leaves the list as it was.
    static void Load(SelectedDevs& devs, MessageSink& messages, QFileDialog& openDialog,
                     std::string& deviceListDir);
    // Allowed while an operation runs: it does not change the list.
    static void Save(const SelectedDevs& devs, MessageSink& messages, QFileDialog& saveDialog,
                     std::string& deviceListDir);

    // The export dialog: CSV, JSON and all files, the default extension following the chosen
    // filter. Once per dialog (it connects to the dialog's filter signal).
    static void SetUpExportDialog(QFileDialog& exportDialog);
    // "Export results..." through a dialog set up by SetUpExportDialog: every device's address, port, serial
    // number, name, result and status (ResultsExport) as JSON when the chosen file ends in ".json", else as
    // CSV. Allowed while an operation runs (its statuses are still empty then).
    static void ExportResults(const SelectedDevs& devs, MessageSink& messages, QFileDialog& exportDialog,
                              std::string& deviceListDir);

private:
    // Runs the dialog from deviceListDir; the chosen file, or empty when cancelled.
    static std::string AskFileName(QFileDialog& dialog, std::string& deviceListDir);
};
