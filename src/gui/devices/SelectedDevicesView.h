#pragma once

#include <QObject>

#include <vector>

class MessageSink;
class QAction;
class QMenu;
class QTableView;
class SelectedDevs;
class SelectedDevsModel;
class TfrmAddDevice;
class TfrmPassword;

// Puts the selected-devices list into the main window's table view: the model, the columns, the
// context menu with its shortcuts and its handlers. The handlers' own messages go to messages,
// captioned with the main window's caption; they refuse to change the list while an operation runs.
// The menu and its items belong to the view and carry their names (popupSelectedDevices,
// miAddDevice ...).
class SelectedDevicesView : public QObject
{
    Q_OBJECT
public:
    SelectedDevicesView(QTableView* lvDevices, SelectedDevs& devs, MessageSink& messages,
                        TfrmAddDevice& frmAddDevice, TfrmPassword& frmPassword, QObject* parent = nullptr);

    SelectedDevsModel* model() const { return model_; }
    // The width the list needs to show every column whole, frame and scroll bar included.
    int WidthForColumns() const { return widthForColumns_; }

private:
    void miAddDeviceClick();
    void miDevicePasswordClick();
    void miDeleteSelectedDevicesClick();
    void miClearAllSelectedDevicesClick();
    void miRemoveOkDevicesClick();

    // Column widths for the font in use, each at least as wide as its widest expected text.
    void FitColumns();
    // Shows the refusal and returns true while an operation runs.
    bool RefuseWhileOperating();
    // Selected rows that still have an entry, lowest first.
    std::vector<int> SelectedPositions() const;

    QMenu* popupSelectedDevices;
    QAction* miAddDevice;
    QAction* miDevicePassword;
    QAction* miDeleteSelectedDevices;
    QAction* miClearAllSelectedDevices;
    QAction* miRemoveOkDevices;
    QTableView* lvDevices_;
    SelectedDevs& devs_;
    MessageSink& messages_;
    TfrmAddDevice& frmAddDevice_;
    TfrmPassword& frmPassword_;
    SelectedDevsModel* model_;
    int widthForColumns_ = 0;
};
